/*
 * Runs the serial port scan and its single-port probe against emulated meters on pseudo-terminals,
 * with a prepared port list in place of the system's own. A test builds its ports, passes their
 * records to scanSerialDevices() through an enumerator, and compares the result with the
 * identities set and the commands each emulator received. A message handler installed for the
 * whole run copies the scan's diagnostic lines into a shared list under a mutex, and init()
 * empties it before each test. main() switches those lines on before the first scan, because the
 * setting is read once per process; the test of the switch therefore starts the program again as a
 * child.
 */
#include "meteremulator.h"
#include "serialdiscovery.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSemaphore>
#include <QSerialPort>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

// Lets a MeterFault be a column of the probeOutcomes table.
Q_DECLARE_METATYPE(MeterFault)

namespace {

// "[SERIAL-SCAN]" lines as the scans write them, from any thread.
QMutex capturedLock;
// Read and changed under capturedLock, because a scan in a pool thread writes while the test
// thread may be taking the lines.
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureScanLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("[SERIAL-SCAN]"))) {
        QMutexLocker locker(&capturedLock);
        capturedLines.append(message);
    }
    // Passed on after the lock is released, so a handler that logs again cannot block on it.
    // Forwarding is needed: the child process in verboseSwitch() is judged by the lines that reach
    // its output.
    if (previousHandler)
        previousHandler(type, context, message);
}

QStringList takeCapturedLines()
{
    QMutexLocker locker(&capturedLock);
    QStringList lines;
    // The swap reads and empties the list under one lock, so a line arriving meanwhile is neither
    // lost nor returned twice.
    lines.swap(capturedLines);
    return lines;
}

QStringList linesOfKind(const QStringList &lines, const QString &kind)
{
    QStringList matching;
    // The closing blank makes the kind match as a whole word, so a kind that merely starts with
    // the same letters is left out.
    const QString prefix = QStringLiteral("[SERIAL-SCAN] ") + kind + QLatin1Char(' ');
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            matching.append(line);
    }
    return matching;
}

// One emulated meter on a pseudo-terminal of its own, and how the scan is
// told about it.
struct EmulatedPort
{
    std::unique_ptr<MeterEmulator> emulator = std::make_unique<MeterEmulator>();
    SerialPortRecord record;

    QString location() const { return record.systemLocation; }
};

using PortList = std::vector<std::unique_ptr<EmulatedPort>>;

// name, or name|description; the identity is set to "ID " + name.
EmulatedPort *addPort(PortList &ports, const QString &portText)
{
    auto port = std::make_unique<EmulatedPort>();
    // Ends the whole program, because QVERIFY returns without a value and cannot be used in a
    // function that returns a pointer.
    if (!port->emulator->startPty())
        qFatal("pseudo-terminal: %s", qPrintable(port->emulator->errorString()));
    // "rfcomm0|Serial over Bluetooth" gives the port name rfcomm0 and the description behind the
    // bar. Without a bar the description stays as the record had it.
    const QStringList parts = portText.split(QLatin1Char('|'));
    port->record.portName = parts.at(0);
    port->record.systemLocation = port->emulator->ptyPath();
    if (parts.size() > 1)
        port->record.description = parts.at(1);
    const QByteArray identity = "ID " + parts.at(0).toUtf8();
    port->emulator->updateState([identity](MeterState &state) { state.identity = identity; });
    ports.push_back(std::move(port));
    // The pointer stays valid when more ports are added. The vector may move its unique_ptrs, but
    // the EmulatedPort behind each one stays where it is, until the list is destroyed.
    return ports.back().get();
}

SerialPortEnumerator enumeratorOf(const QList<SerialPortRecord> &records)
{
    // The list is captured by copy, so the enumerator can be called after the caller's list has
    // changed or gone.
    return [records] {
        return records;
    };
}

QString entry(const EmulatedPort *port, const QString &identity)
{
    // The form in which a scan returns a meter: the system location, a tab, then the identity.
    return port->location() + QLatin1Char('\t') + identity;
}

// A probe that left its handle open would keep the port locked.
bool canOpen(const QString &location)
{
    QSerialPort port(location);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.close();
    return true;
}

} // namespace

// Tests that read the diagnostic lines ask serialScanVerbose() first, because a child process may
// run them with the lines switched off.
class TestSerialDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void noPortsGiveEmptyList();
    void probeOutcomes_data();
    void probeOutcomes();
    void scanFindsEveryAnsweringMeter();
    void probingOrder_data();
    void probingOrder();
    void concurrentScansRunOneAfterTheOther();
    void verboseSwitch_data();
    void verboseSwitch();
};

