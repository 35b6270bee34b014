#pragma once

// The browse roots of the file dialogs: folders marked local ("Local") or
// external ("Flash" and the row number), each with its own icon. No two rows
// read alike: a local root below another local one reads "Local" and its row.

#include <QAbstractListModel>
#include <QString>
#include <QVector>

namespace Controls {

struct RootEntry
{
    QString path;
    // 1 for an external root, 0 for a local one.
    int external = 0;
};

class RootDirModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit RootDirModel(QObject *parent = nullptr);

    // Refuses an empty path, a path that is not an existing folder, and a
    // path already listed with the same flag. The same folder may be listed
    // once as local and once as external.
    bool addRoot(const QString &path, bool local);

    // Removes every row; true when the model was already empty.
    bool clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: "Local" (plus the row below the first local root) or "Flash"
    // plus the row; decoration: the icon; edit:
    // the path; user: the external flag.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool holds(const QModelIndex &index) const;
    QString displayName(int row) const;

    QVector<RootEntry> m_entries;
};

} // namespace Controls
