// The state the main window starts with and the state commands: which state
// the power-on choice restores while the window is built, the snapshot a
// self-restart leaves (taken once), the "Power On State" check mark, Save
// State through the real save dialog (the extension added, kept, and the
// question before replacing a file the dialog did not see), Recall State
// through the real open dialog, and the "Preset" button while measuring.
// Real files in an isolated application folder; the dialogs are driven as a
// user would answer them.

#include "windowtestsupport.h"

#include "configdir.h"
#include "continuouswidget.h"
#include "defaultpreset.h"
#include "messagedialog.h"
#include "modaldriver.h"
#include "questiondriver.h"
#include "settingsmanager.h"
#include "statefile.h"
#include "statisticschartwidget.h"
#include "titlebar.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// The settings a state stands for; the power-on rows tell them apart by
// every field.
struct Settings
{
    // Frequency is a plain number in this unit, so the two fields mean something only together:
    // 2400 with "MHz" and 5.8 with "GHz".
    QString frequencyUnit;
    double frequency;
    double offset;
    int gate;
    int windowMs;
    QString unit;
    bool statistics;
    int lineWidth;
};

// Frequency, offset, gate, window and line width differ between all four sets, so a wrong restore
// shows up in several places at once. Unit and statistics repeat between sets and tell them apart
// only together with the rest.
const Settings storedSettings {"MHz", 2400, 3.5, 20, 400, "Watt", true, 3};
const Settings presetSettings {"GHz", 5.8, 7.25, 40, 800, "dBm", false, 4};
const Settings lastSettings {"kHz", 125, -4.5, 10, 200, "Watt", true, 1};
// This must match what applyDefaultPresetSettings() leaves in the hub: the "Default" power-on row
// and the Preset button test both compare against it. Change the two together.
const Settings defaultSettings {"GHz", 1, 0, 5, 500, "dBm", true, 2};

// One line of text stands for the whole set, so a single QCOMPARE checks all eight fields and a
// failure prints both sides in full. QString::number() writes six significant digits at most,
// which is enough for values such as 5.8 and 7.25.
QString described(const Settings &s)
{
    return QStringLiteral("%1 %2, offset %3, gate %4, window %5, %6, statistics %7, line %8")
        .arg(QString::number(s.frequency), s.frequencyUnit, QString::number(s.offset))
        .arg(s.gate)
        .arg(s.windowMs)
        .arg(s.unit, s.statistics ? QStringLiteral("on") : QStringLiteral("off"))
        .arg(s.lineWidth);
}

// Reads the live hub through the same described() that builds the expected texts, so both sides of
// a comparison are formatted alike. The initialiser list follows the field order of Settings.
QString hubSettings()
{
    const SettingsManager *hub = SettingsManager::instance();
    return described({hub->frequencyUnit(), hub->frequency(), hub->offset(), hub->gate(),
                      hub->windowMs(), hub->unit(), hub->statistics(),
                      hub->graphConfig().lineWidth});
}

void storeSettings(const Settings &s)
{
    SettingsManager *hub = SettingsManager::instance();
    // The unit goes in before the number. A later change of unit restates the frequency already
    // held, as when 2.5 GHz becomes 2500 MHz, so the other order would leave a different number in
    // the hub.
    hub->setFrequencyUnit(s.frequencyUnit);
    hub->setFrequency(s.frequency);
    hub->setOffset(s.offset);
    hub->setGate(s.gate);
    hub->setWindowMs(s.windowMs);
    hub->setUnit(s.unit);
    hub->setStatistics(s.statistics);
    hub->setGraphLineWidth(s.lineWidth);
}

