#pragma once

// Icons of the file browser's entries: the program's own files get the
// program's own icons, everything else the platform's.

#include <QFileIconProvider>
#include <QMap>
#include <QString>

namespace Controls {

// File suffix (case-sensitive, without the dot) to the resource of its icon.
const QMap<QString, QString> &suffixIconTable();

// The icon resource of a file name's last suffix; "" when it has none of its
// own.
QString suffixIconPath(const QString &fileName);

class FileIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
};

} // namespace Controls
