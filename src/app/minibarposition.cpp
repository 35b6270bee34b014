#include "minibarposition.h"

#include <QtGlobal>

QPoint minibarPositionFor(const QRect &windowFrame, const QSize &minibarSize,
                          const QRect &available)
{
    int x = windowFrame.right() + 1 - minibarSize.width();
    int y = windowFrame.top();
    if (available.isValid()) {
        // The left and top edges win when the minibar is larger than the area.
        x = qMax(available.left(), qMin(x, available.right() + 1 - minibarSize.width()));
        y = qMax(available.top(), qMin(y, available.bottom() + 1 - minibarSize.height()));
    }
    return QPoint(x, y);
}
