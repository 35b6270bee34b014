#pragma once

// The directory model behind the file browser's table: Qt's synchronous
// directory model with the browser's own headers, alignment and flags.

#include <QDirModel>

namespace Controls {

class DirModel : public QDirModel
{
    Q_OBJECT

public:
    explicit DirModel(QObject *parent = nullptr);

    // Size and date are centred.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // "Name", "Size", "Type", "Date Modified".
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Entries can be chosen, never edited, dragged or dropped on.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

} // namespace Controls
