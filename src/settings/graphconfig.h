#pragma once

// How the statistics chart looks: the axes of each display mode, the line
// width, the trace visibilities and the limit on plotted points. A plain value,
// persisted by the settings hub in the JSON form below.

#include <QJsonObject>
#include <QMetaType>

namespace Continuous {
namespace Internal {

// The axes of one display mode. The y axis spans ten divisions below
// displayOffset.
struct GraphModeConfig
{
    int xAxisRangeMs = 60000;
    double scalePerGrid = 10.0;
    double displayOffset = 30.0;

    void normalize();
    QJsonObject toJson() const;
    static GraphModeConfig fromJson(const QJsonObject &object, const GraphModeConfig &defaults);
};

struct GraphConfig
{
    GraphModeConfig absolute;
    GraphModeConfig relative;
    int lineWidth = 1;
    bool gridVisible = true;
    bool realtimeVisible = true;
    bool averageVisible = true;
    bool peakVisible = true;
    int maxRenderPoints = 10000;
    bool relativeMode = false;

    void normalize();
    // maxRenderPoints and relativeMode are not part of the JSON form.
    QJsonObject toJson() const;
    static GraphConfig fromJson(const QJsonObject &object, const GraphConfig &defaults);
};

// Whole-number rounding with halves going upward (2.5 -> 3, -2.5 -> -2), done
// in floating point so that values beyond the int range do not overflow.
double roundHalfUp(double value);

} // namespace Internal
} // namespace Continuous

Q_DECLARE_METATYPE(Continuous::Internal::GraphConfig)
