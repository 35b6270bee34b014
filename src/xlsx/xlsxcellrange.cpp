/*
 * Converts between cell references and 1-based row and column numbers, and does the arithmetic of
 * cell rectangles on top of that. A default range is invalid and stands for "no cells", which
 * extendedTo uses as the start of a bounding box.
 */
#include "xlsxcellrange.h"

#include <QStringList>

namespace Xlsx {

CellRange::CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
    : m_firstRow(firstRow)
    , m_firstColumn(firstColumn)
    , m_lastRow(lastRow)
    , m_lastColumn(lastColumn)
{
}

CellRange CellRange::fromString(const QString &ref)
{
    // An empty text still gives one empty part, which parseCellReference refuses.
    const QStringList parts = ref.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 2)
        return {};
    int firstRow = 0;
    int firstColumn = 0;
    if (!parseCellReference(parts.first(), &firstRow, &firstColumn))
        return {};
    int lastRow = firstRow;
    int lastColumn = firstColumn;
    if (parts.size() == 2 && !parseCellReference(parts.last(), &lastRow, &lastColumn))
        return {};
    const CellRange range(firstRow, firstColumn, lastRow, lastColumn);
    // Corners in reverse order, as in "B3:A1", end up here as an invalid range.
    return range.isValid() ? range : CellRange();
}

bool CellRange::isValid() const
{
    return m_firstRow >= 1 && m_firstColumn >= 1 && m_lastRow >= m_firstRow
        && m_lastColumn >= m_firstColumn && m_lastRow <= maxRowCount
        && m_lastColumn <= maxColumnCount;
}

bool CellRange::contains(int row, int column) const
{
    return isValid() && row >= m_firstRow && row <= m_lastRow && column >= m_firstColumn
        && column <= m_lastColumn;
}

CellRange CellRange::extendedTo(int row, int column) const
{
    if (!isValid())
        return CellRange(row, column, row, column);
    return CellRange(qMin(m_firstRow, row), qMin(m_firstColumn, column), qMax(m_lastRow, row),
                     qMax(m_lastColumn, column));
}

QString CellRange::toString() const
{
    if (!isValid())
        return QString();
    const QString first = columnName(m_firstColumn) + QString::number(m_firstRow);
    if (m_firstRow == m_lastRow && m_firstColumn == m_lastColumn)
        return first;
    return first + QLatin1Char(':') + columnName(m_lastColumn) + QString::number(m_lastRow);
}

bool CellRange::operator==(const CellRange &other) const
{
    // Invalid ranges all count as equal, whatever numbers they hold.
    if (!isValid() || !other.isValid())
        return isValid() == other.isValid();
    return m_firstRow == other.m_firstRow && m_firstColumn == other.m_firstColumn
        && m_lastRow == other.m_lastRow && m_lastColumn == other.m_lastColumn;
}

// Writes the results only on success; fromString relies on this for its preset last corner.
bool parseCellReference(const QString &ref, int *row, int *column)
{
    int i = 0;
    const int length = ref.size();
    qint64 col = 0;
    while (i < length && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        // Base 26 with digits 1 to 26 and no zero: "AB" gives 1, then 1 * 26 + 2 = 28. Checking
        // the limit after each letter keeps a long text from overflowing.
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > maxColumnCount)
            return false;
        ++i;
    }
    // Letters alone or digits alone are no reference.
    if (i == 0 || i == length)
        return false;
    qint64 r = 0;
    for (; i < length; ++i) {
        const ushort c = ref.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
        if (r > maxRowCount)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r);
    *column = int(col);
    return true;
}

QString columnName(int column)
{
    QString name;
    while (column > 0) {
        // The 1 is taken off because there is no zero digit: 28 gives 27 % 26 = 1, "B", then 27 /
        // 26 = 1, which gives "A" in front. Zero and negative columns give an empty name.
        const int digit = (column - 1) % 26;
        name.prepend(QChar('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

} // namespace Xlsx
