// The Ethernet dialogs wired to a real device, as the main window wires them,
// against the meter emulator: a connection over TCP through the connect
// dialog, and the meter's LAN settings read over either link and written
// only over the serial one.

#include "ethconfigdialog.h"
#include "ethconnectdialog.h"
#include "meteremulator.h"
#include "modaldriver.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "shelltestsupport.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(MeterFault)

namespace {

// Generous: the tests never depend on how long a step takes.
constexpr int deviceWaitMs = 20000;

// Compared with the whole status text in the closed port row, where it has to replace
// "Connecting..." once the device reports its error.
const QString failureText = QStringLiteral(
    "The current IP connection failed. Please change your IP address or try again later.");

// Gives null when the dialog has no line edit with that name. The tests use the result unchecked
// and so rely on the dialogs' object names.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// Asks whether the label would be seen within the dialog, and turns a hidden label into the word
// "hidden" so that one comparison covers both text and visibility.
QString statusSeen(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("statusLabel"));
    return label->isVisibleTo(dialog) ? label->text() : QStringLiteral("hidden");
}

QStringList fieldTexts(QWidget *dialog)
{
    return {edit(dialog, "ipEdit")->text(), edit(dialog, "portEdit")->text(),
            edit(dialog, "subnetEdit")->text(), edit(dialog, "gatewayEdit")->text()};
}

quint32 ipv4(const char *text)
{
    return QHostAddress(QLatin1String(text)).toIPv4Address();
}

// The connect dialog's wiring in the main window: the device's answers go
// to the dialog's gated handlers, its request to the device.
void wireConnectDialog(EthConnectDialog *dialog, PowerMeterDevice *device)
{
    // Each connection ends when the device or the dialog is destroyed, so the tests need no
    // disconnect of their own.
    QObject::connect(device, &PowerMeterDevice::connected, dialog,
                     &EthConnectDialog::handleConnected);
    QObject::connect(device, &PowerMeterDevice::errorOccurred, dialog,
                     &EthConnectDialog::handleConnectionError);
    QObject::connect(device, &PowerMeterDevice::ethConfigReady, dialog,
                     &EthConnectDialog::setEthEndpoint);
    QObject::connect(dialog, &EthConnectDialog::connectRequested, device,
                     &PowerMeterDevice::openEth);
}

// Values and results go from the device to the dialog, and requests go the other way. It has to be
// called before queryEthConfig, or the answer could come while nothing is listening.
void wireConfigDialog(EthConfigDialog *dialog, PowerMeterDevice *device)
{
    QObject::connect(device, &PowerMeterDevice::ethConfigReady, dialog,
                     &EthConfigDialog::setEthConfig);
    QObject::connect(device, &PowerMeterDevice::ethConfigFinished, dialog,
                     &EthConfigDialog::showEthConfigResult);
    QObject::connect(dialog, &EthConfigDialog::configRequested, device,
                     &PowerMeterDevice::configureEth);
}

// Types the endpoint and presses Connect.
void requestConnection(EthConnectDialog *dialog, quint16 port)
{
    edit(dialog, "ipEdit")->setText(QStringLiteral("127.0.0.1"));
    edit(dialog, "portEdit")->setText(QString::number(port));
    QTest::mouseClick(button(dialog, "connectButton"), Qt::LeftButton);
}

// LAN writes the meter received (not the queries).
QList<QByteArray> lanWrites(const MeterEmulator &emulator)
{
    // Commands are compared without regard to case, and a question mark marks a query.
    // COMM:LAN:GATE with a value is kept, the same command with a question mark is left out.
    QList<QByteArray> writes;
    for (const QByteArray &command : emulator.receivedCommands()) {
        if (command.toUpper().startsWith("COMM:LAN:") && !command.contains('?'))
            writes << command;
    }
    return writes;
}

} // namespace

// Each test joins a real PowerMeterDevice to an emulator and one dialog. The steps of the user run
// in a lambda given to ModalDriver, because execWithBlocker does not return before the dialog is
// closed.
class TestEthDialogsOnMeter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectsThroughTheDialog_data();
    void connectsThroughTheDialog();
    void otherLinksDoNotAnswerTheDialog();
    void connectedMeterPrefillsTheForm();
    void configReadAndWrittenByLink_data();
    void configReadAndWrittenByLink();

