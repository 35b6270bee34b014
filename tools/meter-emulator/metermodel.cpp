/*
 * Interprets one command line at a time: the text is split into a header and an argument, a header
 * ending in a question mark is looked up as a query, and the rest is treated as a setting. Both
 * paths work on the same MeterState, so a setting shows up in later queries and, for offset and
 * relative mode, in later readings. A refused value of a known setting gives FAIL and leaves the
 * state as it was, while a header or argument form that matches nothing is reported as Unknown for
 * the caller to handle. Nothing here waits or sends.
 */
#include "metermodel.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QByteArray ok = QByteArrayLiteral("OK");
const QByteArray fail = QByteArrayLiteral("FAIL");

// Twelve significant digits without trailing zeros, so 2.45e9 Hz divided by 1e9 is sent as "2.45"
// and a whole value as "1".
QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 12);
}

QByteArray dotted(quint32 address)
{
    return QByteArray::number((address >> 24) & 0xff) + '.'
        + QByteArray::number((address >> 16) & 0xff) + '.'
        + QByteArray::number((address >> 8) & 0xff) + '.' + QByteArray::number(address & 0xff);
}

bool parseDotted(const QByteArray &text, quint32 *address)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QByteArray &part : parts) {
        bool isNumber = false;
        // An empty part, as in "1..2.3", does not convert and is refused here.
        const uint octet = part.toUInt(&isNumber);
        if (!isNumber || octet > 255)
            return false;
        value = (value << 8) | octet;
    }
    *address = value;
    return true;
}

// A number with an optional unit word behind it, as in "2.4GHz" or "5mS".
bool splitQuantity(const QByteArray &text, double *value, QByteArray *unit)
{
    static const QRegularExpression expression(
        QStringLiteral("^([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*([A-Za-z]*)$"));
    const QRegularExpressionMatch match = expression.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return false;
    // The outputs are filled before the final check, so callers must not use them when this
    // returns false. The unit comes back in upper case: "5mS" gives 5 and "MS".
    bool isNumber = false;
    *value = match.captured(1).toDouble(&isNumber);
    *unit = match.captured(2).toUpper().toLatin1();
    return isNumber && std::isfinite(*value);
}

MeterAnswer reply(const QByteArray &text)
{
    MeterAnswer answer;
    answer.text = text;
    return answer;
}

MeterAnswer unknown()
{
    MeterAnswer answer;
    answer.kind = MeterAnswer::Unknown;
    return answer;
}

// "FREQ? MIN" / "FREQ? MAX" / "FREQ?"; anything else is unknown.
template<typename T> bool pickLimit(const QByteArray &argument, T value, T min, T max, T *result)
{
    if (argument.isEmpty())
        *result = value;
    else if (argument == "MIN")
        *result = min;
    else if (argument == "MAX")
        *result = max;
    else
        return false;
    return true;
}

} // namespace

// The fixed seed makes the noise sequence repeat from one model to the next.
MeterModel::MeterModel()
    : m_random(20240611)
{
}

// Replacing the list also starts it from the beginning, even if the old one was half used.
void MeterModel::setReadings(const QVector<double> &values, bool repeat)
{
    m_readings = values;
    m_nextReading = 0;
    m_repeatReadings = repeat;
}

double MeterModel::nextReading()
{
    // Listed values are returned as they are, without offset or noise. With two values a and b, a
    // third call gives a again when repeating, and otherwise a simulated reading.
    if (!m_readings.isEmpty()) {
        if (m_nextReading >= m_readings.size() && m_repeatReadings)
            m_nextReading = 0;
        if (m_nextReading < m_readings.size())
            return m_readings.at(m_nextReading++);
    }
    std::uniform_real_distribution<double> noise(-m_state.noiseDb, m_state.noiseDb);
    const double noiseDb = m_state.noiseDb > 0 ? noise(m_random) : 0.0;
    return m_state.powerDbm + m_state.offsetDb + noiseDb;
}

