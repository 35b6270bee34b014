#pragma once

// Everything the emulated meter remembers: its settings, their limits, its LAN
// configuration, the simulated signal and how long its slow operations take.

#include <QByteArray>

struct MeterState
{
    QByteArray identity = QByteArrayLiteral("KESTRIN,Meter Emulator,EMU000001,1.0.0");
    QByteArray powerUnit = QByteArrayLiteral("DBM");

    double frequencyHz = 1e9;
    double frequencyMinHz = 1e7;
    double frequencyMaxHz = 1.8e10;

    double offsetDb = 0.0;
    double offsetMinDb = -100.0;
    double offsetMaxDb = 100.0;

    quint32 avgCount = 1;
    quint32 avgCountMin = 1;
    quint32 avgCountMax = 1024;

    quint32 gateMs = 5;
    quint32 gateMinMs = 1;
    quint32 gateMaxMs = 1000;

    bool relative = false;
    // Reading taken as the reference when relative mode was switched on.
    double relativeReferenceDbm = 0.0;

    // The simulated input signal: each reading is powerDbm + offsetDb plus
    // uniform noise within +-noiseDb.
    double powerDbm = -20.0;
    double noiseDb = 0.05;

    quint32 lanAddress = 0xC0A80101; // 192.168.1.1
    quint32 lanMask = 0xFFFFFF00; // 255.255.255.0
    quint32 lanGateway = 0xC0A801FE; // 192.168.1.254
    quint16 lanPort = 4001;

    // "CAL:ZERO" and "CAL" are answered after these times.
    int zeroDurationMs = 3000;
    int calibrationDurationMs = 5000;
    int zeroRuns = 0;
    int calibrationRuns = 0;

    // Reply to a command the meter does not know; empty means no reply.
    QByteArray unknownCommandReply = QByteArrayLiteral("ERR");
};
