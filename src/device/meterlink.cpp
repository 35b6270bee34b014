/*
 * Carries one command and its reply at a time to a meter on a serial port or a TCP socket, using
 * blocking waits with time-outs. An open function builds a handle and puts it into the slot only
 * after the meter has acknowledged a first command; meterClose destroys it and empties the slot.
 * In between, the command functions take the handle's lock, run the exchange and judge the
 * acknowledgement, whereas meterTransact leaves locking to its caller. The handle's exchanging
 * flag separates reply bytes from unsolicited ones, which are dropped.
 */
#include "meterlink.h"

#include "meterlinklog.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkProxy>

#include <memory>

// The threshold is info, so the debug lines with commands and responses stay silent until a
// logging rule enables them.
Q_LOGGING_CATEGORY(meterLinkLog, "corvalis.meterlink", QtInfoMsg)

namespace {

constexpr int defaultTimeoutMs = 1000;
constexpr int calTimeoutMs = 10000;
constexpr int defaultBaudRate = 115200;
// Sent as the first command on a new link; its acknowledgement shows that a meter is answering at
// the other end.
const QByteArray unitCommand = QByteArrayLiteral("UNIT:POW DBM");

// Opening a serial port replaces only a time-out of 0, so a negative one can reach this point. -5,
// for example, becomes 1000 ms here.
int effectiveTimeout(int timeoutMs)
{
    return timeoutMs > 0 ? timeoutMs : defaultTimeoutMs;
}

bool isSerial(const MeterHandle *handle)
{
    return handle->transport == METER_TRANSPORT_SERIAL;
}

// Both transports are QIODevices, which lets the exchange use the same write and read code for
// either.
QIODevice *transportDevice(MeterHandle *handle)
{
    if (isSerial(handle))
        return &handle->serialPort;
    return &handle->tcpSocket;
}

bool linkIsUp(MeterHandle *handle)
{
    if (isSerial(handle))
        return handle->serialPort.isOpen();
    // A socket that is still connecting or already closing does not count as up.
    return handle->tcpSocket.state() == QAbstractSocket::ConnectedState;
}

// Run before each command, since a late answer to an earlier, timed-out command would otherwise be
// taken for the reply to the next one.
void discardPendingInput(MeterHandle *handle)
{
    if (isSerial(handle)) {
        handle->serialPort.clear(QSerialPort::Input);
        return;
    }
    while (handle->tcpSocket.bytesAvailable() > 0)
        handle->tcpSocket.readAll();
}

// A failed wait is a time-out only while the link itself is still fine.
MeterStatus failedWaitStatus(MeterHandle *handle)
{
    if (isSerial(handle)) {
        // Looks at the port's last error, so it is only meaningful if clearSerialError ran just
        // before the wait that failed.
        return handle->serialPort.error() == QSerialPort::TimeoutError ? STATUS_ERROR_TIMEOUT
                                                                       : STATUS_ERROR_IO;
    }
    return handle->tcpSocket.state() == QAbstractSocket::ConnectedState ? STATUS_ERROR_TIMEOUT
                                                                        : STATUS_ERROR_IO;
}

void clearSerialError(MeterHandle *handle)
{
    // The port's error is sticky; each wait must be judged on its own outcome.
    if (isSerial(handle))
        handle->serialPort.clearError();
}

void flushTransport(MeterHandle *handle)
{
    if (isSerial(handle))
        handle->serialPort.flush();
    else
        handle->tcpSocket.flush();
}

// A handle without a flag is never abandoned. The flag is looked at only when an exchange starts,
// so one already under way runs to its end.
bool isAbandoned(const MeterHandle *handle)
{
    return handle->abandoned && handle->abandoned->load();
}

// Keeps what arrives while it lasts: the reply, and whatever else the peer
// sends during the exchange.
class ExchangeScope
{
public:
    explicit ExchangeScope(MeterHandle *handle)
        : m_handle(handle)
    {
        m_handle->exchanging = true;
    }
    // The destructor clears the flag on every return path of the exchange.
    ~ExchangeScope() { m_handle->exchanging = false; }