void TestSerialDiscovery::initTestCase()
{
    previousHandler = qInstallMessageHandler(captureScanLines);
}

void TestSerialDiscovery::init()
{
    // The result is dropped; the call just removes what an earlier test or table row left behind.
    takeCapturedLines();
}

void TestSerialDiscovery::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void TestSerialDiscovery::noPortsGiveEmptyList()
{
    QCOMPARE(scanSerialDevices(0, QString(), enumeratorOf({})), QStringList());
    // A default-constructed enumerator has to give the same empty result as one that returns no
    // records. The preferred port is not in the enumeration, and naming it does not add it to the
    // scan.
    QCOMPARE(scanSerialDevices(115200, QStringLiteral("ttyUSB0"), SerialPortEnumerator()),
             QStringList());

    // Placed after the comparisons above, so the returned lists are checked even when the lines
    // are off.
    if (!serialScanVerbose())
        QSKIP("diagnostic lines are off in this run");
    QCOMPARE(takeCapturedLines(),
             QStringList({"[SERIAL-SCAN] begin baud= 0 preferredPort= <none> enumeratedPorts= 0",
                          "[SERIAL-SCAN] complete recognizedDevices= 0 devices= <none>",
                          "[SERIAL-SCAN] begin baud= 115200 preferredPort= ttyUSB0 "
                          "enumeratedPorts= 0",
                          "[SERIAL-SCAN] complete recognizedDevices= 0 devices= <none>"}));
}

void TestSerialDiscovery::probeOutcomes_data()
{
    // An empty faultCommand means that no fault is set. The commands column holds what the meter
    // had received when the probe ended, which shows at which step it gave up.
    QTest::addColumn<QByteArray>("faultCommand");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<QByteArray>>("commands");

    // The unit command comes first and has to be acknowledged. If it is not, the probe stops there
    // and does not ask for the identity.
    const QList<QByteArray> openOnly {"UNIT:POW DBM"};
    const QList<QByteArray> both {"UNIT:POW DBM", "*IDN?"};
    const QByteArray identity = "KESTRIN,PM-10,SN0042,2.1";
    const QByteArray none;

    QTest::newRow("meter") << none << MeterFault() << identity << QString::fromLatin1(identity)
                           << both;
    QTest::newRow("identity trimmed")
        << QByteArray("*IDN?") << MeterFault::reply(" \t KESTRIN PM \r\n\r\n") << identity
        << "KESTRIN PM" << both;
    QTest::newRow("identity in UTF-8")
        << none << MeterFault() << QString::fromUtf8("Zähler Ω 5").toUtf8()
        << QString::fromUtf8("Zähler Ω 5") << both;
    // This row and the next two pin the limit. 255 characters come back whole, while 256 and 300
    // give an empty result instead of a shortened identity.
    QTest::newRow("identity of 255 characters")
        << none << MeterFault() << QByteArray(255, 'x') << QString(255, QLatin1Char('x')) << both;
    QTest::newRow("identity of 256 characters is cut, so refused")
        << none << MeterFault() << QByteArray(256, 'x') << QString() << both;
    QTest::newRow("identity of 300 characters")
        << none << MeterFault() << QByteArray(300, 'x') << QString() << both;
    QTest::newRow("identity only blanks")
        << QByteArray("*IDN?") << MeterFault::reply("   ") << identity << QString() << both;
    QTest::newRow("no identity") << QByteArray("*IDN?") << MeterFault::silent() << identity
                                 << QString() << both;
    QTest::newRow("unit not acknowledged")
        << QByteArray("UNIT:POW DBM") << MeterFault::notAck() << identity << QString() << openOnly;
    QTest::newRow("unit refused") << QByteArray("UNIT:POW DBM") << MeterFault::fail() << identity
                                  << QString() << openOnly;
    QTest::newRow("silent") << QByteArray("*") << MeterFault::silent() << identity << QString()
                            << openOnly;
    // Slower than the probe's short time-out, though a device worker would
    // have waited for it.
    QTest::newRow("acknowledged too late") << QByteArray("UNIT:POW DBM") << MeterFault::delayed(600)
                                           << identity << QString() << openOnly;
}

