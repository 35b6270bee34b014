/*
 * Keeps the program's settings in memory and on disk behind one shared object. Construction fills
 * the members with defaults, then reads the INI files, the device list and last the JSON document,
 * which needs a value from Settings.ini. A typical setter brings its argument into range, returns
 * early when nothing changes, stores the value, emits a signal where one exists and then persists.
 * Two ways lead to disk: save() rebuilds the whole of continuous_settings.json from the members,
 * while the language, theme, power-on and geometry setters write just their own INI keys. Window
 * and gate depend on each other, so their setters meet in applyWindowAndGate.
 */
#include "settingsmanager.h"

#include "configdir.h"
#include "jsonread.h"
#include "safewrite.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QSettings>
#include <QVariant>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <cmath>

using Continuous::Internal::GraphConfig;
using Continuous::Internal::GraphModeConfig;

namespace {

// The two INI files are updated key by key and the JSON document is replaced whole;
// device_info.xml is read here and not written.
const char settingsIniName[] = "Settings.ini";
const char powerOnIniName[] = "power_on_state.ini";
const char deviceInfoName[] = "device_info.xml";
const char continuousJsonName[] = "continuous_settings.json";

// Serves as the initial address and as the replacement for a blank one, both in load() and in
// setEthAddress().
const char defaultEthAddress[] = "192.168.1.1";

// Both lower bounds are 5 and the largest gate lies far below the largest window, so a window can
// be raised to hold any permitted gate and a gate can be lowered to fit any permitted window.
const int minWindowMs = 5;
const int maxWindowMs = 5000;
const int minGateMs = 5;
const int maxGateMs = 200;
// From a fifth of a second to 24 hours (24 * 3600 * 1000 ms).
const int minGraphRangeMs = 200;
const int maxGraphRangeMs = 86400000;

bool startupVerbose()
{
    // Read once at the first call and kept for the run. An unset variable or one that is not a
    // number gives 0, which means quiet.
    static const bool verbose = qEnvironmentVariableIntValue("CVL_STARTUP_VERBOSE_LOG") != 0;
    return verbose;
}

bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative to the smaller operand, so it vanishes at zero: 0.0 equals exactly
    // 0.0, and a tiny value such as 1e-15 counts as a change from it.
    return qFuzzyCompare(a, b);
}

// Two decimals, halves away from zero. Values so large that cents overflow
// keep their value.
double roundToCents(double value)
{
    // 1.239 becomes 123.9, then 124, then 1.24; -0.125 becomes -12.5, then -13, then -0.13.
    const double rounded = std::round(value * 100.0) / 100.0;
    return std::isfinite(rounded) ? rounded : value;
}

// A window of n readings of one gate each, without int overflow.
int windowForCount(int gate, int count)
{
    // Gate 5 and count 100 give 500 ms; gate 200 and count 100 give 20000, which is cut to 5000.
    // The bound is applied in 64 bits, so the cast back to int cannot lose anything.
    const qint64 product = qint64(qMax(gate, 1)) * qint64(qMax(count, 1));
    return int(qBound<qint64>(minWindowMs, product, maxWindowMs));
}

// Settings.ini and power_on_state.ini hold UTF-8 text, so that values typed
// into the files by hand (a language name, a preset path) read as written.
void prepareIni(QSettings &settings)
{
    // Callers do this right after construction, before the first value is read, because the codec
    // decides how the file's bytes are decoded.
    settings.setIniCodec("UTF-8");
}

// A failed write leaves the file as it was and is reported as a warning;
// the hub keeps the new value for this run.
void writeIniValue(const char *fileName, const QString &key, const QVariant &value)
{
    // One call stages, reads back and replaces the complete file, so the setters compare with the
    // held value first and skip needless writes.
    writeIniValueSafely(configFile(QString::fromLatin1(fileName)), key, value);
}

QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// Documents of older layouts gave the chart as flat keys with point counts;
// build the per-mode objects the current layout reads.
QJsonObject migrateLegacyGraph(QJsonObject graph)
{
    // The two modes are tested separately, so a document that already has one of the objects keeps
    // it unchanged and gets just the other one built. An empty object gets both, filled with the
    // fallback numbers below.
    if (!graph.contains(QStringLiteral("absolute"))) {
        QJsonObject absolute;
        if (graph.contains(QStringLiteral("pointCount")))
            absolute.insert(QStringLiteral("pointCount"),
                            graph.value(QStringLiteral("pointCount")));
        // A stored count of 1000 becomes 50000 ms. Without a count the fallback 60000 passes
        // through the conversion unchanged and gives one minute.
        absolute.insert(
            QStringLiteral("xAxisRangeMs"),
            legacyPointCountToMs(JsonRead::integer(graph, QStringLiteral("pointCount"), 60000)));
        absolute.insert(QStringLiteral("scalePerGrid"),
                        JsonRead::number(graph, QStringLiteral("scalePerGrid"), 10.0));
        // The fallbacks are nested: displayOffset first, then the flat key yMax, then 30.
        absolute.insert(QStringLiteral("displayOffset"),
                        JsonRead::number(graph, QStringLiteral("displayOffset"),
                                         JsonRead::number(graph, QStringLiteral("yMax"), 30.0)));
        graph.insert(QStringLiteral("absolute"), absolute);
    }
    if (!graph.contains(QStringLiteral("relative"))) {
        // The relative mode has its own flat keys and its own fallbacks, 2 per grid and an offset
        // of 10. They match the defaults that load() sets for this mode, so change both together.
        const int points = JsonRead::integer(graph, QStringLiteral("relativePointCount"), 60000);
        QJsonObject relative;
        relative.insert(QStringLiteral("pointCount"), points);
        relative.insert(QStringLiteral("xAxisRangeMs"), legacyPointCountToMs(points));
        relative.insert(QStringLiteral("scalePerGrid"),
                        JsonRead::number(graph, QStringLiteral("relativeScalePerGrid"), 2.0));
        relative.insert(QStringLiteral("displayOffset"),
                        JsonRead::number(graph, QStringLiteral("relativeDisplayOffset"), 10.0));
        graph.insert(QStringLiteral("relative"), relative);
    }
    // The flat keys remain in the returned object beside the new ones; the parameter is a copy, so
    // the caller's object is not altered.
    return graph;
}

} // namespace

// The limits describe the same span in all four units, 1 kHz to 40 GHz: 0.000001 GHz, 0.001 MHz, 1
// kHz and 1000 Hz are the same lower end. A change to one pair has to be carried over to the
// others.
double clampFrequency(double value, const QString &unit)
{
    // qBound applies the upper bound first, so not-a-number ends at the lower.
    if (unit == QLatin1String("GHz"))
        return qBound(0.000001, value, 40.0);
    if (unit == QLatin1String("MHz"))
        return qBound(0.001, value, 40000.0);
    if (unit == QLatin1String("kHz"))
        return qBound(1.0, value, 40000000.0);
    if (unit == QLatin1String("Hz"))
        return qBound(1000.0, value, 40000000000.0);
    // An unknown unit has no known limits, so the number passes unchanged.
    return value;
}

// Gives the number of hertz in one unit. Zero marks an unknown unit, and setFrequencyUnit tests
// for it before it divides by the factor.
double frequencyUnitFactor(const QString &unit)
{
    if (unit == QLatin1String("GHz"))
        return 1e9;
    if (unit == QLatin1String("MHz"))
        return 1e6;
    if (unit == QLatin1String("kHz"))
        return 1e3;
    if (unit == QLatin1String("Hz"))
        return 1.0;
    return 0.0;
}

// Turns an old point count into a time span by ranges. Below 100, zero and negatives included, the
// result is one minute; 100 to 5000 count as points of 50 ms, so 100 gives 5000 ms and 5000 gives
// 250000 ms. Larger numbers are taken as milliseconds already, so 6000 stays 6000, apart from the
// special case below.
int legacyPointCountToMs(int pointCount)
{
    if (pointCount < 100)
        return 60000;
    if (pointCount <= 5000)
        return 50 * pointCount;
    // 45 000 was the old default span in points; it meant one minute.
    if (pointCount == 45000)
        return 60000;
    return qBound(minGraphRangeMs, pointCount, maxGraphRangeMs);
}

// The stored text may be either a port name or a system location, and a match is returned in the
// form it was stored.
QString chooseSerialPort(const QString &stored, const QStringList &portNames,
                         const QStringList &systemLocations)
{
    if (portNames.contains(stored) || systemLocations.contains(stored))
        return stored;
    // The stored port is absent, so the first one found is taken; value(0) on an empty list gives
    // an empty string instead of an out-of-range access.
    return portNames.value(0);
}

SettingsManager *SettingsManager::instance()
{
    // Constructed at the first call, which is therefore the moment the settings files are read,
    // and destroyed at program exit.
    static SettingsManager manager;
    return &manager;
}

