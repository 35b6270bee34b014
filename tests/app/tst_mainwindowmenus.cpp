// The main window's File, Device and System menus driven through their
// actions: the tree and its check marks as the stored settings set them, the
// power-on choice, the theme and language switches with the question and the
// restart they lead to (while measuring on a serial and on an Ethernet
// meter), a restart that cannot start the program, About with the meter's
// identity and the Ethernet configuration with and without a meter.

#include "connectionsettling.h"
#include "windowtestsupport.h"

#include "aboutdialog.h"
#include "ethconfigdialog.h"
#include "messagedialog.h"
#include "modaldriver.h"
#include "powermeterdevice.h"
#include "questiondriver.h"
#include "selfrestart.h"
#include "settingsmanager.h"
#include "statefile.h"
#include "titlebar.h"
#include "updatedialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Free functions have no class context of their own for translation, so the context is named here:
// infoLine and userOperations look their words up under MainWindow.
QString tr(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// Builds a whole expected log line, so a comparison covers level, category and text at once:
// "Theme changed: Dark -> Light" becomes "[Information] [User Operation] Theme changed: Dark ->
// Light". The three values go into one arg() call, which fills the places in a single pass, so a
// percent sign in the text is not taken for a place.
QString infoLine(const QString &text)
{
    return QStringLiteral("[%1] [%2] %3")
        .arg(QCoreApplication::translate("DeviceLogManager", "Information"), tr("User Operation"),
             text);
}

// Finds a menu by object name, which does not change with the language as a title can. The search
// is recursive, so submenus such as themeMenu are found from the bar too; an unknown name gives
// null.
QMenu *menuNamed(MainWindow *window, const char *objectName)
{
    return window->titleBar()->menuBar()->findChild<QMenu *>(QLatin1String(objectName));
}

// Matches the shown text exactly and takes the first hit, hidden entries included. Null comes back
// both for a missing entry and for a missing menu, so the result of menuNamed can be passed
// straight in.
QAction *actionIn(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The texts of the checked actions of a menu.
QStringList checkedIn(QMenu *menu)
{
    // A list rather than a single text, so that comparing it with one expected text also proves
    // that no second entry is checked. Hidden entries count, which is how a checked but hidden
    // Russian entry is seen.
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            texts << action->text();
    }
    return texts;
}

// One line per entry, submenus indented, with what the user sees of it.
void describe(QMenu *menu, const QString &indent, QStringList *lines)
{
    for (QAction *action : menu->actions()) {
        // Separators are handled first: they have no text worth comparing, but their position in
        // the menu is part of the expected tree.
        if (action->isSeparator()) {
            *lines << indent + QStringLiteral("---");
            continue;
        }
        QString line = indent + action->text();
        if (action->menu())
            line += QStringLiteral(" >");
        // The mark is written for checkable entries alone, so the tree also tells an unchecked
        // choice, "[ ]", from a plain command such as Exit.
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        // One word at most: a hidden entry is reported as hidden whether or not it is enabled as
        // well.
        if (!action->isVisible())
            line += QStringLiteral(" hidden");
        else if (!action->isEnabled())
            line += QStringLiteral(" disabled");
        // The tree expected in menuTree has no shortcuts, so one added to an entry shows up there
        // as a difference.
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" ") + action->shortcut().toString();
        *lines << line;
        // The list of ports is left out of the tree and keeps just its " >" line; menuTree checks
        // its number of entries separately.
        if (action->menu() && action->menu()->objectName() != QLatin1String("usbConnectMenu"))
            describe(action->menu(), indent + QStringLiteral("  "), lines);
    }
}

// The user's operations in the log, without the scans' lines.
QStringList userOperations(const OperationLog &log)
{
    // The filter starts with the bracket that closes the level, so it matches the category field,
    // "] [User Operation] ", and not a message that merely contains these words.
    return log.shownWith(QStringLiteral("] [%1] ").arg(tr("User Operation")));
}

QString storedPowerOnState(const ShellAppFolder &folder)
{
    // Reads the ini file through a QSettings object of its own instead of SettingsManager's
    // getter, so that the file name and the key are tested too.
    QSettings ini(folder.configFile(QStringLiteral("power_on_state.ini")), QSettings::IniFormat);
    return ini.value(QStringLiteral("APP/PowerOnState")).toString();
}

} // namespace

// Each test sets up the stored settings, opens a window, triggers menu actions and then compares
// settings, check marks, log lines and signals. Folder and log last for the whole run, while board
// and window live for one test or data row. The settings object is shared by all tests, so init()
// puts it back to known values first. Dialogs that block inside trigger() are answered by a driver
// that has to be armed before the action is triggered.
class tst_MainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuTree();
    void initialCheckMarks_data();
    void initialCheckMarks();
    void powerOnChoice();
    void switchAndRestart_data();
    void switchAndRestart();
    void twoSwitchesRestartOnce();
    void restartWhileMeasuring_data();
    void restartWhileMeasuring();
    void restartWithoutAProgram();
    void restartWithoutItsSnapshot();
    void startableProgram_data();
    void startableProgram();
    void newInstanceStartedOrLogged();
    void aboutShowsTheMeterIdentity();
    void ethConfigWithoutAMeter();
    void ethConfigOverSerial();
    void simulationExitAndUpdate();

