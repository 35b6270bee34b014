#pragma once

// The meter link: blocking command/reply exchanges with one power meter over a
// serial port or TCP. Every function reports its outcome as a status code; the
// caller keeps a MeterHandle* of its own (the handle slot) and passes its
// address, so that the open functions can fill it and meterClose can empty it.

#include <QByteArray>
#include <QMutex>
#include <QSerialPort>
#include <QTcpSocket>

#include <atomic>

using MeterStatus = int;

constexpr MeterStatus STATUS_NOERROR = 0;
constexpr MeterStatus STATUS_WARNING_DEVICE = 1;
constexpr MeterStatus STATUS_ERROR = -1;
constexpr MeterStatus STATUS_ERROR_INVALID_PARAM = -2;
constexpr MeterStatus STATUS_ERROR_INVALID_DEVICE = -3;
constexpr MeterStatus STATUS_ERROR_OPEN_FAILED = -4;
constexpr MeterStatus STATUS_ERROR_IO = -5;
constexpr MeterStatus STATUS_ERROR_TIMEOUT = -6;
constexpr MeterStatus STATUS_ERROR_PARSE = -7;
constexpr MeterStatus STATUS_ERROR_DEVICE = -8;
constexpr MeterStatus STATUS_ERROR_BUFFER_SMALL = -9;

// Longest reply an exchange accepts, line ends included; a real reply is a
// few dozen bytes.
constexpr int METER_MAX_REPLY_BYTES = 64 * 1024;

constexpr int METER_TRANSPORT_SERIAL = 0;
constexpr int METER_TRANSPORT_TCP = 1;

// One open connection. Both transport objects exist in every handle; only the
// one named by transport is ever opened. They belong to the thread that opened
// the handle.
struct MeterHandle
{
    // Input that arrives while no exchange runs was not asked for; the handle
    // drops it as it arrives, so that a talkative peer cannot pile it up.
    MeterHandle();

    int transport = METER_TRANSPORT_SERIAL;
    // True for the duration of one exchange.
    bool exchanging = false;
    // Once the owner sets the flag this points to (from any thread), every
    // later exchange fails at once without touching the link: an owner that
    // goes away waits only for the exchange in progress.
    const std::atomic<bool> *abandoned = nullptr;
    QSerialPort serialPort;
    QTcpSocket tcpSocket;
    // Time-out of one exchange; 0 or less counts as 1000 ms.
    int timeoutMs = 1000;
    // Held for a whole exchange (write and read).
    QMutex lock;
};

struct MeterSerialParams
{
    // The port's name or system location as UTF-8.
    const char *portName = nullptr;
    // 0 means 115200.
    int baudRate = 0;
    // 0 means 1000.
    int timeoutMs = 0;
};

MeterStatus meterOpenSerial(MeterHandle **slot, const MeterSerialParams *params);
MeterStatus meterOpenEth(MeterHandle **slot, quint32 ipv4Address, quint16 port);
MeterStatus meterClose(MeterHandle **slot);

// One raw exchange; the caller holds handle->lock (or owns the handle alone).
// reply may be null when only the status matters.
MeterStatus meterTransact(MeterHandle *handle, const QByteArray &command, QByteArray *reply);

// Classifies a reply as acknowledgement (STATUS_NOERROR), failure
// (STATUS_ERROR_DEVICE) or neither (STATUS_ERROR_PARSE).
MeterStatus meterCheckAck(const QByteArray &reply);

// A setting command that must be acknowledged.
MeterStatus meterCommand(MeterHandle **slot, const QByteArray &command);
// Like meterCommand, but a command that was sent and got no reply in time
// counts as applied (the LAN settings).
MeterStatus meterConfigCommand(MeterHandle **slot, const QByteArray &command);
// Like meterCommand with a 10000 ms time-out for this one exchange (zeroing,
// calibration).
MeterStatus meterCalCommand(MeterHandle **slot, const QByteArray &command);

const char *meterStatusName(int code);

// Packed version: major in bits 16-23, minor in 8-15, patch in 0-7.
int meterApiVersion();
