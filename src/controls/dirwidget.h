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

// Where `folder` is shown when browsing below `root`: the folder as seen
// from the root, or "" when it lies outside the root. Both paths are taken as
// they are written and, failing that, as the folders they really are
// (canonical paths), so a root reached through a symbolic link, or a link
// inside the root, can be browsed and left again with Back.
QString folderInsideRoot(const QString &root, const QString &folder);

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
    // Shows the folder (or a file's folder) when it lies inside the root.
    void setCurrentDir(const QString &path);

    // The folder shown, "" while there is no root.
    QString currentPath() const;
    // Absolute paths of the selected rows.
    QStringList selectedFiles() const;
    // The current row's absolute path, "" when there is none; `isDir` is set
    // only when there is one.
    QString currentFile(bool *isDir = nullptr) const;

    QString rootPath() const { return m_rootPath; }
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
    // Deletes the first selected row when it is a file.
    bool deleteSelectedFile();

private:
    void buildForm();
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
