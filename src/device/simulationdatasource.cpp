#include "simulationdatasource.h"

#include <QtMath>

#include <algorithm>
#include <numeric>

namespace {

// The noise formula expects values from 0 to this bound, both included.
constexpr int noiseMax = 32767;
constexpr double sinePeriodMs = 5000.0;

} // namespace

SimulationDataSource::SimulationDataSource(QObject *parent)
    : QObject(parent)
    , m_timer(this)
    , m_noise(QRandomGenerator::global()->generate())
{
    m_timer.setInterval(std::max(1, m_gateMs));
    connect(&m_timer, &QTimer::timeout, this, &SimulationDataSource::onTimerTick);
}

void SimulationDataSource::seedNoise(quint32 seed)
{
    m_noise.seed(seed);
}

void SimulationDataSource::start()
{
    m_running = true;
    m_history.clear();
    m_elapsedMs = 0;
    m_timer.start();
}

void SimulationDataSource::stop()
{
    m_running = false;
    m_timer.stop();
}

void SimulationDataSource::setFrequency(double hz)
{
    // The simulated signal does not depend on the frequency.
    Q_UNUSED(hz);
}

void SimulationDataSource::setOffset(double db)
{
    m_offsetDb = db;
}

void SimulationDataSource::setAvgCount(int count)
{
    count = std::max(1, count);
    if (count == m_avgCount)
        return;
    m_avgCount = count;
    // Readings taken over another window would give a misleading average.
    m_history.clear();
}

void SimulationDataSource::setGate(int gateMs)
{
    gateMs = std::max(1, gateMs);
    if (gateMs == m_gateMs)
        return;
    m_gateMs = gateMs;
    m_timer.setInterval(gateMs);
}

void SimulationDataSource::setRelative(bool enabled)
{
    // Relative readings are formed by the views; the source always gives dBm.
    Q_UNUSED(enabled);
}

void SimulationDataSource::onTimerTick()
{
    if (!m_running)
        return;

    // Simulated time follows the tick count, so a late tick does not skip phase.
    m_elapsedMs += m_timer.interval();
    const double r = m_noise.bounded(noiseMax + 1);
    const double power = 5.0 * qSin(2.0 * M_PI * m_elapsedMs / sinePeriodMs) - 10.0
        + (r / noiseMax - 0.5) + m_offsetDb;

    m_history.append(power);
    while (m_history.size() > m_avgCount)
        m_history.removeFirst();

    const double pk = *std::max_element(m_history.cbegin(), m_history.cend());
    const double avg
        = std::accumulate(m_history.cbegin(), m_history.cend(), 0.0) / m_history.size();
    emit measurementReady(power, pk, avg);
}
