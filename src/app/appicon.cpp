/*
 * Loads the icon, trying a second resource path if the first is null.
 */
#include "appicon.h"

QIcon appIcon()
{
    QIcon icon(QStringLiteral(":/Zel/Image/app"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/Zel/Image/image/app.ico"));
    return icon;
}
