// The device facade: its connected flag, the order in which calls and answers
// cross the thread boundary, and its blocking shutdown.

#include "tst_devicesupport.h"

#include <QPointer>
#include <QThread>

// The cases that close or reopen a device use a MeterBench, whose device lives as long as the
// test. The destroy cases create the device with new, because the destructor is what they test: it
// has to run at a chosen moment, while the emulator still exists to tell what it received.
class TestPowerMeterDevice : public QObject
{
    Q_OBJECT

private slots:
    void apiVersion();
    void closeClearsFlagAtOnce_data();
    void closeClearsFlagAtOnce();
    void reopenWhileOpen_data();
    void reopenWhileOpen();
    void callsReachMeterInOrder_data();
    void callsReachMeterInOrder();
    void destroyWhileMeasuringSilentMeter_data();
    void destroyWhileMeasuringSilentMeter();
    void destroyWhileIdle();
    void destroyWaitsOnlyForTheExchangeInProgress_data();
    void destroyWaitsOnlyForTheExchangeInProgress();
};

void TestPowerMeterDevice::apiVersion()
{
    QCOMPARE(PowerMeterDevice::apiVersion(), QStringLiteral("1.0.0"));
}

void TestPowerMeterDevice::closeClearsFlagAtOnce_data()
{
    addLinkRows();
}

void TestPowerMeterDevice::closeClearsFlagAtOnce()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(!bench.device.isConnected());
    // The comparison further down expects "disconnected" and nothing else, so the signals of the
    // opening must be out of the recorder once openAndSettle returns.
    QVERIFY(bench.openAndSettle());
    QVERIFY(bench.device.isConnected());

    bench.device.startMeasurement();
    // The test waits for nothing between this call and the check, so no signal delivered to this
    // thread can have cleared the flag; close itself has to.
    bench.device.close();
    // Before the worker has even seen the call.
    QVERIFY(!bench.device.isConnected());

    QVERIFY(bench.recorder.waitFor("disconnected"));
    QVERIFY(!bench.device.isConnected());
    QVERIFY(bench.emulator.waitForDisconnections(1, deviceWaitMs));

    // A second close has no link to close: no signal at all.
    bench.device.close();
    // Settling gives a wrong second signal time to arrive; an immediate comparison would pass
    // before it came.
    QVERIFY(bench.recorder.settle());
    QCOMPARE(bench.recorder.entries(), QStringList {"disconnected"});
    QVERIFY(!bench.device.isConnected());
}

void TestPowerMeterDevice::reopenWhileOpen_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<bool>("toDeadLink");

    for (MeterLink link : allLinks()) {
        QTest::addRow("%s same meter", linkName(link)) << link << false;
        QTest::addRow("%s nothing there", linkName(link)) << link << true;
    }
}

void TestPowerMeterDevice::reopenWhileOpen()
{
    QFETCH(MeterLink, link);
    QFETCH(bool, toDeadLink);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    bench.device.startMeasurement();
    // Three readings show that measuring really runs on the old link; a reopen before the first
    // one would not test that it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 3, deviceWaitMs);

    QStringList flags;
    // The flag is read inside the handler, so the entry holds its value at the moment the signal
    // is delivered and not the value after everything has settled.
    connect(&bench.device, &PowerMeterDevice::disconnected, this, [&] {
        flags << QStringLiteral("disconnected:%1").arg(flag(bench.device.isConnected()));
    });
    connect(&bench.device, &PowerMeterDevice::connected, this,
            [&] { flags << QStringLiteral("connected:%1").arg(flag(bench.device.isConnected())); });

    if (!toDeadLink) {
        bench.requestOpen();
    } else if (link == MeterLink::Tcp) {
        // A port nobody listens on: a second emulator's, after it stopped.
        MeterEmulator gone;
        // Starting and stopping an emulator yields a port number that was free a moment ago, where
        // a fixed number could belong to some running service.
        QVERIFY(gone.startTcp());
        const quint16 port = gone.tcpPort();
        gone.stop();
        bench.device.openEth(QStringLiteral("127.0.0.1"), port);
    } else {
        bench.device.open(QStringLiteral("/dev/pts/corvalis-no-such-terminal"), 115200);
    }

    const QString answer
        = toDeadLink ? QStringLiteral("errorOccurred") : QStringLiteral("connected");
    QVERIFY(bench.recorder.waitFor(answer));
    QVERIFY(bench.recorder.settle());
    const QStringList entries = bench.recorder.entries();

    // The old link is closed first, then the new one reports.
    QVERIFY2(entries.size() >= 2, qPrintable(entries.join('\n')));
    QCOMPARE(entries.at(0), QStringLiteral("disconnected"));
    if (toDeadLink) {
        QCOMPARE(entries.at(1), QStringLiteral("errorOccurred(-4,STATUS_ERROR_OPEN_FAILED)"));
        QCOMPARE(entries.size(), 2);
        // There is no second entry: a failed open must not emit connected, and the flag is already
        // false while the closing of the old link is reported.
        QCOMPARE(flags, QStringList {"disconnected:false"});
        QVERIFY(!bench.device.isConnected());
    } else {
        QCOMPARE(entries.at(1), QStringLiteral("connected"));
        QCOMPARE(flags, (QStringList {"disconnected:false", "connected:true"}));
        QVERIFY(bench.device.isConnected());
    }

    // Measuring ended with the old link: no reading arrives any more.
    const int readings = bench.readings.size();
    QVERIFY(bench.recorder.settle());
    QCOMPARE(bench.readings.size(), readings);
}

