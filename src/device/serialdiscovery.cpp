/*
 * Finds power meters by opening each listed serial port in turn, asking for its identity and
 * closing it again. A scan takes a process-wide lock, fetches port records, sorts them so that
 * likely ports are tried first, and keeps those that gave a non-empty identity. The system's
 * records come through one shared listing with a lock of its own, which repeats the costly
 * enumeration only after a reported device change. With verbose mode on, each stage also writes a
 * log line; the results do not depend on it.
 */
#include "serialdiscovery.h"

#include "devicechangewatch.h"
#include "metercommands.h"
#include "meterlink.h"
#include "serialportname.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

// Short enough that a port without a meter costs little, long enough for a
// meter on a USB virtual port to answer.
constexpr int probeTimeoutMs = 200;
// "*IDN?" replies longer than this minus one are refused.
constexpr int identityBufferSize = 256;

QString statusText(int code)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(meterStatusName(code))).arg(code);
}

QString orEmptyMark(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("<empty>") : text;
}

// The flag tells a missing identifier from one whose value is 0. A present value is padded to four
// hex digits, so 1027 gives "0x0403".
QString identifierText(bool present, quint16 value)
{
    if (!present)
        return QStringLiteral("<none>");
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

// Either form of the preferred port matches: "ttyUSB0" and "/dev/ttyUSB0" both pick the port named
// ttyUSB0. An empty preference matches no port, so the order then rests on the later criteria.
bool isPreferred(const QString &preferredPort, const SerialPortRecord &port)
{
    return isSameSerialPort(preferredPort, port.portName)
        || isSameSerialPort(preferredPort, port.systemLocation);
}

// Judged by the description text alone; a port without a description counts as not Bluetooth.
bool isBluetooth(const SerialPortRecord &port)
{
    return port.description.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive);
}

} // namespace

SerialPortRecord serialPortRecord(const QSerialPortInfo &info)
{
    SerialPortRecord record;
    record.portName = info.portName();
    record.systemLocation = info.systemLocation();
    record.description = info.description();
    record.manufacturer = info.manufacturer();
    record.serialNumber = info.serialNumber();
    record.hasVendorIdentifier = info.hasVendorIdentifier();
    record.vendorIdentifier = info.vendorIdentifier();
    record.hasProductIdentifier = info.hasProductIdentifier();
    record.productIdentifier = info.productIdentifier();
    // Unlike the descriptive fields, this is a snapshot that can be out of date as soon as it is
    // taken.
    record.busy = info.isBusy();
    return record;
}

SerialPortListing::SerialPortListing(ChangeCheck devicesChanged, PortLister listPorts)
    : m_devicesChanged(std::move(devicesChanged))
    , m_listPorts(std::move(listPorts))
{
}

QList<SerialPortRecord> SerialPortListing::records()
{
    QMutexLocker locker(&m_lock);
    // Asked on every call, so that each change is taken in by the next one.
    const bool changed = !m_devicesChanged || m_devicesChanged();
    // Without a change check every call lists again. m_listed is kept apart from m_ports because a
    // system with no ports gives an empty list, which is a valid result to reuse.
    if (changed || !m_listed) {
        m_ports = m_listPorts();
        m_listed = true;
    }
    QList<SerialPortRecord> records;
    for (const QSerialPortInfo &info : qAsConst(m_ports))
        records.append(serialPortRecord(info));
    return records;
}

QList<SerialPortRecord> availableSerialPortRecords()
{
    // Never destroyed: a scan may still be running in the pool as the
    // process ends.
    static auto *watch = new Platform::DeviceChangeWatch;
    // The listing calls the watch from inside records(), so the watch must be created first and
    // live as long as the listing.
    static auto *listing = new SerialPortListing([] { return watch->takeChanges(); });
    return listing->records();
}

bool serialScanVerbose()
{
    // An unset variable or text that is not an integer, such as "yes", reads as 0 and leaves the
    // log off.
    static const bool verbose = qEnvironmentVariableIntValue("CVL_SERIAL_SCAN_VERBOSE") != 0;
    return verbose;
}

bool serialPortLess(const QString &preferredPort, const SerialPortRecord &a,
                    const SerialPortRecord &b)
{
    // A criterion decides only when the two ports differ in it; otherwise the next one is
    // consulted. With "ttyUSB1" preferred, ttyUSB1 comes before ttyS0 although its name sorts
    // later. Returning false for equal ports keeps this a strict ordering, as the sort requires.
    const bool aPreferred = isPreferred(preferredPort, a);
    if (aPreferred != isPreferred(preferredPort, b))
        return aPreferred;
    const bool aBluetooth = isBluetooth(a);
    if (aBluetooth != isBluetooth(b))
        return !aBluetooth;
    return a.portName < b.portName;
}

