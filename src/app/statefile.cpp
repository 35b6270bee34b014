#include "statefile.h"

#include "configdir.h"
#include "graphconfig.h"
#include "safewrite.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

using Continuous::Internal::GraphConfig;
using Continuous::Internal::GraphModeConfig;

namespace {

using Attributes = QHash<QString, QString>;

const QString continuousName = QStringLiteral("Continuous");
const QString windowName = QStringLiteral("Window");
const QString graphName = QStringLiteral("Graph");

// The attributes of one chart mode in the "Graph" element.
struct GraphModeNames
{
    QString range;
    QString legacyRange;
    QString scale;
    QString offset;
};
// Both sets run through the same read and write code, so the two modes differ in the file only by
// these names.
const GraphModeNames absoluteNames
    = {QStringLiteral("xAxisRangeMs"), QStringLiteral("pointCount"), QStringLiteral("scalePerGrid"),
       QStringLiteral("displayOffset")};
const GraphModeNames relativeNames
    = {QStringLiteral("relativeXAxisRangeMs"), QStringLiteral("relativePointCount"),
       QStringLiteral("relativeScalePerGrid"), QStringLiteral("relativeDisplayOffset")};

// Fifteen significant digits bring back a typed decimal as it was: 0.1 is written as 0.1, where
// seventeen would give 0.10000000000000001.
QString number(double value)
{
    return QString::number(value, 'g', 15);
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Copies names and values into strings of their own, so they outlive the reader's current element.
Attributes attributesOf(const QXmlStreamReader &xml)
{
    Attributes attributes;
    const QXmlStreamAttributes found = xml.attributes();
    for (const QXmlStreamAttribute &attribute : found)
        attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    return attributes;
}

// A number only when the whole text is one and it is finite: "nan" and "inf"
// would otherwise reach the setters, which cannot place them.
std::optional<double> toNumber(const Attributes &attributes, const QString &name)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd())
        return std::nullopt;
    bool ok = false;
    const double value = it->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> toInteger(const Attributes &attributes, const QString &name)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd())
        return std::nullopt;
    bool ok = false;
    // Read strictly as decimal: "1.5", "0x10" and numbers beyond the range of int give no value.
    const int value = it->toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isTrue(const Attributes &attributes, const QString &name)
{
    // A missing attribute and any other spelling, such as "1" or "True", count as false; use
    // toFlag where absence must be told apart.
    return attributes.value(name) == QLatin1String("true");
}