private:
    // Call it when no bench is left from before: it replaces the board first, and an older bench
    // would still refer to the board being destroyed.
    MainWindow *newWindow();
    // Needs the window that newWindow() made, and the emulator has to outlive the connection.
    bool measureOverEthernet(MeterEmulator *emulator);

    std::unique_ptr<ShellAppFolder> m_folder;
    // mark() starts a new stretch of the log, and the tests compare the lines shown since then. A
    // test with several steps marks again between them.
    std::unique_ptr<OperationLog> m_log;
    // The bench is given a reference to the board, so the board must be made before it and
    // destroyed after it. The declaration order gives the same order when the test object itself
    // goes.
    std::unique_ptr<PortBoard> m_board;
    // Owns the window. Pointers from newWindow() are dangling once this is reset.
    std::unique_ptr<WindowBench> m_bench;
};

void tst_MainWindowMenus::initTestCase()
{
    // The folder comes first and stays until the end, so the log and all windows are created while
    // it exists.
    m_folder = std::make_unique<ShellAppFolder>();
    m_log = std::make_unique<OperationLog>();
}

void tst_MainWindowMenus::init()
{
    // Runs before each data row as well as each plain test. The values are the ones the tests
    // start from: menuTree, for example, expects Default, Dark and English to be checked.
    SettingsManager *settings = SettingsManager::instance();
    settings->setSerialPort(QString());
    settings->setPowerOnState(QStringLiteral("Default"));
    settings->setPowerOnPresetFile(QString());
    settings->setTheme(QStringLiteral("Dark"));
    settings->setLanguage(QStringLiteral("English"));
    settings->setFrequency(1.0);
    // A last state saved by an earlier restart would break the checks that no such file exists
    // after a declined switch. QFile::remove does not remove a folder, so
    // restartWithoutItsSnapshot has to clear its own away.
    QFile::remove(lastStateFilePath());
    // Marked last, so that nothing logged while the settings were put back counts for the test.
    m_log->mark();
}

void tst_MainWindowMenus::cleanup()
{
    // The window goes before the board it refers to.
    m_bench.reset();
    m_board.reset();
}

MainWindow *tst_MainWindowMenus::newWindow()
{
    m_board = std::make_unique<PortBoard>();
    m_bench = std::make_unique<WindowBench>(*m_board);
    // Shown explicitly, because the restart tests read from isVisible() whether the window has
    // gone or stayed.
    m_bench->window->show();
    return m_bench->window.get();
}

bool tst_MainWindowMenus::measureOverEthernet(MeterEmulator *emulator)
{
    // Failures are returned rather than checked here: a QVERIFY would leave this helper alone and
    // let the test run on. The callers wrap the call in QVERIFY.
    if (!emulator->startTcp())
        return false;
    MainWindow *window = m_bench->window.get();
    // Created before the request, so that it is in place when the connection attempt begins.
    ConnectionSettling settling(window);
    window->requestEthernet(QStringLiteral("127.0.0.1"), emulator->tcpPort());
    // The wait has to come first, as the state is meaningful only once the attempt has settled.
    // The link kind is checked too, so that measuring over a serial port would not pass for
    // success.
    return settling.wait() && window->isMeasuring()
        && window->connectedLinkKind() == MainWindow::EthernetLink;
}

void tst_MainWindowMenus::menuTree()
{
    MainWindow *window = newWindow();
    // Wide enough for every menu in the bar: the offscreen desktop is
    // narrower than the default size, which the window keeps within it.
    window->resize(850, 580);
    QMenuBar *menuBar = window->titleBar()->menuBar();
    QStringList lines;
    // Every entry of the bar is taken to have a menu, as describe() uses the pointer without a
    // check.
    for (QAction *action : menuBar->actions()) {
        lines << action->text();
        describe(action->menu(), QStringLiteral("  "), &lines);
    }
    const QStringList expected = {
        "File",
        "  Save State",
        "  Recall State",
        "  Power On State >",
        "    Default [x]",
        "    User Preset [ ]",
        "    Last State [ ]",
        "  ---",
        "  Exit",
        "Device",
        "  USB Connect >",
        "  ETH Connect",
        "  ETH Config",
        "  Disconnect disabled",
        "System",
        "  Theme >",
        "    Dark [x]",
        "    Light [ ]",
        "  Language >",
        "    中文 [ ]",
        "    English [x]",
        "    Русский [ ] hidden",
        "  Simulation [ ]",
        "  About",
        "  Update",
    };
    // Compared in one go, so order, nesting, marks and states are all covered. For two string
    // lists QCOMPARE names the first index that differs.
    QCOMPARE(lines, expected);
    // Until it is first opened the scan list says it is still looking.
    QCOMPARE(menuNamed(window, "usbConnectMenu")->actions().size(), 1);
}

