#pragma once

// Owns the meter connection and does all talking to the meter. It lives on the
// device thread of PowerMeterDevice, which reaches its slots by queued calls
// by name; every failure leaves it as a signal with a status code and name.

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>

class QTimer;
struct MeterHandle;

class DeviceWorker : public QObject
{
    Q_OBJECT

public:
    explicit DeviceWorker(QObject *parent = nullptr);
    ~DeviceWorker() override;

    // May be called from any thread, ahead of the queued shutdown: queued
    // calls that would talk to the meter are dropped from then on, and an
    // operation in progress stops after its current exchange, so that
    // nothing but that exchange is waited for.
    void requestShutdown();

public slots:
    void initialize();
    void shutdown();
    void openSerial(const QString &portName, int baudRate);
    void openEth(const QString &ipAddress, int port);
    void closeDevice();
    void startMeasurement();
    void stopMeasurement();
    void setUpdateInterval(int intervalMs);
    void setFrequency(double hz);
    void setOffset(double db);
    void setAvgCount(int count);
    void setGate(int gateMs);
    void setRelative(bool enabled);
    void queryEthConfig();
    void configureEth(const QString &ipAddress, int port, const QString &subnetMask,
                      const QString &gateway);
    void zeroSensorAsync();
    void calibrate0dBmAsync();
    void pollMeasurement();
    void markQueue(int mark);

signals:
    void connected();
    void disconnected();
    void deviceIdnReady(const QString &idn);
    void deviceSettingsReady(double frequencyHz, double offsetDb, int avgCount,
                             bool relativeEnabled);
    void gateReady(int gateMs);
    void frequencyRangeReady(double minHz, double maxHz);
    void offsetRangeReady(double minDb, double maxDb);
    void averageCountRangeReady(int minCount, int maxCount);
    void measurementReady(double power, double pk, double avg);
    void errorOccurred(int code, const QString &message);
    void zeroSensorFinished(bool ok);
    void calibrate0dBmFinished(bool ok);
    void ethConfigReady(const QString &ipAddress, int port, const QString &subnetMask,
                        const QString &gateway);
    void ethConfigFinished(bool ok, const QString &message);
    void queueMarkReached(int mark);

private:
    bool shutdownRequested() const;
    void emitError(int code);
    void closeLink();
    void readMeterInformation();
    // Exclusive operations stop polling for their duration; the return value
    // says whether it has to be resumed.
    bool beginExclusive();
    void endExclusive(bool resumePolling);

    MeterHandle *m_handle = nullptr;
    QTimer *m_pollTimer = nullptr;
    bool m_measuring = false;
    bool m_busy = false;
    QVector<double> m_window;
    int m_avgCount = 1;
    int m_gateMs = 5;
    // The gate time the connected meter is known to run with; 0 while it is
    // not known (no link, or a new link not yet given one). A meter keeps
    // its own gate from before the connection, so only this tells whether
    // a gate needs sending.
    int m_meterGateMs = 0;
    std::atomic<bool> m_shutdownRequested {false};
};
