/*
 * Sets text into a limited number of lines and finds the area of a push button where text may
 * stand. QTextLayout chooses the breaks one line at a time, and the line that must take all
 * remaining text is elided with the font's metrics. The button's area comes from its style.
 * Nothing is kept between calls.
 */
#include "textfit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTextOption>

namespace Profile {

namespace {

constexpr int cardTextGap = 4;

} // namespace

QString fitTextToLines(const QString &text, const QFont &font, int width, int maxLines,
                       bool *shortened)
{
    bool cut = false;
    QStringList lines;
    if (width > 0 && maxLines > 0 && !text.isEmpty()) {
        const QFontMetricsF metrics(font);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // The last line allowed, or a word too wide for any line, takes
            // the rest of the text, cut to fit.
            if (lines.size() == maxLines - 1 || line.naturalTextWidth() > width) {
                // With maxLines 2, the second line arrives while lines.size() is 1 and takes
                // everything from its start, not just the words laid out on it.
                const QString rest = text.mid(line.textStart()).trimmed();
                const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                // elidedText returns a text that fits unchanged, so any difference means a cut.
                cut = shown != rest;
                lines << shown;
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    if (shortened)
        *shortened = cut;
    return lines.join(QLatin1Char('\n'));
}

QRect cardTextArea(const QPushButton *card)
{
    QStyleOptionButton option;
    option.initFrom(card);
    const QRect inner = card->style()->subElementRect(QStyle::SE_PushButtonContents, &option, card);
    // Contents 100 pixels wide leave 92 for the text.
    return inner.adjusted(cardTextGap, 0, -cardTextGap, 0);
}

} // namespace Profile
