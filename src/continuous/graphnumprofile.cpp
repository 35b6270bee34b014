/*
 * Gives a profile its name and object name; reloading does nothing and its own value is an invalid
 * QVariant.
 */
#include "graphnumprofile.h"

namespace Continuous {
namespace Internal {

GraphNumProfile::GraphNumProfile(const QString &name, QObject *parent)
    : Profile::BaseProfile(parent)
{
    setName(name);
    setObjectName(name);
}

void GraphNumProfile::reload() { }

QVariant GraphNumProfile::value() const
{
    return {};
}

} // namespace Internal
} // namespace Continuous
