// How the main window finds and connects its meter, end to end with the meter
// emulator on pseudo-terminals (listed to the window's scans by the test) and
// over TCP: automatic connection with the fall-through to the next port,
// switching ports from the "USB Connect" menu, a meter's identity shown there
// and in the log as it stands, a port picked during a scan, "Disconnect" and
// a new meter, the Ethernet connect dialog, a failed switch, a pulled link
// while measuring (in English and in Chinese) and an error from a meter that
// stays connected. Each case reads the operation log as the user would.

#include "connectionsettling.h"
#include "windowtestsupport.h"

#include "continuouswidget.h"
#include "ethconnectdialog.h"
#include "languagemanager.h"
#include "minibar.h"
#include "modaldriver.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "titlebar.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {

// The Ethernet dialog's status label shows this both for a port that is no number and for a port
// where nobody listens. It is compared as plain English, without a translation lookup, so it
// matches only while that label is in English.
const QString failureText = QStringLiteral(
    "The current IP connection failed. Please change your IP address or try again later.");

// Looks the text up at each call, so the result follows the language set at that moment. line()
// takes the category from here, and verifyStoppedWithoutMeter() its title and status texts.
QString tr(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// The level names are looked up in another context than the categories, which is why line() needs
// two lookups.
QString level(const char *name)
{
    return QCoreApplication::translate("DeviceLogManager", name);
}

// Builds a log line as OperationLog shows it: in English, line("Error", "Device", "x") gives
// "[Error] [Device] x". The three values go into one arg() call, which fills the places in a
// single pass, so a "%1" inside the text would stay as it is.
QString line(const char *levelName, const char *category, const QString &text)
{
    return QStringLiteral("[%1] [%2] %3").arg(level(levelName), tr(category), text);
}

// Found by object name at each call. findChild() returns null when no child has that name, and the
// callers use the result unchecked, so a rename in the title bar has to be followed here.
QAbstractButton *startStopButton(MainWindow *window)
{
    return window->titleBar()->findChild<QAbstractButton *>(QStringLiteral("startStopButton"));
}

// Counterpart of startStopButton() for the minibar, tied to its object name in the same way. The
// minibar keeps its own button, so its state is checked separately.
QAbstractButton *minibarStartStopButton(MainWindow *window)
{
    return window->minibar()->findChild<QAbstractButton *>(QStringLiteral("minibarControlBtn"));
}

// Title, title bar, minibar and the page's status agree on a stopped window
// with no meter.
void verifyStoppedWithoutMeter(MainWindow *window)
{
    // A failed check in this helper returns from the helper only: the calling case is marked as
    // failed but goes on with its next statement.
    QVERIFY(!window->isMeasuring());
    QCOMPARE(window->windowTitle(), tr("Corvalis - Continuous - %1").arg(tr("Stopped")));
    QVERIFY(!startStopButton(window)->isEnabled());
    QCOMPARE(startStopButton(window)->text(), QCoreApplication::translate("TitleBar", "Start"));
    QVERIFY(!window->minibar()->property("running").toBool());
    QVERIFY(!minibarStartStopButton(window)->isEnabled());
    QCOMPARE(window->continuousWidget()->status(), tr("Disconnected"));
}

// True once the window has gone all the way on this very port: link open, serial, the right
// terminal, and measuring. It only reads state, so it can be polled by the QTRY macros. Comparing
// the port tells apart two meters that are both plugged in.
bool measuresOn(MainWindow *window, const QString &port)
{
    return window->device()->isConnected() && window->connectedLinkKind() == MainWindow::SerialLink
        && window->currentSerialPort() == port && window->isMeasuring();
}

// Returns the first entry for the port, or null when it is not listed. The separator belongs to
// the comparison: without it "/dev/pts/1" would also match the entry "/dev/pts/12 - ...".
QAction *entryFor(QMenu *menu, const QString &port)
{
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(port + QStringLiteral(" - ")))
            return action;
    }
    return nullptr;
}

// Meter A on "ttyA0" and meter B on "ttyA1", and the window with its "USB
// Connect" menu, which takes meter A by itself.
class TwoMetersOnTheMenu
{
public:
    // The window is built inside the initializer list, so both meters have to be on the board
    // before the body runs. plugged() sees to that by standing in the initializer of bench. The
    // menu is handed over in the body, when it exists.
    explicit TwoMetersOnTheMenu(const QByteArray &identityA)
        : a(identityA)
        , b("KESTRIN,Meter B,2,1")
        , bench(plugged(board, &a, &b))
        , window(bench.window.get())
    {
        window->setUsbConnectMenu(&menu);
    }

    // The order of these members matters: they are built from top to bottom, so the meters and the
    // board exist when bench is initialized. They are destroyed from bottom to top, so the menu
    // goes first, then the bench with its window, and the board and the meters last.
    PtyMeter a;
    PtyMeter b;
    PortBoard board;
    WindowBench bench;
    // Borrowed from bench, which owns the window; valid as long as this object lives.
    MainWindow *const window;
    QMenu menu;

private:
    // Before the window is built: its first scan must find both.
    static PortBoard &plugged(PortBoard &board, PtyMeter *a, PtyMeter *b)
    {
        // This runs while the object is still being built, hence a static function that gets the
        // finished members as arguments. Returning the board lets the call stand directly in the
        // initializer of bench.
        board.plug(QStringLiteral("ttyA0"), a);
        board.plug(QStringLiteral("ttyA1"), b);
        return board;
    }
};

