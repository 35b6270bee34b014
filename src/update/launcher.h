#pragma once

// Starts the maintenance tool of the update hand-over. The dialog uses the
// platform's elevated start unless it is given another launcher (tests do).

#include <QString>
#include <QStringList>

namespace Update {

class Launcher
{
public:
    virtual ~Launcher() = default;

    // Starts `program` detached with administrator rights where the system
    // grants them; false when it could not be started.
    virtual bool launchElevated(const QString &program, const QStringList &arguments,
                                const QString &workingFolder)
        = 0;
};

// The platform's elevated start.
class ElevatedLauncher : public Launcher
{
public:
    bool launchElevated(const QString &program, const QStringList &arguments,
                        const QString &workingFolder) override;
};

} // namespace Update
