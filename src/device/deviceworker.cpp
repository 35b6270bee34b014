#include "deviceworker.h"

#include "metercommands.h"
#include "meterlink.h"
#include "meterreplyparsers.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// Counts arrive from the meter as unsigned 32-bit values; a signal that
// carries an int must not turn a huge one negative.
int clampedCount(unsigned value)
{
    // 2147483648 and above become INT_MAX; the comparison is made in unsigned so that it cannot
    // wrap itself.
    return value > unsigned(INT_MAX) ? INT_MAX : int(value);
}

} // namespace

DeviceWorker::DeviceWorker(QObject *parent)
    : QObject(parent)
{
}

// Closes the handle directly instead of through closeLink, so no disconnected signal goes out. The
// timer is a child of this object and is deleted by QObject.
DeviceWorker::~DeviceWorker()
{
    // Runs on the device thread as it finishes; nobody listens any more.
    m_measuring = false;
    if (m_pollTimer)
        m_pollTimer->stop();
    if (m_handle)
        meterClose(&m_handle);
    m_handle = nullptr;
}

// The flag has two kinds of reader: the entry checks of the slots and, through the handle's
// abandoned pointer, the start of each exchange. An operation made of several exchanges therefore
// fails at its next one.
void DeviceWorker::requestShutdown()
{
    m_shutdownRequested.store(true);
}

// Repeated calls keep the first timer. startMeasurement calls this too, so polling does not depend
// on an earlier initialize call.
void DeviceWorker::initialize()
{
    if (m_pollTimer)
        return;
    // Created here so that the timer belongs to the device thread.
    m_pollTimer = new QTimer(this);
    // The gate time is the poll period, 5 ms until setGate changes it. The floor of 1 rules out a
    // zero interval, which would fire on each pass of the event loop.
    m_pollTimer->setInterval(std::max(1, m_gateMs));
    connect(m_pollTimer, &QTimer::timeout, this, &DeviceWorker::pollMeasurement);
}

void DeviceWorker::shutdown()
{
    closeLink();
}

void DeviceWorker::openSerial(const QString &portName, int baudRate)
{
    if (shutdownRequested())
        return;
    // Has to come first: meterOpenSerial refuses a slot that still holds a handle. Listeners thus
    // see disconnected for the old link before anything about the new one.
    closeLink();

    // params keeps only a pointer into these bytes, so name must live until the open call has
    // returned.
    const QByteArray name = portName.toUtf8();
    MeterSerialParams params;
    params.portName = name.constData();
    params.baudRate = baudRate;
    params.timeoutMs = 1000;
    const int status = meterOpenSerial(&m_handle, &params);
    if (status != STATUS_NOERROR) {
        m_handle = nullptr;
        emitError(status);
        return;
    }
    // Set only after the open succeeded, so the opening exchange does not look at the flag, while
    // later ones on this handle do. The handle must not outlive this worker, whose member it
    // points to; the destructor closes it in time.
    m_handle->abandoned = &m_shutdownRequested;
    readMeterInformation();
}

void DeviceWorker::openEth(const QString &ipAddress, int port)
{
    if (shutdownRequested())
        return;
    closeLink();

    QHostAddress address;
    bool isIpv4 = false;
    quint32 ipv4 = 0;
    if (address.setAddress(ipAddress.trimmed()))
        ipv4 = address.toIPv4Address(&isIpv4);
    // Text that is no IP address, such as a host name, leaves isIpv4 false, and no connection is
    // tried. The port is checked as an int because narrowing to quint16 would turn 65536 into 0.
    if (!isIpv4 || port < 1 || port > 65535) {
        emitError(STATUS_ERROR_INVALID_PARAM);
        return;
    }

    const int status = meterOpenEth(&m_handle, ipv4, quint16(port));
    if (status != STATUS_NOERROR) {
        m_handle = nullptr;
        emitError(status);
        return;
    }
    m_handle->abandoned = &m_shutdownRequested;
    readMeterInformation();
}

void DeviceWorker::closeDevice()
{
    closeLink();
}