// A TCP port on which nobody listens.
quint16 closedPort()
{
    // Listening without a port number lets the system choose a free one. The number has to be read
    // before close(), since a server that does not listen reports port 0. After that a connection
    // to the port is refused, as long as no other program takes it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// expected appear in lines in this order, other lines between them allowed.
bool containsInOrder(const QStringList &lines, const QStringList &expected)
{
    // One pass, with next as the index of the text still to be found. For the expected a, b the
    // lines x, a, y, b raise next to 2, which is the size, so the result is true; the lines b, a
    // raise it to 1 only. A line satisfies one expected text at most, so a text expected twice
    // must appear twice. An empty expectation is met by any lines.
    int next = 0;
    for (const QString &text : lines) {
        if (next < expected.size() && text == expected.at(next))
            ++next;
    }
    return next == expected.size();
}

// A character that is drawn as nothing, as a box, or that reorders or
// breaks the text around it.
bool holdsHiddenCharacters(const QString &text)
{
    // toUcs4() joins surrogate pairs, so a format character beyond the 16-bit range is judged as
    // one code point and not as two halves. Line breaks, escapes and bells count as control
    // characters, direction marks as format characters. The replacement character U+FFFD is a
    // symbol and passes.
    for (uint codePoint : text.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

// The leading line break puts the first log line on a line of its own in a failure message. The
// disguised identity's case also searches the joined text.
QString joined(const QStringList &lines)
{
    return QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the private slots in the order declared here, a slot with a "_data" partner once
// for each row, and init() before each run. The cases share the application folder, the log and
// the settings instance; meters, board and window are built anew by each case that needs them.
class tst_MainWindowConnections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void menuLabel_data();
    void menuLabel();
    void firstFailingMeterFallsThroughToTheNext();
    void switchingFromPortToPort();
    void disguisedIdentityShownAsItStands();
    void disconnectByTheUserThenANewMeter();
    void pickingAPortDuringAScan();
    void ethernetThroughTheConnectDialog();
    void failedSwitchStopsTheRunningState();
    void pulledLinkWhileMeasuring_data();
    void pulledLinkWhileMeasuring();
    void errorFromAMeterThatStaysConnected();
    void silentMeterWhileMeasuring_data();
    void silentMeterWhileMeasuring();
    void meterRefusingTheStoredSettings_data();
    void meterRefusingTheStoredSettings();

private:
    // Both live as long as the test object. The folder is declared first, so it is destroyed after
    // the log.
    std::unique_ptr<ShellAppFolder> m_folder;
    std::unique_ptr<OperationLog> m_log;
};

void tst_MainWindowConnections::initTestCase()
{
    // Created once for the whole run and before a case builds its first window, so that window's
    // start-up lines are already caught. The folder comes first, then the log.
    m_folder = std::make_unique<ShellAppFolder>();
    m_log = std::make_unique<OperationLog>();
}

void tst_MainWindowConnections::init()
{
    // Terminal names come back from test to test; the port of an earlier one
    // must not be preferred by the scan.
    SettingsManager::instance()->setSerialPort(QString());
    // The settings come from one shared instance that outlives each window, so a value stored by
    // an earlier case would otherwise still be in force here.
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Default"));
    // shown() then gives only what is written from here on, which lets the cases compare the whole
    // log exactly. Being last, it also leaves out whatever the two settings above may have logged.
    m_log->mark();
}

void tst_MainWindowConnections::menuLabel_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("label");
    QTest::newRow("device prefix") << QStringLiteral("\\\\.\\COM3") << QStringLiteral("COM3");
    // With the prefix there twice, taking it off once would leave \\.\COM12; the label has to be
    // free of both.
    QTest::newRow("prefix twice") << QStringLiteral("\\\\.\\\\\\.\\COM12")
                                  << QStringLiteral("COM12");
    QTest::newRow("system location")
        << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    // The prefix counts at the start only. In the middle of a name it is part of the name and
    // stays.
    QTest::newRow("prefix inside")
        << QStringLiteral("COM\\\\.\\3") << QStringLiteral("COM\\\\.\\3");
    // The last backslash of the prefix is missing, so nothing may be cut: the prefix goes as a
    // whole or not at all.
    QTest::newRow("three of its four characters")
        << QStringLiteral("\\\\.COM3") << QStringLiteral("\\\\.COM3");
}

// Calls the label function directly, with no window, board or menu.
void tst_MainWindowConnections::menuLabel()
{
    QFETCH(QString, port);
    QFETCH(QString, label);
    QCOMPARE(usbConnectMenuLabel(port), label);
}

void tst_MainWindowConnections::firstFailingMeterFallsThroughToTheNext()
{
    PtyMeter first("KESTRIN,First,1,1");
    PtyMeter second("KESTRIN,Second,2,1");
    // The first answers the scan's probe, then refuses to be opened.
    first.emulator.setFault("UNIT:POW DBM", MeterFault::fail(), -1, 1);
    PortBoard board;
    board.plug(QStringLiteral("ttyA0"), &first);
    board.plug(QStringLiteral("ttyA1"), &second);
    // The board is filled before the window is built, because the start-up scan has to find both
    // meters. That scan is the one counted further down.
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QMenu menu;
    window->setUsbConnectMenu(&menu);

    QElapsedTimer clock;
    clock.start();
    // -1 stands for "has not happened". Should the first meter never fail, failedAt keeps it and
    // the check after the wait catches that.
    qint64 failedAt = -1;
    qint64 connectedAt = -1;
    int scansAtFailure = -1;
    // Notes when the first meter was refused and how many scans had begun by then. The scan count
    // is taken before the menu signal is sent, so a scan started by that signal would show up as a
    // difference later.
    connect(window->device(), &PowerMeterDevice::errorOccurred, window, [&] {
        failedAt = clock.elapsed();
        scansAtFailure = board.scansStarted();
        // The user opens "USB Connect" while the next port waits its turn:
        // its scan would probe, and so hold, that very port.
        emit menu.aboutToShow();
    });
    connect(window->device(), &PowerMeterDevice::connected, window,
            [&] { connectedAt = clock.elapsed(); });

    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, second.path()), windowWaitMs);
    QVERIFY(failedAt >= 0);
    // The window has to leave at least 100 ms between the failure and the next connection. A
    // failure at 300 ms and a connection at 350 ms would give 50, which fails and is printed.
    QVERIFY2(connectedAt - failedAt >= 100, qPrintable(QString::number(connectedAt - failedAt)));
    // The start-up scan only: none in the wait.
    QCOMPARE(scansAtFailure, 1);
    QCOMPARE(board.scansStarted(), 1);
    // The identity is logged after measuring has started, so measuresOn() can be true before that
    // line exists. Without this wait the exact comparison below could find the list one line
    // short.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("Device identified")).size(), 1,
                              windowWaitMs);

    // The complete log of the start: one scan that names both meters, one error for the first,
    // then connection, measurement and identity of the second. The error is put together from two
    // separately translated sentences joined by a space.
    const QStringList expected = {
        line("Information", "Serial Port",
             tr("Started scanning serial ports (baud rate: %1).").arg(115200)),
        line("Information", "Serial Port",
             tr("Serial ports detected by the operating system: %1").arg("ttyA0; ttyA1")),
        line("Information", "Serial Port",
             tr("Serial port scan found %1 device(s): %2")
                 .arg(QStringLiteral("2"),
                      QStringLiteral("%1 (KESTRIN,First,1,1); %2 (KESTRIN,Second,2,1)")
                          .arg(first.path(), second.path()))),
        line("Error", "Device",
             tr("Failed to connect to the power meter through serial port %1. Please check the "
                "cable and device power.")
                     .arg(first.path())
                 + QStringLiteral(" ")
                 + tr("Details: %1 (code %2)").arg("STATUS_ERROR_DEVICE", "-8")),
        line("Information", "Device",
             tr("The power meter was connected through serial port %1.").arg(second.path())),
        line("Information", "Measurement", tr("Continuous power measurement started.")),
        line("Information", "Device", tr("Device identified: %1").arg("KESTRIN,Second,2,1")),
    };
    // Compared as a whole, so an additional line, such as a second scan message or an
    // interruption, fails as well as a missing one.
    QCOMPARE(m_log->shown(), expected);
}

