#pragma once

// The width of a label that shows right-aligned numbers: room for the widest
// everyday number it is built for, and more for a longer one, so that no
// number loses its leading digits to the field's edge. Widths are measured
// once per length of number: measuring text costs more than the rest of a
// reading's update.

#include "powerformat.h"

#include <QString>

#include <array>

class QWidget;

namespace Continuous {
namespace Internal {

class NumberFieldWidth
{
public:
    // Builds the field for widest with padding beside it, in the font of
    // field; forgets every width measured before.
    void rebase(const QWidget *field, const QString &widest, int padding);

    int baseWidth() const { return m_base; }

    // The width for numbers of up to length characters: the base, or with
    // the padding beside a number that does not fit it.
    int widthFor(int length, const QWidget *field);

private:
    int m_base = 0;
    int m_baseLength = 0;
    int m_padding = 0;
    std::array<int, longestReadoutNumber + 1> m_measured {};
};

// The characters of a number text, the blanks that pad it to a field aside;
// 0 for the no-reading text, which every field holds as built.
int numberLength(const QString &text);

} // namespace Internal
} // namespace Continuous
