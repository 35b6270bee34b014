// The listing of the system's serial ports that is repeated only after a
// device change: it lists what a full listing lists, and lists again exactly
// when the system's devices have changed.

#include "devicechangewatch.h"
#include "serialdiscovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// Everything but the busy state, which both listings read from the lock
// files at the moment they are asked, and which another program may change
// in between.
QStringList describe(const QList<SerialPortRecord> &records)
{
    QStringList lines;
    for (const SerialPortRecord &r : records) {
        lines.append(QStringList {
            r.portName, r.systemLocation, r.description, r.manufacturer, r.serialNumber,
            r.hasVendorIdentifier ? QString::number(r.vendorIdentifier) : QStringLiteral("-"),
            r.hasProductIdentifier ? QString::number(r.productIdentifier) : QStringLiteral("-")}
                         .join(QLatin1Char('|')));
    }
    return lines;
}

QStringList fullListing()
{
    QList<SerialPortRecord> records;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        records.append(serialPortRecord(info));
    return describe(records);
}

} // namespace

class TestSerialPortListing : public QObject
{
    Q_OBJECT

private slots:
    void matchesAFullListing();
    void listsAgainOnlyAfterADeviceChange();
};

void TestSerialPortListing::matchesAFullListing()
{
    // The first call lists, the later ones answer from that listing.
    for (int call = 1; call <= 3; ++call)
        QCOMPARE(describe(availableSerialPortRecords()), fullListing());
}

void TestSerialPortListing::listsAgainOnlyAfterADeviceChange()
{
    QTemporaryDir devices;
    QVERIFY(devices.isValid());
    Platform::DeviceChangeWatch watch({devices.path()});
    QVERIFY(watch.isWatching());
    std::atomic<int> listings {0};
    SerialPortListing listing([&watch] { return watch.takeChanges(); },
                              [&listings] {
                                  ++listings;
                                  return QSerialPortInfo::availablePorts();
                              });

    QCOMPARE(describe(listing.records()), fullListing());
    QCOMPARE(describe(listing.records()), fullListing());
    QCOMPARE(listings.load(), 1);

    QFile node(QDir(devices.path()).filePath(QStringLiteral("ttyUSB0")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QCOMPARE(describe(listing.records()), fullListing());
    QCOMPARE(listings.load(), 2);
    QCOMPARE(describe(listing.records()), fullListing());
    QCOMPARE(listings.load(), 2);

    QVERIFY(node.remove());
    QCOMPARE(describe(listing.records()), fullListing());
    QCOMPARE(listings.load(), 3);
}

QTEST_GUILESS_MAIN(TestSerialPortListing)
#include "tst_serialportlisting.moc"