void tst_MainWindowConnections::switchingFromPortToPort()
{
    // The identity holds markup and an ampersand on purpose, because the menu text and the tooltip
    // each need their own escaping.
    TwoMetersOnTheMenu meters("KESTRIN,Meter <b>A</b> & Co,1,1");
    MainWindow *window = meters.window;
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meters.a.path()), windowWaitMs);

    // The menu as it opens: a fresh scan, which cannot open the port in use.
    emit meters.menu.aboutToShow();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isScanning(), windowWaitMs);
    // Rebuilt here so that the entries reflect the finished scan. Pointers to entries have to be
    // fetched after this, since a rebuild may replace the actions.
    window->rebuildUsbConnectMenu();
    // Two entries, although the scan could not open the port in use: the connected meter keeps its
    // place in the menu.
    QCOMPARE(meters.menu.actions().size(), 2);
    QAction *connected = entryFor(&meters.menu, meters.a.path());
    QVERIFY(connected);
    // A "&" of the identity is shown, not taken as a mnemonic; the tooltip
    // shows markup as its characters.
    QCOMPARE(connected->text(),
             meters.a.path() + QStringLiteral(" - KESTRIN,Meter <b>A</b> && Co,1,1"));
    QVERIFY(connected->toolTip().contains(QStringLiteral("Meter &lt;b&gt;A&lt;/b&gt; &amp; Co")));
    // The meter in use carries a check mark and cannot be picked again. The other entry below is
    // the reverse: enabled and without a check mark.
    QVERIFY(connected->isCheckable());
    QVERIFY(connected->isChecked());
    QVERIFY(!connected->isEnabled());
    // A guarded pointer, since it turns null when the action is deleted. That makes it possible to
    // see after trigger() whether the action survived its own signal; a plain pointer would be
    // left dangling.
    QPointer<QAction> other = entryFor(&meters.menu, meters.b.path());
    QVERIFY(other);
    QVERIFY(other->isEnabled());
    QVERIFY(!other->isCheckable());

    // Drops the lines of the automatic connection and of the scan, so the list below holds the
    // switch alone.
    m_log->mark();
    other->trigger();
    // The request (which rebuilds this menu) runs after the action's signal.
    QVERIFY(other);
    // Being alive is not enough: the action must also still be in the menu, which shows that the
    // rebuild has not run yet.
    QVERIFY(meters.menu.actions().contains(other.data()));
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meters.b.path()), windowWaitMs);
    // The window reporting the new port does not prove that the old one was released, so this is
    // asked of the first meter itself.
    QVERIFY(!meters.a.emulator.isClientConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("Device identified")).size(), 1,
                              windowWaitMs);

    // A switch is not an interruption: no line says the meter went away.
    const QStringList expected = {
        line("Information", "User Operation",
             tr("Serial connection requested: %1").arg(meters.b.path())),
        line("Information", "Device",
             tr("The power meter was connected through serial port %1.").arg(meters.b.path())),
        line("Information", "Measurement", tr("Continuous power measurement started.")),
        line("Information", "Device", tr("Device identified: %1").arg("KESTRIN,Meter B,2,1")),
    };
    QCOMPARE(m_log->shown(), expected);
    QCOMPARE(window->windowTitle(), tr("Corvalis - Continuous - %1").arg(tr("Running")));
    // The port is stored once it is connected, and a later scan prefers the stored port. This is
    // the value that init() clears between the cases.
    QCOMPARE(SettingsManager::instance()->serialPort(), meters.b.path());
}

