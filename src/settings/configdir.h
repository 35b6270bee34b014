#pragma once

// Where the application keeps its configuration and user files: folders found
// relative to the executable, looked up again at every call.

#include <QString>
#include <QStringList>

// The executable's folder, or the folder set by setApplicationDirOverride.
QString applicationDir();

// Tests point everything "beside the executable" at a folder of their own.
// An empty text removes the override.
void setApplicationDirOverride(const QString &dir);

// The first path of the list that is an existing folder, cleaned; else the
// first path cleaned; an empty list gives an empty text.
QString firstExistingDir(const QStringList &paths);

QString configDir();
QString configFile(const QString &name);
QString resolveConfigFile(const QString &name);

// The folder proposed for user files, created when missing.
QString dataDir();