void TestPowerMeterDevice::callsReachMeterInOrder_data()
{
    addLinkRows();
}

void TestPowerMeterDevice::callsReachMeterInOrder()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());

    bench.device.setFrequency(2.412e9);
    bench.device.setOffset(-1.5);
    bench.device.setGate(7);
    bench.device.setRelative(true);
    bench.device.setAvgCount(16);
    bench.device.setUpdateInterval(100);
    bench.device.setFrequency(1e9);
    bench.device.setOffset(10.25);

    // Eight calls give seven commands, as setUpdateInterval sends none. The second frequency and
    // offset appear as commands of their own: later values do not replace earlier ones, so 2.412e9
    // goes out as FREQ 2.412GHz before 1e9 as FREQ 1GHz.
    const QList<QByteArray> expected = {"FREQ 2.412GHz", "OFFS -1.5", "GATE 7mS",  "REL ON",
                                        "AVER:COUN 16",  "FREQ 1GHz", "OFFS 10.25"};
    QCOMPARE(bench.commandsBeforeMarker(), expected);
    QVERIFY(bench.recorder.settle());
    QVERIFY(bench.recorder.entries().isEmpty());

    // A refused setting is reported once, with its status name, and before
    // a mark of the queue made after it.
    bench.device.setFrequency(100e9);
    bench.device.markQueue(7);
    // Once the mark is reported the error must be there already, which is why the test waits for
    // the mark and not for the error.
    QVERIFY(bench.recorder.waitFor("queueMarkReached"));
    QVERIFY(bench.recorder.settle());
    QCOMPARE(bench.recorder.entries(),
             (QStringList {"errorOccurred(-8,STATUS_ERROR_DEVICE)", "queueMarkReached(7)"}));
}

void TestPowerMeterDevice::destroyWhileMeasuringSilentMeter_data()
{
    addLinkRows();
}

void TestPowerMeterDevice::destroyWhileMeasuringSilentMeter()
{
    QFETCH(MeterLink, link);
    MeterEmulator emulator;
    QVERIFY2(link == MeterLink::Tcp ? emulator.startTcp() : emulator.startPty(),
             qPrintable(emulator.errorString()));

    auto *device = new PowerMeterDevice;
    QSignalSpy connected(device, &PowerMeterDevice::connected);
    QSignalSpy readings(device, &PowerMeterDevice::measurementReady);
    if (link == MeterLink::Tcp)
        device->openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
    else
        device->open(emulator.ptyPath(), 115200);
    QVERIFY(connected.wait(deviceWaitMs));
    device->startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 5, deviceWaitMs);

    // The meter stops answering; once it has a command it will never answer,
    // the device thread is stuck in that exchange.
    emulator.setLinkFault(MeterFault::silent());
    // Counted after the fault is set, so one command more is a command sent to a silent meter;
    // counted before, that command could still have been answered.
    const int commands = emulator.commandCount();
    QVERIFY(emulator.waitForCommands(commands + 1, deviceWaitMs));

    QThread *deviceThread = device->findChild<QThread *>();
    QVERIFY(deviceThread);
    QVERIFY(deviceThread->isRunning());
    // QSignalSpy records through a direct connection, so the thread's end is counted even though
    // the test runs no event loop after the delete.
    QSignalSpy threadFinished(deviceThread, &QThread::finished);
    QVERIFY(emulator.isClientConnected());

    delete device;

    // The thread has ended and the link was closed before the destructor
    // returned.
    QCOMPARE(threadFinished.size(), 1);
    QVERIFY(emulator.waitForDisconnections(1, deviceWaitMs));
    QVERIFY(!emulator.isClientConnected());
}