void tst_MainWindowConnections::disguisedIdentityShownAsItStands()
{
    // Drawn as sent, the serial number would read "SN1234-X", and an escape,
    // a bell and a backspace would draw as boxes or not at all.
    TwoMetersOnTheMenu meters("KESTRIN,SN\xE2\x80\xAE"
                              "4321\xE2\x80\xAC-X,\x1B[2J\x07\x08,1");
    // Each direction mark, three bytes in UTF-8, becomes one U+FFFD, and so does each control
    // character, while the harmless rest of the escape sequence, "[2J", stays readable. The
    // literal above is split before "4321" because a hex escape would swallow the digits that
    // follow it.
    const QString shown = QString::fromUtf8("KESTRIN,SN\uFFFD4321\uFFFD-X,\uFFFD[2J\uFFFD\uFFFD,1");
    MainWindow *window = meters.window;
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meters.a.path()), windowWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("Device identified")).size(), 1,
                              windowWaitMs);

    // The list is compared whole, so the identity is logged once and in this form only.
    QCOMPARE(m_log->shownWith(QStringLiteral("Device identified")),
             QStringList {line("Information", "Device", tr("Device identified: %1").arg(shown))});
    // The scan's line names it the same way.
    QVERIFY2(joined(m_log->shown()).contains(meters.a.path() + QStringLiteral(" (") + shown + ')'),
             qPrintable(joined(m_log->shown())));
    // Goes over every line and not just the two that name the meter, so a raw character in some
    // other message is caught too.
    for (const QString &text : m_log->shown())
        QVERIFY2(!holdsHiddenCharacters(text), qPrintable(text));

    // The menu's entry and its tooltip, for the meter in use (as the meter
    // named itself on connection) and for one found by the scan.
    emit meters.menu.aboutToShow();
    // The entries are read after the scan has ended, so the second meter is listed from its result
    // and the first from the open connection.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isScanning(), windowWaitMs);
    window->rebuildUsbConnectMenu();
    QAction *connected = entryFor(&meters.menu, meters.a.path());
    QVERIFY(connected);
    QCOMPARE(connected->text(), meters.a.path() + QStringLiteral(" - ") + shown);
    QVERIFY2(connected->toolTip().contains(shown), qPrintable(connected->toolTip()));
    // Both entries are checked, text and tooltip separately, since each is a text of its own that
    // could let a character through.
    for (QAction *entry : meters.menu.actions()) {
        QVERIFY2(!holdsHiddenCharacters(entry->text()), qPrintable(entry->text()));
        QVERIFY2(!holdsHiddenCharacters(entry->toolTip()), qPrintable(entry->toolTip()));
    }
}

void tst_MainWindowConnections::disconnectByTheUserThenANewMeter()
{
    PtyMeter a("KESTRIN,Meter A,1,1");
    PtyMeter c("KESTRIN,Meter C,3,1");
    PortBoard board;
    // Only meter A is plugged in at first. Meter C has to be new to the window when it appears
    // later.
    board.plug(QStringLiteral("ttyA0"), &a);
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QAction disconnectAction(QStringLiteral("Disconnect"));
    window->setDisconnectAction(&disconnectAction);
    // Disabled as soon as the window has it, since there is no meter to let go yet.
    QVERIFY(!disconnectAction.isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, a.path()), windowWaitMs);
    QVERIFY(disconnectAction.isEnabled());

    m_log->mark();
    disconnectAction.trigger();
    // The link is not necessarily closed when trigger() returns, so both the device and the action
    // are waited for before the stopped state is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!window->device()->isConnected() && !disconnectAction.isEnabled(),
                             windowWaitMs);
    verifyStoppedWithoutMeter(window);
    // The single line names the user as the cause. The reminder about an interrupted connection
    // must not appear for a wanted disconnect.
    QCOMPARE(m_log->shown(),
             QStringList {line("Information", "Device",
                               tr("The power meter was disconnected by the user."))});

    // Discovery goes on, but the meter the user let go is not taken again,
    // and the unchanged scans write nothing.
    const int scans = board.scansStarted();
    // Three more scans have to begin, which gives the window repeated chances to take the meter
    // back wrongly or to log a result that has not changed.
    QTRY_VERIFY_WITH_TIMEOUT(board.scansStarted() >= scans + 3, windowWaitMs);
    QVERIFY(!window->device()->isConnected());
    QCOMPARE(m_log->shown().size(), 1);

    // A meter plugged in afterwards is.
    board.plug(QStringLiteral("ttyB0"), &c);
    // Meter A is still plugged in and is listed by the same scan, yet the window has to choose the
    // new meter.
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, c.path()), windowWaitMs);
    // Checked by order and not as a whole, because other lines, such as the detected ports, may
    // stand between these two.
    QVERIFY(containsInOrder(
        m_log->shown(),
        {line("Information", "Serial Port",
              tr("Serial port scan found %1 device(s): %2")
                  .arg(QStringLiteral("2"),
                       QStringLiteral("%1 (KESTRIN,Meter A,1,1); %2 (KESTRIN,Meter C,3,1)")
                           .arg(a.path(), c.path()))),
         line("Information", "Device",
              tr("The power meter was connected through serial port %1.").arg(c.path()))}));
}

void tst_MainWindowConnections::pickingAPortDuringAScan()
{
    TwoMetersOnTheMenu meters("KESTRIN,Meter A,1,1");
    MainWindow *window = meters.window;
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meters.a.path()), windowWaitMs);
    // Both meters stay plugged in, but after a disconnect by the user neither may be taken by
    // itself. The check below that nothing is connected during the held scan rests on this.
    window->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window->device()->isConnected(), windowWaitMs);

    // A scan is under way (held) when the user picks the second meter.
    meters.board.holdScans(true);
    // Waits until a scan really stands held. Picking the port earlier could miss the overlap this
    // case is about.
    QTRY_COMPARE_WITH_TIMEOUT(meters.board.scansWaiting(), 1, windowWaitMs);
    QVERIFY(window->isScanning());
    // The held scan has not reported yet, so the entry comes from what was found before.
    window->rebuildUsbConnectMenu();
    QAction *entry = entryFor(&meters.menu, meters.b.path());
    QVERIFY(entry);
    // The baseline for the check below. The meter may have been opened before, by a scan for
    // example, so only a change of the count tells something.
    const int openingsBefore = meters.b.emulator.connectionCount();
    m_log->mark();
    const QPointer<QAction> triggered(entry);
    entry->trigger();
    // The request rebuilds the menu only after the action's signal.
    QVERIFY(triggered);
    // The request is taken at once and shown as such, although the port cannot be opened yet.
    QTRY_COMPARE_WITH_TIMEOUT(window->continuousWidget()->status(), tr("Connecting..."),
                              windowWaitMs);
    // Nothing is supposed to happen here, and that cannot be waited for. The pause gives a
    // premature opening the time to show in the two checks that follow.
    QTest::qWait(100);
    QVERIFY(!window->device()->isConnected());
    QCOMPARE(meters.b.emulator.connectionCount(), openingsBefore);

    // It is opened as soon as the scan has let go of the ports.
    meters.board.holdScans(false);
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meters.b.path()), windowWaitMs);
    QVERIFY(containsInOrder(
        m_log->shown(),
        {line("Information", "User Operation",
              tr("Serial connection requested: %1").arg(meters.b.path())),
         line("Information", "Device",
              tr("The power meter was connected through serial port %1.").arg(meters.b.path()))}));
    // An attempt to open the port while the scan still held it would have left an error line, even
    // if a later attempt had succeeded.
    QVERIFY2(m_log->shownWith(level("Error")).isEmpty(), qPrintable(joined(m_log->shown())));
}

