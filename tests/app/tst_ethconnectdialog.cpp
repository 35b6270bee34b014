// The Ethernet connect dialog on its own: what it stores and requests, its
// states, which answers of the device it takes, and that it is not touched
// once ended while it paints an attempt.

#include "ethconnectdialog.h"
#include "settingsmanager.h"
#include "shelltestsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Drives EthConnectDialog with no device behind it: a test fills the two fields, presses Connect,
// and then plays the device by calling the dialog's answer handlers. Pressing Connect stores the
// endpoint in SettingsManager and emits connectRequested, after which the dialog waits and takes
// no further press until an answer. Answers count only while such a request is outstanding. Since
// presses change the shared settings, init() resets the endpoint before each data row.
const QString failureText = QStringLiteral(
    "The current IP connection failed. Please change your IP address or try again later.");

// Null when the dialog has no child of that name; the tests use the result unchecked, here and in
// the three lookups below, so the object names are part of what the dialog must keep.
QLineEdit *ipEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("ipEdit"));
}

QLineEdit *portEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("portEdit"));
}

QLabel *statusLabel(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("statusLabel"));
}

QPushButton *connectButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("connectButton"));
}

// The status as the user sees it: its text, or "hidden".
QString statusSeen(QWidget *dialog)
{
    QLabel *label = statusLabel(dialog);
    // Judged relative to the dialog, so the answer is the same for a dialog never shown, one on
    // screen and one already closed. The tests below read the status in all three cases.
    return label->isVisibleTo(dialog) ? label->text() : QStringLiteral("hidden");
}

// Collects the debug lines written while alive.
class DebugLines
{
public:
    // Empties the shared list before the handler goes in, so lines from an earlier instance are
    // not seen. Because of that list, just one instance may be in use at a time.
    DebugLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&DebugLines::handler);
    }
    // Puts the earlier handler back, so collecting ends with the scope even when a comparison
    // fails and returns early.
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    QStringList all() const { return lines(); }

private:
    static QStringList &lines()
    {
        // Static because a message handler is a plain function pointer and cannot carry an object
        // to write to.
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Other message types are dropped, and nothing is passed on to the previous handler, so
        // warnings do not reach the test log while an instance is alive.
        if (type == QtDebugMsg)
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestEthConnectDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensWithTheStoredEndpoint();
    void connectStoresAndRequests_data();
    void connectStoresAndRequests();
    void statesFollowTheAnswers();
    void takesOnlyAnswersToItsOwnRequest_data();
    void takesOnlyAnswersToItsOwnRequest();
    void endpointFromTheMeterFillsTheForm();
    void deletedWhilePaintingTheAttempt();
    void pressOnAFieldIsLogged();

private:
    // Also gives the path of the settings file that opensWithTheStoredEndpoint() reads back.
    std::unique_ptr<ShellTestFolder> m_folder;
};

// The folder comes first, before the first init() touches the settings.
void TestEthConnectDialog::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
    useTheme(false);
}

void TestEthConnectDialog::init()
{
    SettingsManager::instance()->setEthAddress(QStringLiteral("192.168.1.1"));
    SettingsManager::instance()->setEthPort(4001);
}

