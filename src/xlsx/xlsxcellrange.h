#pragma once

// A rectangle of cells with 1-based rows and columns, and the "B3" / "A1:F20"
// reference forms of the workbook format.

#include <QString>

namespace Xlsx {

// The largest sheet the format allows.
constexpr int maxRowCount = 1048576;
constexpr int maxColumnCount = 16384;

class CellRange
{
public:
    CellRange() = default;
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn);

    // "A1:F20" or a single "B3"; an invalid range for anything else.
    static CellRange fromString(const QString &ref);

    bool isValid() const;
    int firstRow() const { return m_firstRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    int rowCount() const { return isValid() ? m_lastRow - m_firstRow + 1 : 0; }
    int columnCount() const { return isValid() ? m_lastColumn - m_firstColumn + 1 : 0; }
    bool contains(int row, int column) const;

    // The smallest range holding this one and the cell.
    CellRange extendedTo(int row, int column) const;

    QString toString() const;

    bool operator==(const CellRange &other) const;
    bool operator!=(const CellRange &other) const { return !(*this == other); }

private:
    int m_firstRow = 0;
    int m_firstColumn = 0;
    int m_lastRow = -1;
    int m_lastColumn = -1;
};

// "AB12" → row 12, column 28. Letters in either case; no "$" marks. False for
// anything else and for cells beyond the format's limits.
bool parseCellReference(const QString &ref, int *row, int *column);

// 1 → "A", 28 → "AB".
QString columnName(int column);

} // namespace Xlsx
