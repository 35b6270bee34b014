#pragma once

// The power meter as the rest of the application sees it. It lives on the GUI
// thread, runs a DeviceWorker on a thread of its own, forwards every command
// to it as a queued call and relays what the worker reports; no call waits
// for the meter, except destruction, which waits for the link to close.

#include <QObject>
#include <QString>
#include <QThread>

class DeviceWorker;

class PowerMeterDevice : public QObject
{
    Q_OBJECT

public:
    explicit PowerMeterDevice(QObject *parent = nullptr);
    ~PowerMeterDevice() override;

    // True between the relayed connected() and the next disconnected() or
    // close().
    bool isConnected() const;

    // The meter access layer's version as "major.minor.patch".
    static QString apiVersion();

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
    // Every call made before markQueue(mark) has been carried out, and its
    // failure, if any, reported.
    void queueMarkReached(int mark);

public slots:
    void open(const QString &portName, int baudRate);
    void openEth(const QString &ipAddress, int port);
    void close();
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
    void markQueue(int mark);

private slots:
    void handleConnected();
    void handleDisconnected();
    void handleError(int code, const QString &message);

private:
    DeviceWorker *m_worker = nullptr;
    QThread m_thread;
    bool m_connected = false;
};
