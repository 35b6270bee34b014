#include "freshstartpacer.h"

#include <QTimer>

#include <algorithm>

namespace Profile {

namespace {

// A reading of another prefix, one that cannot be shown and the one after it
// all show at once.
constexpr qint64 burst = 3;

} // namespace

FreshStartPacer::FreshStartPacer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(std::max(1, intervalMs))
    , m_creditMs(burst * m_intervalMs)
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, &FreshStartPacer::allowed);
    m_sinceCounted.start();
}

bool FreshStartPacer::take()
{
    m_creditMs = std::min(burst * m_intervalMs, m_creditMs + m_sinceCounted.restart());
    if (m_creditMs >= m_intervalMs) {
        m_creditMs -= m_intervalMs;
        return true;
    }
    // A timer that fires early only makes the owner ask again.
    if (!m_wait->isActive())
        m_wait->start(int(m_intervalMs - m_creditMs));
    return false;
}

} // namespace Profile
