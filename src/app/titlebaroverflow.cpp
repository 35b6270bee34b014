/*
 * Counts the leading menus that fit, setting room aside for the overflow button only when the full
 * sum exceeds the space.
 */
#include "titlebaroverflow.h"

int fittingMenuCount(const QList<int> &itemWidths, int available, int overflowButtonWidth)
{
    int sum = 0;
    for (const int width : itemWidths)
        sum += width;
    const bool overflows = sum > available;
    const int limit = overflows ? available - overflowButtonWidth : available;
    int total = 0;
    for (int i = 0; i < itemWidths.size(); ++i) {
        total += itemWidths.at(i);
        // Widths 50, 60, 70 in 150 with a 20-wide button: the limit is 130, so two stay.
        if (overflows && total > limit)
            return qMax(1, i);
    }
    return itemWidths.size();
}
