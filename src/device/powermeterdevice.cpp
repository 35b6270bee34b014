/*
 * Sets up the worker and its thread, then passes commands one way and results the other. A command
 * becomes a queued call to the matching worker slot, so commands reach the worker in the order
 * they were made, with their arguments copied. Results come back as worker signals, delivered on
 * this object's thread; connection changes first update m_connected there, the others are passed
 * on unchanged. Because that flag belongs to one thread it has no lock, and isConnected must be
 * called from the same thread.
 */
#include "powermeterdevice.h"

#include "deviceworker.h"
#include "meterlink.h"

PowerMeterDevice::PowerMeterDevice(QObject *parent)
    : QObject(parent)
    , m_worker(new DeviceWorker(nullptr))
{
    // A child, so that the device thread can be found (and watched) from
    // outside; it is still a member and ends with the facade.
    m_thread.setParent(this);
    m_thread.setObjectName(QStringLiteral("deviceThread"));

    // moveToThread refuses an object that has a parent, which is why the worker was created
    // without one.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_worker, &DeviceWorker::initialize);
    // Without a parent the worker depends on this connection for its deletion; Qt still carries
    // out deferred deletions as a thread finishes.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);

    // Sender and receiver live in different threads, so a signal emitted on the device thread is
    // queued and handled on this object's thread.
    connect(m_worker, &DeviceWorker::connected, this, &PowerMeterDevice::handleConnected);
    connect(m_worker, &DeviceWorker::disconnected, this, &PowerMeterDevice::handleDisconnected);
    connect(m_worker, &DeviceWorker::errorOccurred, this, &PowerMeterDevice::handleError);
    connect(m_worker, &DeviceWorker::deviceIdnReady, this, &PowerMeterDevice::deviceIdnReady);
    connect(m_worker, &DeviceWorker::deviceSettingsReady, this,
            &PowerMeterDevice::deviceSettingsReady);
    connect(m_worker, &DeviceWorker::gateReady, this, &PowerMeterDevice::gateReady);
    connect(m_worker, &DeviceWorker::frequencyRangeReady, this,
            &PowerMeterDevice::frequencyRangeReady);
    connect(m_worker, &DeviceWorker::offsetRangeReady, this, &PowerMeterDevice::offsetRangeReady);
    connect(m_worker, &DeviceWorker::averageCountRangeReady, this,
            &PowerMeterDevice::averageCountRangeReady);
    connect(m_worker, &DeviceWorker::measurementReady, this, &PowerMeterDevice::measurementReady);
    connect(m_worker, &DeviceWorker::zeroSensorFinished, this,
            &PowerMeterDevice::zeroSensorFinished);
    connect(m_worker, &DeviceWorker::calibrate0dBmFinished, this,
            &PowerMeterDevice::calibrate0dBmFinished);
    connect(m_worker, &DeviceWorker::ethConfigReady, this, &PowerMeterDevice::ethConfigReady);
    connect(m_worker, &DeviceWorker::ethConfigFinished, this, &PowerMeterDevice::ethConfigFinished);
    connect(m_worker, &DeviceWorker::queueMarkReached, this, &PowerMeterDevice::queueMarkReached);

    // Started after the connections are made, since started may be emitted at once and initialize
    // would then be missed.
    m_thread.start(QThread::InheritPriority);
}

