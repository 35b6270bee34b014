/*
 * Returns fixed names for Linux; the architecture in the platform name is the one Qt was built
 * for.
 */
#include "updatefilenames.h"

#include <QSysInfo>

namespace Platform {

QString maintenanceToolFileName()
{
    return QStringLiteral("maintenance");
}

QStringList updaterNameFilters()
{
    return {QStringLiteral("Updater_*"), QStringLiteral("Updater*")};
}

QString updatePlatformName()
{
    return QStringLiteral("linux-") + QSysInfo::buildCpuArchitecture();
}

} // namespace Platform
