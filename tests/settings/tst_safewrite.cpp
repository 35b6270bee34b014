// Saves that cannot complete: each case runs the write in a child process
// (this program, started again) whose files may not grow past a few hundred
// bytes, as on a full disk. The previous file must stay whole, a warning must
// name it, and nothing half-written may be left beside it.

#include "hubtestsupport.h"
#include "safewrite.h"
#include "updatedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const char childFlag[] = "--write-as-child";
const QString rawName = QStringLiteral("document.bin");

// Runs one save the way the program makes it, in a configuration folder
// beside `appDir`.
int writeAsChild(const QString &what, const QString &appDir)
{
    setApplicationDirOverride(appDir);
    if (what == QLatin1String("file")) {
        writeFileSafely(configFile(rawName), QByteArray(4096, 'n'));
    } else if (what == QLatin1String("json")) {
        TestHub hub;
        hub.setFrequency(2.5);
    } else if (what == QLatin1String("ini")) {
        TestHub hub;
        hub.setLanguage(QString::fromUtf8("Русский"));
    } else if (what == QLatin1String("powerOn")) {
        TestHub hub;
        hub.setPowerOnState(QStringLiteral("Last State"));
    } else if (what == QLatin1String("notify")) {
        Update::UpdateDialog dialog(nullptr);
        dialog.findChild<QCheckBox *>(QStringLiteral("autoCheckUpdates"))->click();
    } else {
        return 2;
    }
    return 0;
}

// A child whose files cannot grow past `limit` bytes; a write beyond fails
// with "File too large" instead of ending the process.
class FileSizeLimitedProcess : public QProcess
{
public:
    explicit FileSizeLimitedProcess(rlim_t limit)
        : m_limit(limit)
    {
        // The update dialog's child needs a GUI, and there is no display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        setProcessEnvironment(environment);
    }

protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {m_limit, m_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t m_limit;
};

} // namespace

class TestSafeWrite : public QObject
{
    Q_OBJECT

private slots:
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
    void missingFolderFailsWithWarning();
};

void TestSafeWrite::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("any file") << "file" << rawName;
    QTest::newRow("continuous_settings.json") << "json" << jsonName;
    QTest::newRow("Settings.ini") << "ini" << iniName;
    QTest::newRow("power_on_state.ini") << "powerOn" << powerOnName;
    QTest::newRow("Settings.ini, the update dialog's Notify") << "notify" << iniName;
}

void TestSafeWrite::failedSaveKeepsThePreviousFile()
{
    QFETCH(QString, what);
    QFETCH(QString, fileName);

    AppFolder folder;
    if (what == QLatin1String("json")) {
        TestHub hub;
        hub.setOffset(1.5); // the document as the program writes it
    } else if (what == QLatin1String("ini") || what == QLatin1String("notify")) {
        folder.write(fileName,
                     "[APP]\nQuakeTime=7\nTheme=Dark\n\n[Debug]\nRecordDeviceHistory=true\n\n"
                     "[Graph]\nMaxRenderPoints=20000\n\n[Update]\n"
                     "url=http://updates.example.invalid/corvalis/packages/latest/package.zip\n");
    } else if (what == QLatin1String("powerOn")) {
        folder.write(fileName,
                     "[APP]\nPowerOnPresetFile=/home/lab/Corvalis/presets/"
                     "bench-3-amplifier-compression-sweep-2024-05-01-morning-shift.xml\n"
                     "PowerOnState=Default\n");
    } else {
        folder.write(fileName, QByteArray(300, 'o'));
    }
    const QByteArray before = folder.read(fileName);
    QVERIFY(!before.isEmpty());
    const QStringList filesBefore = QDir(folder.configPath()).entryList(QDir::Files);

    // An INI file may grow by a byte: the copy of the old text that the new
    // one is composed in fits (and so does the lock file QSettings takes),
    // the new text does not.
    const rlim_t limit = what != QLatin1String("file") && what != QLatin1String("json")
        ? rlim_t(before.size() + 1)
        : rlim_t(100);
    FileSizeLimitedProcess child(limit);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childFlag), what, folder.appPath()});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QCOMPARE(folder.read(fileName), before);
    QVERIFY2(errors.contains(QStringLiteral("Could not save ")
                             + QDir::toNativeSeparators(folder.file(fileName)) + ": "),
             qPrintable(errors));
    QCOMPARE(QDir(folder.configPath()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestSafeWrite::missingFolderFailsWithWarning()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("gone/state.xml"));
    MessageLog log;
    QString error;
    QVERIFY(!writeFileSafely(path, "<state/>", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().first().startsWith(QStringLiteral("Could not save ")
                                              + QDir::toNativeSeparators(path)));
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], childFlag) == 0) {
        QApplication app(argc, argv);
        return writeAsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestSafeWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safewrite.moc"
