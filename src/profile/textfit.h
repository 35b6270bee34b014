#pragma once

// Fitting a text into a narrow place without clipping it.

#include <QRect>
#include <QString>

class QFont;
class QPushButton;

namespace Profile {

// `text` set in at most `maxLines` lines, none wider than `width` pixels in
// `font`: broken where the text allows (between words, between Chinese
// characters), with the last line cut and ended by an ellipsis when the rest
// does not fit, as is a word wider than a line. The lines are joined by line
// feeds; `*shortened` tells whether anything was cut.
QString fitTextToLines(const QString &text, const QFont &font, int width, int maxLines,
                       bool *shortened = nullptr);

// Where a text on a card may go, in the card's coordinates: the card as its
// style draws it (margins, border and padding taken off), less a gap on
// either side. One gap for every card, whatever its width or owner.
QRect cardTextArea(const QPushButton *card);

} // namespace Profile
