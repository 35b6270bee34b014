/*
 * Keeps the chart settings within limits and converts them to and from JSON. Reading takes each
 * member from the object or else from the given defaults, then normalizes the result, so
 * out-of-range stored numbers are corrected on load. Writing stores the values as they are, so a
 * caller that changes fields should normalize first.
 */
#include "graphconfig.h"

#include "jsonread.h"

#include <QtGlobal>

#include <cmath>

namespace Continuous {
namespace Internal {

namespace {

const int minRangeMs = 200;
const int maxRangeMs = 86400000;
const int minRenderPoints = 100;
const int maxRenderPointsLimit = 100000;

} // namespace

double roundHalfUp(double value)
{
    // std::round would not do here, as it takes halves away from zero and turns -2.5 into -3.
    return std::floor(value + 0.5);
}

void GraphModeConfig::normalize()
{
    // Keeps the time span between 200 ms and 24 hours.
    xAxisRangeMs = qBound(minRangeMs, xAxisRangeMs, maxRangeMs);
    // A scale or top that is not a number would leave the axis undrawable;
    // such values can only come from a caller, so they fall back like an
    // empty scale does.
    scalePerGrid = std::isfinite(scalePerGrid) ? roundHalfUp(scalePerGrid) : 0.0;
    displayOffset = std::isfinite(displayOffset) ? roundHalfUp(displayOffset) : 30.0;
    // Tested after rounding, so a scale of 0.4 becomes 0 and then 10, while 0.5 becomes 1. The
    // scale is therefore at least 1 afterwards.
    if (scalePerGrid <= 0.0)
        scalePerGrid = 10.0;
}

QJsonObject GraphModeConfig::toJson() const
{
    QJsonObject object;
    // "pointCount" holds milliseconds too; older readers look for it.
    object.insert(QStringLiteral("pointCount"), xAxisRangeMs);
    object.insert(QStringLiteral("xAxisRangeMs"), xAxisRangeMs);
    object.insert(QStringLiteral("scalePerGrid"), scalePerGrid);
    object.insert(QStringLiteral("displayOffset"), displayOffset);
    return object;
}

GraphModeConfig GraphModeConfig::fromJson(const QJsonObject &object,
                                          const GraphModeConfig &defaults)
{
    GraphModeConfig mode;
    // The inner read supplies the fallback of the outer one: "xAxisRangeMs" wins, then
    // "pointCount", then the default. An object holding only "pointCount": 5000 gives 5000.
    mode.xAxisRangeMs = JsonRead::integer(
        object, QStringLiteral("xAxisRangeMs"),
        JsonRead::integer(object, QStringLiteral("pointCount"), defaults.xAxisRangeMs));
    mode.scalePerGrid
        = JsonRead::number(object, QStringLiteral("scalePerGrid"), defaults.scalePerGrid);
    mode.displayOffset
        = JsonRead::number(object, QStringLiteral("displayOffset"), defaults.displayOffset);
    // Runs on values taken from the defaults as well, so the caller need not pass normalized ones.
    mode.normalize();
    return mode;
}

void GraphConfig::normalize()
{
    absolute.normalize();
    relative.normalize();
    // The width has a lower limit only.
    lineWidth = qMax(lineWidth, 1);
    maxRenderPoints = qBound(minRenderPoints, maxRenderPoints, maxRenderPointsLimit);
}

QJsonObject GraphConfig::toJson() const
{
    QJsonObject object;
    // This "pointCount" and the two y limits repeat the absolute mode in flat form; fromJson does
    // not read them back, so a change belongs in "absolute".
    object.insert(QStringLiteral("pointCount"), absolute.xAxisRangeMs);
    // Ten divisions below the top: with the default offset 30 and scale 10 the axis runs from -70
    // to 30.
    object.insert(QStringLiteral("yMin"), absolute.displayOffset - 10.0 * absolute.scalePerGrid);
    object.insert(QStringLiteral("yMax"), absolute.displayOffset);
    object.insert(QStringLiteral("lineWidth"), lineWidth);
    object.insert(QStringLiteral("gridVisible"), gridVisible);
    object.insert(QStringLiteral("realtimeVisible"), realtimeVisible);
    object.insert(QStringLiteral("averageVisible"), averageVisible);
    object.insert(QStringLiteral("peakVisible"), peakVisible);
    object.insert(QStringLiteral("absolute"), absolute.toJson());
    object.insert(QStringLiteral("relative"), relative.toJson());
    return object;
}

GraphConfig GraphConfig::fromJson(const QJsonObject &object, const GraphConfig &defaults)
{
    // Starting from a copy carries over maxRenderPoints and relativeMode, which the JSON does not
    // hold. Starting from a fresh GraphConfig would reset both on every load.
    GraphConfig config = defaults;
    config.lineWidth = JsonRead::integer(object, QStringLiteral("lineWidth"), defaults.lineWidth);
    config.gridVisible
        = JsonRead::boolean(object, QStringLiteral("gridVisible"), defaults.gridVisible);
    config.realtimeVisible
        = JsonRead::boolean(object, QStringLiteral("realtimeVisible"), defaults.realtimeVisible);
    config.averageVisible
        = JsonRead::boolean(object, QStringLiteral("averageVisible"), defaults.averageVisible);
    config.peakVisible
        = JsonRead::boolean(object, QStringLiteral("peakVisible"), defaults.peakVisible);
    // A missing or wrongly typed "absolute" turns into an empty object, so each of its members
    // falls back to the matching default.
    config.absolute = GraphModeConfig::fromJson(object.value(QStringLiteral("absolute")).toObject(),
                                                defaults.absolute);
    config.relative = GraphModeConfig::fromJson(object.value(QStringLiteral("relative")).toObject(),
                                                defaults.relative);
    config.normalize();
    return config;
}

} // namespace Internal
} // namespace Continuous
