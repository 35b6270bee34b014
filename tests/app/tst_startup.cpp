// The built program itself, started in a folder of its own beside a copy of
// the built configuration: the order of its start-up as its diagnostics and
// its operation log show it, and where it finds and writes its files.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

const QStringList numberedLines = {
    QStringLiteral("1. App starting"),           QStringLiteral("2. QApplication created"),
    QStringLiteral("3. Loading settings"),       QStringLiteral("4. Before MainWindow creation"),
    QStringLiteral("4.1 UpdateService started"), QStringLiteral("5. MainWindow created"),
    QStringLiteral("6. MainWindow shown"),
};

struct Run
{
    int exitCode = -1;
    bool finished = false;
    QStringList lines;

    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                ++n;
        }
        return n;
    }
    QStringList all(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }
    QString first(const QString &prefix) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                return line;
        }
        return QString();
    }
};

// A copy of the program with a configuration folder beside it.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        m_appDir = QDir(m_root.path()).filePath(QStringLiteral("app"));
        const QString config = QDir(m_appDir).filePath(QStringLiteral("configuration"));
        QDir().mkpath(config);
        const QDir built(QStringLiteral(CORVALIS_CONFIG_DIR));
        for (const char *name : {"Language.xlsx", "theme-tablet.css", "theme-tablet-light.css",
                                 "Settings.ini", "device_info.xml"}) {
            QFile::copy(built.filePath(QLatin1String(name)),
                        QDir(config).filePath(QLatin1String(name)));
        }
        m_program = QDir(m_appDir).filePath(QStringLiteral("Corvalis"));
        QFile::copy(QStringLiteral(CORVALIS_PROGRAM), m_program);
        QFile(m_program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
    }

    bool isValid() const { return QFileInfo(m_program).isExecutable(); }
    QString appDir() const { return m_appDir; }
    QString path(const QString &relative) const { return QDir(m_appDir).filePath(relative); }

    void writeFile(const QString &relative, const QByteArray &text) const
    {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Runs the program until it ends itself shortly after showing its window.
    // `verbose` is the start-up switch's text; a null text leaves it unset.
    Run run(const QString &verbose, const QString &workingDir = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CVL_EXIT_AFTER_MS"), QStringLiteral("200"));
        env.remove(QStringLiteral("CVL_STARTUP_VERBOSE_LOG"));
        if (!verbose.isNull())
            env.insert(QStringLiteral("CVL_STARTUP_VERBOSE_LOG"), verbose);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(workingDir.isEmpty() ? m_root.path() : workingDir);
        process.start(m_program, QStringList());
        Run run;
        run.finished = process.waitForFinished(60000);
        if (!run.finished)
            process.kill();
        run.exitCode = process.exitCode();
        const QString output = QString::fromUtf8(process.readAll());
        run.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // Runs the program, which restarts itself shortly after showing its
    // window, as after a confirmed theme change; the new instance ends
    // itself shortly after it is shown. Both write their diagnostics to
    // one file, since the new instance keeps the first one's channels.
    // Returns the first instance's exit code once it has ended.
    // `onceStarted` runs once the first instance has written its first log
    // line, before it restarts.
    int runRestarting(const QString &outputFile, int restartAfterMs = 300, int exitAfterMs = 1500,
                      const std::function<void()> &onceStarted = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CVL_STARTUP_VERBOSE_LOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("CVL_RESTART_AFTER_MS"), QString::number(restartAfterMs));
        env.insert(QStringLiteral("CVL_EXIT_AFTER_MS"), QString::number(exitAfterMs));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(outputFile);
        process.setWorkingDirectory(m_root.path());
        process.start(m_program, {QStringLiteral("--restart-test-argument")});
        if (onceStarted) {
            QDeadlineTimer deadline(30000);
            while (logLines().isEmpty() && !deadline.hasExpired())
                QTest::qWait(20);
            onceStarted();
        }
        if (!process.waitForFinished(60000)) {
            process.kill();
            return -1;
        }
        return process.exitCode();
    }

    // The lines of every operation log file, oldest file first.
    QStringList logLines() const
    {
        QStringList lines;
        const QDir logDir(path(QStringLiteral("log")));
        for (const QString &name :
             logDir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile file(logDir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(file.readAll())
                             .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return lines;
    }

private:
    QTemporaryDir m_root;
    QString m_appDir;
    QString m_program;
};

// The text after "[level] [category] " of a log line.
QString entryOf(const QString &line)
{
    const int level = line.indexOf(QLatin1String("] ["));
    return level < 0 ? QString() : line.mid(line.indexOf(QLatin1String("] "), level + 1) + 2);
}

QString categoryOf(const QString &line)
{
    const int open = line.indexOf(QLatin1String("] [")) + 3;
    return line.mid(open, line.indexOf(QLatin1Char(']'), open) - open);
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void verboseSwitchAndLogOrder_data();
    void verboseSwitchAndLogOrder();
    void logLinesInTheStoredLanguage();
    void startsFromAnotherFolder();
    void logSwitchedOff();
    void restartsItself();
    void restartThatCannotStartComesBack();
};

void tst_Startup::verboseSwitchAndLogOrder_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("verbose");
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("not a number") << QStringLiteral("abc") << false;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("2") << QStringLiteral("2") << true;
}

void tst_Startup::verboseSwitchAndLogOrder()
{
    QFETCH(QString, value);
    QFETCH(bool, verbose);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const Run run = folder.run(value);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);

    // The fonts are not shipped: each is reported whatever the switch says,
    // its path as it stands.
    QStringList fontWarnings;
    for (const char *weight : {"Black", "Bold", "Light", "Medium", "Regular", "Thin"})
        fontWarnings << QStringLiteral("Failed to load font: :/App/Font/HarmonyOS_Sans_SC_%1.ttf")
                            .arg(QLatin1String(weight));
    QCOMPARE(run.all(QStringLiteral("Failed to load font:")), fontWarnings);
    QCOMPARE(run.count(QStringLiteral("Loaded font:")), 0);

    int previous = -1;
    for (const QString &line : numberedLines) {
        const int at = run.lines.indexOf(line);
        if (!verbose) {
            QVERIFY2(at < 0, qPrintable(line));
            continue;
        }
        QVERIFY2(at > previous, qPrintable(line));
        previous = at;
    }
    QCOMPARE(run.count(QStringLiteral("Current dir:")), verbose ? 1 : 0);
    QCOMPARE(run.count(QStringLiteral("App dir:")), verbose ? 1 : 0);
    if (verbose) {
        // The working folder is the program's own from then on.
        const QString appDir = QDir(folder.appDir()).canonicalPath();
        QCOMPARE(run.first(QStringLiteral("Current dir:")),
                 QStringLiteral("Current dir: %1").arg(appDir));
        QCOMPARE(run.first(QStringLiteral("App dir:")), QStringLiteral("App dir: %1").arg(appDir));
    }

    const QStringList log = folder.logLines();
    QVERIFY2(log.size() >= 3, qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(categoryOf(log.at(0)), QStringLiteral("System"));
    QCOMPARE(entryOf(log.at(0)), QStringLiteral("Software started successfully."));
    QCOMPARE(categoryOf(log.at(1)), QStringLiteral("Network"));
    QCOMPARE(entryOf(log.at(1)),
             QStringLiteral("Network settings loaded: IP 192.168.1.1, port 4001."));
    QCOMPARE(categoryOf(log.last()), QStringLiteral("System"));
    QCOMPARE(entryOf(log.last()), QStringLiteral("Software exited normally."));
    QVERIFY(log.at(0).contains(QLatin1String(" [Information] ")));
}

void tst_Startup::logLinesInTheStoredLanguage()
{
    // The language is applied before the first line is written.
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    folder.writeFile(QStringLiteral("configuration/Settings.ini"),
                     "[APP]\nLanguage=zh_CN\nTheme=Light\n");
    const Run run = folder.run(QString());
    QCOMPARE(run.exitCode, 0);
    const QStringList log = folder.logLines();
    QVERIFY(log.size() >= 3);
    QCOMPARE(log.at(0).section(QLatin1Char(' '), 2),
             QStringLiteral("[信息] [系统] 软件启动成功。"));
    QCOMPARE(entryOf(log.last()), QStringLiteral("软件正常退出。"));
}

void tst_Startup::startsFromAnotherFolder()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    folder.writeFile(QStringLiteral("configuration/continuous_settings.json"),
                     R"({"Continuous": {"eth": {"address": "10.20.30.40", "port": 5025}}})");
    QTemporaryDir elsewhere;
    const Run run = folder.run(QStringLiteral("1"), elsewhere.path());
    QCOMPARE(run.exitCode, 0);

    // The configuration beside the program was read, and the log was
    // written beside it, not in the folder it was started from.
    const QStringList log = folder.logLines();
    QVERIFY(log.size() >= 2);
    QCOMPARE(entryOf(log.at(1)),
             QStringLiteral("Network settings loaded: IP 10.20.30.40, port 5025."));
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(run.first(QStringLiteral("Current dir:")),
             QStringLiteral("Current dir: %1").arg(QDir(folder.appDir()).canonicalPath()));
    QCOMPARE(run.count(QStringLiteral("Settings.ini not found")), 0);
}