void tst_MainWindowConnections::ethernetThroughTheConnectDialog()
{
    PtyMeter serial("KESTRIN,Serial Meter,1,1");
    MeterEmulator ethernet;
    ethernet.updateState([](MeterState &state) { state.identity = "KESTRIN,LAN Meter,9,1"; });
    QVERIFY2(ethernet.startTcp(), qPrintable(ethernet.errorString()));
    // Chosen up front, so the number is known both for the request in the dialog and for the
    // expected log lines.
    const quint16 nobody = closedPort();
    PortBoard board;
    board.plug(QStringLiteral("ttyA0"), &serial);
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, serial.path()), windowWaitMs);
    m_log->mark();

    // Works the dialog as a user would, through its fields and its button, so the dialog's own
    // check of the input runs as well. The children are found by object name, and the same open
    // dialog is used for all three requests.
    const auto request = [](EthConnectDialog *dialog, const QString &port) {
        dialog->findChild<QLineEdit *>(QStringLiteral("ipEdit"))
            ->setText(QStringLiteral("127.0.0.1"));
        dialog->findChild<QLineEdit *>(QStringLiteral("portEdit"))->setText(port);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("connectButton")),
                          Qt::LeftButton);
    };
    const auto status = [](EthConnectDialog *dialog) {
        return dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
    };
    bool gaveUp = false;
    // Set by the last statement of the callback. A check that fails inside the callback returns
    // from the callback only, so this flag is what shows the rest of the case that it ran to its
    // end.
    bool done = false;
    // Has to be set up before the dialog is opened: openEthConnectDialog() returns only after the
    // dialog has closed, so everything done with the open dialog must happen in this callback.
    ModalDriver::whenModal<EthConnectDialog>(
        [&](EthConnectDialog *shown) {
            auto *connectButton = shown->findChild<QPushButton *>(QStringLiteral("connectButton"));
            // A port that is no number is refused at once; the serial meter
            // stays.
            request(shown, QStringLiteral("abc"));
            // Compared without waiting, because input like this is refused within the click,
            // before a connection is tried.
            QCOMPARE(status(shown), failureText);
            QVERIFY(connectButton->isEnabled());
            QVERIFY(measuresOn(window, serial.path()));

            // Nobody at that port: the serial link is given up for it, and
            // the failure is shown.
            request(shown, QString::number(nobody));
            QTRY_COMPARE_WITH_TIMEOUT(status(shown), failureText, windowWaitMs);
            QVERIFY(connectButton->isEnabled());
            QVERIFY(shown->isVisible());

            // The one request that succeeds. The dialog closes by itself, which ends the modal
            // call below.
            request(shown, QString::number(ethernet.tcpPort()));
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), windowWaitMs);
            done = true;
        },
        &gaveUp);
    window->openEthConnectDialog();
    QVERIFY(!gaveUp);
    QVERIFY(done);

    QTRY_VERIFY_WITH_TIMEOUT(window->isMeasuring(), windowWaitMs);
    QVERIFY(window->device()->isConnected());
    QCOMPARE(window->connectedLinkKind(), MainWindow::EthernetLink);
    // The network meter was opened exactly once, so neither of the two earlier requests reached it
    // and the window did not connect twice.
    QCOMPARE(ethernet.connectionCount(), 1);
    QVERIFY(!serial.emulator.isClientConnected());
    // The identity line follows the start of the measurement. It is waited for so that the lines
    // fetched next are complete.
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->shownWith(QStringLiteral("LAN Meter")).isEmpty(),
                             windowWaitMs);
    const QStringList lines = m_log->shown();
    QVERIFY2(containsInOrder(
                 lines,
                 {line("Information", "Network",
                       tr("Attempting Ethernet connection to %1:%2.")
                           .arg("127.0.0.1", QString::number(nobody))),
                  line("Error", "Device",
                       tr("Failed to connect to the power meter through Ethernet %1:%2. Please "
                          "check the network settings.")
                               .arg("127.0.0.1", QString::number(nobody))
                           + QStringLiteral(" ")
                           + tr("Details: %1 (code %2)").arg("STATUS_ERROR_OPEN_FAILED", "-4")),
                  line("Information", "Network",
                       tr("Attempting Ethernet connection to %1:%2.")
                           .arg("127.0.0.1", QString::number(ethernet.tcpPort()))),
                  line("Information", "Device",
                       tr("The power meter was connected through Ethernet %1:%2.")
                           .arg("127.0.0.1", QString::number(ethernet.tcpPort()))),
                  line("Information", "Measurement", tr("Continuous power measurement started."))}),
             qPrintable(joined(lines)));
    // Leaving a link for another is no interruption.
    QVERIFY2(m_log->shownWith(level("Reminder")).isEmpty(), qPrintable(joined(lines)));
    // The one error belongs to the port where nobody listens. The refused "abc" was answered in
    // the dialog and left no error line.
    QCOMPARE(m_log->shownWith(level("Error")).size(), 1);
}

void tst_MainWindowConnections::failedSwitchStopsTheRunningState()
{
    PtyMeter serial("KESTRIN,Serial Meter,1,1");
    PortBoard board;
    board.plug(QStringLiteral("ttyA0"), &serial);
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, serial.path()), windowWaitMs);
    // Shows that the property exists and turns true while measuring. Without this, its being false
    // in verifyStoppedWithoutMeter() would say little, since an unknown property name reads as
    // false too.
    QVERIFY(window->minibar()->property("running").toBool());

    // The serial meter is unplugged meanwhile, so nothing else connects.
    board.unplug(QStringLiteral("ttyA0"));
    m_log->mark();
    const quint16 nobody = closedPort();
    // The serial link is given up for this request before the outcome is known, so its failure
    // leaves the window with no meter at all.
    window->requestEthernet(QStringLiteral("127.0.0.1"), nobody);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(level("Error")).size(), 1, windowWaitMs);
    QVERIFY(!window->device()->isConnected());
    verifyStoppedWithoutMeter(window);
    // Neither the old serial link nor the Ethernet link that was tried may remain as the connected
    // kind.
    QCOMPARE(window->connectedLinkKind(), MainWindow::NoLink);
    // With no meter left, the search for serial meters has to be running again, or a meter plugged
    // in later would go unnoticed.
    QVERIFY(bench.discoveryTimer()->isActive());
}