// Builds a whole state file by hand, so that reading is tested without relying on the program's
// own writer. Relative, analog and the grid are fixed. With restoreSnapshot set, the file carries
// the mark of a self-restart.
QByteArray stateXml(const Settings &s, bool restoreSnapshot = false)
{
    // The place markers are filled in number order: %4 is the window and %5 the gate, the reverse
    // of the order in described(). Swapping the two arg() calls would exchange the values without
    // any error.
    const QString text
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<PowerMeterState version=\"1\" savedAt=\"2026-01-01T00:00:00Z\">\n"
                         "    <Continuous frequency=\"%1\" frequencyUnit=\"%2\" offset=\"%3\""
                         " windowMs=\"%4\" gateMs=\"%5\" relative=\"false\" unit=\"%6\""
                         " analog=\"false\" statistics=\"%7\"/>\n"
                         "    <Window restoreSnapshot=\"%8\"/>\n"
                         "    <Graph lineWidth=\"%9\" gridVisible=\"true\"/>\n"
                         "</PowerMeterState>\n")
              .arg(QString::number(s.frequency), s.frequencyUnit, QString::number(s.offset))
              .arg(s.windowMs)
              .arg(s.gate)
              .arg(s.unit, s.statistics ? QStringLiteral("true") : QStringLiteral("false"),
                   restoreSnapshot ? QStringLiteral("true") : QStringLiteral("false"))
              .arg(s.lineWidth);
    return text.toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // init() removes the data folder before every case, so the parent folder may be gone and is
    // made again here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too, so a case does not go on with half a file.
    return file.write(bytes) == bytes.size();
}

// The file's bytes, or "(none)" when there is no file.
QByteArray fileBytes(const QString &path)
{
    // The text for a missing file lets a before and after comparison also catch a file that
    // appeared or vanished in between. A file that exists but cannot be opened reads the same way.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(none)");
}

// Keeps just the messages that mention a state, in any case, so unrelated output from building a
// window does not disturb the exact list comparison in powerOnState().
QStringList stateWarnings(const MessageRecorder &messages)
{
    QStringList found;
    for (const QString &line : messages.all()) {
        if (line.contains(QLatin1String("state"), Qt::CaseInsensitive))
            found.append(line);
    }
    return found;
}

// Joining with '+' lets one comparison cover a wrong count as well as a wrong choice: two marks
// would read "Default+Last State", and no mark gives an empty text.
QString checkedData(QActionGroup *group)
{
    QStringList checked;
    for (QAction *action : group->actions()) {
        if (action->isChecked())
            checked.append(action->data().toString());
    }
    return checked.join(QLatin1Char('+'));
}