void TestSerialDiscovery::probeOutcomes()
{
    QFETCH(QByteArray, faultCommand);
    QFETCH(MeterFault, fault);
    QFETCH(QByteArray, identity);
    QFETCH(QString, expected);
    QFETCH(QList<QByteArray>, commands);

    MeterEmulator emulator;
    QVERIFY2(emulator.startPty(), qPrintable(emulator.errorString()));
    emulator.updateState([&](MeterState &state) { state.identity = identity; });
    if (!faultCommand.isEmpty())
        emulator.setFault(faultCommand, fault);

    // In the last row the acknowledgement takes 600 ms, three times the 200 ms that the scan's
    // open lines report as the time-out, so it cannot arrive in time.
    QCOMPARE(probeSerialPort(emulator.ptyPath(), 0), expected);
    QCOMPARE(emulator.receivedCommands(), commands);
    QVERIFY(canOpen(emulator.ptyPath()));
}

// Several ports at once, each behaving differently; everything after the
// enumeration runs for real.
void TestSerialDiscovery::scanFindsEveryAnsweringMeter()
{
    PortList ports;
    EmulatedPort *meter = addPort(ports, QStringLiteral("ttyACM0"));
    EmulatedPort *silent = addPort(ports, QStringLiteral("ttyACM1"));
    EmulatedPort *notAck = addPort(ports, QStringLiteral("ttyS0"));
    EmulatedPort *noIdentity = addPort(ports, QStringLiteral("ttyS1"));
    EmulatedPort *busy = addPort(ports, QStringLiteral("ttyS2"));
    EmulatedPort *bluetooth = addPort(ports, QStringLiteral("rfcomm0|Serial over Bluetooth"));
    // Last by name; preferred, given as its system location.
    EmulatedPort *preferred = addPort(ports, QStringLiteral("ttyUSB3"));

    // This emulator answers nothing at all, while the next two fail at one command each, so the
    // scan meets a failure at both steps of the probe.
    silent->emulator->setLinkFault(MeterFault::silent());
    notAck->emulator->setFault("UNIT:POW DBM", MeterFault::notAck());
    noIdentity->emulator->setFault("*IDN?", MeterFault::silent());
    meter->record.hasVendorIdentifier = true;
    meter->record.vendorIdentifier = 0x0403;
    meter->record.description = QStringLiteral("FT232R USB UART");
    meter->record.serialNumber = QStringLiteral("A12B");
    meter->record.manufacturer = QStringLiteral("FTDI");
    busy->record.busy = true;

    // Holding the port open makes the scan's own open fail. The busy flag in the record does not
    // keep the scan from trying: an open line for this port is expected further down.
    QSerialPort holder(busy->location());
    QVERIFY(holder.open(QIODevice::ReadWrite));

    QList<SerialPortRecord> records;
    // Added backwards, so the enumeration order is the reverse of the order above. A scan that
    // kept the enumeration order would put the Bluetooth port before ttyACM0 and fail.
    for (auto it = ports.rbegin(); it != ports.rend(); ++it)
        records.append((*it)->record);

    const QStringList devices
        = scanSerialDevices(9600, preferred->location(), enumeratorOf(records));

    // The preferred port leads although it sorts last among the tty names, and the Bluetooth port
    // comes last although rfcomm0 sorts before ttyACM0.
    QCOMPARE(devices,
             QStringList({entry(preferred, QStringLiteral("ID ttyUSB3")),
                          entry(meter, QStringLiteral("ID ttyACM0")),
                          entry(bluetooth, QStringLiteral("ID rfcomm0"))}));

    const QList<QByteArray> both {"UNIT:POW DBM", "*IDN?"};
    const QList<QByteArray> openOnly {"UNIT:POW DBM"};
    QCOMPARE(preferred->emulator->receivedCommands(), both);
    QCOMPARE(meter->emulator->receivedCommands(), both);
    QCOMPARE(bluetooth->emulator->receivedCommands(), both);
    QCOMPARE(noIdentity->emulator->receivedCommands(), both);
    QCOMPARE(silent->emulator->receivedCommands(), openOnly);
    QCOMPARE(notAck->emulator->receivedCommands(), openOnly);
    QCOMPARE(busy->emulator->receivedCommands(), QList<QByteArray>());

    // Released first; otherwise canOpen() would fail on the busy port because of this test's own
    // handle.
    holder.close();
    for (const auto &port : ports)
        QVERIFY2(canOpen(port->location()), qPrintable(port->record.portName));

    const QStringList lines = takeCapturedLines();
    // The child process with the switch off ends here, after checking that the scan wrote nothing.
    if (!serialScanVerbose()) {
        QCOMPARE(lines, QStringList());
        return;
    }

    // One begin, one line per port in enumeration order, one open per probed
    // port in probing order, one query-idn per opened port, one complete.
    QCOMPARE(lines.size(), 1 + 7 + 7 + 4 + 1);
    QCOMPARE(lines.first(),
             QStringLiteral("[SERIAL-SCAN] begin baud= 9600 preferredPort= %1 "
                            "enumeratedPorts= 7")
                 .arg(preferred->location()));
    // These lines follow the reversed record list: index 0 is ttyUSB3, 2 is ttyS2 and 6 is
    // ttyACM0, the first port added.
    const QStringList portLines = linesOfKind(lines, QStringLiteral("port"));
    QCOMPARE(portLines.size(), 7);
    QCOMPARE(portLines.at(0),
             QStringLiteral("[SERIAL-SCAN] port name= ttyUSB3 location= %1 description= <empty> "
                            "manufacturer= <empty> serial= <empty> vid= <none> pid= <none> "
                            "busy= false")
                 .arg(preferred->location()));
    QCOMPARE(portLines.at(2),
             QStringLiteral("[SERIAL-SCAN] port name= ttyS2 location= %1 description= <empty> "
                            "manufacturer= <empty> serial= <empty> vid= <none> pid= <none> "
                            "busy= true")
                 .arg(busy->location()));
    QCOMPARE(portLines.at(6),
             QStringLiteral("[SERIAL-SCAN] port name= ttyACM0 location= %1 description= FT232R "
                            "USB UART manufacturer= FTDI serial= A12B vid= 0x0403 pid= <none> "
                            "busy= false")
                 .arg(meter->location()));

    const QString open = QStringLiteral(
        "[SERIAL-SCAN] open port= %1 baud= 9600 timeoutMs= 200 status= %2 handle= %3");
    // Each failure keeps its own status: silence is a time-out, a wrong acknowledgement a parse
    // error, a held port a failed open. A failed open yields a null handle, so these three ports
    // have no query-idn line.
    QCOMPARE(linesOfKind(lines, QStringLiteral("open")),
             QStringList({open.arg(preferred->location(), "STATUS_NOERROR (0)", "valid"),
                          open.arg(meter->location(), "STATUS_NOERROR (0)", "valid"),
                          open.arg(silent->location(), "STATUS_ERROR_TIMEOUT (-6)", "null"),
                          open.arg(notAck->location(), "STATUS_ERROR_PARSE (-7)", "null"),
                          open.arg(noIdentity->location(), "STATUS_NOERROR (0)", "valid"),
                          open.arg(busy->location(), "STATUS_ERROR_OPEN_FAILED (-4)", "null"),
                          open.arg(bluetooth->location(), "STATUS_NOERROR (0)", "valid")}));

    const QString query = QStringLiteral("[SERIAL-SCAN] query-idn port= %1 status= %2 response= %3 "
                                         "closeStatus= STATUS_NOERROR (0)");
    // The port without an identity timed out in its query, yet its close is reported as
    // successful. The handle has to be closed whether or not the query succeeded.
    QCOMPARE(linesOfKind(lines, QStringLiteral("query-idn")),
             QStringList({query.arg(preferred->location(), "STATUS_NOERROR (0)", "ID ttyUSB3"),
                          query.arg(meter->location(), "STATUS_NOERROR (0)", "ID ttyACM0"),
                          query.arg(noIdentity->location(), "STATUS_ERROR_TIMEOUT (-6)", "<empty>"),
                          query.arg(bluetooth->location(), "STATUS_NOERROR (0)", "ID rfcomm0")}));

    QCOMPARE(lines.last(),
             QStringLiteral("[SERIAL-SCAN] complete recognizedDevices= 3 devices= ")
                 + devices.join(QLatin1String(" | ")));
}

