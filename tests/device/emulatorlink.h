#pragma once

// Test support: a meter emulator serving one transport and a meter link opened
// on it, plus the rows that run a test over both transports.

#include "meteremulator.h"
#include "meterlink.h"

#include <QHostAddress>
#include <QTest>

#include <poll.h>

enum class LinkKind { Tcp, Pty };
Q_DECLARE_METATYPE(LinkKind)

// For initTestCase_data(): every test function runs over TCP and over the
// pseudo-terminal; read the row with QFETCH_GLOBAL(LinkKind, link).
inline void addLinkRows()
{
    QTest::addColumn<LinkKind>("link");
    QTest::newRow("tcp") << LinkKind::Tcp;
    QTest::newRow("pty") << LinkKind::Pty;
}

// "STATUS_ERROR_TIMEOUT (-6)", so that a failed comparison names the codes.
inline QByteArray statusText(int status)
{
    return QByteArray(meterStatusName(status)) + " (" + QByteArray::number(status) + ")";
}

#define COMPARE_STATUS(actual, expected) QCOMPARE(statusText(actual), statusText(expected))

class EmulatorLink
{
public:
    explicit EmulatorLink(LinkKind kind)
        : m_kind(kind)
    {
    }
    ~EmulatorLink()
    {
        if (handle)
            meterClose(&handle);
    }

    EmulatorLink(const EmulatorLink &) = delete;
    EmulatorLink &operator=(const EmulatorLink &) = delete;

    bool isTcp() const { return m_kind == LinkKind::Tcp; }

    bool serve() { return isTcp() ? emulator.startTcp(0) : emulator.startPty(); }

    // Opens a link to the emulator into slot; serialTimeoutMs is the serial
    // open parameter (the TCP open always uses 1000 ms).
    MeterStatus openInto(MeterHandle **slot, int serialTimeoutMs = 0)
    {
        if (isTcp())
            return meterOpenEth(slot, QHostAddress(QHostAddress::LocalHost).toIPv4Address(),
                                emulator.tcpPort());
        const QByteArray path = emulator.ptyPath().toUtf8();
        MeterSerialParams params;
        params.portName = path.constData();
        params.timeoutMs = serialTimeoutMs;
        return meterOpenSerial(slot, &params);
    }

    // Serves, opens, and forgets what the open sent.
    bool start()
    {
        if (!serve())
            return false;
        if (openInto(&handle) != STATUS_NOERROR)
            return false;
        emulator.clearReceived();
        return true;
    }

    int descriptor() const
    {
        if (!handle)
            return -1;
        return isTcp() ? int(handle->tcpSocket.socketDescriptor()) : handle->serialPort.handle();
    }

    // Waits without an event loop until the system holds input for the link,
    // that the link has not read yet.
    bool waitForUnreadInput(int timeoutMs) const
    {
        pollfd fd {descriptor(), POLLIN, 0};
        return poll(&fd, 1, timeoutMs) == 1 && (fd.revents & POLLIN);
    }

    MeterEmulator emulator;
    MeterHandle *handle = nullptr;

private:
    LinkKind m_kind;
};