void tst_MainWindowConnections::pulledLinkWhileMeasuring_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("English");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN");
}

void tst_MainWindowConnections::pulledLinkWhileMeasuring()
{
    QFETCH(QString, language);
    LanguageManager *languages = LanguageManager::instance();
    // The language manager is one shared instance, so the workbook is loaded for the first row and
    // still there for the second.
    if (!languages->isWorkbookLoaded())
        languages->loadLanguageFile(QStringLiteral(CORVALIS_CONFIG_DIR "/Language.xlsx"));
    languages->setLanguage(language);
    // Runs however the case ends, also when a failed check returns early. Otherwise the cases
    // after it would run in Chinese and their English texts would not match.
    const auto backToEnglish = qScopeGuard([languages] { languages->setLanguage("English"); });

    PtyMeter meter("KESTRIN,Meter A,1,1");
    meter.emulator.setReadings({-12.5}, true);
    PortBoard board;
    board.plug(QStringLiteral("ttyA0"), &meter);
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    // The value is compared exactly, which is sound here: -12.5 and the later -33.0 have exact
    // binary forms. Waiting for the reading as well as the state ensures that measured values
    // really reach the page.
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meter.path()) && page->power() == -12.5,
                             windowWaitMs);
    // The identity is written twice, by the scan's result and by the line after the connection.
    // Once both are there, no late line of the start can fall behind the mark.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("KESTRIN,Meter A")).size(), 2,
                              windowWaitMs);

    // The cable is pulled.
    m_log->mark();
    // Taken off the board before the link drops, so that no scan in between can find the meter
    // again.
    board.unplug(QStringLiteral("ttyA0"));
    meter.emulator.dropLinks();
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->shownWith(level("Reminder")).isEmpty(), windowWaitMs);
    QVERIFY(!window->device()->isConnected());
    verifyStoppedWithoutMeter(window);
    QVERIFY(bench.discoveryTimer()->isActive());
    // Rediscovery runs; the reports still queued from the link and the
    // unchanged rescans add nothing.
    const int scans = board.scansStarted();
    QTRY_VERIFY_WITH_TIMEOUT(board.scansStarted() >= scans + 3, windowWaitMs);
    // A function and not a finished list, because the texts are translated when it is called. The
    // Chinese row calls it a second time in English to have the sources to compare with.
    const auto whilePulled = [] {
        return QStringList {
            line("Error", "Device",
                 tr("The power meter reported an error. Please check the device connection and "
                    "try again.")
                     + QStringLiteral(" ")
                     + tr("Details: %1 (code %2)").arg("STATUS_ERROR_IO", "-5")),
            line("Reminder", "Device",
                 tr("The power meter connection was interrupted. Please check the device and "
                    "connection cable.")),
            line("Information", "Serial Port",
                 tr("No serial ports were detected by the operating system.")),
            line("Information", "Serial Port", tr("Serial port scan found no compatible devices.")),
        };
    };
    // The error comes before the reminder, each once. The lines about missing ports also appear
    // once, although several scans have run since.
    QCOMPARE(m_log->shown(), whilePulled());

    // It comes back (on another terminal); readings flow again.
    meter.emulator.setReadings({-33.0}, true);
    board.plug(QStringLiteral("ttyA0"), &meter);
    QTRY_VERIFY_WITH_TIMEOUT(measuresOn(window, meter.path()) && page->power() == -33.0,
                             windowWaitMs);
    // Read after the meter is plugged in again, as its terminal now has another name. The lambda
    // below keeps its own copy.
    const QString path = meter.path();
    const auto cameBack = [path] {
        return QStringList {
            line("Information", "Serial Port",
                 tr("Serial ports detected by the operating system: %1").arg("ttyA0")),
            line("Information", "Serial Port",
                 tr("Serial port scan found %1 device(s): %2")
                     .arg(QStringLiteral("1"), path + QStringLiteral(" (KESTRIN,Meter A,1,1)"))),
            line("Information", "Device",
                 tr("The power meter was connected through serial port %1.").arg(path)),
            line("Information", "Measurement", tr("Continuous power measurement started.")),
            line("Information", "Device", tr("Device identified: %1").arg("KESTRIN,Meter A,1,1")),
        };
    };
    // The count is awaited first and the content compared afterwards. Waiting for the number of
    // lines lets the last one, the identity, arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shown().size(), whilePulled().size() + cameBack().size(),
                              windowWaitMs);
    const QStringList cycle = whilePulled() + cameBack();
    QCOMPARE(m_log->shown(), cycle);
    QCOMPARE(page->status(), tr("MEASURING"));

    if (language != QLatin1String("English")) {
        // Each line of the cycle, level, category and text, is written in
        // the user's language: none of the three reads as its English source.
        languages->setLanguage("English");
        const QStringList english = whilePulled() + cameBack();
        // Splits a line into level, category and text: "[Error] [Device] The power ..." gives the
        // captures "Error", "Device" and "The power ...". It is static, so the expression is built
        // once and not per use.
        static const QRegularExpression parts(QStringLiteral("^\\[(.*)\\] \\[(.*)\\] (.*)$"));
        // The same two functions built both lists in the same order, so equal indexes stand for
        // the same message.
        for (int i = 0; i < cycle.size(); ++i) {
            const QRegularExpressionMatch written = parts.match(cycle.at(i));
            const QRegularExpressionMatch source = parts.match(english.at(i));
            QVERIFY(written.hasMatch() && source.hasMatch());
            // Starts at 1 because capture 0 is the whole line. That would already differ if one of
            // its three parts were translated.
            for (int part = 1; part <= 3; ++part)
                QVERIFY2(written.captured(part) != source.captured(part), qPrintable(cycle.at(i)));
        }
    }
}