// A leading "@" asks for the location of the named port. Pseudo-terminal paths are assigned at run
// time, so the table cannot contain them.
void TestSerialDiscovery::probingOrder_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QStringList>("expected");

    // Names are compared character by character: ttyUSB10 comes before ttyUSB2 because 1 sorts
    // before 2. The Bluetooth port follows after all the others.
    const QStringList byName {"ttyACM0", "ttyUSB10", "ttyUSB2", "rfcomm0"};
    QTest::newRow("no preferred port") << QString() << byName;
    QTest::newRow("preferred by name")
        << "ttyUSB2" << QStringList {"ttyUSB2", "ttyACM0", "ttyUSB10", "rfcomm0"};
    QTest::newRow("preferred by location")
        << "@ttyUSB2" << QStringList {"ttyUSB2", "ttyACM0", "ttyUSB10", "rfcomm0"};
    // The preferred name has to match in letter case too; otherwise the order is the same as with
    // no preference.
    QTest::newRow("preferred in other letter case") << "TTYUSB2" << byName;
    // Being preferred outweighs the rule that puts Bluetooth ports last.
    QTest::newRow("preferred Bluetooth port by location")
        << "@rfcomm0" << QStringList {"rfcomm0", "ttyACM0", "ttyUSB10", "ttyUSB2"};
    QTest::newRow("preferred port not present") << "ttyUSB7" << byName;
}