private:
    std::unique_ptr<ShellTestFolder> m_folder;
    // Parent of the dialogs, built anew for each data row by init and taken down by cleanup.
    std::unique_ptr<QMainWindow> m_window;
};

void TestEthDialogsOnMeter::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
}

void TestEthDialogsOnMeter::init()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(900, 600);
    m_window->show();
    // A failure here keeps the test function from running, so no dialog is opened over a window
    // that is not on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The dialogs are local variables with this window as their parent. They are gone when the test
// function returns, before the window is deleted here; in the other order the window would delete
// objects that live on the stack.
void TestEthDialogsOnMeter::cleanup()
{
    m_window.reset();
}

void TestEthDialogsOnMeter::connectsThroughTheDialog_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("meter listening") << true;
    QTest::newRow("closed port") << false;
}

void TestEthDialogsOnMeter::connectsThroughTheDialog()
{
    QFETCH(bool, listening);

    MeterEmulator emulator;
    QVERIFY2(emulator.startTcp(), qPrintable(emulator.errorString()));
    // Read while the emulator is still listening. The closed port row stops it afterwards and so
    // has a real port number on which the emulator no longer answers.
    const quint16 port = emulator.tcpPort();
    if (!listening)
        emulator.stop();

    PowerMeterDevice device;
    QSignalSpy errors(&device, &PowerMeterDevice::errorOccurred);
    EthConnectDialog dialog(m_window.get());
    wireConnectDialog(&dialog, &device);

    bool gaveUp = false;
    // A failed check inside the lambda leaves only the lambda, not the test function. The flag is
    // set as its last step, so the check after the dialog shows whether all of it was run.
    bool answered = false;
    // Has to be set up before execWithBlocker, which blocks until the dialog is closed; the lambda
    // runs inside that modal loop.
    ModalDriver::whenModal<EthConnectDialog>(
        [&](EthConnectDialog *shown) {
            requestConnection(shown, port);
            // Checked straight after the click without waiting, so the dialog has to change its
            // status before the click returns.
            QCOMPARE(statusSeen(shown), QStringLiteral("Connecting..."));
            if (listening) {
                // The connection ends the modal loop.
                QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), deviceWaitMs);
            } else {
                // The failure is shown and the user may try again; here
                // the user gives up and the dialog is closed.
                QTRY_COMPARE_WITH_TIMEOUT(statusSeen(shown), failureText, deviceWaitMs);
                QVERIFY(button(shown, "connectButton")->isEnabled());
            }
            answered = true;
        },
        &gaveUp);
    const int result = dialog.execWithBlocker();

    QVERIFY(!gaveUp);
    QVERIFY(answered);
    // Expected in both rows: the endpoint is stored because it was requested, not because the
    // connection succeeded.
    QCOMPARE(SettingsManager::instance()->ethAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(SettingsManager::instance()->ethPort(), int(port));
    if (listening) {
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(device.isConnected());
        QCOMPARE(emulator.connectionCount(), 1);
        QCOMPARE(errors.size(), 0);
    } else {
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!device.isConnected());
        QCOMPARE(errors.size(), 1);
        // The second argument of the error signal holds the name of the status.
        QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("STATUS_ERROR_OPEN_FAILED"));
    }
}

