/*
 * Keeps the given value as it is, without converting it.
 */
#include "xlsxcell.h"

namespace Xlsx {

Cell::Cell(const QVariant &value)
    : m_value(value)
{
}

} // namespace Xlsx
