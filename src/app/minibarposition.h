#pragma once

// Where the minibar appears when it takes the main window's place: its top
// right corner at the window's top right corner, kept inside the screen's
// available area.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// `windowFrame` is the main window's frame geometry; `available` the
// available geometry of its screen, or an invalid rectangle when unknown.
QPoint minibarPositionFor(const QRect &windowFrame, const QSize &minibarSize,
                          const QRect &available);

// Where the main window comes back when the minibar gives way: at `stored`,
// its top left corner before it left, unless its title band (the top
// `bandHeight` pixels of a frame of `frameSize` there) offers no piece to grab
// on any of the `available` areas, as when its monitor was unplugged
// meanwhile. It then comes back inside `fallback`, the available area of the
// screen the minibar stands on, with the top and left edges winning when it
// does not fit.
QPoint windowComebackPosition(const QPoint &stored, const QSize &frameSize, int bandHeight,
                              const QList<QRect> &available, const QRect &fallback);