// The first dialog sits in a scope of its own and is gone before the second is built, so the new
// values can reach the second one through the settings alone.
void TestEthConnectDialog::opensWithTheStoredEndpoint()
{
    {
        EthConnectDialog dialog;
        QCOMPARE(ipEdit(&dialog)->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(portEdit(&dialog)->text(), QStringLiteral("4001"));
        ipEdit(&dialog)->setText(QStringLiteral("10.0.0.7"));
        portEdit(&dialog)->setText(QStringLiteral("5025"));
        // The press is what stores the text; nobody answers the request, so the values are kept
        // whether or not a connection follows.
        connectButton(&dialog)->click();
    }

    EthConnectDialog reopened;
    QCOMPARE(ipEdit(&reopened)->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(portEdit(&reopened)->text(), QStringLiteral("5025"));

    // Stored in the file too, so the next start opens with it.
    QFile file(m_folder->configFilePath(QStringLiteral("continuous_settings.json")));
    // Read directly after the press with no waiting, so the settings must be on disk by the time
    // click() has returned.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A missing level gives an empty object instead of an error, so a changed layout shows up as a
    // failed comparison below.
    const QJsonObject eth = QJsonDocument::fromJson(file.readAll())
                                .object()
                                .value("Continuous")
                                .toObject()
                                .value("eth")
                                .toObject();
    QCOMPARE(eth.value("address").toString(), QStringLiteral("10.0.0.7"));
    // The port has to be a JSON number: toInt() gives 0 for a string such as "5025".
    QCOMPARE(eth.value("port").toInt(), 5025);
}

// Requested and stored values have columns of their own because they may differ: the request
// passes on the number as typed, while the stored port is held within 1 to 65535.
void TestEthConnectDialog::connectStoresAndRequests_data()
{
    QTest::addColumn<QString>("ipText");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("requestedIp");
    QTest::addColumn<int>("requestedPort");
    QTest::addColumn<QString>("storedIp");
    QTest::addColumn<int>("storedPort");

    QTest::newRow("blanks around the address") << " 192.168.1.50 "
                                               << "5025"
                                               << "192.168.1.50" << 5025 << "192.168.1.50" << 5025;
    // Text that is no number is requested as port 0, and 0 is raised to 1 when stored.
    QTest::newRow("port not a number") << "10.0.0.2"
                                       << "abc"
                                       << "10.0.0.2" << 0 << "10.0.0.2" << 1;
    // 70000 goes out unchanged in the request but is stored as 65535, the upper end.
    QTest::newRow("port above the range") << "10.0.0.3"
                                          << "70000"
                                          << "10.0.0.3" << 70000 << "10.0.0.3" << 65535;
    QTest::newRow("negative port") << "10.0.0.4"
                                   << "-5"
                                   << "10.0.0.4" << -5 << "10.0.0.4" << 1;
    QTest::newRow("blanks around the port") << "10.0.0.5"
                                            << " 502 "
                                            << "10.0.0.5" << 502 << "10.0.0.5" << 502;
    // Blanks are trimmed to nothing, and an empty address does not replace the stored one. The
    // port of the same press is stored all the same.
    QTest::newRow("empty address") << "   "
                                   << "502"
                                   << "" << 502 << "192.168.1.1" << 502;
    // No validation here: the device refuses what it cannot connect to.
    QTest::newRow("not an address") << "meter.local"
                                    << "1"
                                    << "meter.local" << 1 << "meter.local" << 1;
}

void TestEthConnectDialog::connectStoresAndRequests()
{
    QFETCH(QString, ipText);
    QFETCH(QString, portText);
    QFETCH(QString, requestedIp);
    QFETCH(int, requestedPort);
    QFETCH(QString, storedIp);
    QFETCH(int, storedPort);

    EthConnectDialog dialog;
    QSignalSpy requests(&dialog, &EthConnectDialog::connectRequested);
    ipEdit(&dialog)->setText(ipText);
    portEdit(&dialog)->setText(portText);
    connectButton(&dialog)->click();

    // One press gives exactly one request, also for input that cannot lead to a connection.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), requestedIp);
    QCOMPARE(requests.at(0).at(1).toInt(), requestedPort);
    QCOMPARE(SettingsManager::instance()->ethAddress(), storedIp);
    QCOMPARE(SettingsManager::instance()->ethPort(), storedPort);
}

void TestEthConnectDialog::statesFollowTheAnswers()
{
    EthConnectDialog dialog;
    QSignalSpy requests(&dialog, &EthConnectDialog::connectRequested);

    // Idle.
    QCOMPARE(statusSeen(&dialog), QStringLiteral("hidden"));
    QVERIFY(connectButton(&dialog)->isEnabled());
    QVERIFY(!dialog.isRequestOutstanding());

    // Connecting: nothing more to press until the answer.
    connectButton(&dialog)->click();
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Connecting..."));
    QVERIFY(!connectButton(&dialog)->isEnabled());
    QVERIFY(dialog.isRequestOutstanding());
    // click() does nothing on a disabled button, so the count stays at 1.
    connectButton(&dialog)->click();
    QCOMPARE(requests.size(), 1);

    // Failed: the text stays until the next attempt replaces it.
    dialog.showConnectionFailed();
    QCOMPARE(statusSeen(&dialog), failureText);
    QVERIFY(connectButton(&dialog)->isEnabled());
    QVERIFY(!dialog.isRequestOutstanding());
    // Editing the address is not an attempt, so the failure text has to survive it.
    ipEdit(&dialog)->setText(QStringLiteral("10.0.0.9"));
    QCOMPARE(statusSeen(&dialog), failureText);

    // The button works again after a failure: this press gives the second request and brings back
    // "Connecting...".
    connectButton(&dialog)->click();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(statusSeen(&dialog), QStringLiteral("Connecting..."));
    QVERIFY(!connectButton(&dialog)->isEnabled());
}

// Each row is a sequence of events with the state it must end in: whether the dialog closed as
// accepted, and the status left in it.
void TestEthConnectDialog::takesOnlyAnswersToItsOwnRequest_data()
{
    // Steps: "request" (Connect pressed), "connected" and "error" (the
    // device's signals, whoever caused them).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status");

    QTest::newRow("connection nobody asked for")
        << QStringList {"connected"} << false << QStringLiteral("hidden");
    QTest::newRow("error nobody asked for")
        << QStringList {"error"} << false << QStringLiteral("hidden");
    // Accepting closes the dialog without resetting the label, so "Connecting..." is still the
    // status read afterwards.
    QTest::newRow("request answered by a connection")
        << QStringList {"request", "connected"} << true << QStringLiteral("Connecting...");
    QTest::newRow("request answered by an error")
        << QStringList {"request", "error"} << false << failureText;
    // The error has used up the request. A connection that comes later belongs to nobody here, and
    // the dialog stays open with its failure text.
    QTest::newRow("connection after the failure is another link's")
        << QStringList {"request", "error", "connected"} << false << failureText;
    QTest::newRow("second request after a failure")
        << QStringList {"request", "error", "request", "connected"} << true
        << QStringLiteral("Connecting...");
    // An error that comes before the press is ignored and leaves no trace, so the request after it
    // is still answered by the connection.
    QTest::newRow("error of another link before the request")
        << QStringList {"error", "request", "connected"} << true << QStringLiteral("Connecting...");
}

void TestEthConnectDialog::takesOnlyAnswersToItsOwnRequest()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, accepted);
    QFETCH(QString, status);

    EthConnectDialog dialog;
    dialog.show();
    // Counts the signal as well as the final visibility, because closing the dialog in another way
    // would hide it too.
    QSignalSpy acceptedSpy(&dialog, &QDialog::accepted);
    for (const QString &step : steps) {
        if (step == QLatin1String("request"))
            connectButton(&dialog)->click();
        else if (step == QLatin1String("connected"))
            dialog.handleConnected();
        else
            dialog.handleConnectionError();
    }

    QCOMPARE(acceptedSpy.size(), accepted ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(statusSeen(&dialog), status);
    // Says that an accepted dialog has no request left open; for the other rows it demands
    // nothing.
    QVERIFY(!dialog.isRequestOutstanding() || !accepted);
}

void TestEthConnectDialog::endpointFromTheMeterFillsTheForm()
{
    EthConnectDialog dialog;
    // Plays the meter reporting its own endpoint. The values must replace the stored ones in the
    // fields, and the press below must request them.
    dialog.setEthEndpoint(QStringLiteral("172.16.0.20"), 5025);
    QCOMPARE(ipEdit(&dialog)->text(), QStringLiteral("172.16.0.20"));
    QCOMPARE(portEdit(&dialog)->text(), QStringLiteral("5025"));

    QSignalSpy requests(&dialog, &EthConnectDialog::connectRequested);
    connectButton(&dialog)->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("172.16.0.20"));
    QCOMPARE(requests.at(0).at(1).toInt(), 5025);
}

