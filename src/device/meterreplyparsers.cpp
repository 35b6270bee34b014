/*
 * Turns numbers into command text and picks values out of reply texts. Most reply readers search
 * with a shared regular expression, which skips surrounding text, then convert the captured piece,
 * check its range and store the result last; the ON/OFF reader looks for the words directly. On
 * failure the readers return false and leave the output as it was. A typed address instead goes
 * through a character loop that has to consume the whole text. Both address readers pack the
 * octets the way formatIpv4 unpacks them.
 */
#include "meterreplyparsers.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cctype>
#include <cstdio>

namespace {

// The outer group is capture 1 and the inner ones do not capture, so a pattern that appends a
// group finds it as capture 2. The two branches accept 12, 12. and 12.5 as well as .5.
const QString numberPattern
    = QStringLiteral("([-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-+]?\\d+)?)");

// Compiled once and shared by every thread.
QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

const QRegularExpression &numberExpression()
{
    static const QRegularExpression expression = compiled(numberPattern);
    return expression;
}

const QRegularExpression &frequencyExpression()
{
    static const QRegularExpression expression
        = compiled(numberPattern + QStringLiteral("\\s*([GMK]?HZ)?"),
                   QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression &ipv4Expression()
{
    static const QRegularExpression expression
        = compiled(QStringLiteral("\\b(\\d{1,3}(?:\\.\\d{1,3}){3})\\b"));
    return expression;
}

const QRegularExpression &portExpression()
{
    // The sign is captured so that -5 fails the range check instead of being read as 5.
    static const QRegularExpression expression = compiled(QStringLiteral("([-+]?\\d+)"));
    return expression;
}

bool convertNumber(const QString &text, double *value)
{
    bool ok = false;
    const double number = text.toLatin1().toDouble(&ok);
    if (!ok)
        return false;
    *value = number;
    return true;
}

quint32 packIpv4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

} // namespace

QByteArray formatScpiNumber(double value, int decimals)
{
    QByteArray text = QByteArray::number(value, 'f', decimals);
    // Zeros are stripped only behind a point: with 0 decimals, 10 must not become 1. 2.500 becomes
    // 2.5, and 3.000 becomes "3." and then 3.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // -0.001 with two decimals is printed as -0.00 and stripped to -0.
    if (text.isEmpty() || text == "-0")
        return QByteArrayLiteral("0");
    return text;
}

bool parseNumberReply(const QByteArray &reply, double *value)
{
    const QRegularExpressionMatch match = numberExpression().match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return false;
    return convertNumber(match.captured(1), value);
}

bool parseFrequencyReply(const QByteArray &reply, double *hz)
{
    const QRegularExpressionMatch match = frequencyExpression().match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return false;
    double number = 0;
    if (!convertNumber(match.captured(1), &number))
        return false;
    const QString unit = match.captured(2).toUpper();
    // Stays in force for GHZ and for a missing unit, where capture 2 is empty: 2.4 gives 2.4e9,
    // while 50 MHz gives 5e7.
    double scale = 1e9;
    if (unit == QLatin1String("MHZ"))
        scale = 1e6;
    else if (unit == QLatin1String("KHZ"))
        scale = 1e3;
    else if (unit == QLatin1String("HZ"))
        scale = 1;
    *hz = number * scale;
    return true;
}

bool parseCountReply(const QByteArray &reply, quint32 *count)
{
    double number = 0;
    if (!parseNumberReply(reply, &number))
        return false;
    // Checked before the cast, which is undefined for a double that does not fit. The top value
    // survives rounding: 4294967295.5 truncates to 4294967295. -0.4 is refused, although it would
    // round to 0.
    if (!(number >= 0.0 && number <= 4294967295.0))
        return false;
    *count = quint32(number + 0.5);
    return true;
}

bool parseRelativeReply(const QByteArray &reply, int *on)
{
    const QByteArray text = reply.toUpper();
    if (text.contains("ON")) {
        *on = 1;
        return true;
    }
    if (text.contains("OFF")) {
        *on = 0;
        return true;
    }
    return false;
}

bool parseIpv4Reply(const QByteArray &reply, quint32 *address)
{
    const QRegularExpressionMatch match = ipv4Expression().match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return false;
    // The pattern guarantees four parts of one to three digits, so the indexes hold and toUInt
    // cannot overflow; the limit still has to be checked, as in 192.168.1.300.
    const QStringList parts = match.captured(1).split(QLatin1Char('.'));
    quint32 octets[4];
    for (int i = 0; i < 4; ++i) {
        const uint part = parts.at(i).toUInt();
        if (part > 255)
            return false;
        octets[i] = part;
    }
    *address = packIpv4(octets[0], octets[1], octets[2], octets[3]);
    return true;
}

bool parsePortReply(const QByteArray &reply, quint16 *port)
{
    const QRegularExpressionMatch match = portExpression().match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const qlonglong number = match.captured(1).toLongLong(&ok, 10);
    if (!ok || number < 1 || number > 65535)
        return false;
    *port = quint16(number);
    return true;
}

void formatIpv4(quint32 address, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    if (size < 16) {
        buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, size_t(size), "%u.%u.%u.%u", (address >> 24) & 0xffu,
                  (address >> 16) & 0xffu, (address >> 8) & 0xffu, address & 0xffu);
}

bool parseDottedQuad(const char *text, quint32 *address)
{
    if (!text || !address)
        return false;
    const char *p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    quint32 octets[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        quint32 part = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            part = part * 10 + quint32(*p - '0');
            // Tested after each digit, so part never exceeds 2559 (255 * 10 + 9) and a long run of
            // digits cannot overflow it.
            if (part > 255)
                return false;
            ++p;
        }
        octets[i] = part;
        if (i < 3) {
            if (*p != '.')
                return false;
            ++p;
        }
    }
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // 1.2.3.4.5 stops at its fourth point and is refused here; 1.2.3 has already failed for want
    // of a third point.
    if (*p != '\0')
        return false;
    *address = packIpv4(octets[0], octets[1], octets[2], octets[3]);
    return true;
}
