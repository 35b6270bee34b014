#pragma once

// Shared by the device worker and facade tests: a real PowerMeterDevice (and
// so a real device thread) talking to the meter emulator over TCP or a
// pseudo-terminal, and a recorder of the device's signals in arrival order.

#include "meteremulator.h"
#include "meterlink.h"
#include "powermeterdevice.h"

#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

enum class MeterLink { Tcp, Pty };
Q_DECLARE_METATYPE(MeterLink)
Q_DECLARE_METATYPE(MeterFault)

// Generous bound for anything that waits on the device thread; the tests never
// depend on how long a step takes.
constexpr int deviceWaitMs = 20000;

inline const char *linkName(MeterLink link)
{
    return link == MeterLink::Tcp ? "tcp" : "pty";
}

inline QList<MeterLink> allLinks()
{
    return {MeterLink::Tcp, MeterLink::Pty};
}

inline QString number(double value)
{
    return QString::number(value, 'g', 12);
}

inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Every signal of the device except measurementReady, as readable text, in the
// order in which they arrived on this thread.
class SignalRecorder : public QObject
{
public:
    explicit SignalRecorder(PowerMeterDevice *device)
        : m_device(device)
    {
        using D = PowerMeterDevice;
        connect(device, &D::connected, this, [this] { add(QStringLiteral("connected")); });
        connect(device, &D::disconnected, this, [this] { add(QStringLiteral("disconnected")); });
        connect(device, &D::deviceIdnReady, this,
                [this](const QString &idn) { add(QStringLiteral("deviceIdnReady(%1)").arg(idn)); });
        connect(device, &D::deviceSettingsReady, this,
                [this](double hz, double db, int count, bool relative) {
                    add(QStringLiteral("deviceSettingsReady(%1,%2,%3,%4)")
                            .arg(number(hz), number(db))
                            .arg(count)
                            .arg(flag(relative)));
                });
        connect(device, &D::gateReady, this,
                [this](int gate) { add(QStringLiteral("gateReady(%1)").arg(gate)); });
        connect(device, &D::frequencyRangeReady, this, [this](double min, double max) {
            add(QStringLiteral("frequencyRangeReady(%1,%2)").arg(number(min), number(max)));
        });
        connect(device, &D::offsetRangeReady, this, [this](double min, double max) {
            add(QStringLiteral("offsetRangeReady(%1,%2)").arg(number(min), number(max)));
        });
        connect(device, &D::averageCountRangeReady, this, [this](int min, int max) {
            add(QStringLiteral("averageCountRangeReady(%1,%2)").arg(min).arg(max));
        });
        connect(device, &D::errorOccurred, this, [this](int code, const QString &message) {
            add(QStringLiteral("errorOccurred(%1,%2)").arg(code).arg(message));
        });
        connect(device, &D::zeroSensorFinished, this,
                [this](bool ok) { add(QStringLiteral("zeroSensorFinished(%1)").arg(flag(ok))); });
        connect(device, &D::calibrate0dBmFinished, this, [this](bool ok) {
            add(QStringLiteral("calibrate0dBmFinished(%1)").arg(flag(ok)));
        });
        connect(device, &D::ethConfigReady, this,
                [this](const QString &ip, int port, const QString &mask, const QString &gateway) {
                    add(QStringLiteral("ethConfigReady(%1,%2,%3,%4)")
                            .arg(ip)
                            .arg(port)
                            .arg(mask, gateway));
                });
        connect(device, &D::ethConfigFinished, this, [this](bool ok, const QString &message) {
            add(QStringLiteral("ethConfigFinished(%1,%2)").arg(flag(ok), message));
        });
        connect(device, &D::queueMarkReached, this,
                [this](int mark) { add(QStringLiteral("queueMarkReached(%1)").arg(mark)); });
    }

    QStringList entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &entry : m_entries)
            n += entry.startsWith(prefix) ? 1 : 0;
        return n;
    }

    bool waitFor(const QString &prefix, int times = 1, int timeoutMs = deviceWaitMs)
    {
        return QTest::qWaitFor([&] { return count(prefix) >= times; }, timeoutMs);
    }

    // Returns once every call made on the device before it has run on the
    // device thread and all it reported has arrived here. It rides on a LAN
    // configuration with a port of 0, which is refused at once and sends
    // nothing; its answer is taken out again. Not for use while a LAN
    // operation of the test itself is still on its way.
    bool settle()
    {
        const QString fence = QStringLiteral("ethConfigFinished(");
        const int before = count(fence);
        m_device->configureEth(QString(), 0, QString(), QString());
        if (!waitFor(fence, before + 1))
            return false;
        for (int i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries.at(i).startsWith(fence)) {
                m_entries.removeAt(i);
                break;
            }
        }
        return true;
    }

private:
    void add(const QString &entry) { m_entries.append(entry); }

    PowerMeterDevice *m_device;
    QStringList m_entries;
};

struct Triple
{
    double power = 0.0;
    double pk = 0.0;
    double avg = 0.0;
};

inline QVector<Triple> triples(const QSignalSpy &spy)
{
    QVector<Triple> result;
    for (const QList<QVariant> &arguments : spy)
        result.append(
            {arguments.at(0).toDouble(), arguments.at(1).toDouble(), arguments.at(2).toDouble()});
    return result;
}

inline int countOf(const QList<QByteArray> &commands, const QByteArray &command)
{
    return int(std::count(commands.cbegin(), commands.cend(), command));
}

// An emulated meter, the device under test and what the device reports.
struct MeterBench
{
    explicit MeterBench(MeterLink link)
        : link(link)
    {
    }

    // Members in this order: the device closes its link before the emulator
    // goes away.
    MeterLink link;
    MeterEmulator emulator;
    PowerMeterDevice device;
    SignalRecorder recorder {&device};
    QSignalSpy readings {&device, &PowerMeterDevice::measurementReady};

    bool start() { return link == MeterLink::Tcp ? emulator.startTcp() : emulator.startPty(); }

    void requestOpen()
    {
        if (link == MeterLink::Tcp)
            device.openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
        else
            device.open(emulator.ptyPath(), 115200);
    }

    // Opens, lets the information queries finish and forgets what they left
    // behind, so that a test sees only its own traffic.
    bool openAndSettle()
    {
        const int connects = recorder.count(QStringLiteral("connected"));
        requestOpen();
        if (!recorder.waitFor(QStringLiteral("connected"), connects + 1) || !recorder.settle())
            return false;
        recorder.clear();
        emulator.clearReceived();
        return device.isConnected();
    }

    // Every command that reached the meter before a marker command sent now;
    // for checks that something was not sent. Only while not measuring.
    QList<QByteArray> commandsBeforeMarker()
    {
        const QByteArray marker = QByteArrayLiteral("REL OFF");
        device.setRelative(false);
        QList<QByteArray> commands;
        const bool arrived = QTest::qWaitFor(
            [&] {
                commands = emulator.receivedCommands();
                return commands.contains(marker);
            },
            deviceWaitMs);
        if (!arrived)
            return {QByteArrayLiteral("<marker never arrived>")};
        commands.erase(std::find(commands.begin(), commands.end(), marker), commands.end());
        return commands;
    }

    bool stopMeasuringAndSettle()
    {
        device.stopMeasurement();
        return recorder.settle();
    }
};

// Adds one row per link to a data function with a single "link" column.
inline void addLinkRows()
{
    QTest::addColumn<MeterLink>("link");
    for (MeterLink link : allLinks())
        QTest::newRow(linkName(link)) << link;
}