// Starting again while already measuring is allowed: the window is emptied, so peak and mean begin
// anew with the next reading, and the timer restarts.
void DeviceWorker::startMeasurement()
{
    if (shutdownRequested())
        return;
    if (!m_handle) {
        emitError(STATUS_ERROR_INVALID_DEVICE);
        return;
    }
    if (m_busy)
        return;
    initialize();
    m_measuring = true;
    m_window.clear();
    m_pollTimer->start();
}

void DeviceWorker::stopMeasurement()
{
    m_measuring = false;
    if (m_pollTimer)
        m_pollTimer->stop();
}

void DeviceWorker::setUpdateInterval(int intervalMs)
{
    // The poll period is the gate time; the call is kept for the shell.
    Q_UNUSED(intervalMs)
}

void DeviceWorker::setFrequency(double hz)
{
    if (shutdownRequested())
        return;
    if (!m_handle)
        return;
    const int status = meterSetFrequency(&m_handle, hz);
    if (status != STATUS_NOERROR)
        emitError(status);
}

void DeviceWorker::setOffset(double db)
{
    if (shutdownRequested())
        return;
    if (!m_handle)
        return;
    const int status = meterSetOffset(&m_handle, db);
    if (status != STATUS_NOERROR)
        emitError(status);
}

// Sets the length of the local window as well as the meter's own count; values below 2 become 1.
// The local length changes even without a link. A change empties the window so that readings taken
// under the old count do not mix in; a repeated value keeps the window but is still sent.
void DeviceWorker::setAvgCount(int count)
{
    if (shutdownRequested())
        return;
    const int value = count < 2 ? 1 : count;
    if (value != m_avgCount) {
        m_avgCount = value;
        m_window.clear();
    }
    if (!m_handle)
        return;
    const int status = meterSetAvgCount(&m_handle, value);
    if (status != STATUS_NOERROR)
        emitError(status);
}

void DeviceWorker::setGate(int gateMs)
{
    if (shutdownRequested())
        return;
    const int value = gateMs < 2 ? 1 : gateMs;
    // Once per connection a gate goes out even when it is the worker's own:
    // the meter may run another one.
    if (value == (m_handle ? m_meterGateMs : m_gateMs))
        return;
    const int previous = m_gateMs;
    m_gateMs = value;

    if (m_handle) {
        if (meterSetGate(&m_handle, value) == STATUS_NOERROR) {
            m_meterGateMs = value;
        } else {
            // The meter refused the new gate: find out which one it runs
            // with. Only a positive answer can be a gate time; anything else
            // keeps the previous one (and what is known of the meter's).
            int reported = 0;
            if (meterGetGate(&m_handle, &reported) == STATUS_NOERROR && reported > 0) {
                m_gateMs = reported;
                m_meterGateMs = reported;
            } else {
                m_gateMs = previous;
            }
            emit gateReady(m_gateMs);
        }
    }

    if (m_pollTimer)
        m_pollTimer->setInterval(std::max(1, m_gateMs));
}

void DeviceWorker::setRelative(bool enabled)
{
    if (shutdownRequested())
        return;
    if (!m_handle)
        return;
    const int status = meterSetRelative(&m_handle, enabled ? 1 : 0);
    if (status != STATUS_NOERROR)
        emitError(status);
}

// Success is reported by ethConfigReady, failure by ethConfigFinished(false) with the status name.
// A missing link and a busy worker both count as an invalid device.
void DeviceWorker::queryEthConfig()
{
    if (shutdownRequested())
        return;
    if (!m_handle || m_busy) {
        emit ethConfigFinished(false,
                               QString::fromUtf8(meterStatusName(STATUS_ERROR_INVALID_DEVICE)));
        return;
    }

    const bool resume = beginExclusive();
    quint32 address = 0;
    quint32 mask = 0;
    quint16 port = 0;
    quint32 gateway = 0;
    const int status = meterGetLanConfig(&m_handle, &address, &mask, &port, &gateway);
    endExclusive(resume);

    if (status != STATUS_NOERROR) {
        emit ethConfigFinished(false, QString::fromUtf8(meterStatusName(status)));
        return;
    }
    // 16 bytes hold the longest dotted form: twelve digits, three dots and the terminating NUL.
    char addressText[16];
    char maskText[16];
    char gatewayText[16];
    formatIpv4(address, addressText, sizeof addressText);
    formatIpv4(mask, maskText, sizeof maskText);
    formatIpv4(gateway, gatewayText, sizeof gatewayText);
    emit ethConfigReady(QString::fromLatin1(addressText), int(port), QString::fromLatin1(maskText),
                        QString::fromLatin1(gatewayText));
}