// "true" or "false"; any other text, or none, is no answer.
std::optional<bool> toFlag(const Attributes &attributes, const QString &name)
{
    const QString text = attributes.value(name);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// The x range of one chart mode. Older files gave it only as a point count
// of 100 to 5000 points of 50 ms each; other numbers there are milliseconds.
std::optional<int> rangeMs(const Attributes &attributes, const QString &rangeName,
                           const QString &legacyName)
{
    // The new attribute wins by its presence alone: when its text is no number, the result is
    // empty and the point count is not tried.
    if (attributes.contains(rangeName))
        return toInteger(attributes, rangeName);
    const std::optional<int> legacy = toInteger(attributes, legacyName);
    // A lone "200" is 200 points and becomes 10000 ms, while "6000" is above the limit and stays
    // 6000 ms. Files written here also hold milliseconds under this name, and escape the
    // multiplication because the check above finds the new attribute first.
    if (legacy && *legacy >= 100 && *legacy <= 5000)
        return *legacy * 50;
    return legacy;
}

void writeGraphMode(QXmlStreamWriter &xml, const GraphModeConfig &mode, const GraphModeNames &names)
{
    const QString range = QString::number(mode.xAxisRangeMs);
    // The point count holds the range in ms too, for readers of older files.
    xml.writeAttribute(names.legacyRange, range);
    xml.writeAttribute(names.range, range);
    xml.writeAttribute(names.scale, number(mode.scalePerGrid));
    xml.writeAttribute(names.offset, number(mode.displayOffset));
}

QByteArray stateFileText(const StateFileWindow &window, const SettingsManager &hub)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();

    xml.writeStartElement(QStringLiteral("PowerMeterState"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("savedAt"),
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODate));

    // An empty element stays open for attributes until the next element or the end of the document
    // is written, so the writeAttribute calls must follow their own element directly.
    xml.writeEmptyElement(continuousName);
    xml.writeAttribute(QStringLiteral("frequency"), number(hub.frequency()));
    xml.writeAttribute(QStringLiteral("frequencyUnit"), hub.frequencyUnit());
    xml.writeAttribute(QStringLiteral("offset"), number(hub.offset()));
    // Both the window length and the average count are written, though loading takes the count
    // only when the window length is absent.
    xml.writeAttribute(QStringLiteral("windowMs"), QString::number(hub.windowMs()));
    xml.writeAttribute(QStringLiteral("avgCount"), QString::number(hub.avgCount()));
    xml.writeAttribute(QStringLiteral("gateMs"), QString::number(hub.gate()));
    xml.writeAttribute(QStringLiteral("relative"), boolean(hub.relative()));
    xml.writeAttribute(QStringLiteral("unit"), hub.unit());
    xml.writeAttribute(QStringLiteral("analog"), boolean(hub.analog()));
    xml.writeAttribute(QStringLiteral("statistics"), boolean(hub.statistics()));

    xml.writeEmptyElement(windowName);
    xml.writeAttribute(QStringLiteral("width"), QString::number(window.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(window.height));
    xml.writeAttribute(QStringLiteral("x"), QString::number(window.x));
    xml.writeAttribute(QStringLiteral("y"), QString::number(window.y));
    xml.writeAttribute(QStringLiteral("maximized"), boolean(window.maximized));
    if (window.rightPanelVisible)
        xml.writeAttribute(QStringLiteral("rightPanelVisible"), boolean(*window.rightPanelVisible));
    xml.writeAttribute(QStringLiteral("autoReconnect"), boolean(window.autoReconnect));
    xml.writeAttribute(QStringLiteral("restoreSnapshot"), boolean(window.restoreSnapshot));

    const GraphConfig graph = hub.graphConfig();
    xml.writeEmptyElement(graphName);
    writeGraphMode(xml, graph.absolute, absoluteNames);
    writeGraphMode(xml, graph.relative, relativeNames);
    xml.writeAttribute(QStringLiteral("lineWidth"), QString::number(graph.lineWidth));
    xml.writeAttribute(QStringLiteral("gridVisible"), boolean(graph.gridVisible));
    xml.writeAttribute(QStringLiteral("realtimeVisible"), boolean(graph.realtimeVisible));
    xml.writeAttribute(QStringLiteral("averageVisible"), boolean(graph.averageVisible));
    xml.writeAttribute(QStringLiteral("peakVisible"), boolean(graph.peakVisible));

    xml.writeEndDocument();
    return bytes;
}

// Each value falls back to the setting as it stands just before its setter,
// so that a missing value changes nothing even after an earlier setter moved
// it (a new frequency unit converts the frequency).
void applyContinuous(const Attributes &c, SettingsManager &hub, const QString &path)
{
    const QString frequencyUnit = c.value(QStringLiteral("frequencyUnit"));
    // The hub stores any unit text but limits the frequency only in the four
    // units it knows, and a frequency in another unit would reach the meter
    // as a number of Hz: such a pair is left out, with a warning.
    if (frequencyUnit.isEmpty() || hub.frequencyUnits().contains(frequencyUnit)) {
        if (!frequencyUnit.isEmpty())
            hub.setFrequencyUnit(frequencyUnit);
        hub.setFrequency(toNumber(c, QStringLiteral("frequency")).value_or(hub.frequency()));
    } else {
        QDebug warning = qWarning().noquote();
        warning << "Unknown frequency unit in state file:" << path;
        warning.quote() << frequencyUnit;
    }
    hub.setOffset(toNumber(c, QStringLiteral("offset")).value_or(hub.offset()));
    hub.setGate(toInteger(c, QStringLiteral("gateMs")).value_or(hub.gate()));
    if (c.contains(QStringLiteral("windowMs"))) {
        hub.setWindowMs(toInteger(c, QStringLiteral("windowMs")).value_or(hub.windowMs()));
    } else {
        // Older files kept the number of readings averaged instead.
        hub.setAvgCount(toInteger(c, QStringLiteral("avgCount")).value_or(hub.avgCount()));
    }
    hub.setRelative(isTrue(c, QStringLiteral("relative")));
    const QString unit = c.value(QStringLiteral("unit"));
    if (!unit.isEmpty())
        hub.setUnit(unit);
    hub.setAnalog(isTrue(c, QStringLiteral("analog")));
    hub.setStatistics(isTrue(c, QStringLiteral("statistics")));
}

void applyGraphMode(const Attributes &g, SettingsManager &hub, const GraphModeNames &names,
                    bool relative)
{
    // Fetches the configuration anew for each fallback, so a value that an earlier setter adjusted
    // is not put back to its old state.
    const auto mode = [&hub, relative]() -> GraphModeConfig {
        const GraphConfig graph = hub.graphConfig();
        return relative ? graph.relative : graph.absolute;
    };
    // The setter is handed a range in milliseconds, not a number of points.
    hub.setGraphPointCount(rangeMs(g, names.range, names.legacyRange).value_or(mode().xAxisRangeMs),
                           relative);
    hub.setGraphScalePerGrid(toNumber(g, names.scale).value_or(mode().scalePerGrid), relative);
    hub.setGraphDisplayOffset(toNumber(g, names.offset).value_or(mode().displayOffset), relative);
}

void applyGraph(const Attributes &g, SettingsManager &hub)
{
    applyGraphMode(g, hub, absoluteNames, false);
    applyGraphMode(g, hub, relativeNames, true);
    // The chart draws with at least one pixel; the hub takes widths as given.
    const std::optional<int> lineWidth = toInteger(g, QStringLiteral("lineWidth"));
    // A width of 0 or -3 becomes 1; a missing or unreadable one keeps the current width as it is.
    hub.setGraphLineWidth(lineWidth ? qMax(*lineWidth, 1) : hub.graphConfig().lineWidth);
    // A missing grid flag hides the grid, whereas the three flags below keep their current state.
    hub.setGraphGridVisible(isTrue(g, QStringLiteral("gridVisible")));
    hub.setGraphRealtimeVisible(
        toFlag(g, QStringLiteral("realtimeVisible")).value_or(hub.graphConfig().realtimeVisible));
    hub.setGraphAverageVisible(
        toFlag(g, QStringLiteral("averageVisible")).value_or(hub.graphConfig().averageVisible));
    hub.setGraphPeakVisible(
        toFlag(g, QStringLiteral("peakVisible")).value_or(hub.graphConfig().peakVisible));
}

std::optional<RestoredWindow> restoredWindow(const Attributes &w)
{
    // Covers both a missing element, whose table was never filled, and one without attributes.
    if (w.isEmpty())
        return std::nullopt;
    RestoredWindow window;
    window.width = toInteger(w, QStringLiteral("width"));
    window.height = toInteger(w, QStringLiteral("height"));
    const std::optional<int> x = toInteger(w, QStringLiteral("x"));
    const std::optional<int> y = toInteger(w, QStringLiteral("y"));
    // A negative corner is a window partly off screen: leave it where it is.
    if (x && y && *x >= 0 && *y >= 0)
        window.position = QPoint(*x, *y);
    window.maximized = isTrue(w, QStringLiteral("maximized"));
    // Left empty when absent, so the caller can tell a file that says nothing from one that hides
    // the panel.
    if (w.contains(QStringLiteral("rightPanelVisible")))
        window.rightPanelVisible = isTrue(w, QStringLiteral("rightPanelVisible"));
    window.autoReconnect = isTrue(w, QStringLiteral("autoReconnect"));
    window.restoreSnapshot = isTrue(w, QStringLiteral("restoreSnapshot"));
    return window;
}

} // namespace

