/*
 * Looks up a member, tests its JSON type and only then converts it. Types are not converted into
 * each other, so the text "5" is no number. A missing key gives an undefined value, which fails
 * the type tests and leads to the fallback.
 */
#include "jsonread.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace JsonRead {

double number(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    return std::isfinite(d) ? d : fallback;
}

int integer(const QJsonObject &object, const QString &key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // A fraction is refused, not rounded: 3.0 gives 3, but 3.5 gives the fallback.
    if (!std::isfinite(d) || std::floor(d) != d)
        return fallback;
    // The limits come before the cast, since casting a double outside the int range is undefined.
    // 3000000000 gives 2147483647.
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(d);
}

bool boolean(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

QString text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

QStringList textList(const QJsonObject &object, const QString &key, const QStringList &fallback)
{
    const QJsonArray array = object.value(key).toArray();
    if (array.isEmpty())
        return fallback;
    QStringList list;
    list.reserve(array.size());
    // Elements of another type keep their place, so positions still match: ["a", 5, "b"] gives
    // "a", "", "b".
    for (const QJsonValue &element : array)
        list.append(element.isString() ? element.toString() : QString());
    return list;
}

} // namespace JsonRead