// Ends the dialog from inside its own click handler, the way an owner might while events are
// processed, and then looks for writes to the memory it occupied.
void TestEthConnectDialog::deletedWhilePaintingTheAttempt()
{
    // The dialog lives in storage of the test's own, so that a touch of it
    // after its end shows in the bytes.
    alignas(EthConnectDialog) unsigned char storage[sizeof(EthConnectDialog)];
    // Built in place, so its end is a plain destructor call and the bytes stay readable
    // afterwards. A delete would be wrong for this storage.
    auto *dialog = new (storage) EthConnectDialog;
    dialog->show();
    ipEdit(dialog)->setText(QStringLiteral("10.0.0.8"));
    bool destroyed = false;
    // Delivered while the dialog paints "Connecting...": its owner ends it.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // Runs with qApp as receiver, from the event queue, so it cannot start before the
            // click below lets events through.
            dialog->~EthConnectDialog();
            // Filled after the destructor, which may itself write to these bytes. From here on, a
            // byte with another value means that something wrote to the ended dialog.
            std::memset(storage, 0xA5, sizeof storage);
            destroyed = true;
        },
        Qt::QueuedConnection);

    // The pointer is dead once this returns and must not be used again.
    connectButton(dialog)->click();
    // No event loop runs between queuing and this line except inside click(), so this proves that
    // the dialog did end during the press. Without it the byte check could pass for nothing.
    QVERIFY(destroyed);
    QCOMPARE(SettingsManager::instance()->ethAddress(), QStringLiteral("10.0.0.8"));
    // Finds the first changed byte. Its distance from the start goes into the message: a write at
    // storage + 16 reports "byte 16 written".
    const auto touched = std::find_if(std::begin(storage), std::end(storage),
                                      [](unsigned char byte) { return byte != 0xA5; });
    QVERIFY2(touched == std::end(storage),
             qPrintable(QStringLiteral("byte %1 written").arg(touched - std::begin(storage))));
}

void TestEthConnectDialog::pressOnAFieldIsLogged()
{
    EthConnectDialog dialog;
    dialog.show();
    // The press below is a mouse event at a position in the window, so the window has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!ipEdit(&dialog)->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!portEdit(&dialog)->testAttribute(Qt::WA_InputMethodEnabled));

    // Created after the dialog is up, so lines written while opening are left out. The list is
    // compared as a whole, and one extra debug line would fail the test.
    DebugLines debug;
    QTest::mouseClick(portEdit(&dialog), Qt::LeftButton);
    QCOMPARE(debug.all(),
             QStringList {QStringLiteral("[ETH] input clicked, useSystem: false useCustom: false "
                                         "objectName: \"portEdit\"")});
}

// Supplies main() with a QApplication, which the queued call above also uses as its receiver.
QTEST_MAIN(TestEthConnectDialog)
#include "tst_ethconnectdialog.moc"
