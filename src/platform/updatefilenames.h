#pragma once

// The names an update package uses for its programs and the platform part
// of its address, as this operating system spells them.

#include <QString>
#include <QStringList>

namespace Platform {

// The maintenance tool's file name ("maintenance").
QString maintenanceToolFileName();

// Name filters of the optional updater, the more specific first.
QStringList updaterNameFilters();

// The platform folder of the package address, e.g. "linux-x86_64".
QString updatePlatformName();

} // namespace Platform
