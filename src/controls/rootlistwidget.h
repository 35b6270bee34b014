#pragma once

// The file browser's list of browse roots. Making a root current announces
// its path and the name it is shown under.

#include <QModelIndex>
#include <QStringList>
#include <QWidget>

class QListView;

namespace Controls {

class RootDirModel;

class RootListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RootListWidget(QWidget *parent = nullptr);

    // Adds the absolute form of `path`; false for a folder that does not
    // exist or is listed already with the same flag.
    bool addRoot(const QString &path, bool local);
    void clear();
    void selectFirstRoot();

    RootDirModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }

signals:
    // Empty texts when no root is current any more.
    void rootSelected(const QString &path, const QString &pathAlias);

public slots:
    void onRootsSelection(const QModelIndex &current, const QModelIndex &previous);

private:
    QListView *m_list = nullptr;
    RootDirModel *m_model = nullptr;
};

// Lists the local roots, then the external ones, in place of the roots
// listed before; the first row opens when there are local roots.
void setBrowseRoots(RootListWidget *roots, const QStringList &localRoots,
                    const QStringList &externalRoots);

} // namespace Controls
