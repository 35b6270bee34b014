#pragma once

// The file browser's directory table: shows the folders and the files of
// chosen suffixes under one root, enters a folder on click or Return, goes
// back up with "Back" but never above the root, and shows the place as the
// root's alias followed by the path below it.

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Controls {

class DirModel;
class DirTableView;
class FileIconProvider;

// Where `path` stands when browsing below `root`: its real place, every
// symbolic link resolved, named from the root as it was given; "" when the
// path does not exist or its real place lies outside the root. So a link
// inside the root that leads out of it is refused, and a root reached
// through a link can still be browsed.
QString pathInsideRoot(const QString &root, const QString &path);

class DirWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DirWidget(QWidget *parent = nullptr);
    ~DirWidget() override;

    // Shows `path` as the root, named `alias` in the place field. A root that
    // is not an existing folder shows nothing.
    void setRoot(const QString &path, const QString &alias);
    // Files shown are those with one of the suffixes (no dots); an empty
    // list shows every file. Folders are always shown.
    void setSuffixes(const QStringList &suffixes);
    void setFilter(bool showFiles, bool showFolders);
    void setMultiSelection(bool multiSelection);
    // Only the Name column when on; Name, Size and Date Modified when off.
    void setSimpleMode(bool simple);
    // Shows the folder (or a file's folder) when it really lies inside the
    // root, at its real place.
    void setCurrentDir(const QString &path);

    // The folder shown, "" while there is no root.
    QString currentPath() const;
    // The real places of the selected rows; rows that lead out of the root,
    // or have gone, are left out.
    QStringList selectedFiles() const;
    bool hasSelection() const;
    // The current row's absolute path, "" when there is none; `isDir` is set
    // only when there is one.
    QString currentFile(bool *isDir = nullptr) const;

    QString rootPath() const { return m_rootPath; }
    // The real place of `path` below the root, "" when it has none.
    QString placeInsideRoot(const QString &path) const { return pathInsideRoot(m_rootPath, path); }
    QStringList suffixes() const { return m_suffixes; }
    DirModel *model() const { return m_model; }
    DirTableView *tableView() const { return m_tableView; }

signals:
    void activated(const QModelIndex &index);
    void selectionChanged();

public slots:
    void onTableViewClicked(const QModelIndex &index);
    void onBackBtn();
    void onPressEnter();
    void refresh();
    // Deletes the first selected row when it is a file in a folder that
    // really lies inside the root (a link is removed, never what it leads to).
    bool deleteSelectedFile();

private:
    void buildForm();
    void showFolder(const QString &folder);
    void showRootColumns();
    void hideFolderRows();
    void showPlace();
    void rememberShownFolder();
    void keepShownFolder();

    QLabel *m_label = nullptr;
    QLineEdit *m_dirPath = nullptr;
    QPushButton *m_back = nullptr;
    DirTableView *m_tableView = nullptr;
    std::unique_ptr<FileIconProvider> m_iconProvider;
    DirModel *m_model = nullptr;
    QString m_rootPath;
    QString m_rootAlias;
    QStringList m_suffixes;
    // The folder shown while the model re-reads the disk.
    QString m_shownBeforeReset;
    bool m_simpleMode = false;
    bool m_showFolders = true;
};

} // namespace Controls
