#include "dirmodel.h"

namespace Controls {

// Qt marks this model deprecated in favour of QFileSystemModel, which lists
// folders in a thread of its own. The browser wants what this one does: a
// folder listed at once, when it is opened, so the table never shows a
// half-read folder.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
DirModel::DirModel(QObject *parent)
    : QDirModel(parent)
{
}
QT_WARNING_POP

QVariant DirModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole && (index.column() == 1 || index.column() == 3))
        return int(Qt::AlignCenter);
    return QDirModel::data(index, role);
}

QVariant DirModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Name");
    case 1:
        return tr("Size");
    case 2:
        return tr("Type");
    case 3:
        return tr("Date Modified");
    default:
        return QVariant();
    }
}

Qt::ItemFlags DirModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index);
}

} // namespace Controls