void tst_MainWindowMenus::initialCheckMarks_data()
{
    // The first three columns are the values stored before the start, the last three the texts
    // expected to be checked. They differ where a value is stored in another form than it is shown
    // or is not a known one.
    QTest::addColumn<QString>("powerOnState");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("powerOnMark");
    QTest::addColumn<QString>("themeMark");
    QTest::addColumn<QString>("languageMark");

    // The language is stored as a code, "zh_CN", but its entry carries the language's own name.
    QTest::newRow("user preset, light, Chinese") << "User Preset"
                                                 << "Light"
                                                 << "zh_CN"
                                                 << "User Preset"
                                                 << "Light"
                                                 << "中文";
    // Neither the case of the theme nor the short code "en" may lead to a missing mark: "light"
    // checks Light and "en" checks English.
    QTest::newRow("last state, light in small letters, en") << "Last State"
                                                            << "light"
                                                            << "en"
                                                            << "Last State"
                                                            << "Light"
                                                            << "English";
    // Unknown values fall back to Default and Dark, so each menu still has one mark. Russian is a
    // known language, so its entry is checked although the menu tree hides it.
    QTest::newRow("hand-edited state, unknown theme, Russian") << "Whatever"
                                                               << "Blue"
                                                               << "ru"
                                                               << "Default"
                                                               << "Dark"
                                                               << "Русский";
    // A language without an entry, here "fr", falls back to English, as does an empty power-on
    // state to Default.
    QTest::newRow("empty state and language, another language") << ""
                                                                << "Dark"
                                                                << "fr"
                                                                << "Default"
                                                                << "Dark"
                                                                << "English";
}

void tst_MainWindowMenus::initialCheckMarks()
{
    QFETCH(QString, powerOnState);
    QFETCH(QString, theme);
    QFETCH(QString, language);
    SettingsManager *settings = SettingsManager::instance();
    settings->setPowerOnState(powerOnState);
    settings->setTheme(theme);
    settings->setLanguage(language);

    // The window is built after the settings are stored, so the marks come from its start and not
    // from a triggered action.
    MainWindow *window = newWindow();
    QFETCH(QString, powerOnMark);
    QFETCH(QString, themeMark);
    QFETCH(QString, languageMark);
    QCOMPARE(checkedIn(menuNamed(window, "powerOnStateMenu")), QStringList {powerOnMark});
    QCOMPARE(checkedIn(menuNamed(window, "themeMenu")), QStringList {themeMark});
    QCOMPARE(checkedIn(menuNamed(window, "languageMenu")), QStringList {languageMark});
}

void tst_MainWindowMenus::powerOnChoice()
{
    MainWindow *window = newWindow();
    QMenu *menu = menuNamed(window, "powerOnStateMenu");
    SettingsManager *settings = SettingsManager::instance();

    actionIn(menu, tr("Last State"))->trigger();
    // The getter and the file are checked separately: the first shows the value in use, the second
    // that it is kept under the expected key.
    QCOMPARE(settings->powerOnState(), QStringLiteral("Last State"));
    QCOMPARE(storedPowerOnState(*m_folder), QStringLiteral("Last State"));
    QCOMPARE(userOperations(*m_log),
             {infoLine(tr("Power-on state changed: %1").arg("Last State"))});

    // The preset's file dialog cancelled: nothing stored, the mark goes back.
    m_log->mark();
    bool gaveUp = false;
    // Armed before the trigger because the file dialog runs inside trigger(): the call returns
    // only when the dialog has been closed. gaveUp turns true if the driver found no such dialog.
    ModalDriver::whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); }, &gaveUp);
    actionIn(menu, tr("User Preset"))->trigger();
    QVERIFY(!gaveUp);
    QCOMPARE(settings->powerOnState(), QStringLiteral("Last State"));
    QCOMPARE(settings->powerOnPresetFile(), QString());
    // Triggering a checkable action checks it before its handler runs, so after a cancel the
    // window itself has to move the mark back to Last State.
    QCOMPARE(checkedIn(menu), {tr("Last State")});
    QVERIFY(userOperations(*m_log).isEmpty());

    // A file chosen: its path first, then the state.
    QDir().mkpath(dataDir());
    const QString preset = QDir(dataDir()).filePath(QStringLiteral("preset.xml"));
    // The window writes a real state file, so the dialog has an existing file to accept.
    QVERIFY(window->saveStateFile(preset, false, false));
    ModalDriver::whenModal<QFileDialog>(
        [preset](QFileDialog *dialog) {
            dialog->selectFile(preset);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // possible, and since the function is virtual, the file dialog's own version still
            // runs.
            static_cast<QDialog *>(dialog)->accept();
        },
        &gaveUp);
    actionIn(menu, tr("User Preset"))->trigger();
    QVERIFY(!gaveUp);
    // Canonical paths are compared, because the dialog may spell the same file differently, for
    // instance where the temporary folder is reached through a symbolic link.
    QCOMPARE(QFileInfo(settings->powerOnPresetFile()).canonicalFilePath(),
             QFileInfo(preset).canonicalFilePath());
    QCOMPARE(settings->powerOnState(), QStringLiteral("User Preset"));
    QCOMPARE(checkedIn(menu), {tr("User Preset")});
    // The log was marked before the cancelled attempt, so this one line stands for both attempts:
    // the cancelled one added nothing.
    QCOMPARE(userOperations(*m_log),
             {infoLine(tr("Power-on state changed: %1").arg("User Preset"))});
}

