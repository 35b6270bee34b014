#pragma once

// The "PowerMeterState" file: the measurement settings, the main window and
// the chart configuration in one small XML file. It serves as the last state,
// as the user's saved states and as the power-on preset. These functions do
// the file and the settings hub; the main window applies the window part that
// a read hands back, brings its views up to date and tells the meter.

#include "settingsmanager.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// What the writer records of the main window, with the two flags the next
// start consumes.
struct StateFileWindow
{
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool maximized = false;
    // Left out of the file when the window has no right panel.
    std::optional<bool> rightPanelVisible;
    bool autoReconnect = false;
    bool restoreSnapshot = false;
};

// What a file asks of the main window. Attributes that are missing or not
// numbers are empty, and the window keeps what it has.
struct RestoredWindow
{
    std::optional<int> width;
    std::optional<int> height;
    // Set only when x and y are both numbers of 0 or more.
    std::optional<QPoint> position;
    bool maximized = false;
    std::optional<bool> rightPanelVisible;
    bool autoReconnect = false;
    bool restoreSnapshot = false;

    // The size to resize to (when not maximised): the file's width and
    // height, each falling back to the current one.
    QSize size(const QSize &current) const;
};

struct StateFileLoad
{
    // The file was read and its settings applied.
    bool loaded = false;
    // Empty when the file has no "Window" element or one without attributes.
    std::optional<RestoredWindow> window;
};

// "last_state.xml" in the configuration folder.
QString lastStateFilePath();

// Writes the state to `path`: the hub's measurement settings and chart
// configuration and the given window. The previous file stays whole unless
// the new one reached the disk complete; on any failure warns
// "Failed to save state:" with the path and the cause and returns false.
bool writeStateFile(const QString &path, const StateFileWindow &window,
                    const SettingsManager &hub = *SettingsManager::instance());

// Reads the whole file and, when it is well formed and has a "Continuous"
// element, applies "Continuous" and then "Graph" to the hub through its
// setters. Elements are found at any depth; of several with the same name the
// last one counts. A file that cannot be opened or is not a state file warns
// and changes nothing. Values that are missing, not numbers or not finite
// keep the current setting; a frequency unit other than "GHz", "MHz", "kHz"
// and "Hz" keeps the current unit and frequency and warns.
StateFileLoad loadStateFileSettings(const QString &path,
                                    SettingsManager &hub = *SettingsManager::instance());

// The first "Window" element of the file, read up to it; XML errors after it
// or before it are not reported. Empty when the file cannot be opened or has
// no such element with attributes.
std::optional<RestoredWindow> readStateFileWindow(const QString &path);
