#pragma once

// Produces power readings without a meter: a slow sine about -10 dBm with a
// little noise, on a timer of its own in the GUI thread. It offers the same
// measurement signal and setting slots as PowerMeterDevice, so the shell can
// feed the views from either.

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QVector>

class SimulationDataSource : public QObject
{
    Q_OBJECT

public:
    explicit SimulationDataSource(QObject *parent = nullptr);

    // Restarts the noise sequence, so tests can reproduce every reading.
    void seedNoise(quint32 seed);

signals:
    void measurementReady(double power, double pk, double avg);

public slots:
    void start();
    void stop();
    void setFrequency(double hz);
    void setOffset(double db);
    void setAvgCount(int count);
    void setGate(int gateMs);
    void setRelative(bool enabled);
    void onTimerTick();

private:
    QTimer m_timer;
    QRandomGenerator m_noise;
    bool m_running = false;
    double m_offsetDb = 0.0;
    int m_avgCount = 1;
    int m_gateMs = 5;
    QVector<double> m_history;
    int m_elapsedMs = 0;
};
