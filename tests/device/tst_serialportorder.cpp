/*
 * Checks how serial ports are matched by name or location and in what order they are to be probed.
 * The data rows turn short texts into records, sort them with serialPortLess and compare the
 * resulting names: the preferred port is expected first, then the others in text order, with
 * Bluetooth ports at the end. A further test checks that the comparison is fit for std::sort. The
 * last one runs on whatever ports the machine lists, so what it covers depends on the machine.
 */
#include "serialdiscovery.h"
#include "serialportname.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <algorithm>

namespace {

// "name" or "name|description"; the location is the Linux one.
SerialPortRecord port(const QString &portText)
{
    // Splitting yields at least one part even for an empty text, so at(0) is valid. "COM3" gives a
    // record without a description, "rfcomm0|BLUETOOTH serial" one with both.
    const QStringList parts = portText.split(QLatin1Char('|'));
    SerialPortRecord record;
    record.portName = parts.at(0);
    // COM names get this prefix too, so "COM3" has the location "/dev/COM3", and the row that
    // prefers "\\.\COM3" can only match by the name part.
    record.systemLocation = QStringLiteral("/dev/") + record.portName;
    if (parts.size() > 1)
        record.description = parts.at(1);
    return record;
}

} // namespace

class TestSerialPortOrder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void sameSerialPort_data();
    void sameSerialPort();
    void probingOrder_data();
    void probingOrder();
    void comparatorIsStrict();
    void systemPortsCompareLikeRecords();
};

void TestSerialPortOrder::sameSerialPort_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("name and location") << "ttyUSB0"
                                       << "/dev/ttyUSB0" << true;
    QTest::newRow("location and name") << "/dev/ttyACM1"
                                       << "ttyACM1" << true;
    QTest::newRow("both locations") << "/dev/ttyS0"
                                    << "/dev/ttyS0" << true;
    QTest::newRow("both names") << "COM3"
                                << "COM3" << true;
    QTest::newRow("windows location") << "\\\\.\\COM3"
                                      << "COM3" << true;
    QTest::newRow("pseudo-terminal") << "pts/4"
                                     << "/dev/pts/4" << true;
    QTest::newRow("other port") << "ttyUSB0"
                                << "/dev/ttyUSB1" << false;
    QTest::newRow("letter case counts") << "ttyUSB0"
                                        << "/dev/ttyusb0" << false;
    QTest::newRow("windows letter case") << "com3"
                                         << "\\\\.\\COM3" << false;
    QTest::newRow("other folder") << "/tmp/ttyUSB0"
                                  << "ttyUSB0" << false;
    // Two empty texts are equal as strings yet must not count as the same port.
    QTest::newRow("empty names no port") << ""
                                         << "" << false;
    QTest::newRow("empty against name") << ""
                                        << "COM3" << false;
    // Both sides are a prefix with no name after it, so the result must be the same as for two
    // empty texts.
    QTest::newRow("bare prefix") << "/dev/"
                                 << "\\\\.\\" << false;
}

void TestSerialPortOrder::sameSerialPort()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(isSameSerialPort(a, b), same);
    // Swapping the arguments checks symmetry without a second row for each pair.
    QCOMPARE(isSameSerialPort(b, a), same);
}