    // A copy would clear the flag when it went away, while the original exchange was still waiting
    // for its reply.
    ExchangeScope(const ExchangeScope &) = delete;
    ExchangeScope &operator=(const ExchangeScope &) = delete;

private:
    MeterHandle *m_handle;
};

// Collects a reply up to its limit and notices its first line feed, looking
// only at the bytes that came since the last look.
class ReplyReader
{
public:
    explicit ReplyReader(QIODevice *device)
        : m_device(device)
    {
    }

    // Takes what the device holds. False once the reply is past its limit;
    // the rest of it is dropped then, it can be of no use.
    bool takeAvailable()
    {
        while (m_device->bytesAvailable() > 0) {
            const int before = m_received.size();
            // Asks for at most one byte beyond the limit, which is enough to notice an overlong
            // reply. With a limit of 100 and 40 bytes held, it asks for 61.
            const QByteArray chunk = m_device->read(METER_MAX_REPLY_BYTES + 1 - before);
            // Without this exit, a device that reports bytes but delivers none would keep the loop
            // spinning.
            if (chunk.isEmpty())
                break;
            m_received += chunk;
            // The search starts at the new bytes. A single character cannot be split between two
            // chunks, so nothing is missed.
            if (!m_lineEnded && m_received.indexOf('\n', before) >= 0)
                m_lineEnded = true;
            if (m_received.size() > METER_MAX_REPLY_BYTES) {
                m_device->skip(m_device->bytesAvailable());
                return false;
            }
        }
        return true;
    }

    bool lineEnded() const { return m_lineEnded; }
    // The reference is valid only as long as the reader lives, and its content grows with further
    // calls to takeAvailable.
    const QByteArray &received() const { return m_received; }

private:
    QIODevice *m_device;
    QByteArray m_received;
    bool m_lineEnded = false;
};

// Brings all line ends to single line feeds, which meterCheckAck relies on when it looks for an OK
// line. The loop is needed because one pass only halves a run: "A\r\nB\r\n\r\n" first has four
// line feeds at its end, then two, then one, and trimming leaves "A\nB".
QByteArray normalisedReply(QByteArray text)
{
    text.replace('\r', '\n');
    while (text.contains("\n\n"))
        text.replace("\n\n", "\n");
    return text.trimmed();
}

// The exchange itself. commandWritten tells a caller whether a time-out came
// from the read phase, that is after the whole command had left.
MeterStatus exchange(MeterHandle *handle, const QByteArray &command, QByteArray *reply,
                     bool *commandWritten)
{
    // Cleared first, so that every early return reports the command as not sent.
    if (commandWritten)
        *commandWritten = false;
    if (!handle || isAbandoned(handle) || !linkIsUp(handle))
        return STATUS_ERROR_INVALID_DEVICE;
    // Must be in place before any waiting: the waits emit readyRead, and the handler set up in the
    // constructor would throw the reply away.
    ExchangeScope scope(handle);

    // The write and the read phase each get the full time-out, so at 1000 ms a call can last about
    // 2 s.
    const int timeoutMs = effectiveTimeout(handle->timeoutMs);
    QIODevice *device = transportDevice(handle);

    discardPendingInput(handle);

    // The line feed ends the command for the meter, just as a line feed ends the reply for
    // ReplyReader.
    QByteArray line = command;
    if (!line.endsWith('\n'))
        line.append('\n');

    if (device->write(line) != line.size())
        return STATUS_ERROR_IO;

    // Hand the command to the system at once where it has room (a short
    // command always fits), and wait only for what is left: one wait may take
    // only part of a long command, so the write phase ends when all of it has
    // gone or the time-out has passed.
    QElapsedTimer writeTimer;
    writeTimer.start();
    flushTransport(handle);
    while (device->bytesToWrite() > 0) {
        // Kept at 1 or more, because Qt takes -1 as waiting without limit. With 1000 ms allowed
        // and 1001 ms elapsed the difference would be exactly that.
        const qint64 remaining = qMax<qint64>(1, timeoutMs - writeTimer.elapsed());
        clearSerialError(handle);
        if (!device->waitForBytesWritten(int(remaining)))
            return failedWaitStatus(handle);
        // A wait can succeed with bytes still left over, so the deadline needs its own check.
        // commandWritten is still false here, which tells the caller that the command did not
        // leave completely.
        if (device->bytesToWrite() > 0 && writeTimer.elapsed() >= timeoutMs)
            return STATUS_ERROR_TIMEOUT;
    }
    if (commandWritten)
        *commandWritten = true;

    // What came while the command was leaving is part of the reply too.
    ReplyReader reader(device);
    // Needed ahead of the loop, since waitForReadyRead wakes only for new data and not for bytes
    // that are already buffered.
    if (!reader.takeAvailable())
        return STATUS_ERROR_IO;
    QElapsedTimer readTimer;
    readTimer.start();
    // The time-out covers the whole reply and does not restart with each chunk. The first line
    // feed ends the waiting, so later lines count only if they have arrived by then.
    while (!reader.lineEnded() && readTimer.elapsed() < timeoutMs) {
        const qint64 remaining = qMax<qint64>(1, timeoutMs - readTimer.elapsed());
        clearSerialError(handle);
        if (!device->waitForReadyRead(int(remaining))) {
            const MeterStatus status = failedWaitStatus(handle);
            // A time-out leaves the loop instead of failing at once, so a reply without a line
            // feed is still accepted. A bare "OK" is returned after the full time-out.
            if (status == STATUS_ERROR_TIMEOUT)
                break;
            return STATUS_ERROR_IO;
        }
        if (!reader.takeAvailable())
            return STATUS_ERROR_IO;
    }
    if (!reader.takeAvailable())
        return STATUS_ERROR_IO;
    const QByteArray &received = reader.received();

    const QByteArray text = normalisedReply(received);
    // A reply of nothing but white space or line ends counts as no answer, even though its line
    // feed ended the wait early.
    if (text.isEmpty())
        return STATUS_ERROR_TIMEOUT;
    if (reply)
        *reply = text;
    return STATUS_NOERROR;
}

// The handle must not be null, because the lock is part of it; callers check the slot first.
MeterStatus lockedExchange(MeterHandle *handle, const QByteArray &command, QByteArray *reply,
                           bool *commandWritten)
{
    QMutexLocker locker(&handle->lock);
    return exchange(handle, command, reply, commandWritten);
}

} // namespace

