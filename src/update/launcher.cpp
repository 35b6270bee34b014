/*
 * Hands the start request unchanged to the platform's elevated detached start and returns its
 * result.
 */
#include "launcher.h"

#include "elevatedstart.h"

namespace Update {

bool ElevatedLauncher::launchElevated(const QString &program, const QStringList &arguments,
                                      const QString &workingFolder)
{
    return Platform::startElevatedDetached(program, arguments, workingFolder);
}

} // namespace Update
