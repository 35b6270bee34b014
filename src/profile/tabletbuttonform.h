#pragma once

// The form the tablet buttons share: a name label over an optional value
// label, centred in a 140 x 90 checkable push button.

#include <QString>

class QLabel;
class QPushButton;

namespace Profile {

struct TabletButtonLabels
{
    QLabel *name = nullptr;
    QLabel *value = nullptr;
};

// Names the button `objectName` unless it already has a name. An empty
// `valuePlaceholder` builds no value label.
TabletButtonLabels buildTabletButtonForm(QPushButton *button, const QString &objectName,
                                         const QString &namePlaceholder,
                                         const QString &valuePlaceholder);

} // namespace Profile