MeterHandle::MeterHandle()
{
    // Without this, bytes arriving between exchanges would pile up in the device's buffer until
    // the next command.
    const auto dropUnsolicited = [this](QIODevice *device) {
        if (!exchanging)
            device->skip(device->bytesAvailable());
    };
    // The handler captures the handle's address, so a handle must stay where it was built. The
    // device is also the connection's context, which ends the connection along with it.
    QObject::connect(&serialPort, &QIODevice::readyRead, &serialPort,
                     [this, dropUnsolicited] { dropUnsolicited(&serialPort); });
    QObject::connect(&tcpSocket, &QIODevice::readyRead, &tcpSocket,
                     [this, dropUnsolicited] { dropUnsolicited(&tcpSocket); });
}

// The caller must hold the handle's lock, or be the only one who knows the handle, as while
// opening.
MeterStatus meterTransact(MeterHandle *handle, const QByteArray &command, QByteArray *reply)
{
    return exchange(handle, command, reply, nullptr);
}

MeterStatus meterCheckAck(const QByteArray &reply)
{
    const QString text = QString::fromLatin1(reply).trimmed().toUpper();
    qCDebug(meterLinkLog).noquote() << "Response:" << text;
    // Tested first, so a reply containing both FAIL and OK is a failure.
    if (text.contains(QLatin1String("FAIL")))
        return STATUS_ERROR_DEVICE;
    // OK must stand alone or follow a colon or a space: "freq:ok" is accepted after upper-casing,
    // "BOOK" is not. The last test finds an OK that ends an earlier line of a longer reply, as in
    // "ZERO:OK\nDONE".
    if (text == QLatin1String("OK") || text.endsWith(QLatin1String(":OK"))
        || text.endsWith(QLatin1String(" OK")) || text.contains(QLatin1String(":OK\n")))
        return STATUS_NOERROR;
    return STATUS_ERROR_PARSE;
}