void DeviceWorker::configureEth(const QString &ipAddress, int port, const QString &subnetMask,
                                const QString &gateway)
{
    if (shutdownRequested())
        return;
    if (!m_handle || m_busy) {
        emit ethConfigFinished(false,
                               QString::fromUtf8(meterStatusName(STATUS_ERROR_INVALID_DEVICE)));
        return;
    }

    quint32 address = 0;
    quint32 mask = 0;
    quint32 gatewayAddress = 0;
    // All values are checked before the first command leaves, so unreadable text changes nothing
    // on the meter.
    const bool valid = port >= 1 && port <= 65535
        && parseDottedQuad(ipAddress.trimmed().toLatin1().constData(), &address)
        && parseDottedQuad(subnetMask.trimmed().toLatin1().constData(), &mask)
        && parseDottedQuad(gateway.trimmed().toLatin1().constData(), &gatewayAddress);
    if (!valid) {
        emit ethConfigFinished(false,
                               QString::fromUtf8(meterStatusName(STATUS_ERROR_INVALID_PARAM)));
        return;
    }

    const bool resume = beginExclusive();
    const int status = meterSetLanConfig(&m_handle, address, mask, quint16(port), gatewayAddress);
    endExclusive(resume);

    if (status != STATUS_NOERROR) {
        emitError(status);
        emit ethConfigFinished(false, QString::fromUtf8(meterStatusName(status)));
        return;
    }
    emit ethConfigFinished(true, QString::fromUtf8(meterStatusName(STATUS_NOERROR)));
}

// Queued calls run in the order they were posted, so the signal tells the owner that the calls
// queued before the mark have been handled.
void DeviceWorker::markQueue(int mark)
{
    if (shutdownRequested())
        return;
    emit queueMarkReached(mark);
}

// Blocks the device thread until the meter has answered or the wait has ended. Except after a
// shutdown request, each path emits zeroSensorFinished, so an owner waiting for it is released;
// calibrate0dBmAsync follows the same pattern.
void DeviceWorker::zeroSensorAsync()
{
    if (shutdownRequested())
        return;
    if (!m_handle || m_busy) {
        emit zeroSensorFinished(false);
        return;
    }
    const bool resume = beginExclusive();
    const int status = meterZeroSensor(&m_handle);
    endExclusive(resume);

    if (status != STATUS_NOERROR)
        emitError(status);
    emit zeroSensorFinished(status == STATUS_NOERROR);
}

void DeviceWorker::calibrate0dBmAsync()
{
    if (shutdownRequested())
        return;
    if (!m_handle || m_busy) {
        emit calibrate0dBmFinished(false);
        return;
    }
    const bool resume = beginExclusive();
    const int status = meterCalibrate0dBm(&m_handle);
    endExclusive(resume);

    if (status != STATUS_NOERROR)
        emitError(status);
    emit calibrate0dBmFinished(status == STATUS_NOERROR);
}

void DeviceWorker::pollMeasurement()
{
    if (shutdownRequested())
        return;
    if (!m_handle || !m_measuring || m_busy)
        return;

    double power = 0.0;
    const int status = meterRead(&m_handle, 0, &power);
    if (status != STATUS_NOERROR) {
        // The timer keeps running; whether to give up on the link is the
        // owner's decision.
        emitError(status);
        return;
    }

    m_window.append(power);
    while (m_window.size() > m_avgCount)
        m_window.removeFirst();

    // With a count of 3 and the readings -10, -12, -11, -9 the window holds the last three: the
    // peak is -9 and the mean -32 / 3, about -10.67. The window cannot be empty here, as a reading
    // was just appended and m_avgCount is at least 1.
    double peak = m_window.first();
    double sum = 0.0;
    for (double value : qAsConst(m_window)) {
        peak = std::max(peak, value);
        sum += value;
    }
    emit measurementReady(power, peak, sum / m_window.size());
}