bool serialPortLess(const QString &preferredPort, const QSerialPortInfo &a,
                    const QSerialPortInfo &b)
{
    return serialPortLess(preferredPort, serialPortRecord(a), serialPortRecord(b));
}

QString probeSerialPort(const QString &location, int baudRate)
{
    // params holds only a pointer into these bytes, so they must stay alive in a named variable
    // until the open call has returned.
    const QByteArray portName = location.toUtf8();
    MeterSerialParams params;
    params.portName = portName.constData();
    params.baudRate = baudRate;
    params.timeoutMs = probeTimeoutMs;

    MeterHandle *handle = nullptr;
    const MeterStatus openStatus = meterOpenSerial(&handle, &params);
    if (serialScanVerbose()) {
        qInfo().noquote() << "[SERIAL-SCAN] open"
                          << "port=" << location << "baud=" << baudRate
                          << "timeoutMs=" << probeTimeoutMs << "status=" << statusText(openStatus)
                          << "handle=" << (handle ? "valid" : "null");
    }
    if (openStatus != STATUS_NOERROR)
        return QString();

    // Zero-filled, so that the conversion below finds an empty text if the query writes nothing.
    char buffer[identityBufferSize] = {};
    const MeterStatus idnStatus = meterQueryIdn(&handle, buffer, identityBufferSize);
    const QString identity = QString::fromUtf8(buffer).trimmed();
    // Closed whatever the query returned, so that a port without a meter is released before the
    // next one is probed. The identity has been copied out of the buffer by then.
    const MeterStatus closeStatus = meterClose(&handle);
    if (serialScanVerbose()) {
        qInfo().noquote() << "[SERIAL-SCAN] query-idn"
                          << "port=" << location << "status=" << statusText(idnStatus)
                          << "response=" << orEmptyMark(identity)
                          << "closeStatus=" << statusText(closeStatus);
    }
    // A cut identity (BUFFER_SMALL) is not the meter's name.
    return idnStatus == STATUS_NOERROR ? identity : QString();
}

QStringList scanSerialDevices(int baudRate, const QString &preferredPort)
{
    return scanSerialDevices(baudRate, preferredPort, availableSerialPortRecords);
}

QStringList scanSerialDevices(int baudRate, const QString &preferredPort,
                              const SerialPortEnumerator &enumeratePorts)
{
    // One scan at a time in the whole process: two scans would fight over the
    // same ports and each see the other's probes as busy.
    static QMutex scanLock;
    QMutexLocker locker(&scanLock);

    // Filled while the scan lock is held, so the busy states are not those of another scan's
    // probes. An empty enumerator leaves no ports, and the scan returns an empty list.
    QList<SerialPortRecord> ports;
    if (enumeratePorts)
        ports = enumeratePorts();

    const bool verbose = serialScanVerbose();
    if (verbose) {
        qInfo().noquote() << "[SERIAL-SCAN] begin"
                          << "baud=" << baudRate << "preferredPort="
                          << (preferredPort.isEmpty() ? QStringLiteral("<none>") : preferredPort)
                          << "enumeratedPorts=" << ports.size();
        for (const SerialPortRecord &port : qAsConst(ports)) {
            qInfo().noquote() << "[SERIAL-SCAN] port"
                              << "name=" << port.portName << "location=" << port.systemLocation
                              << "description=" << orEmptyMark(port.description)
                              << "manufacturer=" << orEmptyMark(port.manufacturer)
                              << "serial=" << orEmptyMark(port.serialNumber) << "vid="
                              << identifierText(port.hasVendorIdentifier, port.vendorIdentifier)
                              << "pid="
                              << identifierText(port.hasProductIdentifier, port.productIdentifier)
                              << "busy=" << port.busy;
        }
    }

    // Stable, so ports that compare equal keep the order in which they were enumerated.
    std::stable_sort(ports.begin(), ports.end(),
                     [&preferredPort](const SerialPortRecord &a, const SerialPortRecord &b) {
                         return serialPortLess(preferredPort, a, b);
                     });

    QStringList devices;
    for (const SerialPortRecord &port : qAsConst(ports)) {
        // Ports marked busy are tried as well, since that flag is only logged; one that cannot be
        // opened yields an empty identity and is left out. Probes run one after another, so silent
        // ports add up their waiting times.
        const QString identity = probeSerialPort(port.systemLocation, baudRate);
        if (!identity.isEmpty())
            devices.append(port.systemLocation + QLatin1Char('\t') + identity);
    }

    if (verbose) {
        qInfo().noquote() << "[SERIAL-SCAN] complete"
                          << "recognizedDevices=" << devices.size() << "devices="
                          << (devices.isEmpty() ? QStringLiteral("<none>")
                                                : devices.join(QLatin1String(" | ")));
    }
    return devices;
}
