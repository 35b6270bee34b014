#pragma once

// The form the tablet buttons share: a name label over an optional value
// label, centred in a 140 x 90 checkable push button. A long name wraps, and
// is cut beyond two lines with the whole name as the button's tooltip.

#include <QString>

class QLabel;
class QPushButton;

namespace Profile {

class NameLabel;

struct TabletButtonLabels
{
    NameLabel *name = nullptr;
    QLabel *value = nullptr;
};

// Names the button `objectName` unless it already has a name. An empty
// `valuePlaceholder` builds no value label.
TabletButtonLabels buildTabletButtonForm(QPushButton *button, const QString &objectName,
                                         const QString &namePlaceholder,
                                         const QString &valuePlaceholder);

} // namespace Profile
