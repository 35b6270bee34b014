#pragma once

// How many menus of the title bar's menu bar fit beside its buttons; the
// rest go behind the overflow button. A pure rule over measured widths.

#include <QList>

// `itemWidths` are the menus' widths in menu-bar order, `available` the
// room for them and `overflowButtonWidth` what the overflow button takes
// when some do not fit. At least one menu always stays.
int fittingMenuCount(const QList<int> &itemWidths, int available, int overflowButtonWidth);
