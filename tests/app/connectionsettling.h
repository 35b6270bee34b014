#pragma once

#include "mainwindow.h"
#include "powermeterdevice.h"
#include "windowtestsupport.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// Returns once every call made on `device` so far has been carried out on
// the meter: a queue mark placed now has come back.
inline bool deviceQueueDrained(PowerMeterDevice *device, int timeoutMs = windowWaitMs)
{
    // Far above the window's own marks, so it takes none of these for one.
    static int lastMark = 1 << 24;
    const int mark = ++lastMark;
    QSignalSpy reached(device, &PowerMeterDevice::queueMarkReached);
    device->markQueue(mark);
    return QTest::qWaitFor(
        [&] {
            return std::any_of(reached.cbegin(), reached.cend(), [mark](const QVariantList &args) {
                return args.value(0).toInt() == mark;
            });
        },
        timeoutMs);
}

// A connection that has settled: the meter has reported its own settings and
// every command the window sent in answer (the stored settings under the
// named power-on states) has been carried out. `isMeasuring()` turns true
// earlier, on `connected`, so a fault set on the meter at that point would
// also catch the window's own re-sent settings. Created before the request.
class ConnectionSettling
{
public:
    explicit ConnectionSettling(MainWindow *window)
        : m_device(window->device())
        , m_reported(m_device, &PowerMeterDevice::deviceSettingsReady)
    {
    }

    bool wait(int timeoutMs = windowWaitMs)
    {
        return QTest::qWaitFor([this] { return !m_reported.isEmpty(); }, timeoutMs)
            && deviceQueueDrained(m_device, timeoutMs);
    }

private:
    PowerMeterDevice *m_device;
    QSignalSpy m_reported;
};