bool DeviceWorker::shutdownRequested() const
{
    return m_shutdownRequested.load();
}

void DeviceWorker::emitError(int code)
{
    emit errorOccurred(code, QString::fromUtf8(meterStatusName(code)));
}

void DeviceWorker::closeLink()
{
    m_measuring = false;
    if (m_pollTimer)
        m_pollTimer->stop();
    m_busy = false;
    // The next meter has a gate of its own until it is given one.
    m_meterGateMs = 0;
    if (m_handle) {
        meterClose(&m_handle);
        m_handle = nullptr;
        emit disconnected();
    }
}

void DeviceWorker::readMeterInformation()
{
    // Every query is sent even when an earlier one failed: a meter that
    // answers only some of them is still usable.
    char idnBuffer[256] = {};
    // An identity too long for the buffer comes back as STATUS_ERROR_BUFFER_SMALL and counts as
    // unread, so no deviceIdnReady follows.
    const bool idnRead
        = meterQueryIdn(&m_handle, idnBuffer, int(sizeof idnBuffer)) == STATUS_NOERROR;
    const QString idn = idnRead ? QString::fromUtf8(idnBuffer) : QString();

    // Sent whatever the identity query gave: the meter has already acknowledged a command during
    // opening. Listeners get this signal before any of the values.
    emit connected();
    if (!idn.isEmpty())
        emit deviceIdnReady(idn);

    double frequencyHz = 0.0;
    double offsetDb = 0.0;
    int avgCount = 0;
    int relative = 0;
    const bool frequencyRead = meterGetFrequency(&m_handle, &frequencyHz) == STATUS_NOERROR;
    const bool offsetRead = meterGetOffset(&m_handle, &offsetDb) == STATUS_NOERROR;
    const bool countRead = meterGetAvgCount(&m_handle, &avgCount) == STATUS_NOERROR;
    const bool relativeRead = meterGetRelative(&m_handle, &relative) == STATUS_NOERROR;
    // One signal carries all four values, so a single failed query holds back the set instead of
    // passing a zero off as a setting.
    if (frequencyRead && offsetRead && countRead && relativeRead)
        emit deviceSettingsReady(frequencyHz, offsetDb, avgCount, relative != 0);

    double minHz = 0.0;
    double maxHz = 0.0;
    const bool minHzRead = meterGetFrequencyMin(&m_handle, &minHz) == STATUS_NOERROR;
    const bool maxHzRead = meterGetFrequencyMax(&m_handle, &maxHz) == STATUS_NOERROR;
    if (minHzRead && maxHzRead && minHz > 0.0 && maxHz >= minHz)
        emit frequencyRangeReady(minHz, maxHz);

    double minDb = 0.0;
    double maxDb = 0.0;
    const bool minDbRead = meterGetOffsetMin(&m_handle, &minDb) == STATUS_NOERROR;
    const bool maxDbRead = meterGetOffsetMax(&m_handle, &maxDb) == STATUS_NOERROR;
    // Offsets may be negative, so only the order of the bounds is checked, unlike the frequency
    // range above.
    if (minDbRead && maxDbRead && maxDb >= minDb)
        emit offsetRangeReady(minDb, maxDb);

    unsigned minCount = 0;
    unsigned maxCount = 0;
    const bool minCountRead = meterGetAvgCountMin(&m_handle, &minCount) == STATUS_NOERROR;
    const bool maxCountRead = meterGetAvgCountMax(&m_handle, &maxCount) == STATUS_NOERROR;
    if (minCountRead && maxCountRead && maxCount >= minCount)
        emit averageCountRangeReady(clampedCount(minCount), clampedCount(maxCount));
}

// Leaves m_measuring as it is; only the timer stops. Each call needs its endExclusive, or polls
// and further exclusive operations would stay refused.
bool DeviceWorker::beginExclusive()
{
    m_busy = true;
    const bool wasMeasuring = m_measuring;
    if (m_pollTimer)
        m_pollTimer->stop();
    return wasMeasuring;
}

// The window is kept, so readings from before the operation still count in the next peak and mean.
void DeviceWorker::endExclusive(bool resumePolling)
{
    m_busy = false;
    if (resumePolling && m_handle && m_pollTimer)
        m_pollTimer->start();
}
