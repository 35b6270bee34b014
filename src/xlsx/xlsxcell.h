#pragma once

// One stored cell of a worksheet: its value as the workbook gives it.

#include <QVariant>

namespace Xlsx {

class Cell
{
public:
    Cell() = default;
    explicit Cell(const QVariant &value);

    // A text, a double, a bool, or null for a cell without a value.
    QVariant value() const { return m_value; }

private:
    QVariant m_value;
};

} // namespace Xlsx