QLineEdit *fileNameEdit(QFileDialog *dialog)
{
    // This is the object name Qt gives the name field in its own widget-based file dialog. A
    // native dialog has no such child and the result is null, which is why the caller checks it.
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QString cleaned(const QString &path)
{
    // Paths from a dialog and from the program may differ in form, such as a relative part or a
    // doubled separator. Both sides of a comparison go through here. Symbolic links are not
    // resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// For the length of a case, the working folder is the program's folder, as
// the program sets it at start-up.
class WorkingDirScope
{
public:
    explicit WorkingDirScope(const QString &dir)
        : m_previous(QDir::currentPath())
    {
        // The old folder was already stored by the initialiser list, before this line changes it.
        QDir::setCurrent(dir);
    }
    // Runs on every way out of a test function, including the early return of a failed QVERIFY, so
    // the next case does not start in the wrong folder.
    ~WorkingDirScope() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace

// Each data row runs between init() and cleanup() and builds its own window through newWindow().
// The settings hub, the application folder and the log are shared by all rows, so init() has to
// put them back to a known state.
class tst_MainWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void powerOnState_data();
    void powerOnState();
    void restartSnapshotIsTakenOnce_data();
    void restartSnapshotIsTakenOnce();
    void checkMarkFollowsTheStoredChoice();
    void saveState_data();
    void saveState();
    void recallState_data();
    void recallState();
    void presetWhileMeasuring();

private:
    // Replaces the window held in m_window. The new one is built before the old one is destroyed,
    // so a case that starts twice calls closeWindow() in between to keep two windows from living
    // at the same time.
    MainWindow *newWindow();
    void closeWindow();
    QActionGroup *powerOnGroup(MainWindow *window);

    // Members are destroyed in reverse order, so the window goes before the update service it
    // points to, and both go before the log and the application folder.
    std::unique_ptr<ShellAppFolder> m_folder;
    std::unique_ptr<OperationLog> m_log;
    std::unique_ptr<Update::UpdateService> m_service;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_configHome;
    QString m_presetPath;
};

void tst_MainWindowState::initTestCase()
{
    // The file dialogs keep their history in the user's settings.
    QVERIFY(m_configHome.isValid());
    // Set before any file dialog is made, so the first one already reads and writes its history in
    // the temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    m_folder = std::make_unique<ShellAppFolder>();
    m_log = std::make_unique<OperationLog>();
    // The path lies in the data folder that init() deletes, so each case that needs the preset
    // file writes it again.
    m_presetPath = QDir(dataDir()).filePath(QStringLiteral("bench preset.xml"));
}

void tst_MainWindowState::init()
{
    // The hub is one object for the whole process and still holds what the previous row stored.
    // The power-on choice and the preset path are reset separately here, and the files go as well,
    // so no row can restore something an earlier one left.
    applyDefaultPresetSettings();
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Default"));
    SettingsManager::instance()->setPowerOnPresetFile(QString());
    QFile::remove(lastStateFilePath());
    QDir(dataDir()).removeRecursively();
    m_service = std::make_unique<Update::UpdateService>();
    // Marked last, so that log lines caused by the resetting above do not count for the case.
    m_log->mark();
}

void tst_MainWindowState::cleanup()
{
    // The window was given a raw pointer to the service, so it has to go first.
    closeWindow();
    m_service.reset();
}

MainWindow *tst_MainWindowState::newWindow()
{
    m_window = std::make_unique<MainWindow>(m_service.get());
    // No serial port of this machine is probed.
    m_window->setSerialPortEnumerator([] { return QList<SerialPortRecord>(); });
    return m_window.get();
}

// Gone as a killed process goes: without the exit question, and without the
// last state that a confirmed exit writes.
void tst_MainWindowState::closeWindow()
{
    if (m_window)
        m_window->setRestarting();
    m_window.reset();
}

QActionGroup *tst_MainWindowState::powerOnGroup(MainWindow *window)
{
    // Takes the place of the menu the program builds. The group belongs to the window, and its
    // actions carry the choice as data, which is what checkedData() reads.
    auto *group = new QActionGroup(window);
    group->setExclusive(true);
    for (const char *name : {"Default", "User Preset", "Last State"}) {
        QAction *action = group->addAction(QLatin1String(name));
        action->setCheckable(true);
        action->setData(QLatin1String(name));
    }
    // Handed over only once the actions are checkable and have their data, because the window sets
    // the check mark during this call: checkMarkFollowsTheStoredChoice() finds "Default" checked
    // straight after it.
    window->setPowerOnStateGroup(group);
    return group;
}

// Declared outside the unnamed namespace and before its first use, since Q_DECLARE_METATYPE has to
// stand at global scope and QTest needs the type registered for a data column.
enum PresetFile { NoPresetPath, MissingPreset, PresentPreset };
Q_DECLARE_METATYPE(PresetFile)

void tst_MainWindowState::powerOnState_data()
{
    QTest::addColumn<QString>("powerOnState");
    QTest::addColumn<PresetFile>("preset");
    QTest::addColumn<bool>("lastStatePresent");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("presetWarning");
    QTest::addColumn<QString>("checked");

    // The expected result wherever nothing is restored: the settings stay as storeSettings() left
    // them before the window was built.
    const QString stored = described(storedSettings);
    // Both files are present and readable here, so the row also shows that neither is used when
    // the choice is "Default".
    QTest::newRow("Default") << "Default" << PresentPreset << true << described(defaultSettings)
                             << false << "Default";
    QTest::newRow("user preset over the last state")
        << "User Preset" << PresentPreset << true << described(presetSettings) << false
        << "User Preset";
    QTest::newRow("user preset missing")
        << "User Preset" << MissingPreset << true << stored << true << "User Preset";
    QTest::newRow("user preset without a path")
        << "User Preset" << NoPresetPath << true << stored << true << "User Preset";
    QTest::newRow("last state") << "Last State" << PresentPreset << true << described(lastSettings)
                                << false << "Last State";
    // A missing last state passes without a warning, unlike a missing user preset, which is a file
    // the user chose.
    QTest::newRow("last state missing")
        << "Last State" << PresentPreset << false << stored << false << "Last State";
    // An unknown text is not the same as "Default": the stored settings stay and the default
    // preset is not applied. Only the check mark falls back to "Default".
    QTest::newRow("a text of no choice")
        << "Meter" << PresentPreset << true << stored << false << "Default";
}

void tst_MainWindowState::powerOnState()
{
    QFETCH(QString, powerOnState);
    QFETCH(PresetFile, preset);
    QFETCH(bool, lastStatePresent);
    QFETCH(QString, expected);
    QFETCH(bool, presetWarning);
    QFETCH(QString, checked);

    SettingsManager *hub = SettingsManager::instance();
    // The preset file exists in every row. For the missing case it is the configured path that
    // points elsewhere, to gone.xml.
    QVERIFY(writeFile(m_presetPath, stateXml(presetSettings)));
    if (lastStatePresent)
        QVERIFY(writeFile(lastStateFilePath(), stateXml(lastSettings)));
    const QString presetPath = preset == NoPresetPath ? QString()
        : preset == MissingPreset ? QDir(dataDir()).filePath(QStringLiteral("gone.xml"))
                                  : m_presetPath;
    hub->setPowerOnState(powerOnState);
    hub->setPowerOnPresetFile(presetPath);
    storeSettings(storedSettings);
    // Makes sure the hub took the values as given. If it had limited one of them, the rows that
    // expect the stored settings would fail later for a misleading reason.
    QCOMPARE(hubSettings(), described(storedSettings));
    const QByteArray lastStateBefore = fileBytes(lastStateFilePath());
    m_log->mark();

    // The recorder has to exist before the window, because the restoring and its warnings happen
    // while the window is being built.
    MessageRecorder messages;
    MainWindow *window = newWindow();
    QActionGroup *group = powerOnGroup(window);
    window->show();
    QCoreApplication::processEvents();

    QCOMPARE(hubSettings(), expected);
    // Without a path the message is still expected, with nothing after the colon and space. The
    // lists are compared whole, so a second warning about a state would fail as well.
    const QStringList expectedWarnings = presetWarning
        ? QStringList {QStringLiteral("User preset state file not found: %1").arg(presetPath)}
        : QStringList();
    QCOMPARE(stateWarnings(messages), expectedWarnings);
    QCOMPARE(checkedData(group), checked);

    // The views follow the restored settings.
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    // Offset, gate and unit must already be right at this point. Statistics and the chart's line
    // width are polled, which leaves them time to follow through the event loop.
    QCOMPARE(page->offset(), hub->offset());
    QCOMPARE(page->gate(), hub->gate());
    QCOMPARE(page->frequencyUnit(), hub->frequencyUnit());
    QTRY_COMPARE(page->statisticsEnabled(), hub->statistics());
    QTRY_COMPARE(page->chart()->graphConfig().lineWidth, hub->graphConfig().lineWidth);

    // Restoring is not the user's change: nothing logged, the last state
    // not written.
    QVERIFY2(m_log->shownWith(QStringLiteral("Setting changed")).isEmpty(),
             qPrintable(m_log->shown().join('\n')));
    QCOMPARE(fileBytes(lastStateFilePath()), lastStateBefore);
}

void tst_MainWindowState::restartSnapshotIsTakenOnce_data()
{
    QTest::addColumn<QString>("powerOnState");
    QTest::addColumn<bool>("snapshotReadable");
    QTest::addColumn<QString>("firstStart");
    QTest::addColumn<QString>("secondStart");

    // The snapshot holds lastSettings. The first start takes it whatever the power-on state says,
    // and the second gives what that state asks for, here the default preset.
    QTest::newRow("over Default") << "Default" << true << described(lastSettings)
                                  << described(defaultSettings);
    QTest::newRow("over the user preset")
        << "User Preset" << true << described(lastSettings) << described(presetSettings);
    QTest::newRow("a damaged snapshot gives way")
        << "User Preset" << false << described(presetSettings) << described(presetSettings);
}

void tst_MainWindowState::restartSnapshotIsTakenOnce()
{
    QFETCH(QString, powerOnState);
    QFETCH(bool, snapshotReadable);
    QFETCH(QString, firstStart);
    QFETCH(QString, secondStart);

    SettingsManager *hub = SettingsManager::instance();
    QVERIFY(writeFile(m_presetPath, stateXml(presetSettings)));
    hub->setPowerOnState(powerOnState);
    hub->setPowerOnPresetFile(m_presetPath);
    storeSettings(storedSettings);
    // What a restart leaves; a damaged one still shows its mark to the
    // window's first look.
    const QByteArray snapshot = snapshotReadable
        ? stateXml(lastSettings, true)
        : QByteArrayLiteral("<PowerMeterState><Window restoreSnapshot=\"true\"/><Continuous");
    QVERIFY(writeFile(lastStateFilePath(), snapshot));

    MessageRecorder messages;
    newWindow();
    // Compared without showing the window or running events: the constructor alone has to have
    // restored the settings.
    QCOMPARE(hubSettings(), firstStart);
    // The damaged file is met more than once on the way, the first look and the full read, but
    // exactly one message may come of it.
    QCOMPARE(messages.count(QStringLiteral("Invalid state file:")), snapshotReadable ? 0 : 1);
    if (snapshotReadable) {
        // The mark is gone from the file at once, not only at the next write.
        const std::optional<RestoredWindow> window = readStateFileWindow(lastStateFilePath());
        // Checked before the value is used, since reading an empty optional is undefined.
        QVERIFY(window);
        QVERIFY(!window->restoreSnapshot);
    }
    QVERIFY(m_log->shownWith(QStringLiteral("Setting changed")).isEmpty());

    // The process ends without another write; the next start follows the
    // power-on state.
    closeWindow();
    // Puts other values into the hub while no window exists. Without this, a second start that
    // restored nothing could pass on what the first start left behind.
    storeSettings(storedSettings);
    newWindow();
    QCOMPARE(hubSettings(), secondStart);
}

void tst_MainWindowState::checkMarkFollowsTheStoredChoice()
{
    MainWindow *window = newWindow();
    QActionGroup *group = powerOnGroup(window);
    QCOMPARE(checkedData(group), QStringLiteral("Default"));
    // Changing the hub alone is not relied on to move the mark. The test calls
    // updatePowerOnStateMenu() as the step that does it.
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Last State"));
    window->updatePowerOnStateMenu();
    QCOMPARE(checkedData(group), QStringLiteral("Last State"));
    // The menus may go before the window.
    delete group;
    // Deleting the group deletes its actions too. The calls from here on have no result to
    // compare: they pass if the window neither touches the deleted group nor needs one at all.
    window->updatePowerOnStateMenu();
    window->setPowerOnStateGroup(nullptr);
    window->updatePowerOnStateMenu();
}

void tst_MainWindowState::saveState_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    // Who asks before replacing: "" nobody, "dialog" the save dialog itself,
    // "ok"/"cancel" the window's question, answered so.
    QTest::addColumn<QString>("asks");
    QTest::addColumn<QString>("savedAs");

    // The save dialog adds its suffix itself, except to a name that is also
    // a folder in the working folder (the program's folder holds "log"): the
    // window adds it then, and asks about the file it would replace, which
    // the dialog never saw.
    QTest::newRow("no extension") << "bench"
                                  << ""
                                  << ""
                                  << "bench.xml";
    QTest::newRow("no extension, a folder's name") << "log"
                                                   << ""
                                                   << ""
                                                   << "log.xml";
    QTest::newRow("another extension") << "bench.txt"
                                       << ""
                                       << ""
                                       << "bench.txt";
    // The dot is taken as an empty extension and replaced, so the result is "bench.xml" and not
    // "bench..xml".
    QTest::newRow("a trailing dot") << "bench."
                                    << ""
                                    << ""
                                    << "bench.xml";
    QTest::newRow("replace, the dialog asked") << "old"
                                               << "old.xml"
                                               << "dialog"
                                               << "old.xml";
    QTest::newRow("replace, confirmed") << "log"
                                        << "log.xml"
                                        << "ok"
                                        << "log.xml";
    // An empty savedAs means that nothing may be saved: the old file must keep its bytes and no
    // other file may appear.
    QTest::newRow("replace, declined") << "log"
                                       << "log.xml"
                                       << "cancel"
                                       << "";
    QTest::newRow("the whole name of a file") << "old.xml"
                                              << "old.xml"
                                              << "dialog"
                                              << "old.xml";
}

void tst_MainWindowState::saveState()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, asks);
    QFETCH(QString, savedAs);

    // The save dialog looks for a folder of the typed name in the working folder. The "log" rows
    // need both this change of folder and the "log" folder made on the next line.
    WorkingDirScope workingDir(applicationDir());
    QVERIFY(QDir(applicationDir()).mkpath(QStringLiteral("log")));
    QDir data(dataDir());
    // Content no saved state could have, so a replaced file and an untouched one cannot be
    // confused.
    const QByteArray oldBytes("<old/>\n");
    if (!existing.isEmpty())
        QVERIFY(writeFile(data.filePath(existing), oldBytes));

    MainWindow *window = newWindow();
    window->show();
    // Set once the window exists, so this is the state it saves. The same value is looked for in
    // the written file at the end.
    SettingsManager::instance()->setOffset(-6.5);

    const bool oursToAsk = asks == QLatin1String("ok") || asks == QLatin1String("cancel");
    Question question;
    QString proposed;
    QString shownIn;
    QString title;
    int dialogAsked = 0;
    bool gaveUp = false;
    // Arranged before saveStateAs() is called, because that call blocks while the dialog is open.
    // The callback runs inside the dialog's event loop, and the locals it captures by reference
    // outlive it.
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            shownIn = dialog->directory().path();
            QLineEdit *name = fileNameEdit(dialog);
            QVERIFY(name);
            proposed = name->text();
            name->setText(typed);
            if (asks == QLatin1String("dialog")) {
                // Set up before the name is accepted: the dialog's own question opens inside
                // accept(), which does not return until that question is answered.
                ModalDriver::whenModal<QMessageBox>(
                    [&dialogAsked](QMessageBox *box) {
                        ++dialogAsked;
                        box->button(QMessageBox::Yes)->click();
                    },
                    &gaveUp);
            }
            // From the moment the name is accepted; when no question is
            // expected, a short wait shows none comes.
            answerQuestion(&question, asks == QLatin1String("ok"), oursToAsk ? 2000 : 50);
            // QFileDialog makes accept() protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own handling still runs.
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    window->saveStateAs();
    QVERIFY(!gaveUp);

    // Proposed: a new name of this moment, in the data folder.
    QCOMPARE(title, QStringLiteral("Save State"));
    QCOMPARE(cleaned(shownIn), cleaned(data.path()));
    QVERIFY2(QRegularExpression(QStringLiteral("^state_\\d{8}_\\d{6}$")).match(proposed).hasMatch(),
             qPrintable(proposed));
    // The six characters of "state_" are cut off and the rest is read as a time. A minute's
    // difference is allowed for a slow run.
    const QDateTime stamp
        = QDateTime::fromString(proposed.mid(6), QStringLiteral("yyyyMMdd_hhmmss"));
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) <= 60);

    // Only our own question, only when it is ours to ask; given time to
    // show up when it should not.
    QTRY_VERIFY_WITH_TIMEOUT(question.asked == 1 || question.gaveUp, 3 * windowWaitMs);
    // Together the two counts show who asked. When the dialog has already asked about the file,
    // the window must not ask again.
    QCOMPARE(question.asked, oursToAsk ? 1 : 0);
    QCOMPARE(dialogAsked, asks == QLatin1String("dialog") ? 1 : 0);
    if (question.asked)
        QVERIFY2(question.text.contains(existing), qPrintable(question.text));

    // The whole list of files is compared, so a state written under two names, such as "bench" and
    // "bench.xml", would fail. A replaced file is listed once.
    QStringList expectedFiles;
    if (!existing.isEmpty())
        expectedFiles << existing;
    if (!savedAs.isEmpty() && !expectedFiles.contains(savedAs))
        expectedFiles << savedAs;
    expectedFiles.sort();
    QCOMPARE(data.entryList(QDir::Files, QDir::Name), expectedFiles);
    if (savedAs.isEmpty()) {
        QCOMPARE(fileBytes(data.filePath(existing)), oldBytes);
    } else {
        const QByteArray saved = fileBytes(data.filePath(savedAs));
        QVERIFY2(saved.contains("offset=\"-6.5\""), saved.constData());
    }
}

