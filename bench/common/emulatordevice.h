#pragma once

// A PowerMeterDevice on the meter emulator, over TCP or the pseudo-terminal.

#include "eventwait.h"
#include "meteremulator.h"
#include "powermeterdevice.h"

#include <cstdio>

namespace bench {

// Opens the device on the emulator's TCP port or its terminal and waits up
// to 10 s for the connection; says so on stderr when it does not come.
inline bool connectToEmulator(PowerMeterDevice &device, MeterEmulator &emulator, bool tcp)
{
    bool connected = false;
    const QMetaObject::Connection watch = QObject::connect(&device, &PowerMeterDevice::connected,
                                                           [&connected] { connected = true; });
    if (tcp)
        device.openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
    else
        device.open(emulator.ptyPath(), 115200);
    spinUntil([&connected] { return connected; }, 10000);
    QObject::disconnect(watch);
    if (!connected)
        std::fprintf(stderr, "no connection over %s\n", tcp ? "TCP" : "the pseudo-terminal");
    return connected;
}

// Stops measuring, closes the device and waits up to 5 s for the emulator
// to see its client go, so that the next case finds it free.
inline void closeOnEmulator(PowerMeterDevice &device, MeterEmulator &emulator)
{
    device.stopMeasurement();
    device.close();
    spinUntil([&emulator] { return !emulator.isClientConnected(); }, 5000);
}

// Counts the device's errors into *errors, each also told on stderr.
inline void countErrors(PowerMeterDevice &device, qint64 *errors)
{
    QObject::connect(&device, &PowerMeterDevice::errorOccurred,
                     [errors](int code, const QString &name) {
                         ++*errors;
                         std::fprintf(stderr, "error %d %s\n", code, qPrintable(name));
                     });
}

} // namespace bench
