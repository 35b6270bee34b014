/*
 * Supplies the default for adapters without unit handling of their own: it declines by returning
 * false.
 */
#include "inumprofileadapter.h"

namespace Profile {

INumProfileAdapter::~INumProfileAdapter() = default;

bool INumProfileAdapter::setEditTextWithUnit(const QString &unit, const QString &text)
{
    Q_UNUSED(unit)
    Q_UNUSED(text)
    return false;
}

} // namespace Profile