void TestSerialPortOrder::probingOrder_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QStringList>("expected");

    // Names order as text, not by number: COM10 comes before COM3 because '1' sorts before '3'.
    // COM4 goes last for its Bluetooth description unless it is the preferred port.
    const QStringList windows {"COM4|Standard Serial over Bluetooth link", "COM10", "COM3"};
    QTest::newRow("preferred COM3") << windows << "COM3" << QStringList {"COM3", "COM10", "COM4"};
    QTest::newRow("preferred Bluetooth COM4")
        << windows << "COM4" << QStringList {"COM4", "COM10", "COM3"};
    QTest::newRow("no preferred port") << windows << "" << QStringList {"COM10", "COM3", "COM4"};
    QTest::newRow("preferred in other letter case")
        << windows << "com3" << QStringList {"COM10", "COM3", "COM4"};
    QTest::newRow("preferred as windows location")
        << windows << "\\\\.\\COM3" << QStringList {"COM3", "COM10", "COM4"};
    QTest::newRow("preferred not present")
        << windows << "COM7" << QStringList {"COM10", "COM3", "COM4"};

    // By name alone rfcomm0 would come first, so finding it last shows that the upper-case
    // description was recognised.
    const QStringList linuxPorts {"ttyUSB1", "rfcomm0|BLUETOOTH serial", "ttyACM0", "ttyUSB0",
                                  "ttyS0"};
    QTest::newRow("linux, preferred as location")
        << linuxPorts << "/dev/ttyUSB1"
        << QStringList {"ttyUSB1", "ttyACM0", "ttyS0", "ttyUSB0", "rfcomm0"};
    QTest::newRow("linux, preferred as name")
        << linuxPorts << "ttyUSB0"
        << QStringList {"ttyUSB0", "ttyACM0", "ttyS0", "ttyUSB1", "rfcomm0"};
    QTest::newRow("linux, Bluetooth in any case last")
        << linuxPorts << "" << QStringList {"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1", "rfcomm0"};
    QTest::newRow("linux, preferred Bluetooth port")
        << linuxPorts << "/dev/rfcomm0"
        << QStringList {"rfcomm0", "ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"};
}

void TestSerialPortOrder::probingOrder()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, preferred);
    QFETCH(QStringList, expected);

    // Every starting order must give the same result.
    std::sort(ports.begin(), ports.end());
    // next_permutation reaches each arrangement only when it starts from the sorted one, hence the
    // sort before the loop. Three ports give 6 rounds, five give 120.
    do {
        QList<SerialPortRecord> records;
        for (const QString &portText : qAsConst(ports))
            records.append(port(portText));
        std::sort(records.begin(), records.end(),
                  [&](const SerialPortRecord &a, const SerialPortRecord &b) {
                      return serialPortLess(preferred, a, b);
                  });
        QStringList names;
        for (const SerialPortRecord &record : qAsConst(records))
            names.append(record.portName);
        QCOMPARE(names, expected);
    } while (std::next_permutation(ports.begin(), ports.end()));
}

// std::sort needs a strict order; with a comparison that breaks this its behaviour is undefined.
void TestSerialPortOrder::comparatorIsStrict()
{
    const QList<SerialPortRecord> records {port("COM3"), port("COM4|Bluetooth"), port("ttyUSB0")};
    for (const QString &preferred :
         {QString(), QStringLiteral("COM4"), QStringLiteral("/dev/ttyUSB0")}) {
        for (const SerialPortRecord &a : records) {
            QVERIFY(!serialPortLess(preferred, a, a));
            for (const SerialPortRecord &b : records) {
                // For two different ports exactly one direction may be true. Both false would
                // leave their order open, both true would contradict itself.
                if (a.portName != b.portName)
                    QVERIFY(serialPortLess(preferred, a, b) != serialPortLess(preferred, b, a));
            }
        }
    }
}

// The system's list maps one to one onto records, and its entries order as
// their records do. (A QSerialPortInfo cannot be made up for a port that the
// system does not list, hence the records.)
void TestSerialPortOrder::systemPortsCompareLikeRecords()
{
    QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
    const QList<SerialPortRecord> records = availableSerialPortRecords();
    // The sizes must agree first, since the loop uses one index for both lists. QCOMPARE leaves
    // the function on a mismatch.
    QCOMPARE(records.size(), system.size());
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(records.at(i).portName, system.at(i).portName());
        QCOMPARE(records.at(i).systemLocation, system.at(i).systemLocation());
        QCOMPARE(records.at(i).description, system.at(i).description());
    }

    // The default-constructed entry stands for no port: it has empty names, and as the preferred
    // one it gives an empty location. It also keeps the loops below from being empty on a machine
    // without ports.
    system.append(QSerialPortInfo());
    for (const QSerialPortInfo &preferred : qAsConst(system)) {
        for (const QSerialPortInfo &a : qAsConst(system)) {
            for (const QSerialPortInfo &b : qAsConst(system)) {
                // Each entry takes each of the three roles, so two listed ports plus the empty one
                // make 27 comparisons.
                QCOMPARE(serialPortLess(preferred.systemLocation(), a, b),
                         serialPortLess(preferred.systemLocation(), serialPortRecord(a),
                                        serialPortRecord(b)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestSerialPortOrder)
#include "tst_serialportorder.moc"