void TestPowerMeterDevice::destroyWhileIdle()
{
    MeterEmulator emulator;
    QVERIFY2(emulator.startTcp(), qPrintable(emulator.errorString()));
    QPointer<PowerMeterDevice> device = new PowerMeterDevice;
    QSignalSpy connected(device.data(), &PowerMeterDevice::connected);
    device->openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
    QVERIFY(connected.wait(deviceWaitMs));

    // Owned the usual way, by a parent object.
    auto *owner = new QObject;
    device->setParent(owner);
    delete owner;
    QVERIFY(device.isNull());
    QVERIFY(emulator.waitForDisconnections(1, deviceWaitMs));

    // A device that never connected ends as well.
    delete new PowerMeterDevice;
}

enum class BusyWith { QueuedSettings, InformationAfterOpen, LanConfiguration };
// Test data travel in a QVariant, so the enum has to be known to Qt's metatype system before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(BusyWith)

void TestPowerMeterDevice::destroyWaitsOnlyForTheExchangeInProgress_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<BusyWith>("busyWith");

    for (MeterLink link : allLinks()) {
        QTest::addRow("%s three settings and an open queued", linkName(link))
            << link << BusyWith::QueuedSettings;
        QTest::addRow("%s reading the meter's information", linkName(link))
            << link << BusyWith::InformationAfterOpen;
        QTest::addRow("%s LAN configuration", linkName(link)) << link << BusyWith::LanConfiguration;
    }
}

void TestPowerMeterDevice::destroyWaitsOnlyForTheExchangeInProgress()
{
    QFETCH(MeterLink, link);
    QFETCH(BusyWith, busyWith);

    MeterEmulator emulator;
    QVERIFY2(link == MeterLink::Tcp ? emulator.startTcp() : emulator.startPty(),
             qPrintable(emulator.errorString()));
    auto *device = new PowerMeterDevice;
    SignalRecorder recorder(device);
    auto open = [&] {
        if (link == MeterLink::Tcp)
            device->openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
        else
            device->open(emulator.ptyPath(), 115200);
    };

    // The meter goes silent with work queued for it; each exchange would wait
    // for its whole time-out.
    if (busyWith == BusyWith::InformationAfterOpen) {
        // The fault is set before the opening here, because reading the information follows it
        // without a further call from the test that the fault could precede.
        emulator.setFault("*", MeterFault::silent(), -1, 1);
        open();
    } else {
        open();
        QVERIFY(recorder.waitFor("connected"));
        QVERIFY(recorder.settle());
        // The settling comes first so that no late command of the opening is left to be counted;
        // from here on the first command counted is one the meter does not answer.
        emulator.clearReceived();
        emulator.setLinkFault(MeterFault::silent());
        if (busyWith == BusyWith::QueuedSettings) {
            device->setFrequency(2.4e9);
            device->setOffset(1.5);
            device->setAvgCount(4);
            // This open, queued last, would show as a second connection, which the connection
            // count at the end rules out.
            open();
        } else {
            device->configureEth("192.168.1.20", 4001, "255.255.255.0", "192.168.1.1");
        }
    }
    // Nothing is cleared in the information row, so its count includes the opening's first command
    // and the device is stuck in the second; the other rows count afresh and are stuck in the
    // first.
    const int inProgress = busyWith == BusyWith::InformationAfterOpen ? 2 : 1;
    QVERIFY(emulator.waitForCommands(inProgress, deviceWaitMs));

    // With one command sent so far, the loop below starts at index 1: an OFFS command sent after
    // the first setting would be found there and named in the failure.
    const int sentBefore = emulator.commandCount();
    delete device;

    // Nothing more reached the meter once the device was being destroyed,
    // and the link is closed.
    QStringList late;
    const QList<QByteArray> commands = emulator.receivedCommands();
    for (int i = sentBefore; i < commands.size(); ++i)
        late.append(QString::fromLatin1(commands.at(i)));
    QVERIFY2(late.isEmpty(), qPrintable(late.join(", ")));
    QVERIFY(emulator.waitForDisconnections(1, deviceWaitMs));
    QCOMPARE(emulator.connectionCount(), 1);
}

QTEST_GUILESS_MAIN(TestPowerMeterDevice)
#include "tst_powermeterdevice.moc"