// Checks that the dialog listens to the device only after its own request. Without that gate a
// serial connection found in the background would close the form while the user is still typing in
// it.
void TestEthDialogsOnMeter::otherLinksDoNotAnswerTheDialog()
{
    MeterEmulator serialMeter;
    QVERIFY2(serialMeter.startPty(), qPrintable(serialMeter.errorString()));
    MeterEmulator ethernetMeter;
    QVERIFY2(ethernetMeter.startTcp(), qPrintable(ethernetMeter.errorString()));

    PowerMeterDevice device;
    QSignalSpy connected(&device, &PowerMeterDevice::connected);
    QSignalSpy errors(&device, &PowerMeterDevice::errorOccurred);
    EthConnectDialog dialog(m_window.get());
    wireConnectDialog(&dialog, &device);

    bool gaveUp = false;
    bool reached = false;
    ModalDriver::whenModal<EthConnectDialog>(
        [&](EthConnectDialog *shown) {
            // While the user is still typing, the main window's discovery
            // tries a serial port that fails, then connects another.
            device.open(QStringLiteral("/dev/pts/corvalis-no-such-terminal"), 115200);
            // wait counts only a signal that arrives while it is waiting. The device therefore has
            // to report the failure after open has returned.
            QVERIFY(errors.wait(deviceWaitMs));
            device.open(serialMeter.ptyPath(), 115200);
            QVERIFY(connected.wait(deviceWaitMs));
            QVERIFY(shown->isVisible());
            // Neither the failed port nor the connected one may leave a trace: no status, and a
            // button that can still be pressed.
            QCOMPARE(statusSeen(shown), QStringLiteral("hidden"));
            QVERIFY(button(shown, "connectButton")->isEnabled());

            // The user's own request switches the link and closes the
            // dialog once the Ethernet meter is connected.
            requestConnection(shown, ethernetMeter.tcpPort());
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), deviceWaitMs);
            reached = true;
        },
        &gaveUp);
    QCOMPARE(dialog.execWithBlocker(), int(QDialog::Accepted));
    QVERIFY(!gaveUp);
    QVERIFY(reached);
    // One for the serial meter and one for the Ethernet meter, the second caused by the dialog's
    // request.
    QCOMPARE(connected.size(), 2);
    QVERIFY(device.isConnected());
    QCOMPARE(ethernetMeter.connectionCount(), 1);
}

void TestEthDialogsOnMeter::connectedMeterPrefillsTheForm()
{
    MeterEmulator emulator;
    emulator.updateState([](MeterState &s) {
        s.lanAddress = ipv4("10.1.2.3");
        s.lanPort = 5025;
    });
    QVERIFY2(emulator.startTcp(), qPrintable(emulator.errorString()));
    PowerMeterDevice device;
    QSignalSpy connected(&device, &PowerMeterDevice::connected);
    // The device is connected before the dialog exists, so the dialog never receives this
    // connected signal.
    device.openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
    QVERIFY(connected.wait(deviceWaitMs));

    EthConnectDialog dialog(m_window.get());
    wireConnectDialog(&dialog, &device);
    dialog.show();
    device.queryEthConfig();
    QTRY_COMPARE_WITH_TIMEOUT(edit(&dialog, "ipEdit")->text(), QStringLiteral("10.1.2.3"),
                              deviceWaitMs);
    // Address and port reach the dialog in one call, so once the address is there the port needs
    // no waiting.
    QCOMPARE(edit(&dialog, "portEdit")->text(), QStringLiteral("5025"));
    // Filling the form is no answer to a request.
    QVERIFY(dialog.isVisible());
    QCOMPARE(statusSeen(&dialog), QStringLiteral("hidden"));
}

// There is no row for a refusal over TCP, because nothing is written over that link.
void TestEthDialogsOnMeter::configReadAndWrittenByLink_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("refused");

    QTest::newRow("tcp: read only") << false << false;
    QTest::newRow("serial: written") << true << false;
    QTest::newRow("serial: refused by the meter") << true << true;
}