void tst_Startup::logSwitchedOff()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    folder.writeFile(QStringLiteral("configuration/Settings.ini"),
                     "[Debug]\nRecordDeviceHistory=false\n");
    const Run run = folder.run(QStringLiteral("1"));
    QCOMPARE(run.exitCode, 0);
    // The same steps run; no line is written.
    QVERIFY(run.lines.contains(QStringLiteral("6. MainWindow shown")));
    QVERIFY(folder.logLines().isEmpty());
}

void tst_Startup::restartsItself()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    // A power-on state that warns at every start that restores it: the new
    // instance restores the snapshot instead, once.
    folder.writeFile(QStringLiteral("configuration/power_on_state.ini"),
                     "[APP]\nPowerOnState=User Preset\nPowerOnPresetFile=\n");
    const QString output = folder.path(QStringLiteral("output.txt"));
    QCOMPARE(folder.runRestarting(output), 0);

    // The new instance runs on its own and ends itself.
    const QString exited = QStringLiteral("Software exited normally.");
    auto exits = [&folder, &exited] {
        int n = 0;
        for (const QString &line : folder.logLines())
            n += entryOf(line) == exited ? 1 : 0;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(exits(), 2, 60000);

    // It started once the first had closed the log.
    QStringList entries;
    for (const QString &line : folder.logLines())
        entries << entryOf(line);
    const QString started = QStringLiteral("Software started successfully.");
    QCOMPARE(entries.count(started), 2);
    QCOMPARE(entries.first(), started);
    QCOMPARE(entries.last(), exited);
    QVERIFY(entries.indexOf(exited) < entries.lastIndexOf(started));

    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString diagnostics = QString::fromUtf8(file.readAll());
    QCOMPARE(diagnostics.count(QStringLiteral("1. App starting")), 2);
    // Only the first instance followed the power-on state.
    QCOMPARE(diagnostics.count(QStringLiteral("User preset state file not found:")), 1);

    // The snapshot was taken (with its mark) and used up by the new instance.
    QFile state(folder.path(QStringLiteral("configuration/last_state.xml")));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QByteArray xml = state.readAll();
    QVERIFY2(xml.contains("restoreSnapshot=\"false\""), xml.constData());
    QVERIFY(xml.contains("autoReconnect=\"false\""));
}