void tst_MainWindowState::recallState_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("expected");
    // Says whether the recalled state also has to reach the last state file, or that file must
    // stay exactly as it was.
    QTest::addColumn<bool>("lastStateRewritten");

    const QString stored = described(storedSettings);
    QTest::newRow("a saved state") << "saved" << described(presetSettings) << true;
    QTest::newRow("cancelled") << "" << stored << false;
    // It holds what the settings are: nothing changes, nothing is written.
    QTest::newRow("the last state itself") << "last" << stored << false;
    QTest::newRow("a damaged file") << "damaged" << stored << false;
    // Its frequency is in no unit the application knows: the frequency and
    // its unit stay, the rest is recalled and becomes the last state.
    Settings unknownUnit = presetSettings;
    // The expected result is a mix: 2400 MHz from the stored settings, with offset 7.25, gate 40,
    // window 800 and the rest from the preset.
    unknownUnit.frequencyUnit = storedSettings.frequencyUnit;
    unknownUnit.frequency = storedSettings.frequency;
    QTest::newRow("an unknown frequency unit") << "unknown unit" << described(unknownUnit) << true;
}

void tst_MainWindowState::recallState()
{
    QFETCH(QString, choice);
    QFETCH(QString, expected);
    QFETCH(bool, lastStateRewritten);

    const QString saved = QDir(dataDir()).filePath(QStringLiteral("bench.xml"));
    const QString damaged = QDir(dataDir()).filePath(QStringLiteral("damaged.xml"));
    const QString unknownUnit = QDir(dataDir()).filePath(QStringLiteral("unknown unit.xml"));
    QVERIFY(writeFile(saved, stateXml(presetSettings)));
    // Cut off after a readable offset. The settings must stay as stored, so nothing read before
    // the error may be applied.
    QVERIFY(writeFile(damaged, "<PowerMeterState><Continuous offset=\"1\""));
    Settings inUnknownUnit = presetSettings;
    // The known unit is spelled "GHz", so the lower case form must not match. The frequency of
    // -250 would be plain to see if it were taken over after all.
    inUnknownUnit.frequencyUnit = QStringLiteral("ghz");
    inUnknownUnit.frequency = -250;
    QVERIFY(writeFile(unknownUnit, stateXml(inUnknownUnit)));

    MainWindow *window = newWindow();
    window->show();
    storeSettings(storedSettings);
    // The last state as those changes wrote it.
    const QByteArray lastStateBefore = fileBytes(lastStateFilePath());
    const QDateTime writtenAt = QFileInfo(lastStateFilePath()).lastModified();
    // Lets the clock move on, so that a later write would give the file a different time.
    QTest::qWait(20);

    MessageRecorder messages;
    bool gaveUp = false;
    QString shownIn;
    ModalDriver::whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            shownIn = dialog->directory().path();
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            // Rejecting stands for the user's Cancel. The return keeps the lines below from
            // selecting a file in a dialog that is already closing.
            if (choice.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choice == QLatin1String("saved")         ? saved
                                   : choice == QLatin1String("last")    ? lastStateFilePath()
                                   : choice == QLatin1String("damaged") ? damaged
                                                                        : unknownUnit);
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    window->recallState();
    QVERIFY(!gaveUp);
    QCOMPARE(cleaned(shownIn), cleaned(dataDir()));

    QCOMPARE(hubSettings(), expected);
    QCOMPARE(window->continuousWidget()->offset(), SettingsManager::instance()->offset());
    QCOMPARE(messages.count(QStringLiteral("Invalid state file:")),
             choice == QLatin1String("damaged") ? 1 : 0);
    QCOMPARE(messages.count(QStringLiteral("Unknown frequency unit in state file:")),
             choice == QLatin1String("unknown unit") ? 1 : 0);
    const QByteArray lastStateAfter = fileBytes(lastStateFilePath());
    // 7.25 is the preset's offset, and the stored settings have 3.5, so the text shows which of
    // the two was written.
    if (lastStateRewritten) {
        // The recalled state is the last state now.
        QVERIFY2(lastStateAfter.contains("offset=\"7.25\""), lastStateAfter.constData());
        QVERIFY(lastStateAfter.contains("restoreSnapshot=\"false\""));
        // The next start finds no unit it cannot use.
        if (choice == QLatin1String("unknown unit"))
            QVERIFY(lastStateAfter.contains("frequency=\"2400\" frequencyUnit=\"MHz\""));
    } else {
        QCOMPARE(lastStateAfter, lastStateBefore);
        // The time is compared as well as the bytes, so a rewrite with equal content would still
        // be noticed.
        QCOMPARE(QFileInfo(lastStateFilePath()).lastModified(), writtenAt);
    }
}