// These values are what remains when a file is missing, since loadSettingsIni passes the current
// member as the default for its keys. load() repeats several of them as literals for keys missing
// from its document, for example dBm, GHz and None, so a changed default must be changed in both
// places.
SettingsManager::SettingsManager()
    : m_unit(QStringLiteral("dBm"))
    , m_system(QStringLiteral("PM-40"))
    , m_frequencyUnit(QStringLiteral("GHz"))
    , m_powerUnits({QStringLiteral("dBm"), QStringLiteral("W"), QStringLiteral("dBmV"),
                    QStringLiteral("dBuV")})
    , m_frequencyUnits({QStringLiteral("GHz"), QStringLiteral("MHz"), QStringLiteral("kHz"),
                        QStringLiteral("Hz")})
    , m_serialBaudRateOptions({QStringLiteral("9600"), QStringLiteral("19200"),
                               QStringLiteral("38400"), QStringLiteral("57600"),
                               QStringLiteral("115200"), QStringLiteral("230400"),
                               QStringLiteral("460800"), QStringLiteral("921600")})
    , m_serialDataBitsOptions(
          {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")})
    , m_serialParityOptions({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                             QStringLiteral("Mark"), QStringLiteral("Space")})
    , m_serialStopBitsOptions({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")})
    , m_serialParity(QStringLiteral("None"))
    , m_ethAddress(QString::fromLatin1(defaultEthAddress))
    , m_language(QStringLiteral("English"))
    , m_theme(QStringLiteral("Dark"))
    , m_powerOnState(QStringLiteral("Default"))
    , m_startProfileType(QStringLiteral("Default"))
    , m_windowSize(850, 580)
    , m_minimumSize(824, 530)
{
    // Must come before load(), which carries the point limit read here from Settings.ini into the
    // chart configuration it builds.
    loadSettingsIni();
    loadDeviceInfo();
    load();
}

SettingsManager::~SettingsManager() = default;

// The count is not stored but derived from window and gate, rounded half up: 500 / 5 gives 100,
// and 500 / 200 = 2.5 gives 3. The qMax calls rule out a division by zero and a count below 1.
int SettingsManager::avgCount() const
{
    const double ratio = double(qMax(m_windowMs, 1)) / double(qMax(m_gate, 1));
    return qMax(1, int(ratio + 0.5));
}

// ---- Measurement settings ------------------------------------------------

void SettingsManager::setFrequency(double v)
{
    // Clamped before the comparison, so a request beyond the limit does nothing when the limit is
    // already held: 50 GHz becomes 40, and a second such call returns early.
    v = clampFrequency(v, m_frequencyUnit);
    if (fuzzyEqual(v, m_frequency))
        return;
    m_frequency = v;
    emit frequencyChanged(m_frequency);
    // Listeners run before the file is written. If one of them changes another setting, that call
    // saves too, and this later save writes the members as they then stand.
    save();
}

void SettingsManager::setOffset(double v)
{
    // Rounded and bounded before the comparison, so 1.234 is no change while 1.23 is held. A value
    // that is not a number ends at -100.
    v = qBound(-100.0, roundToCents(v), 100.0);
    if (fuzzyEqual(v, m_offset))
        return;
    m_offset = v;
    emit offsetChanged(m_offset);
    save();
}

void SettingsManager::setAvgCount(int v)
{
    // A count is applied by choosing a window for the current gate, so avgCount() can later report
    // less than was asked: with gate 200, a request for 100 gives a 5000 ms window and a count of
    // 25.
    const int window = windowForCount(m_gate, v);
    const int gate = window < m_gate ? qBound(minGateMs, window, maxGateMs) : m_gate;
    applyWindowAndGate(window, gate, SignalOrder::WindowFirst);
}

void SettingsManager::setWindowMs(int v)
{
    const int window = qBound(minWindowMs, v, maxWindowMs);
    // A window shorter than the gate could not hold one reading, so the gate shrinks with it: with
    // gate 200, a window of 50 brings the gate to 50. A longer window leaves the gate alone.
    const int gate = window < m_gate ? qBound(minGateMs, window, maxGateMs) : m_gate;
    applyWindowAndGate(window, gate, SignalOrder::WindowFirst);
}

void SettingsManager::setGate(int v)
{
    const int gate = qBound(minGateMs, v, maxGateMs);
    // The opposite direction of setWindowMs: the gate wins and the window grows to hold it. With
    // window 50, a gate of 100 gives window 100 and thus a count of 1.
    const int window = gate > m_windowMs ? qMin(gate, maxWindowMs) : m_windowMs;
    applyWindowAndGate(window, gate, SignalOrder::GateFirst);
}

// Expects values that the callers have already bounded and matched; it does no range checks of its
// own.
void SettingsManager::applyWindowAndGate(int window, int gate, SignalOrder order)
{
    // Taken before the members change, because the count is computed from them and the old one
    // could not be recovered afterwards.
    const int oldCount = avgCount();
    const bool windowChanged = window != m_windowMs;
    const bool gateChanged = gate != m_gate;
    if (!windowChanged && !gateChanged)
        return;
    // Both members are stored before the first signal, so a slot that reads the other value sees
    // the new pair and not a mixture.
    m_windowMs = window;
    m_gate = gate;
    // The value the caller edited is announced first, and the one adjusted to fit it follows.
    if (order == SignalOrder::GateFirst) {
        // The qualifier is needed because the local flag of the same name hides the signal.
        if (gateChanged)
            emit this->gateChanged(m_gate);
        if (windowChanged)
            emit windowMsChanged(m_windowMs);
    } else {
        if (windowChanged)
            emit windowMsChanged(m_windowMs);
        if (gateChanged)
            emit this->gateChanged(m_gate);
    }
    // Announced when the rounded count differs: at window 500, moving the gate from 5 to 10 takes
    // it from 100 to 50. Doubling both window and gate changes both values but not the count.
    const int count = avgCount();
    if (count != oldCount)
        emit avgCountChanged(count);
    save();
}

void SettingsManager::setRelative(bool v)
{
    // The chart follows the mode even when the hub already holds it.
    m_graphConfig.relativeMode = v;
    // A configuration passed to setGraphConfig brings its own mode flag, so the chart's flag can
    // differ from v even while m_relative equals it. In that case the flag is corrected above
    // without a signal or a save.
    if (v == m_relative)
        return;
    m_relative = v;
    emit relativeChanged(m_relative);
    save();
}

void SettingsManager::setRelativeValue(double v)
{
    if (fuzzyEqual(v, m_relativeValue))
        return;
    m_relativeValue = v;
    // There is no save() here and the document has no key for this value, so it lasts for the
    // current run.
    emit relativeValueChanged(m_relativeValue);
}

void SettingsManager::setUnit(const QString &v)
{
    if (v == m_unit)
        return;
    m_unit = v;
    emit unitChanged(m_unit);
    save();
}

void SettingsManager::setSystem(const QString &v)
{
    if (v == m_system)
        return;
    m_system = v;
    emit systemChanged(m_system);
    save();
}

void SettingsManager::setFrequencyUnit(const QString &v)
{
    if (v == m_frequencyUnit)
        return;
    // The physical frequency is kept and the number converted: 2.4 GHz to MHz is 2.4 * 1e9 / 1e6 =
    // 2400. The old factor must be read before m_frequencyUnit is overwritten below. If either
    // unit is unknown the number stays as it is.
    const double old = m_frequency;
    const double from = frequencyUnitFactor(m_frequencyUnit);
    const double to = frequencyUnitFactor(v);
    if (from > 0.0 && to > 0.0)
        m_frequency = clampFrequency(old * from / to, v);
    m_frequencyUnit = v;
    // Number and unit are both in place before this signal, so a slot that reads the two gets a
    // matching pair. The frequency signal follows when the number has changed.
    emit frequencyUnitChanged(m_frequencyUnit);
    if (!fuzzyEqual(m_frequency, old))
        emit frequencyChanged(m_frequency);
    save();
}

void SettingsManager::setAnalog(bool v)
{
    if (v == m_analog)
        return;
    m_analog = v;
    emit analogChanged(m_analog);
    save();
}

void SettingsManager::setStatistics(bool v)
{
    if (v == m_statistics)
        return;
    m_statistics = v;
    emit statisticsChanged(m_statistics);
    save();
}

// ---- Chart configuration -------------------------------------------------

GraphModeConfig &SettingsManager::graphMode(bool relative)
{
    // Returns a reference into m_graphConfig, so the setters that write through it change the live
    // configuration directly.
    return relative ? m_graphConfig.relative : m_graphConfig.absolute;
}

void SettingsManager::graphChanged()
{
    // One signal stands for any change of the chart, so listeners have to read the configuration
    // again to find out what differs.
    emit graphSettingsChanged();
    save();
}

void SettingsManager::setGraphPointCount(int v)
{
    // The form without a mode addresses the absolute chart.
    setGraphPointCount(v, false);
}

void SettingsManager::setGraphPointCount(int v, bool relative)
{
    GraphModeConfig &mode = graphMode(relative);
    // Here v is a time span in milliseconds, in spite of the method's name; the point counts of
    // old documents are converted during loading and do not pass through here.
    const int range = qBound(minGraphRangeMs, v, maxGraphRangeMs);
    if (range == mode.xAxisRangeMs)
        return;
    mode.xAxisRangeMs = range;
    graphChanged();
}

void SettingsManager::setGraphScalePerGrid(double v, bool relative)
{
    GraphModeConfig &mode = graphMode(relative);
    // The lower bound first in qMax, so that not-a-number ends at it.
    const double scale = qMax(0.001, Continuous::Internal::roundHalfUp(v));
    // Compared after rounding and the lower bound, so zero and negative requests become 0.001 and
    // repeating one has no further effect.
    if (fuzzyEqual(scale, mode.scalePerGrid))
        return;
    mode.scalePerGrid = scale;
    graphChanged();
}

void SettingsManager::setGraphDisplayOffset(double v, bool relative)
{
    // A top that is not a number has no place on the axis; keep the current one.
    if (!std::isfinite(v))
        return;
    GraphModeConfig &mode = graphMode(relative);
    const double top = Continuous::Internal::roundHalfUp(v);
    if (fuzzyEqual(top, mode.displayOffset))
        return;
    mode.displayOffset = top;
    graphChanged();
}

// Line width, grid and curve visibility belong to the chart as a whole, so these setters take no
// mode argument, unlike the range, scale and offset.
void SettingsManager::setGraphLineWidth(int v)
{
    if (v == m_graphConfig.lineWidth)
        return;
    m_graphConfig.lineWidth = v;
    graphChanged();
}

void SettingsManager::setGraphGridVisible(bool v)
{
    if (v == m_graphConfig.gridVisible)
        return;
    m_graphConfig.gridVisible = v;
    graphChanged();
}

void SettingsManager::setGraphRealtimeVisible(bool v)
{
    if (v == m_graphConfig.realtimeVisible)
        return;
    m_graphConfig.realtimeVisible = v;
    graphChanged();
}

void SettingsManager::setGraphAverageVisible(bool v)
{
    if (v == m_graphConfig.averageVisible)
        return;
    m_graphConfig.averageVisible = v;
    graphChanged();
}

void SettingsManager::setGraphPeakVisible(bool v)
{
    if (v == m_graphConfig.peakVisible)
        return;
    m_graphConfig.peakVisible = v;
    graphChanged();
}

void SettingsManager::setGraphConfig(GraphConfig cfg)
{
    // Equality is that of the persisted form: the point limit and the mode
    // flag do not count.
    if (cfg.toJson() == m_graphConfig.toJson())
        return;
    // Normalising comes after the comparison, so a configuration that differs from the held one as
    // passed is announced and saved even if normalising makes the two alike. It works on the
    // by-value parameter and leaves the caller's object alone.
    cfg.normalize();
    // Takes over the whole configuration, including the point limit and mode flag that the
    // comparison above ignores.
    m_graphConfig = cfg;
    graphChanged();
}

// ---- Link settings -------------------------------------------------------

void SettingsManager::setSerialPort(const QString &v)
{
    // The link setters save without emitting a signal, so a user of these values has to read them
    // from the hub again. At the next start, load() replaces a port that is no longer present.
    if (v == m_serialPort)
        return;
    m_serialPort = v;
    save();
}

void SettingsManager::setSerialBaudRate(int v)
{
    if (v == m_serialBaudRate)
        return;
    m_serialBaudRate = v;
    save();
}

void SettingsManager::setSerialDataBits(int v)
{
    if (v == m_serialDataBits)
        return;
    m_serialDataBits = v;
    save();
}

void SettingsManager::setSerialParity(const QString &v)
{
    if (v == m_serialParity)
        return;
    m_serialParity = v;
    save();
}

void SettingsManager::setSerialStopBits(int v)
{
    if (v == m_serialStopBits)
        return;
    m_serialStopBits = v;
    save();
}

void SettingsManager::setEthAddress(const QString &v)
{
    const QString trimmed = v.trimmed();
    if (trimmed == m_ethAddress)
        return;
    // Blank text falls back to the default, as in load(), so the held address is never empty.
    m_ethAddress = trimmed.isEmpty() ? QString::fromLatin1(defaultEthAddress) : trimmed;
    save();
}

void SettingsManager::setEthPort(int v)
{
    // Keeps the number a usable TCP or UDP port: 0 becomes 1, and 70000 becomes 65535.
    v = qBound(1, v, 65535);
    if (v == m_ethPort)
        return;
    m_ethPort = v;
    save();
}

// ---- Appearance, power-on and geometry -----------------------------------

void SettingsManager::setLanguage(const QString &v)
{
    if (v == m_language)
        return;
    m_language = v;
    // Records the name for the next start and nothing more; installing the translator is the work
    // of LanguageManager, which is not called from here.
    writeIniValue(settingsIniName, QStringLiteral("APP/Language"), m_language);
}

void SettingsManager::setTheme(const QString &v)
{
    if (v == m_theme)
        return;
    m_theme = v;
    writeIniValue(settingsIniName, QStringLiteral("APP/Theme"), m_theme);
}

void SettingsManager::setPowerOnState(const QString &v)
{
    if (v == m_powerOnState)
        return;
    m_powerOnState = v;
    // Goes to power_on_state.ini, which loadSettingsIni reads after Settings.ini, so the value
    // written here overrides one under the same key there.
    writeIniValue(powerOnIniName, QStringLiteral("APP/PowerOnState"), m_powerOnState);
}

void SettingsManager::setPowerOnPresetFile(const QString &v)
{
    if (v == m_powerOnPresetFile)
        return;
    m_powerOnPresetFile = v;
    writeIniValue(powerOnIniName, QStringLiteral("APP/PowerOnPresetFile"), m_powerOnPresetFile);
}

void SettingsManager::setMainWindowX(int x)
{
    if (x == m_mainWindowX)
        return;
    m_mainWindowX = x;
    writeIniValue(settingsIniName, QStringLiteral("APP/MainWindowX"), m_mainWindowX);
}

void SettingsManager::setMainWindowY(int y)
{
    if (y == m_mainWindowY)
        return;
    m_mainWindowY = y;
    writeIniValue(settingsIniName, QStringLiteral("APP/MainWindowY"), m_mainWindowY);
}

void SettingsManager::setMinibarX(int x)
{
    if (x == m_minibarX)
        return;
    m_minibarX = x;
    writeIniValue(settingsIniName, QStringLiteral("APP/MinibarX"), m_minibarX);
}

void SettingsManager::setMinibarY(int y)
{
    if (y == m_minibarY)
        return;
    m_minibarY = y;
    writeIniValue(settingsIniName, QStringLiteral("APP/MinibarY"), m_minibarY);
}

void SettingsManager::setWindowSize(const QSize &size)
{
    if (size == m_windowSize)
        return;
    // The size is stored as given. The minimum is enforced at the next start, when loadSettingsIni
    // expands the stored size.
    m_windowSize = size;
    writeIniValue(settingsIniName, QStringLiteral("APP/WindowWidth"), m_windowSize.width());
    writeIniValue(settingsIniName, QStringLiteral("APP/WindowHeight"), m_windowSize.height());
}

// ---- Settings.ini, power_on_state.ini, device_info.xml -------------------

void SettingsManager::loadSettingsIni()
{
    const QString path = configFile(QString::fromLatin1(settingsIniName));
    if (QFile::exists(path)) {
        QSettings ini(path, QSettings::IniFormat);
        prepareIni(ini);
        m_language = ini.value(QStringLiteral("APP/Language"), m_language).toString();
        // The current member is the default for a missing key. A key that is present but holds no
        // number reads as 0 through toInt, not as the default.
        m_quakeTime = ini.value(QStringLiteral("APP/QuakeTime"), m_quakeTime).toInt();
        m_startProfileType
            = ini.value(QStringLiteral("APP/StartProfileType"), m_startProfileType).toString();
        m_autoUpdateTimeFromGNSS
            = ini.value(QStringLiteral("APP/AutoUpdateTimeFromGNSS"), m_autoUpdateTimeFromGNSS)
                  .toBool();
        m_brightness = ini.value(QStringLiteral("APP/Brightness"), m_brightness).toInt();
        m_theme = ini.value(QStringLiteral("APP/Theme"), m_theme).toString();
        // "APP/StartSetting" is the older name of the key; it is only read.
        m_powerOnState = ini.value(QStringLiteral("APP/PowerOnState"),
                                   ini.value(QStringLiteral("APP/StartSetting"), m_powerOnState))
                             .toString();
        m_powerOnPresetFile
            = ini.value(QStringLiteral("APP/PowerOnPresetFile"), m_powerOnPresetFile).toString();
        m_recordDeviceHistory
            = ini.value(QStringLiteral("Debug/RecordDeviceHistory"), m_recordDeviceHistory)
                  .toBool();
        const int width
            = ini.value(QStringLiteral("APP/WindowWidth"), m_windowSize.width()).toInt();
        const int height
            = ini.value(QStringLiteral("APP/WindowHeight"), m_windowSize.height()).toInt();
        const int minWidth
            = ini.value(QStringLiteral("APP/MinimumWidth"), m_minimumSize.width()).toInt();
        const int minHeight
            = ini.value(QStringLiteral("APP/MinimumHeight"), m_minimumSize.height()).toInt();
        // The order matters: the minimum is first raised to at least 824 x 530, then the window to
        // that minimum. expandedTo treats width and height separately, so a stored 800 x 600
        // becomes 824 x 600.
        m_minimumSize = QSize(minWidth, minHeight).expandedTo(QSize(824, 530));
        m_windowSize = QSize(width, height).expandedTo(m_minimumSize);
        m_mainWindowX = ini.value(QStringLiteral("APP/MainWindowX"), m_mainWindowX).toInt();
        m_mainWindowY = ini.value(QStringLiteral("APP/MainWindowY"), m_mainWindowY).toInt();
        m_minibarX = ini.value(QStringLiteral("APP/MinibarX"), m_minibarX).toInt();
        m_minibarY = ini.value(QStringLiteral("APP/MinibarY"), m_minibarY).toInt();
        m_updateInterval
            = ini.value(QStringLiteral("APP/UpdateInterval"), m_updateInterval).toInt();
        m_editStatusTimeout
            = ini.value(QStringLiteral("APP/EditStatusTimeout"), m_editStatusTimeout).toInt();
        // Text that is not a number reads as 0 and so ends at 100. load() later copies this limit
        // into the configuration it builds.
        m_graphConfig.maxRenderPoints = qBound(
            100,
            ini.value(QStringLiteral("Graph/MaxRenderPoints"), m_graphConfig.maxRenderPoints)
                .toInt(),
            100000);
    } else {
        qWarning() << "Settings.ini not found:" << path;
    }

    // These two are set in code whether or not the file exists, and no key in it can change them.
    m_guiVersion = QStringLiteral("1.0.8");
    m_testNotice = false;

    // Read last so that it wins. The power-on state is thus looked up here first, then under the
    // same key in Settings.ini, then under the older key name there, and finally stays at the
    // initial value.
    const QString powerOnPath = configFile(QString::fromLatin1(powerOnIniName));
    if (QFile::exists(powerOnPath)) {
        QSettings ini(powerOnPath, QSettings::IniFormat);
        prepareIni(ini);
        m_powerOnState = ini.value(QStringLiteral("APP/PowerOnState"), m_powerOnState).toString();
        m_powerOnPresetFile
            = ini.value(QStringLiteral("APP/PowerOnPresetFile"), m_powerOnPresetFile).toString();
    }

    if (startupVerbose()) {
        qDebug() << "Loaded Settings.ini:"
                 << "language:" << m_language << "theme:" << m_theme << "quakeTime:" << m_quakeTime;
    }
}

void SettingsManager::loadDeviceInfo()
{
    const QString path = resolveConfigFile(QString::fromLatin1(deviceInfoName));
    if (!QFile::exists(path)) {
        qWarning() << "device_info.xml not found:" << path;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open device_info.xml:" << path;
        return;
    }

    // Cleared once the file is open, so a missing or unreadable file leaves the list as it was.
    m_devices.clear();
    QXmlStreamReader xml(&file);
    // atEnd() also turns true after a parsing error, so malformed XML ends the loop and the
    // devices read up to that point are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        // The test looks at the element name alone, so Device elements count at any depth of the
        // document.
        if (!xml.isStartElement() || xml.name() != QLatin1String("Device"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        DeviceInfo device;
        device.name = attributes.value(QLatin1String("name")).toString();
        device.code = attributes.value(QLatin1String("code")).toString();
        // A device without a name is dropped, while an empty code is accepted.
        if (!device.name.isEmpty())
            m_devices.append(device);
    }
    if (xml.hasError())
        qWarning() << "XML parsing error:" << xml.errorString();

    if (startupVerbose()) {
        qDebug() << "Loaded device_info.xml:" << m_devices.size() << "devices";
        for (const DeviceInfo &device : qAsConst(m_devices))
            qDebug() << "  -" << device.name << "(" << device.code << ")";
    }
}

// ---- continuous_settings.json --------------------------------------------

void SettingsManager::load()
{
    QFile file(configFile(QString::fromLatin1(continuousJsonName)));
    // With no document to read, the values set so far stay in force and the port scan below is
    // skipped too. No warning is given, as the file does not exist until the first save().
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed JSON yields a null document, which is not an object either, so it is handled like
    // a missing file.
    if (!document.isObject())
        return;
    const QJsonObject root = document.object();

    using namespace JsonRead;
    // A missing section becomes an empty object, and the reads below then give their fallbacks.
    // The members are assigned directly, so loading emits no signals and writes nothing.
    const QJsonObject continuous = root.value(QStringLiteral("Continuous")).toObject();
    m_frequency = number(continuous, QStringLiteral("frequency"), 1.0);
    m_frequencyUnit = text(continuous, QStringLiteral("frequencyUnit"), QStringLiteral("GHz"));
    m_offset = roundToCents(number(continuous, QStringLiteral("offset"), 0.0));
    // The gate has to be known before the window, because the branch for older documents
    // multiplies by it: gate 50 and avgCount 20 give 1000 ms.
    m_gate = qBound(minGateMs, integer(continuous, QStringLiteral("gateMs"), 5), maxGateMs);
    if (continuous.contains(QStringLiteral("windowMs"))) {
        m_windowMs = qBound(minWindowMs, integer(continuous, QStringLiteral("windowMs"), 500),
                            maxWindowMs);
    } else {
        // Older documents kept the number of readings instead of the window.
        m_windowMs = windowForCount(m_gate, integer(continuous, QStringLiteral("avgCount"), 1));
    }
    // Restores the rule of the setters for documents that break it: a window of 20 with a gate of
    // 100 becomes 100.
    if (m_windowMs < m_gate)
        m_windowMs = qMin(m_gate, maxWindowMs);
    m_relative = boolean(continuous, QStringLiteral("relative"), false);
    m_unit = text(continuous, QStringLiteral("unit"), QStringLiteral("dBm"));
    m_analog = boolean(continuous, QStringLiteral("analog"), true);
    m_statistics = boolean(continuous, QStringLiteral("statistics"), true);

    // migrateLegacyGraph supplies both mode objects, so the mode defaults given here matter for
    // keys missing inside an object that the document already had.
    GraphConfig graphDefaults;
    graphDefaults.relative.scalePerGrid = 2.0;
    graphDefaults.relative.displayOffset = 10.0;
    // The point limit comes from Settings.ini, not from this document.
    graphDefaults.maxRenderPoints = m_graphConfig.maxRenderPoints;
    m_graphConfig = GraphConfig::fromJson(
        migrateLegacyGraph(root.value(QStringLiteral("Graph")).toObject()), graphDefaults);
    // Has to follow the assignment above, which replaces the whole configuration and its mode flag
    // with it.
    m_graphConfig.relativeMode = m_relative;

    const QJsonObject serial = continuous.value(QStringLiteral("serialPort")).toObject();
    m_serialPort = text(serial, QStringLiteral("port"), QString());
    m_serialBaudRate = integer(serial, QStringLiteral("baudRate"), 115200);
    m_serialDataBits = integer(serial, QStringLiteral("dataBits"), 8);
    m_serialParity = text(serial, QStringLiteral("parity"), QStringLiteral("None"));
    m_serialStopBits = integer(serial, QStringLiteral("stopBits"), 1);

    const QJsonObject eth = continuous.value(QStringLiteral("eth")).toObject();
    m_ethAddress
        = text(eth, QStringLiteral("address"), QString::fromLatin1(defaultEthAddress)).trimmed();
    if (m_ethAddress.isEmpty())
        m_ethAddress = QString::fromLatin1(defaultEthAddress);
    m_ethPort = qBound(1, integer(eth, QStringLiteral("port"), 4001), 65535);

    // Emptied first so that a repeated load does not list the ports twice. The names are kept for
    // the hub, while the locations serve just the match below.
    m_availablePorts.clear();
    QStringList locations;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        m_availablePorts.append(port.portName());
        locations.append(port.systemLocation());
    }
    // Needs both the stored port and the finished scan. If COM3 is stored but only COM5 is
    // present, the hub holds COM5 from here on, and the file keeps COM3 until the next save().
    m_serialPort = chooseSerialPort(m_serialPort, m_availablePorts, locations);

    // The lists already held are passed as fallbacks, so the constructor's choices remain for a
    // document without these keys.
    m_serialBaudRateOptions
        = textList(continuous, QStringLiteral("serialBaudRateOptions"), m_serialBaudRateOptions);
    m_serialDataBitsOptions
        = textList(continuous, QStringLiteral("serialDataBitsOptions"), m_serialDataBitsOptions);
    m_serialParityOptions
        = textList(continuous, QStringLiteral("serialParityOptions"), m_serialParityOptions);
    m_serialStopBitsOptions
        = textList(continuous, QStringLiteral("serialStopBitsOptions"), m_serialStopBitsOptions);
}

void SettingsManager::save()
{
    // The document is built from the members alone and not merged with the file, so a key added to
    // it by hand disappears at the next save. A new persistent setting needs its key both here and
    // in load().
    QJsonObject serial;
    serial.insert(QStringLiteral("port"), m_serialPort);
    serial.insert(QStringLiteral("baudRate"), m_serialBaudRate);
    serial.insert(QStringLiteral("dataBits"), m_serialDataBits);
    serial.insert(QStringLiteral("parity"), m_serialParity);
    serial.insert(QStringLiteral("stopBits"), m_serialStopBits);

    QJsonObject eth;
    eth.insert(QStringLiteral("address"), m_ethAddress);
    eth.insert(QStringLiteral("port"), m_ethPort);

    QJsonObject continuous;
    continuous.insert(QStringLiteral("frequency"), m_frequency);
    continuous.insert(QStringLiteral("frequencyUnit"), m_frequencyUnit);
    continuous.insert(QStringLiteral("offset"), m_offset);
    continuous.insert(QStringLiteral("gateMs"), m_gate);
    continuous.insert(QStringLiteral("windowMs"), m_windowMs);
    // Derived from the two values above; load() reads it just for documents that have no windowMs,
    // so it does not compete with the window.
    continuous.insert(QStringLiteral("avgCount"), avgCount());
    continuous.insert(QStringLiteral("relative"), m_relative);
    continuous.insert(QStringLiteral("unit"), m_unit);
    continuous.insert(QStringLiteral("analog"), m_analog);
    continuous.insert(QStringLiteral("statistics"), m_statistics);
    continuous.insert(QStringLiteral("serialPort"), serial);
    continuous.insert(QStringLiteral("eth"), eth);
    continuous.insert(QStringLiteral("serialBaudRateOptions"),
                      toJsonArray(m_serialBaudRateOptions));
    continuous.insert(QStringLiteral("serialDataBitsOptions"),
                      toJsonArray(m_serialDataBitsOptions));
    continuous.insert(QStringLiteral("serialParityOptions"), toJsonArray(m_serialParityOptions));
    continuous.insert(QStringLiteral("serialStopBitsOptions"),
                      toJsonArray(m_serialStopBitsOptions));

    QJsonObject root;
    root.insert(QStringLiteral("Continuous"), continuous);
    // The chart's section stands beside Continuous and not inside it, which is where load() looks
    // for it.
    root.insert(QStringLiteral("Graph"), m_graphConfig.toJson());
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // Never a truncated document: a write that fails keeps the old one.
    writeFileSafely(configFile(QString::fromLatin1(continuousJsonName)), bytes);
}
