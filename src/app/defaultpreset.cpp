#include "defaultpreset.h"

#include "graphconfig.h"

using Continuous::Internal::GraphConfig;

void applyDefaultPresetSettings(SettingsManager &hub)
{
    // The unit before the frequency and the gate before the window, so that
    // neither is converted or raised by the other afterwards.
    hub.setFrequencyUnit(QStringLiteral("GHz"));
    hub.setFrequency(1.0);
    hub.setOffset(0.0);
    hub.setGate(5);
    hub.setWindowMs(500);
    hub.setRelative(false);
    hub.setUnit(QStringLiteral("dBm"));
    hub.setAnalog(false);
    hub.setStatistics(true);

    GraphConfig graph;
    graph.absolute = {60000, 10.0, 30.0};
    graph.relative = {60000, 2.0, 10.0};
    graph.lineWidth = 1;
    graph.gridVisible = true;
    graph.realtimeVisible = true;
    graph.averageVisible = true;
    graph.peakVisible = true;
    graph.maxRenderPoints = 10000;
    graph.relativeMode = false;
    hub.setGraphConfig(graph);
    hub.setGraphLineWidth(2);
}