MeterStatus meterCommand(MeterHandle **slot, const QByteArray &command)
{
    // Logged before the slot is checked, so the log also shows commands that had no link to go to.
    qCDebug(meterLinkLog).noquote() << "SCPI Command:" << command;
    if (!slot || !*slot)
        return STATUS_ERROR_INVALID_DEVICE;
    QByteArray reply;
    const MeterStatus status = lockedExchange(*slot, command, &reply, nullptr);
    if (status != STATUS_NOERROR)
        return status;
    return meterCheckAck(reply);
}

MeterStatus meterConfigCommand(MeterHandle **slot, const QByteArray &command)
{
    qCDebug(meterLinkLog).noquote() << "SCPI Command:" << command;
    if (!slot || !*slot)
        return STATUS_ERROR_INVALID_DEVICE;
    QByteArray reply;
    bool commandWritten = false;
    const MeterStatus status = lockedExchange(*slot, command, &reply, &commandWritten);
    // The meter may apply a LAN setting without answering; a command that never
    // left, however, was not applied.
    if (status == STATUS_ERROR_TIMEOUT && commandWritten)
        return STATUS_NOERROR;
    if (status != STATUS_NOERROR)
        return status;
    // An answer that does come is still judged, so a refusal by the meter is not mistaken for an
    // applied setting.
    return meterCheckAck(reply);
}

MeterStatus meterCalCommand(MeterHandle **slot, const QByteArray &command)
{
    qCDebug(meterLinkLog).noquote() << "SCPI Command (cal):" << command;
    if (!slot || !*slot)
        return STATUS_ERROR_INVALID_DEVICE;
    MeterHandle *handle = *slot;
    QByteArray reply;
    MeterStatus status;
    {
        // The longer time-out is set and restored under one lock, so no other command ever runs
        // with it. exchange is called directly, since lockedExchange would take the lock a second
        // time.
        QMutexLocker locker(&handle->lock);
        const int savedTimeoutMs = handle->timeoutMs;
        handle->timeoutMs = calTimeoutMs;
        status = exchange(handle, command, &reply, nullptr);
        handle->timeoutMs = savedTimeoutMs;
    }
    if (status != STATUS_NOERROR)
        return status;
    return meterCheckAck(reply);
}

MeterStatus meterOpenSerial(MeterHandle **slot, const MeterSerialParams *params)
{
    // An occupied slot is refused; overwriting it would lose the open handle with no way left to
    // close it.
    if (!slot || !params || !params->portName || params->portName[0] == '\0' || *slot)
        return STATUS_ERROR_INVALID_PARAM;

    // Until it is released into the slot, the handle is owned here, and every early return
    // destroys it.
    auto handle = std::make_unique<MeterHandle>();
    handle->transport = METER_TRANSPORT_SERIAL;
    handle->timeoutMs = params->timeoutMs != 0 ? params->timeoutMs : defaultTimeoutMs;

    QSerialPort &port = handle->serialPort;
    port.setPortName(QString::fromUtf8(params->portName));
    // Only the baud rate can be chosen, with 0 meaning 115200; the framing set below is fixed.
    port.setBaudRate(params->baudRate != 0 ? params->baudRate : defaultBaudRate,
                     QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);

    if (!port.open(QIODevice::ReadWrite))
        return STATUS_ERROR_OPEN_FAILED;
    // Drops what was buffered around the opening, so the first exchange starts clean.
    port.clear(QSerialPort::AllDirections);

    // Not shared yet, so no lock.
    QByteArray reply;
    MeterStatus status = meterTransact(handle.get(), unitCommand, &reply);
    if (status == STATUS_NOERROR)
        status = meterCheckAck(reply);
    // The slot is filled only after this check, so on failure the caller still has an empty slot
    // and can simply try again.
    if (status != STATUS_NOERROR) {
        port.close();
        return status;
    }
    *slot = handle.release();
    return STATUS_NOERROR;
}

