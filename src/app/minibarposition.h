#pragma once

// Where the minibar appears when it takes the main window's place: its top
// right corner at the window's top right corner, kept inside the screen's
// available area.

#include <QPoint>
#include <QRect>
#include <QSize>

// `windowFrame` is the main window's frame geometry; `available` the
// available geometry of its screen, or an invalid rectangle when unknown.
QPoint minibarPositionFor(const QRect &windowFrame, const QSize &minibarSize,
                          const QRect &available);