void tst_MainWindowMenus::switchAndRestart_data()
{
    // "stored" is the setting before the window starts and "entry" the action triggered. The other
    // columns say what must hold afterwards; an empty "logged" means that no user operation may
    // appear.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("entry");
    // 0 no question, 1 declined, 2 confirmed.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("markAfter");
    QTest::addColumn<QString>("logged");

    const QString themeQuestion = "Theme";
    // Choosing the entry already in force asks nothing and stores nothing.
    QTest::newRow("same theme") << themeQuestion << "Dark"
                                << "Dark" << 0 << "Dark"
                                << "Dark"
                                << "";
    QTest::newRow("theme declined") << themeQuestion << "Dark"
                                    << "Light" << 1 << "Dark"
                                    << "Dark"
                                    << "";
    QTest::newRow("theme confirmed") << themeQuestion << "Dark"
                                     << "Light" << 2 << "Light"
                                     << "Light"
                                     << "Theme changed: Dark -> Light";
    QTest::newRow("back to dark") << themeQuestion << "Light"
                                  << "Dark" << 2 << "Dark"
                                  << "Dark"
                                  << "Theme changed: Light -> Dark";

    const QString languageQuestion = "Language";
    // "en" and English count as the same language, so there is no question, and the stored "en" is
    // not rewritten to "English".
    QTest::newRow("same language, stored as en") << languageQuestion << "en"
                                                 << "English" << 0 << "en"
                                                 << "English"
                                                 << "";
    QTest::newRow("language declined") << languageQuestion << "zh_CN"
                                       << "English" << 1 << "zh_CN"
                                       << "中文"
                                       << "";
    // The entry 中文 is stored as "zh_CN", and the log names the stored values rather than the menu
    // texts.
    QTest::newRow("language confirmed") << languageQuestion << "English"
                                        << "中文" << 2 << "zh_CN"
                                        << "中文"
                                        << "Language changed: English -> zh_CN";
    // The old value is logged as it was stored, "ru", while the new one is stored and logged as
    // "English".
    QTest::newRow("away from the hidden Russian") << languageQuestion << "ru"
                                                  << "English" << 2 << "English"
                                                  << "English"
                                                  << "Language changed: ru -> English";
    // After a refusal the mark has to return to the Russian entry, although the user cannot see
    // that entry.
    QTest::newRow("Russian declined") << languageQuestion << "ru"
                                      << "中文" << 1 << "ru"
                                      << "Русский"
                                      << "";
}

void tst_MainWindowMenus::switchAndRestart()
{
    QFETCH(QString, menu);
    QFETCH(QString, stored);
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(QString, storedAfter);
    QFETCH(QString, markAfter);
    QFETCH(QString, logged);
    const bool theme = menu == QLatin1String("Theme");
    SettingsManager *settings = SettingsManager::instance();
    if (theme)
        settings->setTheme(stored);
    else
        settings->setLanguage(stored);

    MainWindow *window = newWindow();
    // The spy is connected before the action, so no early signal can be missed and the count
    // covers the whole test.
    QSignalSpy restarts(window, &MainWindow::restartRequested);
    QMenu *submenu = menuNamed(window, theme ? "themeMenu" : "languageMenu");
    // Theme names go through translation, while languages are listed under their own names and are
    // looked up as they stand.
    QAction *action = actionIn(submenu, theme ? tr(qPrintable(entry)) : entry);
    QVERIFY(action);

    Question question;
    // The answer is prepared before the trigger, because the question is shown and answered while
    // trigger() is still running.
    if (answer > 0)
        answerQuestion(&question, answer == 2);
    action->trigger();
    QVERIFY(!question.gaveUp);
    QCOMPARE(question.asked, answer > 0 ? 1 : 0);
    if (answer > 0) {
        QCOMPARE(question.text,
                 theme ? tr("The theme change needs to be restarted before it takes effect.")
                       : tr("The language change needs to be restarted before it takes "
                            "effect."));
    }
    QCOMPARE(theme ? settings->theme() : settings->language(), storedAfter);
    // For the declined rows this proves that the mark went back: the click had already moved it to
    // the chosen entry.
    QCOMPARE(checkedIn(submenu), {theme ? tr(qPrintable(markAfter)) : markAfter});
    // The test runs in the source language: the key texts as they stand.
    QCOMPARE(userOperations(*m_log),
             logged.isEmpty() ? QStringList() : QStringList {infoLine(logged)});

    if (answer < 2) {
        // Nothing goes: the window stays as it was.
        QTest::qWait(50);
        QCOMPARE(restarts.count(), 0);
        QVERIFY(window->isVisible());
        QVERIFY(!window->isRestarting());
        QVERIFY(!QFile::exists(lastStateFilePath()));
        return;
    }
    // Checked before the event loop runs again: the window is already hidden and disabled when
    // trigger() returns, so the user cannot act on it in the meantime.
    QVERIFY(window->isRestarting());
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isEnabled());
    // QSignalSpy::wait() counts only a signal that arrives during the wait. It therefore also
    // proves that the request comes after trigger() has returned, not from within it.
    QVERIFY(restarts.wait(windowWaitMs));
    QCOMPARE(restarts.count(), 1);
    QCOMPARE(restarts.at(0).at(0).toString(), QCoreApplication::applicationFilePath());
    // The first argument is the program's own name, which the restart carries separately, so it is
    // dropped from the list.
    QCOMPARE(restarts.at(0).at(1).toStringList(), QCoreApplication::arguments().mid(1));
    QVERIFY(window->pendingRestart());
    QCOMPARE(window->pendingRestart()->program, QCoreApplication::applicationFilePath());
    // The snapshot for the new instance, without a meter to find again.
    const std::optional<RestoredWindow> snapshot = readStateFileWindow(lastStateFilePath());
    // Empty if no window state could be read from the file; it has to be checked before the fields
    // are used.
    QVERIFY(snapshot);
    QVERIFY(snapshot->restoreSnapshot);
    // No meter was connected in this test. restartWhileMeasuring covers the case where the flag is
    // set.
    QVERIFY(!snapshot->autoReconnect);
    // It goes without the exit question.
    QVERIFY(window->close());
}

