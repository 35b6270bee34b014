#include "rootdirmodel.h"

#include <QDir>
#include <QIcon>

#include <algorithm>

namespace Controls {

namespace {

// Loaded on first use and kept for the life of the process; never destroyed,
// so no icon outlives the application object at exit.
const QIcon &harddiskIcon()
{
    static const QIcon *icon = new QIcon(QStringLiteral(":/Controls/Image/harddisk"));
    return *icon;
}

const QIcon &udiskIcon()
{
    static const QIcon *icon = new QIcon(QStringLiteral(":/Controls/Image/udisk"));
    return *icon;
}

} // namespace

RootDirModel::RootDirModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

bool RootDirModel::addRoot(const QString &path, bool local)
{
    if (path.isEmpty() || !QDir(path).exists())
        return false;
    const int external = local ? 0 : 1;
    // Paths are compared as plain text, so "/a" and "/a/" count as two different roots.
    for (const RootEntry &entry : qAsConst(m_entries)) {
        if (entry.path == path && entry.external == external)
            return false;
    }
    const int row = m_entries.size();
    // The row has to exist before setData() can accept its index. A blank entry already has the
    // flag 0, so for a local root the first setData() changes nothing and returns false; the
    // results are not needed here.
    insertRows(row, 1);
    const QModelIndex added = index(row);
    setData(added, external, Qt::UserRole);
    setData(added, path, Qt::EditRole);
    return true;
}

bool RootDirModel::clear()
{
    if (m_entries.isEmpty())
        return true;
    return removeRows(0, m_entries.size());
}

int RootDirModel::rowCount(const QModelIndex &parent) const
{
    // A list: the rows hang under the invisible root only.
    return parent.isValid() ? 0 : m_entries.size();
}

int RootDirModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

// Guards against an index kept from before rows were removed, whose row may now lie past the end.
bool RootDirModel::holds(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < m_entries.size();
}

QString RootDirModel::displayName(int row) const
{
    if (m_entries.at(row).external)
        return tr("Flash") + QString::number(row);
    // Two local roots must not read alike: a later one carries its row, as
    // an external root does.
    const auto above = m_entries.cbegin() + row;
    const bool firstLocal = std::none_of(m_entries.cbegin(), above,
                                         [](const RootEntry &entry) { return !entry.external; });
    return firstLocal ? tr("Local") : tr("Local") + QString::number(row);
}

QVariant RootDirModel::data(const QModelIndex &index, int role) const
{
    if (!holds(index))
        return QVariant();
    const RootEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayName(index.row());
    case Qt::DecorationRole:
        return entry.external ? udiskIcon() : harddiskIcon();
    case Qt::EditRole:
        return entry.path;
    case Qt::UserRole:
        return entry.external;
    default:
        return QVariant();
    }
}

bool RootDirModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!holds(index))
        return false;
    RootEntry &entry = m_entries[index.row()];
    if (role == Qt::EditRole) {
        const QString path = value.toString();
        if (path == entry.path)
            return false;
        entry.path = path;
        emit dataChanged(index, index);
        return true;
    }
    if (role == Qt::UserRole) {
        const int external = value.toInt();
        if (external == entry.external)
            return false;
        entry.external = external;
        // The names of the local roots below follow the flag.
        emit dataChanged(index, this->index(m_entries.size() - 1));
        return true;
    }
    return false;
}

bool RootDirModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (count <= 0)
        return true;
    // Rows go between the existing ones or at the end; anything else would
    // break the views' bookkeeping.
    if (row < 0 || row > m_entries.size())
        return false;
    // The range includes both ends: three rows at row 2 are announced as 2 to 4. The list may
    // change only between the begin and end calls.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_entries.insert(row, count, RootEntry());
    endInsertRows();
    return true;
}

bool RootDirModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    // Only the rows that exist are removed and announced.
    const int first = qMax(row, 0);
    // With three rows, removing five from row 1 is cut to rows 1 and 2. On an empty list this
    // gives -1, so nothing is removed.
    const int last = qMin(row + count - 1, m_entries.size() - 1);
    if (count <= 0 || first > last)
        return true;
    beginRemoveRows(QModelIndex(), first, last);
    m_entries.remove(first, last - first + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags RootDirModel::flags(const QModelIndex &index) const
{
    // Only the empty area accepts drops; the rows keep the base class's flags.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index);
}

} // namespace Controls
