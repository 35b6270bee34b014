/*
 * Works out, from rectangles alone and without touching a window, where the minibar and the
 * returning main window go.
 */
#include "minibarposition.h"

#include <QtGlobal>

QPoint minibarPositionFor(const QRect &windowFrame, const QSize &minibarSize,
                          const QRect &available)
{
    // QRect::right() is left + width - 1, hence the + 1: a frame at x 100, 800 wide, with a 300
    // wide minibar gives 899 + 1 - 300 = 600.
    int x = windowFrame.right() + 1 - minibarSize.width();
    int y = windowFrame.top();
    if (available.isValid()) {
        // The left and top edges win when the minibar is larger than the area.
        x = qMax(available.left(), qMin(x, available.right() + 1 - minibarSize.width()));
        y = qMax(available.top(), qMin(y, available.bottom() + 1 - minibarSize.height()));
    }
    return QPoint(x, y);
}

QPoint windowComebackPosition(const QPoint &stored, const QSize &frameSize, int bandHeight,
                              const QList<QRect> &available, const QRect &fallback)
{
    // Enough of the title band to take hold of with the pointer.
    constexpr int graspWidth = 40;
    constexpr int graspHeight = 10;
    const QRect band(stored, QSize(frameSize.width(), bandHeight));
    for (const QRect &area : available) {
        // One area must offer the whole piece; parts on two screens do not add up. A band narrower
        // or lower than the grasp size must show that full dimension.
        const QRect piece = band.intersected(area);
        if (piece.width() >= qMin(graspWidth, band.width())
            && piece.height() >= qMin(graspHeight, band.height()))
            return stored;
    }
    // With no usable fallback the stored position stands, even off screen.
    if (!fallback.isValid())
        return stored;
    const int x = qMax(fallback.left(), qMin(stored.x(), fallback.right() + 1 - frameSize.width()));
    const int y
        = qMax(fallback.top(), qMin(stored.y(), fallback.bottom() + 1 - frameSize.height()));
    return QPoint(x, y);
}