MeterAnswer MeterModel::answer(const QByteArray &command)
{
    // Trimming also removes a line end that is still attached to the command.
    const QByteArray line = command.trimmed();
    if (line.isEmpty()) {
        MeterAnswer answer;
        answer.kind = MeterAnswer::Silent;
        return answer;
    }
    const int blank = line.indexOf(' ');
    const QByteArray header = (blank < 0 ? line : line.left(blank)).toUpper();
    // Only the first blank separates, so "freq 2.4 GHz" gives the header FREQ and the argument
    // "2.4 GHz" with its inner blank kept.
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
    if (header.endsWith('?'))
        return answerQuery(header, argument.toUpper());
    return answerSetting(header, argument);
}

MeterAnswer MeterModel::answerQuery(const QByteArray &header, const QByteArray &argument)
{
    MeterState &s = m_state;
    if (header == "*IDN?" && argument.isEmpty())
        return reply(s.identity);
    if (header == "UNIT:POW?" && argument.isEmpty())
        return reply(s.powerUnit);
    if (header == "FREQ?") {
        double hz = 0;
        if (!pickLimit(argument, s.frequencyHz, s.frequencyMinHz, s.frequencyMaxHz, &hz))
            return unknown();
        return reply(number(hz / 1e9) + " GHz");
    }
    if (header == "OFFS?") {
        double db = 0;
        if (!pickLimit(argument, s.offsetDb, s.offsetMinDb, s.offsetMaxDb, &db))
            return unknown();
        return reply(number(db));
    }
    if (header == "AVER:COUN?") {
        quint32 count = 0;
        if (!pickLimit(argument, s.avgCount, s.avgCountMin, s.avgCountMax, &count))
            return unknown();
        return reply(QByteArray::number(count));
    }
    if (header == "GATE?") {
        quint32 gate = 0;
        if (!pickLimit(argument, s.gateMs, s.gateMinMs, s.gateMaxMs, &gate))
            return unknown();
        return reply(QByteArray::number(gate));
    }
    if (header == "REL?" && argument.isEmpty())
        return reply(s.relative ? "ON" : "OFF");
    if (header == "READ?" && argument.isEmpty())
        return reply(number(nextReading()));
    // Takes its value from the same sequence as READ?, so either query uses up a listed reading.
    // The stored reference is subtracted whether or not relative mode is on.
    if (header == "READ:REL?" && argument.isEmpty())
        return reply(number(nextReading() - s.relativeReferenceDbm));
    if (argument.isEmpty()) {
        if (header == "COMM:LAN:IP?")
            return reply(dotted(s.lanAddress));
        if (header == "COMM:LAN:SUBN?")
            return reply(dotted(s.lanMask));
        if (header == "COMM:LAN:GATE?")
            return reply(dotted(s.lanGateway));
        if (header == "COMM:LAN:PORT?")
            return reply(QByteArray::number(s.lanPort));
    }
    return unknown();
}