MeterStatus meterOpenEth(MeterHandle **slot, quint32 ipv4Address, quint16 port)
{
    if (!slot || port == 0 || *slot)
        return STATUS_ERROR_INVALID_PARAM;

    auto handle = std::make_unique<MeterHandle>();
    handle->transport = METER_TRANSPORT_TCP;
    handle->timeoutMs = defaultTimeoutMs;

    QTcpSocket &socket = handle->tcpSocket;
    // The meter is addressed directly; otherwise an application-wide proxy would apply to this
    // socket as well.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(ipv4Address), port, QIODevice::ReadWrite);
    // connectToHost only starts the connection; this wait completes it or gives up after the
    // time-out.
    if (!socket.waitForConnected(effectiveTimeout(handle->timeoutMs))) {
        qCDebug(meterLinkLog).noquote() << socket.errorString();
        socket.close();
        return STATUS_ERROR_OPEN_FAILED;
    }
    // Qt ignores socket options set before the connection exists, so this
    // comes only now.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    QByteArray reply;
    MeterStatus status = meterTransact(handle.get(), unitCommand, &reply);
    if (status == STATUS_NOERROR)
        status = meterCheckAck(reply);
    if (status != STATUS_NOERROR) {
        socket.disconnectFromHost();
        socket.close();
        return status;
    }
    *slot = handle.release();
    return STATUS_NOERROR;
}

MeterStatus meterClose(MeterHandle **slot)
{
    if (!slot)
        return STATUS_ERROR_INVALID_PARAM;
    if (!*slot)
        return STATUS_ERROR_INVALID_DEVICE;

    MeterHandle *handle = *slot;
    {
        // A running exchange on another thread ends first.
        QMutexLocker locker(&handle->lock);
        if (isSerial(handle)) {
            if (handle->serialPort.isOpen())
                handle->serialPort.close();
        } else {
            QTcpSocket &socket = handle->tcpSocket;
            if (socket.state() != QAbstractSocket::UnconnectedState) {
                socket.disconnectFromHost();
                // Disconnecting may finish at once or still have data to send, so the wait is made
                // only if the socket is not yet unconnected.
                if (socket.state() != QAbstractSocket::UnconnectedState)
                    socket.waitForDisconnected(effectiveTimeout(handle->timeoutMs));
            }
            socket.close();
        }
    }
    // The block above must have ended by now: the mutex is part of the handle and has to be
    // unlocked before it is destroyed. Emptying the slot makes a second close return
    // STATUS_ERROR_INVALID_DEVICE instead of deleting twice.
    delete handle;
    *slot = nullptr;
    return STATUS_NOERROR;
}

// Takes a plain int, so a value outside the list is allowed and gets STATUS_UNKNOWN. The names are
// string literals: they are never null and must not be freed.
const char *meterStatusName(int code)
{
    switch (code) {
    case STATUS_NOERROR:
        return "STATUS_NOERROR";
    case STATUS_WARNING_DEVICE:
        return "STATUS_WARNING_DEVICE";
    case STATUS_ERROR:
        return "STATUS_ERROR";
    case STATUS_ERROR_INVALID_PARAM:
        return "STATUS_ERROR_INVALID_PARAM";
    case STATUS_ERROR_INVALID_DEVICE:
        return "STATUS_ERROR_INVALID_DEVICE";
    case STATUS_ERROR_OPEN_FAILED:
        return "STATUS_ERROR_OPEN_FAILED";
    case STATUS_ERROR_IO:
        return "STATUS_ERROR_IO";
    case STATUS_ERROR_TIMEOUT:
        return "STATUS_ERROR_TIMEOUT";
    case STATUS_ERROR_PARSE:
        return "STATUS_ERROR_PARSE";
    case STATUS_ERROR_DEVICE:
        return "STATUS_ERROR_DEVICE";
    case STATUS_ERROR_BUFFER_SMALL:
        return "STATUS_ERROR_BUFFER_SMALL";
    default:
        return "STATUS_UNKNOWN";
    }
}

int meterApiVersion()
{
    return 0x10000;
}