// Width and height fall back separately: a file with only width 800, on a current size of 1024 by
// 600, gives 800 by 600.
QSize RestoredWindow::size(const QSize &current) const
{
    return QSize(width.value_or(current.width()), height.value_or(current.height()));
}

QString lastStateFilePath()
{
    return configFile(QStringLiteral("last_state.xml"));
}

bool writeStateFile(const QString &path, const StateFileWindow &window, const SettingsManager &hub)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The last state is rewritten at every settings change: the new file
    // replaces the old one only once it is on disk whole.
    QString error;
    if (!writeFileSafely(path, stateFileText(window, hub), &error)) {
        qWarning().noquote() << "Failed to save state:" << path << error;
        return false;
    }
    return true;
}

StateFileLoad loadStateFileSettings(const QString &path, SettingsManager &hub)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Failed to load state:" << path << file.errorString();
        return {};
    }

    // Everything is collected first, so that a file found broken at its end
    // has changed nothing.
    Attributes continuous;
    Attributes graph;
    Attributes window;
    bool hasContinuous = false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == continuousName) {
            continuous = attributesOf(xml);
            hasContinuous = true;
        } else if (name == graphName) {
            graph = attributesOf(xml);
        } else if (name == windowName) {
            window = attributesOf(xml);
        }
    }
    if (xml.hasError() || !hasContinuous) {
        // Only a reader's error has a text; a missing "Continuous" has none.
        QDebug warning = qWarning().noquote();
        warning << "Invalid state file:" << path;
        if (xml.hasError())
            warning << xml.errorString();
        return {};
    }

    applyContinuous(continuous, hub, path);
    if (!graph.isEmpty())
        applyGraph(graph, hub);

    StateFileLoad result;
    result.loaded = true;
    result.window = restoredWindow(window);
    return result;
}

std::optional<RestoredWindow> readStateFileWindow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        // Returns at the first match, while loadStateFileSettings takes the last; a first element
        // without attributes gives an empty result and no further search.
        if (xml.isStartElement() && xml.name() == windowName)
            return restoredWindow(attributesOf(xml));
    }
    return std::nullopt;
}