// Every port answers, so the result lists them in probing order.
void TestSerialDiscovery::probingOrder()
{
    QFETCH(QString, preferred);
    QFETCH(QStringList, expected);

    PortList ports;
    // Added in an order that no row expects, so the enumeration order cannot pass for the probing
    // order. The mixed-case BlueTooth in the description still has to be recognised.
    const QStringList portTexts {"ttyUSB2", "rfcomm0|Standard Serial over BlueTooth link",
                                 "ttyUSB10", "ttyACM0"};
    for (const QString &portText : portTexts)
        addPort(ports, portText);
    QList<SerialPortRecord> records;
    QHash<QString, QString> locationOf;
    for (const auto &port : ports) {
        records.append(port->record);
        locationOf.insert(port->record.portName, port->location());
    }
    // "@name": the system location of that port.
    if (preferred.startsWith(QLatin1Char('@')))
        preferred = locationOf.value(preferred.mid(1));

    QStringList expectedEntries;
    // Iterated as const so that the loop does not detach the implicitly shared list.
    for (const QString &name : qAsConst(expected))
        expectedEntries.append(locationOf.value(name) + QStringLiteral("\tID ") + name);
    QCOMPARE(scanSerialDevices(0, preferred, enumeratorOf(records)), expectedEntries);
}

