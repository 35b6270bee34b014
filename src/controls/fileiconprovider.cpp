/*
 * Chooses an icon by the suffix of a file name from one fixed table and falls back to the
 * platform's icon when the table has no entry.
 */
#include "fileiconprovider.h"

#include <QFileInfo>

namespace Controls {

const QMap<QString, QString> &suffixIconTable()
{
    static const QMap<QString, QString> table = {
        {QStringLiteral("txt"), QStringLiteral(":/Controls/Image/txt")},
        {QStringLiteral("snap"), QStringLiteral(":/Controls/Image/snap")},
        {QStringLiteral("ini"), QStringLiteral(":/Controls/Image/ini")},
        {QStringLiteral("udt"), QStringLiteral(":/Controls/Image/update")},
    };
    return table;
}

QString suffixIconPath(const QString &fileName)
{
    // The last suffix counts: notes.ini.txt is looked up as txt, while NOTES.TXT finds nothing and
    // gives an empty string.
    return suffixIconTable().value(QFileInfo(fileName).suffix());
}

QIcon FileIconProvider::icon(const QFileInfo &info) const
{
    // A folder keeps the folder icon whatever its name ends in.
    const QString path = info.isDir() ? QString() : suffixIconTable().value(info.suffix());
    if (!path.isEmpty())
        return QIcon(path);
    return QFileIconProvider::icon(info);
}

} // namespace Controls
