#pragma once

// The "Default" preset: the settings the program starts with on a fresh
// installation, restored by the title bar's "Preset" button and by the
// power-on state "Default".

#include "settingsmanager.h"

// Sets every measurement setting and the chart configuration of the preset
// through the hub's setters, each signalling its change as usual. The views,
// the meter and the last state are the caller's to bring up to date.
void applyDefaultPresetSettings(SettingsManager &hub = *SettingsManager::instance());