void tst_MainWindowMenus::twoSwitchesRestartOnce()
{
    MainWindow *window = newWindow();
    QSignalSpy restarts(window, &MainWindow::restartRequested);
    Question question;
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Light"))->trigger();
    // Before the restart has ended the event loop, a second choice.
    Question second;
    answerQuestion(&second, true, 30);
    // Triggered while the first restart is still pending. The choice must be ignored completely:
    // no question, no stored language and no log line.
    actionIn(menuNamed(window, "languageMenu"), QStringLiteral("中文"))->trigger();
    QVERIFY(restarts.wait(windowWaitMs));
    // No second question came while the driver looked for one.
    QTRY_VERIFY_WITH_TIMEOUT(second.gaveUp, windowWaitMs);
    // Checked after the second driver has given up, which leaves time for a second restart signal
    // to arrive.
    QCOMPARE(restarts.count(), 1);
    QCOMPARE(question.asked, 1);
    QCOMPARE(second.asked, 0);
    QCOMPARE(SettingsManager::instance()->theme(), QStringLiteral("Light"));
    // Still the value from init(), since the switch to 中文 was not taken up.
    QCOMPARE(SettingsManager::instance()->language(), QStringLiteral("English"));
    QCOMPARE(userOperations(*m_log),
             {infoLine(tr("Theme changed: %1 -> %2").arg("Dark", "Light"))});
}

void tst_MainWindowMenus::restartWhileMeasuring_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial meter") << true;
    QTest::newRow("Ethernet meter") << false;
}

void tst_MainWindowMenus::restartWhileMeasuring()
{
    QFETCH(bool, serial);
    // The meters are locals, while window and board are members that cleanup() destroys only after
    // this function has returned. For that reason the test resets both itself before it ends.
    PtyMeter first("KESTRIN,First,S1,1.0");
    PtyMeter chosen("KESTRIN,Chosen,S2,1.0");
    MeterEmulator tcpMeter;
    MainWindow *window = newWindow();
    if (serial) {
        // The user's choice is the second of two meters.
        m_board->plug(QStringLiteral("ttyM0"), &first);
        m_board->plug(QStringLiteral("ttyM1"), &chosen);
        // The window connects by itself to a meter that is plugged in; no port has been requested
        // up to here.
        QTRY_VERIFY_WITH_TIMEOUT(window->isMeasuring(), windowWaitMs);
        window->requestSerialPort(chosen.path());
        // Both conditions are needed together: just after the request the window may still be
        // measuring on the first meter, so isMeasuring() alone could be true too early.
        QTRY_VERIFY_WITH_TIMEOUT(
            window->isMeasuring() && window->currentSerialPort() == chosen.path(), windowWaitMs);
        QCOMPARE(window->connectedLinkKind(), MainWindow::SerialLink);
    } else {
        QVERIFY(measureOverEthernet(&tcpMeter));
    }
    // A setting of the user's, which the power-on state "Default" would
    // replace at an ordinary start.
    SettingsManager::instance()->setFrequency(2.5);

    QSignalSpy restarts(window, &MainWindow::restartRequested);
    Question question;
    // The same answer as in the other restart tests; being connected does not lead to a second
    // question that the test would have to answer.
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Light"))->trigger();
    QVERIFY(restarts.wait(windowWaitMs));

    // Read while the first window still exists, so the file is the one written for the restart and
    // not one left by closing the window.
    const std::optional<RestoredWindow> snapshot = readStateFileWindow(lastStateFilePath());
    QVERIFY(snapshot);
    QVERIFY(snapshot->restoreSnapshot);
    // Only a serial link is marked for reconnecting: true for the serial row, false for the
    // Ethernet row.
    QCOMPARE(snapshot->autoReconnect, serial);

    // The next instance, once this one has let the meter go, comes back to
    // the same meter over the same port, with the user's settings although
    // the power-on state is "Default".
    m_bench.reset();
    // With autoReconnect false there is no reconnection to follow, so the Ethernet row ends here.
    if (!serial) {
        m_board.reset();
        return;
    }
    // A second window on the same board stands for the restarted program: both meters are still
    // plugged in and the saved state is on disk.
    m_bench = std::make_unique<WindowBench>(*m_board);
    MainWindow *next = m_bench->window.get();
    QTRY_VERIFY_WITH_TIMEOUT(next->isMeasuring(), windowWaitMs);
    // The first meter is available too, so this port shows that the saved choice was used and not
    // simply the first meter found.
    QCOMPARE(next->currentSerialPort(), chosen.path());
    QCOMPARE(SettingsManager::instance()->frequency(), 2.5);
    // Once only: the start after that follows the power-on state again.
    m_bench.reset();
    m_bench = std::make_unique<WindowBench>(*m_board);
    // Read right after construction, without waiting: by then the power-on state "Default" has
    // already replaced the restored 2.5 with 1.0.
    QCOMPARE(SettingsManager::instance()->frequency(), 1.0);
    // Before the meters go.
    m_bench.reset();
    m_board.reset();
}

