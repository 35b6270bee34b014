#pragma once

// Small pieces shared by the statistics chart benchmarks: a synthetic clock
// start, a noisy reading, and a settings folder of their own so that the
// chart's settings hub writes nothing elsewhere.

#include "configdir.h"
#include "median.h"
#include "processstats.h"
#include "statisticssamplestore.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace bench {

// On every slot boundary of every level.
constexpr qint64 clockStart = 1699999980000;

// A reading near -20 dBm with noise of up to +-noiseDb, the same sequence
// for every run.
inline Continuous::Internal::StatisticsPendingSample reading(qint64 time, std::uint64_t &state,
                                                             double noiseDb = 3.0)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double noise = (double(state >> 40) / double(1 << 24) * 2.0 - 1.0) * noiseDb;
    Continuous::Internal::StatisticsPendingSample e;
    e.time = time;
    e.value = -20.0 + noise;
    e.peak = -17.0 + noise / 2.0;
    e.average = -20.0 + noise / 4.0;
    return e;
}

// A configuration folder that lives as long as the benchmark.
class SettingsFolder
{
public:
    SettingsFolder()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("configuration"));
        setApplicationDirOverride(m_dir.path());
    }
    ~SettingsFolder() { setApplicationDirOverride(QString()); }

private:
    QTemporaryDir m_dir;
};

} // namespace bench