void tst_MainWindowConnections::errorFromAMeterThatStaysConnected()
{
    MeterEmulator meter;
    QVERIFY2(meter.startTcp(), qPrintable(meter.errorString()));
    // Left empty, so no serial meter can be taken by itself and compete with the Ethernet link.
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    SettingsManager *settings = SettingsManager::instance();
    settings->setEthAddress(QStringLiteral("127.0.0.1"));
    settings->setEthPort(meter.tcpPort());
    // Created before the request, so it is there from the beginning of the connection it waits
    // for.
    ConnectionSettling settling(window);
    window->requestEthernet(QStringLiteral("127.0.0.1"), meter.tcpPort());
    QVERIFY(settling.wait());
    QVERIFY(window->isMeasuring());
    // The connection starts measuring by itself, so the measurement has to be stopped to reach
    // HOLD, where an error is treated differently.
    window->stopMeasurement();
    QCOMPARE(window->continuousWidget()->status(), tr("HOLD"));

    // In HOLD the meter refuses a new offset: logged, and nothing else.
    meter.setFault("OFFS *", MeterFault::fail());
    m_log->mark();
    // One more than the present value, whatever an earlier case left there, so it is a real change
    // that has to be sent to the meter.
    settings->setOffset(settings->offset() + 1.0);
    const QString refused = line(
        "Error", "Device",
        tr("The power meter reported an error. Please check the device connection and try again.")
            + QStringLiteral(" ") + tr("Details: %1 (code %2)").arg("STATUS_ERROR_DEVICE", "-8"));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->shown().contains(refused), windowWaitMs);
    // The error line may come before its consequences. The pause lets a wrong disconnect happen
    // before the checks that the link is still there.
    QTest::qWait(100);
    QVERIFY(window->device()->isConnected());
    QCOMPARE(window->connectedLinkKind(), MainWindow::EthernetLink);
    QCOMPARE(window->continuousWidget()->status(), tr("HOLD"));
    QVERIFY(startStopButton(window)->isEnabled());
    QCOMPARE(m_log->shownWith(level("Error")).size(), 1);

    // While measuring the same refusal gives the link up.
    window->startMeasurement();
    // Marked after the start, so the measurement's own line is left out and the error from HOLD is
    // not counted again below.
    m_log->mark();
    settings->setOffset(settings->offset() + 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!window->device()->isConnected() && !window->isMeasuring(),
                             windowWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->shownWith(level("Reminder")).isEmpty(), windowWaitMs);
    // The error has to come before the reminder, as it is the cause. The exact count below makes
    // sure that giving up the link adds no second error.
    QVERIFY(containsInOrder(m_log->shown(),
                            {refused,
                             line("Reminder", "Device",
                                  tr("The power meter connection was interrupted. "
                                     "Please check the device and connection cable."))}));
    QCOMPARE(m_log->shownWith(level("Error")).size(), 1);
    verifyStoppedWithoutMeter(window);
}

void tst_MainWindowConnections::silentMeterWhileMeasuring_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial port") << true;
    QTest::newRow("Ethernet") << false;
}

void tst_MainWindowConnections::silentMeterWhileMeasuring()
{
    QFETCH(bool, serial);
    PtyMeter meter("KESTRIN,Meter A,1,1");
    meter.emulator.setReadings({-12.5}, true);
    PortBoard board;
    // The same emulator serves both rows: on the board as a terminal, or listening on TCP with the
    // board left empty.
    if (serial)
        board.plug(QStringLiteral("ttyA0"), &meter);
    else
        QVERIFY2(meter.emulator.startTcp(), qPrintable(meter.emulator.errorString()));
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    // Needed twice in the Ethernet row, at the start and again after the time-out, since that link
    // does not come back by itself.
    const auto connectEthernet = [&] {
        SettingsManager::instance()->setEthAddress(QStringLiteral("127.0.0.1"));
        SettingsManager::instance()->setEthPort(meter.emulator.tcpPort());
        window->requestEthernet(QStringLiteral("127.0.0.1"), meter.emulator.tcpPort());
    };
    if (!serial)
        connectEthernet();
    QTRY_COMPARE_WITH_TIMEOUT(window->continuousWidget()->power(), -12.5, windowWaitMs);

    // The meter stops answering: its time-out gives the link up, once. The
    // moment the window answers the time-out, while the link is still being
    // closed, its status and its buttons already agree, the minibar's too.
    struct Face
    {
        // The flags start with the opposite of what is expected. If the handler below never ran,
        // the checks would fail instead of passing on default values.
        bool seen = false;
        QString status;
        bool startStopEnabled = true;
        QString startStopText;
        QString title;
        bool minibarRunning = true;
        bool minibarStartStopEnabled = true;
    } face;
    // Declared after face and therefore destroyed before it, which ends the connection first. The
    // handler can then not write to a face that is gone while the window is being closed.
    QObject context;
    connect(window->device(), &PowerMeterDevice::errorOccurred, &context, [&] {
        // Only the first error counts. A later one would overwrite the picture with a state in
        // which the link is already closed.
        if (face.seen)
            return;
        face.seen = true;
        face.status = window->continuousWidget()->status();
        face.startStopEnabled = startStopButton(window)->isEnabled();
        face.startStopText = startStopButton(window)->text();
        face.title = window->windowTitle();
        face.minibarRunning = window->minibar()->property("running").toBool();
        face.minibarStartStopEnabled = minibarStartStopButton(window)->isEnabled();
    });
    // Set before the meter goes silent, so that the error of the time-out falls behind the mark.
    m_log->mark();
    meter.emulator.setLinkFault(MeterFault::silent());
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->shownWith(level("Reminder")).isEmpty(), windowWaitMs);
    QVERIFY(face.seen);
    QCOMPARE(face.status, tr("Disconnected"));
    QVERIFY(!face.startStopEnabled);
    QCOMPARE(face.startStopText, QCoreApplication::translate("TitleBar", "Start"));
    QCOMPARE(face.title, tr("Corvalis - Continuous - %1").arg(tr("Stopped")));
    QVERIFY(!face.minibarRunning);
    QVERIFY(!face.minibarStartStopEnabled);
    // The same state has to hold after the link is closed, not only at the moment captured above.
    verifyStoppedWithoutMeter(window);
    // Time for requests that were still waiting to run into their own time-out. Each of them could
    // add another error line, which the comparison below would show.
    QTest::qWait(1500);
    const QStringList lost = {
        line("Error", "Device",
             tr("The power meter reported an error. Please check the device connection and try "
                "again.")
                 + QStringLiteral(" ")
                 + tr("Details: %1 (code %2)").arg("STATUS_ERROR_TIMEOUT", "-6")),
        line("Reminder", "Device",
             tr("The power meter connection was interrupted. Please check the device and "
                "connection cable.")),
    };
    // A serial meter is looked for again meanwhile, which the log tells.
    QCOMPARE(serial ? m_log->shownWith(QStringLiteral("[") + tr("Device") + QStringLiteral("]"))
                    : m_log->shown(),
             lost);

    // A serial meter that answers again is taken again; Ethernet is
    // connected again only when asked.
    meter.emulator.clearFaults();
    // Ethernet must still be unconnected although the meter answers again; only the new request
    // brings it back. The serial row does nothing here and relies on discovery.
    if (!serial) {
        QVERIFY(!window->device()->isConnected());
        connectEthernet();
    }
    QTRY_VERIFY_WITH_TIMEOUT(window->isMeasuring() && window->device()->isConnected(),
                             windowWaitMs);
    // The minibar's button was disabled when the link was lost and has to come back with the new
    // connection.
    QVERIFY(minibarStartStopButton(window)->isEnabled());
}

