#pragma once

// The emulated meter's command interpreter: turns one command line into the
// meter's reply and keeps its state. Not thread-safe; MeterEmulator guards it.

#include "meterstate.h"

#include <QVector>

#include <random>

struct MeterAnswer
{
    enum Kind {
        // text is the reply (without line end).
        Reply,
        // The meter stays silent (an empty line).
        Silent,
        // The command is not known.
        Unknown,
    };
    Kind kind = Reply;
    QByteArray text;
    // How long the meter works before it can answer (zeroing, calibration).
    int busyMs = 0;
};

class MeterModel
{
public:
    MeterModel();

    MeterAnswer answer(const QByteArray &command);

    MeterState &state() { return m_state; }
    const MeterState &state() const { return m_state; }

    // READ? answers these values in turn before it returns to the simulated
    // signal; with repeat they are used over and over.
    void setReadings(const QVector<double> &values, bool repeat);

private:
    double nextReading();
    MeterAnswer answerQuery(const QByteArray &header, const QByteArray &argument);
    MeterAnswer answerSetting(const QByteArray &header, const QByteArray &argument);

    MeterState m_state;
    QVector<double> m_readings;
    int m_nextReading = 0;
    bool m_repeatReadings = false;
    std::mt19937 m_random;
};
