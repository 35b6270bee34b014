#pragma once

// One sheet of a workbook. Only worksheets hold cells; chart, dialog and macro
// sheets are listed with their type and nothing else.

#include "xlsxcell.h"
#include "xlsxcellrange.h"

#include <QList>
#include <QMap>
#include <QString>

namespace Xlsx {

enum class SheetType { Worksheet, Chartsheet, Dialogsheet, Macrosheet, Unknown };

class Sheet
{
public:
    using Row = QMap<int, Cell>;
    using Rows = QMap<int, Row>;

    Sheet() = default;
    Sheet(const QString &name, SheetType type, const CellRange &dimension = {},
          const Rows &rows = {});

    QString name() const { return m_name; }
    SheetType type() const { return m_type; }

    // The used range as the sheet declares it (the bounding box of its cells
    // when it declares none). A declared range may be far larger than the
    // cells it holds: walk rowNumbers() and columnNumbers() rather than the
    // whole rectangle.
    CellRange dimension() const { return m_dimension; }

    // The cell at a 1-based position, or null where the sheet stores none.
    // Valid as long as the sheet lives.
    const Cell *cellAt(int row, int column) const;

    // Rows holding at least one cell, ascending.
    QList<int> rowNumbers() const { return m_rows.keys(); }
    // Columns of a row holding a cell, ascending.
    QList<int> columnNumbers(int row) const { return m_rows.value(row).keys(); }
    int cellCount() const;

private:
    QString m_name;
    SheetType m_type = SheetType::Unknown;
    CellRange m_dimension;
    Rows m_rows;
};

} // namespace Xlsx