void tst_MainWindowConnections::meterRefusingTheStoredSettings_data()
{
    QTest::addColumn<bool>("plugAgain");
    QTest::newRow("plugged in again") << true;
    QTest::newRow("chosen by the user") << false;
}

void tst_MainWindowConnections::meterRefusingTheStoredSettings()
{
    QFETCH(bool, plugAgain);
    PtyMeter meter("KESTRIN,Meter A,1,1");
    meter.emulator.setReadings({-12.5}, true);
    // Sent on every connection: the meter refuses the stored offset.
    meter.emulator.setFault("OFFS *", MeterFault::fail());
    PortBoard board;
    board.plug(QStringLiteral("ttyA0"), &meter);
    // The fault is set before the window is built, so it already meets the first connection.
    WindowBench bench(board);
    MainWindow *window = bench.window.get();

    // Connected, refused while measuring, given up: once, not in a loop.
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->shownWith(level("Reminder")).isEmpty(), windowWaitMs);
    const QString path = meter.path();
    // The meter stays plugged in and discovery goes on. Three more scans give the window the
    // chance to fall into a loop of connecting and failing.
    const int scans = board.scansStarted();
    QTRY_VERIFY_WITH_TIMEOUT(board.scansStarted() >= scans + 3, windowWaitMs);
    const QStringList expected = {
        line("Information", "Serial Port",
             tr("Started scanning serial ports (baud rate: %1).").arg(115200)),
        line("Information", "Serial Port",
             tr("Serial ports detected by the operating system: %1").arg("ttyA0")),
        line("Information", "Serial Port",
             tr("Serial port scan found %1 device(s): %2")
                 .arg(QStringLiteral("1"), path + QStringLiteral(" (KESTRIN,Meter A,1,1)"))),
        line("Information", "Device",
             tr("The power meter was connected through serial port %1.").arg(path)),
        line("Information", "Measurement", tr("Continuous power measurement started.")),
        line("Information", "Device", tr("Device identified: %1").arg("KESTRIN,Meter A,1,1")),
        line("Error", "Device",
             tr("The power meter reported an error. Please check the device connection and try "
                "again.")
                 + QStringLiteral(" ")
                 + tr("Details: %1 (code %2)").arg("STATUS_ERROR_DEVICE", "-8")),
        line("Reminder", "Device",
             tr("The power meter on serial port %1 failed while the stored settings were applied. "
                "It is not connected again automatically until it is plugged in again or chosen "
                "under USB Connect.")
                 .arg(path)),
        line("Reminder", "Device",
             tr("The power meter connection was interrupted. Please check the device and "
                "connection cable.")),
    };
    // A second attempt would repeat the connection, the error and the reminders, so the exact
    // comparison proves that there was one. The two reminders differ: the first explains why this
    // meter is left alone from now on, the second reports the lost link.
    QCOMPARE(m_log->shown(), expected);
    verifyStoppedWithoutMeter(window);
    // Leaving this meter alone does not end the search; other meters can still be found.
    QVERIFY(bench.discoveryTimer()->isActive());

    // The settings are mended; the meter is taken again once it is plugged
    // in again or the user asks for it.
    meter.emulator.clearFaults();
    if (plugAgain) {
        board.unplug(QStringLiteral("ttyA0"));
        // Two scans have to begin without the meter. Plugged back at once, it might never be seen
        // as gone, and the window could not tell that it was plugged in again.
        const int unpluggedScans = board.scansStarted();
        QTRY_VERIFY_WITH_TIMEOUT(board.scansStarted() >= unpluggedScans + 2, windowWaitMs);
        QVERIFY(!window->device()->isConnected());
        board.plug(QStringLiteral("ttyA0"), &meter);
    } else {
        // The user's request goes to the same port without unplugging, so it has to override the
        // rule that keeps this meter from being connected automatically.
        window->requestSerialPort(path);
    }
    // Both rows expect the port name from the start of the case: here the terminal keeps its name
    // across unplug() and plug(), unlike after the dropped link in pulledLinkWhileMeasuring(). The
    // reading shows that the stored settings went through and values flow.
    QTRY_VERIFY_WITH_TIMEOUT(
        measuresOn(window, path) && window->continuousWidget()->power() == -12.5, windowWaitMs);
}

// Supplies main() with the application object and the event loop support that the QTRY waits need.
// The include after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_MainWindowConnections)
#include "tst_mainwindowconnections.moc"