void tst_MainWindowState::presetWhileMeasuring()
{
    SettingsManager *hub = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    // Simulation delivers readings without a meter, and measuring has begun by the time the call
    // returns.
    window->setSimulationMode(true);
    QVERIFY(window->isMeasuring());
    Continuous::Internal::StatisticsChartWidget *chart = window->continuousWidget()->chart();
    QTRY_VERIFY_WITH_TIMEOUT(!chart->sampleStore().rawSamples().empty(), windowWaitMs);

    // Moves these settings away from the default preset, so the press has something to undo.
    // Relative and statistics are left alone on purpose of the check below, which expects no log
    // line for them.
    hub->setFrequencyUnit(QStringLiteral("MHz"));
    hub->setOffset(-3.5);
    hub->setGate(20);
    hub->setUnit(QStringLiteral("Watt"));
    hub->setAnalog(true);
    // With the file gone, whatever is found in its place at the end was written by the press. The
    // removal must succeed, which also shows that the changes above had written it.
    QVERIFY(QFile::remove(lastStateFilePath()));
    m_log->mark();

    const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
    // Emitted directly instead of clicking. The checks that follow do not wait, so the whole reset
    // has to be done when the signal returns.
    emit window->titleBar()->presetClicked();
    // The chart starts afresh: nothing from before the press.
    const auto &samples = chart->sampleStore().rawSamples();
    // A new reading may or may not have arrived by now, so an empty store is fine. Otherwise the
    // oldest sample has to be from after the press.
    QVERIFY(samples.empty() || samples.front().time >= pressed);

    QCOMPARE(hubSettings(), described(defaultSettings));
    QVERIFY(!hub->analog());
    QVERIFY(window->isMeasuring());
    const QStringList lines = m_log->shown();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().endsWith(QLatin1String("[User Operation] Default preset restored.")),
             qPrintable(lines.first()));
    // Each setting that changed is logged; those that did not are not.
    QSet<QString> names;
    // Captures the setting's name, the part between the colon and " = ". Names go into a set, so a
    // setting logged more than once still counts as one.
    static const QRegularExpression changed(QStringLiteral("Setting changed: (.*) = "));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = changed.match(line);
        if (match.hasMatch())
            names.insert(match.captured(1));
    }
    for (const char *name :
         {"Frequency Unit", "Level Offset", "Gate", "Power Unit", "Analog", "Graph Settings"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(!names.contains(QStringLiteral("Relative")));
    QVERIFY(!names.contains(QStringLiteral("Statistics")));
    // The last state holds the preset.
    const QByteArray last = fileBytes(lastStateFilePath());
    QVERIFY2(last.contains("offset=\"0\"") && last.contains("gateMs=\"5\""), last.constData());

    // Readings go on into the fresh chart.
    QTRY_VERIFY_WITH_TIMEOUT(!chart->sampleStore().rawSamples().empty(), windowWaitMs);
    QVERIFY(chart->sampleStore().rawSamples().front().time >= pressed);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_MainWindowState)
#include "tst_mainwindowstate.moc"
