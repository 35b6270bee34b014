/*
 * Looks a cell up in a map of rows, each a map of columns, with constFind at both levels, so
 * asking for an absent position adds nothing and yields null.
 */
#include "xlsxsheet.h"

namespace Xlsx {

Sheet::Sheet(const QString &name, SheetType type, const CellRange &dimension, const Rows &rows)
    : m_name(name)
    , m_type(type)
    , m_dimension(dimension)
    , m_rows(rows)
{
}

const Cell *Sheet::cellAt(int row, int column) const
{
    const auto rowIt = m_rows.constFind(row);
    if (rowIt == m_rows.constEnd())
        return nullptr;
    const auto cellIt = rowIt->constFind(column);
    return cellIt == rowIt->constEnd() ? nullptr : &cellIt.value();
}

int Sheet::cellCount() const
{
    int count = 0;
    for (const Row &row : m_rows)
        count += row.size();
    return count;
}

} // namespace Xlsx