void TestEthDialogsOnMeter::configReadAndWrittenByLink()
{
    QFETCH(bool, serial);
    QFETCH(bool, refused);

    MeterEmulator emulator;
    // Set before the emulator starts, so that the first query already finds these values.
    emulator.updateState([](MeterState &s) {
        s.lanAddress = ipv4("10.20.30.40");
        s.lanMask = ipv4("255.255.0.0");
        s.lanGateway = ipv4("10.20.0.1");
        s.lanPort = 5025;
    });
    QVERIFY2(serial ? emulator.startPty() : emulator.startTcp(),
             qPrintable(emulator.errorString()));
    // The pattern matches the writing of the gateway only. That is why this row later checks the
    // gateway alone and says nothing about the other three values.
    if (refused)
        emulator.setFault("COMM:LAN:GATE *", MeterFault::fail());

    PowerMeterDevice device;
    QSignalSpy connected(&device, &PowerMeterDevice::connected);
    if (serial)
        device.open(emulator.ptyPath(), 115200);
    else
        device.openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
    QVERIFY(connected.wait(deviceWaitMs));
    // Drops what was exchanged while connecting, so that lanWrites sees only commands from the
    // dialog's lifetime.
    emulator.clearReceived();

    // The second argument decides whether the form may be edited; it has to agree with the link
    // opened above.
    EthConfigDialog dialog(true, serial, m_window.get());
    wireConfigDialog(&dialog, &device);
    QSignalSpy requests(&dialog, &EthConfigDialog::configRequested);
    device.queryEthConfig();

    const QStringList meterValues = {"10.20.30.40", "5025", "255.255.0.0", "10.20.0.1"};
    // All four differ from meterValues, for example port 5026 against 5025, so a value that was
    // not written shows up in the final comparison.
    const QStringList entered = {"10.20.30.41", "5026", "255.255.255.0", "10.20.0.254"};
    bool gaveUp = false;
    bool reached = false;
    ModalDriver::whenModal<EthConfigDialog>(
        [&](EthConfigDialog *shown) {
            QTRY_COMPARE_WITH_TIMEOUT(fieldTexts(shown), meterValues, deviceWaitMs);
            QCOMPARE(statusSeen(shown), QStringLiteral("hidden"));
            QPushButton *apply = button(shown, "applyButton");
            if (!serial) {
                QVERIFY(!edit(shown, "ipEdit")->isEnabled());
                QVERIFY(!apply->isEnabled());
                // A click on the disabled button. The checks after the dialog expect no request
                // and no write command.
                QTest::mouseClick(apply, Qt::LeftButton);
                reached = true;
                return;
            }
            QVERIFY(apply->isEnabled());
            edit(shown, "ipEdit")->setText(entered.at(0));
            edit(shown, "portEdit")->setText(entered.at(1));
            edit(shown, "subnetEdit")->setText(entered.at(2));
            edit(shown, "gatewayEdit")->setText(entered.at(3));
            QTest::mouseClick(apply, Qt::LeftButton);
            QCOMPARE(statusSeen(shown), QStringLiteral("Applying..."));
            const QString answer = refused ? QStringLiteral("Failed to apply ETH configuration.")
                                           : QStringLiteral("ETH configuration has been applied.");
            QTRY_COMPARE_WITH_TIMEOUT(statusSeen(shown), answer, deviceWaitMs);
            // Ready for another attempt, with what was entered.
            QCOMPARE(fieldTexts(shown), entered);
            QVERIFY(apply->isEnabled());
            reached = true;
        },
        &gaveUp);
    // Rejected in all rows, even after a successful write: applying does not accept the dialog,
    // which stays open for another attempt until it is closed.
    QCOMPARE(dialog.execWithBlocker(), int(QDialog::Rejected));
    QVERIFY(!gaveUp);
    QVERIFY(reached);

    const MeterState state = emulator.state();
    if (!serial) {
        QCOMPARE(requests.size(), 0);
        // Goes further than the count of requests: it looks at what the meter received, so a write
        // by the device itself would be noticed too.
        QCOMPARE(lanWrites(emulator), QList<QByteArray>());
        QCOMPARE(state.lanAddress, ipv4("10.20.30.40"));
    } else if (!refused) {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(state.lanAddress, ipv4("10.20.30.41"));
        QCOMPARE(state.lanPort, quint16(5026));
        QCOMPARE(state.lanMask, ipv4("255.255.255.0"));
        QCOMPARE(state.lanGateway, ipv4("10.20.0.254"));
    } else {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(state.lanGateway, ipv4("10.20.0.1"));
    }
    // The link in use stays up through the change.
    QVERIFY(device.isConnected());
}

QTEST_MAIN(TestEthDialogsOnMeter)
#include "tst_ethdialogsonmeter.moc"