void tst_Startup::restartThatCannotStartComesBack()
{
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    folder.writeFile(QStringLiteral("configuration/power_on_state.ini"),
                     "[APP]\nPowerOnState=User Preset\nPowerOnPresetFile=\n");
    const QString output = folder.path(QStringLiteral("output.txt"));
    // Once the program runs, its file becomes one that can be run but not
    // started: the check before the restart passes, the start itself fails.
    const QString program = folder.path(QStringLiteral("Corvalis"));
    const auto breakTheProgram = [&folder, &program] {
        folder.writeFile(QStringLiteral("Corvalis.new"), "#!/nonexistent/interpreter\n");
        const QString replacement = folder.path(QStringLiteral("Corvalis.new"));
        QFile(replacement)
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                            | QFileDevice::ExeOwner);
        QVERIFY(QFile::remove(program));
        QVERIFY(QFile::rename(replacement, program));
    };
    // The first window's exit timer ends the window that comes back.
    QCOMPARE(folder.runRestarting(output, 2500, 6000, breakTheProgram), 0);

    QStringList entries;
    for (const QString &line : folder.logLines())
        entries << entryOf(line);
    const QString started = QStringLiteral("Software started successfully.");
    const QString exited = QStringLiteral("Software exited normally.");
    const int failed = entries.indexOf(QRegularExpression(
        QStringLiteral("^The application could not start its new instance \\(.*Corvalis\\)\\. "
                       "It carries on without restarting.*")));
    QVERIFY2(failed > 0, qPrintable(entries.join(QLatin1Char('\n'))));
    // The failure is reported, after which the same process shows its window
    // again and ends normally.
    QCOMPARE(entries.count(started), 2);
    QCOMPARE(entries.count(exited), 2);
    QVERIFY(entries.indexOf(exited) < failed);
    QVERIFY(failed < entries.lastIndexOf(started));
    QCOMPARE(entries.last(), exited);
    const QStringList lines = folder.logLines();
    QVERIFY(lines.at(failed).contains(QLatin1String(" [Error] ")));

    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString diagnostics = QString::fromUtf8(file.readAll());
    QCOMPARE(diagnostics.count(QStringLiteral("1. App starting")), 1);
    QCOMPARE(diagnostics.count(QStringLiteral("6. MainWindow shown")), 2);
    // The window that came back took up the state the restart had saved.
    QCOMPARE(diagnostics.count(QStringLiteral("User preset state file not found:")), 1);
    QFile state(folder.path(QStringLiteral("configuration/last_state.xml")));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QVERIFY(state.readAll().contains("restoreSnapshot=\"false\""));
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