MeterAnswer MeterModel::answerSetting(const QByteArray &header, const QByteArray &argument)
{
    MeterState &s = m_state;
    const QByteArray word = argument.toUpper();

    if (header == "*RST" && argument.isEmpty()) {
        // A fresh state supplies the defaults. Limits, LAN settings, the simulated signal, the
        // stored reference and the run counters keep their values.
        const MeterState defaults;
        s.frequencyHz = defaults.frequencyHz;
        s.offsetDb = defaults.offsetDb;
        s.avgCount = defaults.avgCount;
        s.gateMs = defaults.gateMs;
        s.relative = defaults.relative;
        s.powerUnit = defaults.powerUnit;
        return reply(ok);
    }
    if (header == "UNIT:POW") {
        if (word != "DBM" && word != "W")
            return reply(fail);
        s.powerUnit = word;
        return reply(ok);
    }
    if (header == "FREQ") {
        double value = 0;
        QByteArray unit;
        if (!splitQuantity(argument, &value, &unit))
            return reply(fail);
        // A bare number is in GHz, as in the meter's own replies.
        double scale = 1e9;
        if (unit == "MHZ")
            scale = 1e6;
        else if (unit == "KHZ")
            scale = 1e3;
        else if (unit == "HZ")
            scale = 1;
        else if (!unit.isEmpty() && unit != "GHZ")
            return reply(fail);
        // "2400MHz" becomes 2400 * 1e6 = 2.4e9 Hz, which FREQ? reports as "2.4 GHz". Both limits
        // are themselves allowed.
        const double hz = value * scale;
        if (hz < s.frequencyMinHz || hz > s.frequencyMaxHz)
            return reply(fail);
        s.frequencyHz = hz;
        return reply(ok);
    }
    if (header == "OFFS") {
        double value = 0;
        QByteArray unit;
        if (!splitQuantity(argument, &value, &unit) || (!unit.isEmpty() && unit != "DB"))
            return reply(fail);
        if (value < s.offsetMinDb || value > s.offsetMaxDb)
            return reply(fail);
        s.offsetDb = value;
        return reply(ok);
    }
    if (header == "AVER:COUN") {
        bool isNumber = false;
        const uint count = argument.toUInt(&isNumber);
        if (!isNumber || count < s.avgCountMin || count > s.avgCountMax)
            return reply(fail);
        s.avgCount = count;
        return reply(ok);
    }
    if (header == "GATE") {
        double value = 0;
        QByteArray unit;
        // Whole milliseconds only: "5.0" and "1e2" pass, "2.5" fails. The range is checked while
        // the value is still a double, so the cast below cannot overflow.
        if (!splitQuantity(argument, &value, &unit) || (!unit.isEmpty() && unit != "MS")
            || value != std::floor(value) || value < s.gateMinMs || value > s.gateMaxMs)
            return reply(fail);
        s.gateMs = quint32(value);
        return reply(ok);
    }
    if (header == "REL") {
        if (word == "ON" || word == "1") {
            // The reference is taken only on the change from off to on, so repeating REL ON does
            // not move it. It leaves out the noise: -20 dBm with an offset of 1.5 dB gives -18.5.
            if (!s.relative)
                s.relativeReferenceDbm = s.powerDbm + s.offsetDb;
            s.relative = true;
        } else if (word == "OFF" || word == "0") {
            s.relative = false;
        } else {
            return reply(fail);
        }
        return reply(ok);
    }
    if (header == "CAL:ZERO" && argument.isEmpty()) {
        ++s.zeroRuns;
        MeterAnswer answer = reply(ok);
        // The duration is only passed on with the reply; the run is counted at once.
        answer.busyMs = s.zeroDurationMs;
        return answer;
    }
    if (header == "CAL" && argument.isEmpty()) {
        ++s.calibrationRuns;
        MeterAnswer answer = reply(ok);
        answer.busyMs = s.calibrationDurationMs;
        return answer;
    }
    if (header == "COMM:LAN:PORT") {
        bool isNumber = false;
        const uint port = argument.toUInt(&isNumber);
        // Checked before the narrowing to 16 bits, which would otherwise turn 65537 into port 1.
        if (!isNumber || port < 1 || port > 65535)
            return reply(fail);
        s.lanPort = quint16(port);
        return reply(ok);
    }
    if (header == "COMM:LAN:SUBN" || header == "COMM:LAN:GATE" || header == "COMM:LAN:IP") {
        quint32 address = 0;
        if (!parseDotted(argument, &address))
            return reply(fail);
        if (header == "COMM:LAN:SUBN")
            s.lanMask = address;
        else if (header == "COMM:LAN:GATE")
            s.lanGateway = address;
        else
            s.lanAddress = address;
        return reply(ok);
    }
    return unknown();
}