void tst_MainWindowMenus::restartWithoutAProgram()
{
    MainWindow *window = newWindow();
    // A path in the data folder at which no file is created, so the program cannot be started.
    const QString missing = QDir(dataDir()).filePath(QStringLiteral("no-such-program"));
    window->setRestartProgram(missing);
    QSignalSpy restarts(window, &MainWindow::restartRequested);
    Question question;
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Light"))->trigger();
    // Gives the event loop time to deliver a restart request, which would come only after
    // trigger() has returned.
    QTest::qWait(50);

    QCOMPARE(restarts.count(), 0);
    // The window is back in its normal state: visible, enabled, not restarting, with no restart
    // pending and no snapshot that the next start might restore.
    QVERIFY(!window->pendingRestart());
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    QVERIFY(!window->isRestarting());
    QVERIFY(!QFile::exists(lastStateFilePath()));
    // The choice stays stored for the next start, and the log says why
    // nothing restarted.
    QCOMPARE(SettingsManager::instance()->theme(), QStringLiteral("Light"));
    const QStringList errors = m_log->shownWith(QStringLiteral("[Error]"));
    QCOMPARE(errors.size(), 1);
    // The log shows the path in the platform's own notation, so the expected path is converted as
    // well. If the check fails, the whole log line is printed.
    QVERIFY2(errors.first().contains(QDir::toNativeSeparators(missing)),
             qPrintable(errors.first()));
    QVERIFY(errors.first().contains(tr("System")));

    // With the program back, the next switch restarts.
    window->setRestartProgram(QString());
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Dark"))->trigger();
    // The earlier failure must not block later attempts; this signal is the first one the spy
    // sees.
    QVERIFY(restarts.wait(windowWaitMs));
}

void tst_MainWindowMenus::restartWithoutItsSnapshot()
{
    // A folder where the last state should be: no file can be saved there.
    QVERIFY(QDir().mkpath(lastStateFilePath()));
    // A guard, because a failed check returns from the test at once and init() cannot remove a
    // folder. If the test runs to its end, the path is a plain file by then; removeRecursively
    // leaves that alone, and the next init() deletes it.
    const auto removeFolder = qScopeGuard([] { QDir(lastStateFilePath()).removeRecursively(); });
    MainWindow *window = newWindow();
    // Changed after the start, so it is a setting that would be lost if the new instance began
    // without the snapshot.
    SettingsManager::instance()->setFrequency(2.5);
    QSignalSpy restarts(window, &MainWindow::restartRequested);
    Question question;
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Light"))->trigger();
    QTest::qWait(50);

    // The new instance would start from the power-on state instead of the
    // user's settings: nothing goes, and the log says why.
    QCOMPARE(restarts.count(), 0);
    // The same undisturbed window as in restartWithoutAProgram, and here too the chosen theme
    // stays stored.
    QVERIFY(!window->pendingRestart());
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    QVERIFY(!window->isRestarting());
    QCOMPARE(SettingsManager::instance()->theme(), QStringLiteral("Light"));
    const QStringList errors = m_log->shownWith(QStringLiteral("[Error]"));
    QCOMPARE(errors.size(), 1);
    // The error has to name the file that could not be saved, which tells this case from a program
    // that cannot be started.
    QVERIFY2(errors.first().contains(QDir::toNativeSeparators(lastStateFilePath())),
             qPrintable(errors.first()));

    // Once the state can be saved, the next switch restarts with it.
    QVERIFY(QDir(lastStateFilePath()).removeRecursively());
    answerQuestion(&question, true);
    actionIn(menuNamed(window, "themeMenu"), tr("Dark"))->trigger();
    QVERIFY(restarts.wait(windowWaitMs));
    // This time a real state file replaces the folder, and it asks the next start to restore it.
    const std::optional<RestoredWindow> snapshot = readStateFileWindow(lastStateFilePath());
    QVERIFY(snapshot && snapshot->restoreSnapshot);
}

void tst_MainWindowMenus::startableProgram_data()
{
    // "name" is an entry in the temporary folder that the test fills with "folder", "plain" and
    // "program"; "missing" is deliberately never created there.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("startable");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("not executable") << "plain" << false;
    QTest::newRow("executable") << "program" << true;
    QTest::newRow("empty") << "" << false;
}

