/*
 * Orders two version texts by cutting each into digit groups and comparing the groups from left to
 * right; the first unequal pair decides. The groups stay text throughout, so no number can
 * overflow.
 */
#include "versionorder.h"

namespace Update {

namespace {

// Unlike QChar::isDigit, this leaves out the digits of other scripts, which compareGroups could
// not order by value.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Both without leading zeros: the longer is the larger number.
int compareGroups(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // At equal length, text order is number order.
    return a.compare(b);
}

} // namespace

QStringList parseVersionNumbers(const QString &text)
{
    QStringList groups;
    int i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text.at(i))) {
            ++i;
            continue;
        }
        int start = i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            ++i;
        int firstSignificant = start;
        // Stops before the last digit, so "000" leaves "0" and "08" leaves "8".
        while (firstSignificant < i - 1 && text.at(firstSignificant) == QLatin1Char('0'))
            ++firstSignificant;
        groups.append(text.mid(firstSignificant, i - firstSignificant));
    }
    return groups;
}

bool isNewerVersion(const QString &latest, const QString &current)
{
    const QStringList latestGroups = parseVersionNumbers(latest);
    const QStringList currentGroups = parseVersionNumbers(current);
    if (latestGroups.isEmpty() && currentGroups.isEmpty())
        return latest.compare(current, Qt::CaseInsensitive) > 0;

    const QString zero = QStringLiteral("0");
    const int count = qMax(latestGroups.size(), currentGroups.size());
    for (int i = 0; i < count; ++i) {
        const int order = compareGroups(latestGroups.value(i, zero), currentGroups.value(i, zero));
        if (order != 0)
            return order > 0;
    }
    return false;
}

} // namespace Update
