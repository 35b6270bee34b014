#pragma once

// Serial discovery: finds every serial port on which a power meter answers.
// Each port is probed with a short-lived link of its own; the device worker
// is not involved. Meant to run in a pool thread; concurrent scans are
// serialised by a process-wide lock.

#include <QList>
#include <QMutex>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

#include <functional>

// What the scan needs to know of one enumerated port.
struct SerialPortRecord
{
    QString portName;
    QString systemLocation;
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool hasVendorIdentifier = false;
    quint16 vendorIdentifier = 0;
    bool hasProductIdentifier = false;
    quint16 productIdentifier = 0;
    bool busy = false;
};

SerialPortRecord serialPortRecord(const QSerialPortInfo &info);

// The system's serial ports, as QSerialPortInfo lists them. Listed again only
// when the system's devices may have changed since the last listing (one
// watch for the whole process); in between, the ports of the last listing.
QList<SerialPortRecord> availableSerialPortRecords();

// A listing of the serial ports that is repeated only when devicesChanged
// says the system's devices may have changed since it was last asked. A full
// listing opens thousands of files below /sys and /run/udev, which a scan
// every 200 ms would otherwise do twice. Between listings the ports are
// those of the last one, with their busy state read anew each time, since
// another program takes a port without any device changing. Safe to use
// from any thread; devicesChanged is called with the listing's lock held.
class SerialPortListing
{
public:
    using ChangeCheck = std::function<bool()>;
    using PortLister = std::function<QList<QSerialPortInfo>()>;

    explicit SerialPortListing(ChangeCheck devicesChanged,
                               PortLister listPorts = QSerialPortInfo::availablePorts);

    QList<SerialPortRecord> records();

private:
    QMutex m_lock;
    ChangeCheck m_devicesChanged;
    PortLister m_listPorts;
    QList<QSerialPortInfo> m_ports;
    bool m_listed = false;
};

using SerialPortEnumerator = std::function<QList<SerialPortRecord>()>;

// Probes every serial port of the system and returns one "location<TAB>identity"
// entry per port that answered as a meter, in probing order. preferredPort
// (port name or system location; empty for none) is probed first. A baud
// rate of 0 means 115200.
QStringList scanSerialDevices(int baudRate, const QString &preferredPort);

// The same over the ports that enumeratePorts lists, called under the scan
// lock. Lets tests scan ports the system does not list, such as pseudo-terminals.
QStringList scanSerialDevices(int baudRate, const QString &preferredPort,
                              const SerialPortEnumerator &enumeratePorts);

// The identity of the meter on the port at location, or an empty text when
// none answers there.
QString probeSerialPort(const QString &location, int baudRate);

// Probing order: the preferred port first, then ports that are not Bluetooth
// links, then by port name (character codes, so COM10 before COM3).
bool serialPortLess(const QString &preferredPort, const SerialPortRecord &a,
                    const SerialPortRecord &b);
bool serialPortLess(const QString &preferredPort, const QSerialPortInfo &a,
                    const QSerialPortInfo &b);

// True when CVL_SERIAL_SCAN_VERBOSE holds a non-zero integer; read once.
bool serialScanVerbose();