// The second scan is started while the first holds the lock; it must wait for
// the first to finish before it enumerates or probes anything.
void TestSerialDiscovery::concurrentScansRunOneAfterTheOther()
{
    if (!serialScanVerbose())
        QSKIP("the scans are told apart by their diagnostic lines");

    PortList firstPorts;
    PortList secondPorts;
    // The silent port sorts last, so each scan ends with a 200 ms wait.
    EmulatedPort *firstMeter = addPort(firstPorts, QStringLiteral("ttyACM0"));
    addPort(firstPorts, QStringLiteral("ttyACM1"))->emulator->setLinkFault(MeterFault::silent());
    EmulatedPort *secondMeter = addPort(secondPorts, QStringLiteral("ttyACM0"));
    addPort(secondPorts, QStringLiteral("ttyACM1"))->emulator->setLinkFault(MeterFault::silent());

    QList<SerialPortRecord> firstRecords;
    QList<SerialPortRecord> secondRecords;
    for (const auto &port : firstPorts)
        firstRecords.append(port->record);
    for (const auto &port : secondPorts)
        secondRecords.append(port->record);

    // firstInside reports that the first scan has reached its enumerator, and secondCalled that
    // the second thread is about to call its scan. Together they make the two overlap without
    // relying on sleeps.
    QSemaphore firstInside;
    QSemaphore secondCalled;
    bool secondCalledInTime = false;
    // A pool of its own with two threads lets both scans run at once whatever the global pool is
    // doing. With one thread the second could not start while the first waits for it. The pool is
    // declared after the records and semaphores, so on an early return its destructor waits for
    // the threads before those are destroyed.
    QThreadPool pool;
    pool.setMaxThreadCount(2);

    QFuture<QStringList> first = QtConcurrent::run(&pool, [&] {
        return scanSerialDevices(0, QString(), [&] {
            firstInside.release();
            // The outcome is stored and checked in the test thread once both scans are done,
            // because a failed check here would just leave the enumerator. The 30 second limit
            // keeps a failure from hanging the run.
            secondCalledInTime = secondCalled.tryAcquire(1, 30000);
            return firstRecords;
        });
    });
    QVERIFY(firstInside.tryAcquire(1, 30000));
    QFuture<QStringList> second = QtConcurrent::run(&pool, [&] {
        // Released before the call, not from an enumerator: a second scan waiting for the lock
        // would not reach its enumerator, and the first would wait in vain.
        secondCalled.release();
        return scanSerialDevices(0, QString(), enumeratorOf(secondRecords));
    });

    first.waitForFinished();
    second.waitForFinished();
    QVERIFY(secondCalledInTime);
    // Both lists use the same port names, so the location in the entry is what shows that each
    // result belongs to its own scan.
    QCOMPARE(first.result(), QStringList {entry(firstMeter, QStringLiteral("ID ttyACM0"))});
    QCOMPARE(second.result(), QStringList {entry(secondMeter, QStringLiteral("ID ttyACM0"))});

    // Each scan's lines form one block, begin to complete, the first scan's
    // block before the second's.
    const QStringList lines = takeCapturedLines();
    // One begin, two port lines, two opens, one query-idn for the port that opened and one
    // complete make 7 lines a scan, 14 in all.
    const int perScan = 1 + 2 + 2 + 1 + 1;
    QCOMPARE(lines.size(), 2 * perScan);
    const PortList *owners[] = {&firstPorts, &secondPorts};
    for (int scan = 0; scan < 2; ++scan) {
        const QStringList block = lines.mid(scan * perScan, perScan);
        QVERIFY2(block.first().startsWith(QLatin1String("[SERIAL-SCAN] begin ")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(block.last().startsWith(QLatin1String("[SERIAL-SCAN] complete ")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        for (const QString &line : block.mid(1, perScan - 2)) {
            // The blank added to the location matters: /dev/pts/1 is also the start of
            // /dev/pts/12, and without it a line of the other scan could match.
            bool ownPort = false;
            for (const auto &port : *owners[scan])
                ownPort = ownPort || line.contains(port->location() + QLatin1Char(' '));
            QVERIFY2(ownPort, qPrintable(lines.join(QLatin1Char('\n'))));
        }
    }
}

// The switch is read once per process, so each setting runs in a process of
// its own: this program again, running the mixed-port scan.
void TestSerialDiscovery::verboseSwitch_data()
{
    // Kept apart from the value, because an unset variable and an empty one are different cases.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("verbose");

    QTest::newRow("unset") << false << QByteArray() << false;
    QTest::newRow("0") << true << QByteArray("0") << false;
    // Text that is not a number counts as off, while 2 counts as on, so the value need not be
    // exactly 1.
    QTest::newRow("not a number") << true << QByteArray("abc") << false;
    QTest::newRow("2") << true << QByteArray("2") << true;
}

void TestSerialDiscovery::verboseSwitch()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, verbose);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // main() has put the variable into this process's environment, and the child would inherit it.
    // Without the removal the unset row would run with the lines on.
    environment.remove(QStringLiteral("CVL_SERIAL_SCAN_VERBOSE"));
    if (set)
        environment.insert(QStringLiteral("CVL_SERIAL_SCAN_VERBOSE"), QString::fromLatin1(value));

    QProcess child;
    child.setProcessEnvironment(environment);
    // Qt's debug lines and the test results can go to different channels; merged, one readAll()
    // returns both.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The option keeps the child's main() from overriding the setting, and the test name limits it
    // to one test, so the child does not start children of its own.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--keep-verbose-setting"), QStringLiteral("scanFindsEveryAnsweringMeter")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    // The exit code is also 0 when a test is skipped, so the PASS line is needed to show that the
    // scan really ran.
    QVERIFY2(output.contains("PASS   : TestSerialDiscovery::scanFindsEveryAnsweringMeter()"),
             output.constData());
    QCOMPARE(output.count("[SERIAL-SCAN]"), verbose ? 20 : 0);
}

// The diagnostic lines are switched on for this process unless a parent run
// chose the setting.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // removeAll() returns how many arguments it removed, so 0 means an ordinary run. It also takes
    // the option out of the list, since qExec() would reject an argument it does not know. The
    // variable has to be set before anything asks for the switch.
    if (arguments.removeAll(QStringLiteral("--keep-verbose-setting")) == 0)
        qputenv("CVL_SERIAL_SCAN_VERBOSE", "1");
    TestSerialDiscovery test;
    return QTest::qExec(&test, arguments);
}

#include "tst_serialdiscovery.moc"
