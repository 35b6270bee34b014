#pragma once

// Typed reads of JSON members for the settings documents: a member that is
// missing, of another JSON type or not a usable number gives the fallback.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace JsonRead {

// A finite number.
double number(const QJsonObject &object, const QString &key, double fallback);

// A number holding a whole value; values beyond the int range saturate.
int integer(const QJsonObject &object, const QString &key, int fallback);

bool boolean(const QJsonObject &object, const QString &key, bool fallback);
QString text(const QJsonObject &object, const QString &key, const QString &fallback);

// A non-empty array gives its elements as texts (an element that is not a
// text gives an empty text); a missing or empty array gives the fallback.
QStringList textList(const QJsonObject &object, const QString &key, const QStringList &fallback);

} // namespace JsonRead