// Takes the thread down in a fixed order: shutdown request, link, event loop, thread. Destroying a
// QThread that still runs aborts the program, so wait has to return before the member m_thread
// goes. This must not run on the device thread, where the blocking call would wait for itself.
PowerMeterDevice::~PowerMeterDevice()
{
    if (m_thread.isRunning()) {
        // Calls still queued are dropped, so this waits only for the exchange
        // in progress; the link is closed when it returns.
        m_worker->requestShutdown();
        // Runs on the device thread, to which the link's transport objects belong, and returns
        // once the worker is done, so the event loop is still there to carry it out.
        QMetaObject::invokeMethod(m_worker, "shutdown", Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
}

bool PowerMeterDevice::isConnected() const
{
    return m_connected;
}

QString PowerMeterDevice::apiVersion()
{
    const int version = meterApiVersion();
    // 0x010203 gives "1.2.3".
    return QStringLiteral("%1.%2.%3")
        .arg((version >> 16) & 0xff)
        .arg((version >> 8) & 0xff)
        .arg(version & 0xff);
}

void PowerMeterDevice::open(const QString &portName, int baudRate)
{
    // Here and in the calls below, the slot is looked up by name and argument types at run time:
    // after a renamed worker slot or a changed parameter the code still compiles, but the call no
    // longer arrives.
    QMetaObject::invokeMethod(m_worker, "openSerial", Qt::QueuedConnection,
                              Q_ARG(QString, portName), Q_ARG(int, baudRate));
}

void PowerMeterDevice::openEth(const QString &ipAddress, int port)
{
    QMetaObject::invokeMethod(m_worker, "openEth", Qt::QueuedConnection, Q_ARG(QString, ipAddress),
                              Q_ARG(int, port));
}

void PowerMeterDevice::close()
{
    // Cleared before the worker has acted, so isConnected() is false as soon as this returns. No
    // signal is emitted here; disconnected() is relayed when the worker reports it.
    m_connected = false;
    QMetaObject::invokeMethod(m_worker, "closeDevice", Qt::QueuedConnection);
}

void PowerMeterDevice::startMeasurement()
{
    QMetaObject::invokeMethod(m_worker, "startMeasurement", Qt::QueuedConnection);
}

void PowerMeterDevice::stopMeasurement()
{
    QMetaObject::invokeMethod(m_worker, "stopMeasurement", Qt::QueuedConnection);
}

void PowerMeterDevice::setUpdateInterval(int intervalMs)
{
    QMetaObject::invokeMethod(m_worker, "setUpdateInterval", Qt::QueuedConnection,
                              Q_ARG(int, intervalMs));
}

void PowerMeterDevice::setFrequency(double hz)
{
    QMetaObject::invokeMethod(m_worker, "setFrequency", Qt::QueuedConnection, Q_ARG(double, hz));
}

void PowerMeterDevice::setOffset(double db)
{
    QMetaObject::invokeMethod(m_worker, "setOffset", Qt::QueuedConnection, Q_ARG(double, db));
}

void PowerMeterDevice::setAvgCount(int count)
{
    QMetaObject::invokeMethod(m_worker, "setAvgCount", Qt::QueuedConnection, Q_ARG(int, count));
}

void PowerMeterDevice::setGate(int gateMs)
{
    QMetaObject::invokeMethod(m_worker, "setGate", Qt::QueuedConnection, Q_ARG(int, gateMs));
}

void PowerMeterDevice::setRelative(bool enabled)
{
    QMetaObject::invokeMethod(m_worker, "setRelative", Qt::QueuedConnection, Q_ARG(bool, enabled));
}

void PowerMeterDevice::queryEthConfig()
{
    QMetaObject::invokeMethod(m_worker, "queryEthConfig", Qt::QueuedConnection);
}

void PowerMeterDevice::configureEth(const QString &ipAddress, int port, const QString &subnetMask,
                                    const QString &gateway)
{
    QMetaObject::invokeMethod(m_worker, "configureEth", Qt::QueuedConnection,
                              Q_ARG(QString, ipAddress), Q_ARG(int, port),
                              Q_ARG(QString, subnetMask), Q_ARG(QString, gateway));
}

void PowerMeterDevice::zeroSensorAsync()
{
    // Returns at once; the outcome arrives later as zeroSensorFinished.
    QMetaObject::invokeMethod(m_worker, "zeroSensorAsync", Qt::QueuedConnection);
}

void PowerMeterDevice::calibrate0dBmAsync()
{
    QMetaObject::invokeMethod(m_worker, "calibrate0dBmAsync", Qt::QueuedConnection);
}

void PowerMeterDevice::markQueue(int mark)
{
    // The mark takes the same queue as the commands, so it cannot overtake one issued earlier. A
    // direct call would break that order.
    QMetaObject::invokeMethod(m_worker, "markQueue", Qt::QueuedConnection, Q_ARG(int, mark));
}

void PowerMeterDevice::handleConnected()
{
    // Set before the signal, so that a slot connected to connected() already sees isConnected()
    // return true.
    m_connected = true;
    emit connected();
}

void PowerMeterDevice::handleDisconnected()
{
    m_connected = false;
    emit disconnected();
}

void PowerMeterDevice::handleError(int code, const QString &message)
{
    // An error leaves m_connected as it is; a failed command does not by itself mean that the link
    // is gone.
    emit errorOccurred(code, message);
}