void tst_MainWindowMenus::startableProgram()
{
    QFETCH(QString, name);
    QFETCH(bool, startable);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    for (const char *file : {"plain", "program"}) {
        QFile f(dir.filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // setPermissions replaces the whole set, leaving the owner read and execute rights. The file
    // is empty, so it could not really run: what counts is its kind and its permissions.
    QFile(dir.filePath(QStringLiteral("program")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The "empty" row must test an empty path; joined to the folder it would no longer be one.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    // restartProblem returns a description of what is wrong, so an empty text means that the
    // program can be started.
    QCOMPARE(restartProblem(path).isEmpty(), startable);
}

void tst_MainWindowMenus::newInstanceStartedOrLogged()
{
    // The command for the running program itself, with the same two values that switchAndRestart
    // expects in the signal.
    const RestartCommand command = restartCommandFor();
    QCOMPARE(command.program, QCoreApplication::applicationFilePath());
    QCOMPARE(command.arguments, QCoreApplication::arguments().mid(1));

    QStringList started;
    // The function that starts the program is passed in, so the test records the call and starts
    // no process. "b c" has to arrive as one argument, not split at the space.
    QVERIFY(startRestartedInstance({QStringLiteral("/opt/prog"), {"-a", "b c"}},
                                   [&](const QString &program, const QStringList &arguments) {
                                       started << program << arguments;
                                       return true;
                                   }));
    QCOMPARE(started, QStringList({"/opt/prog", "-a", "b c"}));
    // A successful start logs nothing; the lines counted further down therefore belong to the
    // failed one.
    QVERIFY(m_log->shown().isEmpty());

    // If the start function reports failure, the result is false and exactly one error line names
    // the program.
    QVERIFY(!startRestartedInstance({QStringLiteral("/opt/prog"), {}},
                                    [](const QString &, const QStringList &) { return false; }));
    const QStringList lines = m_log->shown();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines.first().startsWith(QStringLiteral("[%1] [%2] ")
                                     .arg(QCoreApplication::translate("DeviceLogManager", "Error"),
                                          QCoreApplication::translate("Main", "System"))),
        qPrintable(lines.first()));
    QVERIFY(lines.first().contains(QStringLiteral("/opt/prog")));
}

void tst_MainWindowMenus::aboutShowsTheMeterIdentity()
{
    MeterEmulator meter;
    // Four fields separated by commas. The third contains markup on purpose: the dialog has to
    // show it literally and not in bold.
    const QByteArray identity = "KESTRIN,SN-42,<b>R1</b>,UID-7";
    meter.updateState([identity](MeterState &state) { state.identity = identity; });
    MainWindow *window = newWindow();
    QAction *about = actionIn(menuNamed(window, "systemMenu"), tr("About"));

    struct Shown
    {
        QString uid, serial, revision;
        bool plain = false;
    };
    // Opens About, copies the labels and closes it again, all within trigger(). The labels are
    // read in the callback because the dialog may be gone afterwards.
    auto readAbout = [about] {
        Shown shown;
        bool gaveUp = false;
        ModalDriver::whenModal<AboutDialog>(
            [&shown](AboutDialog *dialog) {
                auto value = [dialog](const char *name) {
                    return dialog->findChild<QLabel *>(QLatin1String(name));
                };
                // The UID is shown in the label named modelValue: "UID-7", the fourth field of the
                // identity, is expected here.
                shown.uid = value("modelValue")->text();
                shown.serial = value("serialNumberValue")->text();
                shown.revision = value("firmwareRevisionValue")->text();
                shown.plain = value("firmwareRevisionValue")->textFormat() == Qt::PlainText;
                dialog->close();
            },
            &gaveUp);
        about->trigger();
        // If no dialog appeared, empty texts are returned. They match neither the "-" nor the
        // identity, so the comparisons fail.
        return gaveUp ? Shown() : shown;
    };

    const Shown none = readAbout();
    QCOMPARE(none.uid, QStringLiteral("-"));
    QCOMPARE(none.serial, QStringLiteral("-"));

    QVERIFY(measureOverEthernet(&meter));
    // Measuring may begin before the meter has identified itself, so the test waits for the log
    // line before it opens the dialog again.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("Device identified")).size(), 1,
                              windowWaitMs);
    const Shown known = readAbout();
    QCOMPARE(known.uid, QStringLiteral("UID-7"));
    QCOMPARE(known.serial, QStringLiteral("SN-42"));
    QCOMPARE(known.revision, QStringLiteral("<b>R1</b>"));
    QVERIFY(known.plain);
}

void tst_MainWindowMenus::ethConfigWithoutAMeter()
{
    MainWindow *window = newWindow();
    // Listens to the device and not to the dialog, so a query sent by the dialog would be counted
    // here.
    QSignalSpy finished(window->device(), &PowerMeterDevice::ethConfigFinished);
    QString status;
    bool inputsEnabled = true;
    bool gaveUp = false;
    ModalDriver::whenModal<EthConfigDialog>(
        [&](EthConfigDialog *dialog) {
            status = dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
            // The values are combined over all input fields, starting from true; a single disabled
            // field makes the result false.
            for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
                inputsEnabled = inputsEnabled && edit->isEnabled();
            dialog->close();
        },
        &gaveUp);
    actionIn(menuNamed(window, "deviceMenu"), tr("ETH Config"))->trigger();
    QVERIFY(!gaveUp);
    QCOMPARE(status,
             QCoreApplication::translate("EthConfigDialog",
                                         "No configurable devices have been found at present."));
    QVERIFY(!inputsEnabled);

    // The device answers its calls in order: a query of the test's own is
    // the only one answered, so the dialog sent none.
    window->device()->queryEthConfig();
    QVERIFY(finished.wait(windowWaitMs));
    // Leaves time for a second answer, which would raise the count above one.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void tst_MainWindowMenus::ethConfigOverSerial()
{
    PtyMeter meter("KESTRIN,Serial,S1,1.0");
    // Not the settings' own address, which the form shows until the meter
    // answers.
    meter.emulator.updateState([](MeterState &state) { state.lanAddress = 0x0A010203; });
    MainWindow *window = newWindow();
    m_board->plug(QStringLiteral("ttyM0"), &meter);
    QTRY_VERIFY_WITH_TIMEOUT(window->isMeasuring(), windowWaitMs);

    QString shownIp;
    QString result;
    bool gaveUp = false;
    ModalDriver::whenModal<EthConfigDialog>(
        [&](EthConfigDialog *dialog) {
            auto *ip = dialog->findChild<QLineEdit *>(QStringLiteral("ipEdit"));
            auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("applyButton"));
            // The pointers are checked before use, as a renamed widget would give null. Inside the
            // callback a failed check leaves the callback alone, not the test.
            QVERIFY(ip && apply);
            // The form fills, and opens for editing, when the meter answers.
            QTRY_VERIFY_WITH_TIMEOUT(ip->isEnabled(), windowWaitMs);
            shownIp = ip->text();
            ip->setText(QStringLiteral("10.0.0.9"));
            QVERIFY(apply->isEnabled());
            apply->click();
            auto *status = dialog->findChild<QLabel *>(QStringLiteral("statusLabel"));
            const QString applied = QCoreApplication::translate(
                "EthConfigDialog", "ETH configuration has been applied.");
            // The configuration is applied asynchronously, so the status text is polled. The
            // dialog stays open until then.
            QTRY_COMPARE_WITH_TIMEOUT(status->text(), applied, windowWaitMs);
            result = status->text();
            dialog->close();
        },
        &gaveUp);
    // Marked after connecting, so that only what happens in the dialog is compared below.
    m_log->mark();
    actionIn(menuNamed(window, "deviceMenu"), tr("ETH Config"))->trigger();
    QVERIFY(!gaveUp);
    // The address 0x0A010203 byte by byte: 0A is 10, then 1, 2 and 3. It shows that the form was
    // filled from the meter.
    QCOMPARE(shownIp, QStringLiteral("10.1.2.3"));
    // Filled only after the "applied" text was seen. If a check in the callback failed earlier,
    // the text is still empty and the test stops here.
    QVERIFY(!result.isEmpty());
    QCOMPARE(meter.emulator.state().lanAddress, quint32(0x0A000009));
    // Only the IP was edited; port, mask and gateway are submitted as the form held them.
    QCOMPARE(m_log->shownWith(tr("User Operation")),
             {infoLine(tr("Network configuration submitted: IP %1, port %2, subnet mask %3, "
                          "gateway %4.")
                           .arg("10.0.0.9", "4001", "255.255.255.0", "192.168.1.254"))});
}

void tst_MainWindowMenus::simulationExitAndUpdate()
{
    MainWindow *window = newWindow();
    QMenu *system = menuNamed(window, "systemMenu");

    // The same entry switches simulation on and off. No meter is plugged in, so the measuring that
    // follows comes from the simulation.
    actionIn(system, tr("Simulation"))->trigger();
    QVERIFY(window->isSimulationMode());
    QTRY_VERIFY_WITH_TIMEOUT(window->isMeasuring(), windowWaitMs);
    actionIn(system, tr("Simulation"))->trigger();
    QVERIFY(!window->isSimulationMode());

    // Exit asks first; declined, the window stays.
    Question question;
    // Answered with no, because a confirmed exit would end the window that the rest of the test
    // needs.
    answerQuestion(&question, false);
    actionIn(menuNamed(window, "fileMenu"), tr("Exit"))->trigger();
    QVERIFY(!question.gaveUp);
    QCOMPARE(question.text, tr("Whether to exit the application?"));
    QVERIFY(window->isVisible());

    // Update opens its dialog without a loop of its own and deletes it on
    // closing.
    actionIn(system, tr("Update"))->trigger();
    // trigger() returns while the dialog is still open, so it can be looked up directly without a
    // driver. QPointer becomes null when the dialog is deleted, which makes the deletion visible
    // below.
    QPointer<Update::UpdateDialog> dialog = window->findChild<Update::UpdateDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    dialog->close();
    // The deletion happens later through the event loop and not inside close(), so it has to be
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, windowWaitMs);
}

// Supplies main() with the application object that the widgets need. The generated moc code is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_MainWindowMenus)
#include "tst_mainwindowmenus.moc"
