#include "numberfieldwidth.h"

#include <QFontMetrics>
#include <QWidget>

namespace Continuous {
namespace Internal {

void NumberFieldWidth::rebase(const QWidget *field, const QString &widest, int padding)
{
    m_padding = padding;
    m_baseLength = numberLength(widest);
    m_base = field->fontMetrics().horizontalAdvance(widest) + padding;
    m_measured.fill(0);
}

int NumberFieldWidth::widthFor(int length, const QWidget *field)
{
    if (length <= m_baseLength)
        return m_base;
    const bool cached = length < int(m_measured.size());
    if (cached && m_measured[std::size_t(length)] > 0)
        return m_measured[std::size_t(length)];
    // Digits are as wide as each other in every font a read-out uses, and
    // a sign or point is no wider than a digit. A number that fits without
    // the room beside it needs no wider field.
    const int advance = field->fontMetrics().horizontalAdvance(QString(length, QLatin1Char('0')));
    const int width = advance > m_base ? advance + m_padding : m_base;
    if (cached)
        m_measured[std::size_t(length)] = width;
    return width;
}

int numberLength(const QString &text)
{
    // Its dashes and blanks are narrower than the digits of the everyday
    // number any field is built for.
    if (text == noReadingText())
        return 0;
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return last - first;
}

} // namespace Internal
} // namespace Continuous
