#pragma once

// The order of version texts: digit groups compared as numbers, so 1.0.10
// comes after 1.0.8 and 1.0.8.1 after 1.0.8.

#include <QString>
#include <QStringList>

namespace Update {

// Every maximal run of digits 0-9, in order, without leading zeros ("0" for
// a run of zeros): "1.0.10-beta2" gives 1, 0, 10, 2. Kept as text so that
// groups of any length compare exactly.
QStringList parseVersionNumbers(const QString &text);

// Whether `latest` is a newer version than `current`. Missing groups count
// as 0; two texts without any digit compare as text, ignoring letter case.
bool isNewerVersion(const QString &latest, const QString &current);

} // namespace Update
