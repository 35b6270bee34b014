#include "dirwidget.h"

#include "dirmodel.h"
#include "dirtableview.h"
#include "fileiconprovider.h"
#include "removebelow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace Controls {

namespace {

// Positions of the model's columns. The loops in the constructor run from the first to the last,
// so the numbers must stay consecutive and in the model's order.
constexpr int nameColumn = 0;
constexpr int sizeColumn = 1;
constexpr int typeColumn = 2;
constexpr int dateColumn = 3;

// Judges a path already made relative to the root. "a/b" and "..a" are inside, ".." and "../a" are
// not. A path that is still absolute has no relative form, as between two Windows drives, and
// counts as outside.
bool isInside(const QString &relative)
{
    return relative.isEmpty() || relative == QLatin1String(".")
        || (relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../"))
            && !QDir::isAbsolutePath(relative));
}

// Works on the text alone: "." and ".." are folded away, but links are not resolved and the path
// need not exist.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString pathInsideRoot(const QString &root, const QString &path)
{
    if (root.isEmpty() || path.isEmpty())
        return QString();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return QString();
    const QString relative = QDir(canonicalRoot).relativeFilePath(canonicalPath);
    if (!isInside(relative))
        return QString();
    const QString rootPath = cleanAbsolute(root);
    if (relative.isEmpty() || relative == QLatin1String("."))
        return rootPath;
    return QDir::cleanPath(rootPath + QLatin1Char('/') + relative);
}

DirWidget::DirWidget(QWidget *parent)
    : QWidget(parent)
    , m_iconProvider(std::make_unique<FileIconProvider>())
{
    // Creates the table and the Back button, which the lines below use.
    buildForm();

    m_model = new DirModel(this);
    // QDirModel is read-only by default and would then refuse the remove() in deleteSelectedFile.
    m_model->setReadOnly(false);
    // AllDirs exempts folders from the name filters, so the suffix patterns set by refresh only
    // thin out files.
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_model->setSorting(QDir::Name | QDir::DirsFirst);
    m_model->setIconProvider(m_iconProvider.get());
    // A link is listed under its own name; where it leads is checked when
    // it is entered, chosen or deleted.
    m_model->setResolveSymlinks(false);

    m_tableView->setModel(m_model);
    // Sorted by name, ascending, folders first, as the model sorts; the
    // header would start with a descending order.
    m_tableView->horizontalHeader()->setSortIndicator(nameColumn, Qt::AscendingOrder);
    m_tableView->setSortingEnabled(true);
    // No root is set yet, so the table would list the whole file system. showRootColumns brings
    // the columns back once there is a root.
    for (int column = nameColumn; column <= dateColumn; ++column)
        m_tableView->setColumnHidden(column, true);
    m_tableView->horizontalHeader()->setSectionResizeMode(nameColumn,
                                                          QHeaderView::ResizeToContents);
    for (int column = sizeColumn; column <= dateColumn; ++column)
        m_tableView->setColumnWidth(column, 120);

    setFocusProxy(m_tableView);

    connect(m_tableView, &QAbstractItemView::activated, this, &DirWidget::activated);
    connect(m_tableView, &DirTableView::selectionChangedSig, this, &DirWidget::selectionChanged);
    connect(m_back, &QPushButton::clicked, this, &DirWidget::onBackBtn);
    connect(m_tableView, &DirTableView::pressEnter, this, &DirWidget::onPressEnter);
    connect(m_tableView, &QAbstractItemView::clicked, this, &DirWidget::onTableViewClicked);
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &DirWidget::rememberShownFolder);
    // Slots run in the order they were connected: the shown folder is settled first, and folder
    // rows are then hidden in that folder.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DirWidget::keepShownFolder);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DirWidget::hideFolderRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DirWidget::hideFolderRows);
}

// Members are destroyed before the QObject base deletes its children, so without this the icon
// provider would go before the model. Deleting a child also takes it off its parent's list, so it
// is not deleted twice.
DirWidget::~DirWidget()
{
    // The model asks the icon provider for icons as long as it lives.
    delete m_model;
}

void DirWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DirWidgetForm"));
    resize(400, 300);
    // The form's texts are looked up under the context "DirWidgetForm", not the class name, so
    // translations must be filed there.
    setWindowTitle(QCoreApplication::translate("DirWidgetForm", "Form"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_label = new QLabel(QCoreApplication::translate("DirWidgetForm", "Dir:"), this);
    m_label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(m_label);
    m_dirPath = new QLineEdit(this);
    m_dirPath->setObjectName(QStringLiteral("dirPath"));
    // Display only: showPlace writes it, and the user cannot type a path.
    m_dirPath->setEnabled(false);
    horizontalLayout->addWidget(m_dirPath);
    m_back = new QPushButton(QCoreApplication::translate("DirWidgetForm", "Back"), this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    QIcon backIcon;
    backIcon.addFile(QStringLiteral(":/Controls/Image/resource/image/back_on.png"), QSize(),
                     QIcon::Active, QIcon::On);
    backIcon.addFile(QStringLiteral(":/Controls/Image/resource/image/back_off.png"), QSize(),
                     QIcon::Selected, QIcon::Off);
    m_back->setIcon(backIcon);
    m_back->setIconSize(QSize(24, 24));
    // Not translated: a translated key name would no longer name the key.
    m_back->setShortcut(QKeySequence(Qt::Key_Backspace));
    horizontalLayout->addWidget(m_back);
    verticalLayout->addLayout(horizontalLayout);

    m_tableView = new DirTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setShowGrid(false);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->setVisible(false);
    verticalLayout->addWidget(m_tableView);
}

// Hides every column while the root index is invalid, because the table would then show the
// model's top level. It only reads the root index and m_simpleMode, so it has to run after either
// has been changed.
void DirWidget::showRootColumns()
{
    const bool shown = m_tableView->rootIndex().isValid();
    m_tableView->setColumnHidden(nameColumn, !shown);
    m_tableView->setColumnHidden(sizeColumn, !shown || m_simpleMode);
    m_tableView->setColumnHidden(typeColumn, true);
    m_tableView->setColumnHidden(dateColumn, !shown || m_simpleMode);
}

void DirWidget::setRoot(const QString &path, const QString &alias)
{
    // An empty path stays empty, and folderInsideRoot then rejects every folder.
    m_rootPath = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_rootAlias = alias;
    // A root that has gone (media pulled out) has no index; the model's top
    // level, the whole file system, must not take its place.
    const QModelIndex root
        = QFileInfo(m_rootPath).isDir() ? m_model->index(m_rootPath) : QModelIndex();
    m_tableView->setRootIndex(root);
    showRootColumns();
    // Drops the current row of the previous root, which Return would otherwise still enter.
    m_tableView->setCurrentIndex(QModelIndex());
    refresh();
    // Sent even when no selection was cleared, so listeners hear of each new root.
    emit selectionChanged();
}

// Turns the suffixes into patterns, "txt" into "*.txt", and re-reads the disk. The model's layout
// signals run rememberShownFolder and keepShownFolder during these calls, so the root index may
// have moved by the time the rows are hidden and the place is shown.
void DirWidget::refresh()
{
    QStringList filters;
    for (const QString &suffix : qAsConst(m_suffixes))
        filters << QStringLiteral("*.%1").arg(suffix);
    m_model->setNameFilters(filters);
    m_model->refresh();

    hideFolderRows();
    showPlace();
}

// With root "/media/stick", alias "USB" and the folder "/media/stick/a/b" shown, the field reads
// "USB/a/b/" where the separator is a slash; at the root itself it reads "USB/".
void DirWidget::showPlace()
{
    const QModelIndex root = m_tableView->rootIndex();
    if (!root.isValid()) {
        m_dirPath->clear();
        m_back->setEnabled(false);
        return;
    }
    const QString path = m_model->filePath(root);
    // Compared as directories rather than as strings, so a different spelling of the root still
    // disables Back.
    m_back->setEnabled(QDir(path) != QDir(m_rootPath));
    const QString relative = QDir(m_rootPath).relativeFilePath(path);
    const QString separator = QDir::separator();
    if (relative == QLatin1String(".") || relative.isEmpty())
        m_dirPath->setText(m_rootAlias + separator);
    else
        m_dirPath->setText(m_rootAlias + separator + QDir::toNativeSeparators(relative)
                           + separator);
}

// Keeps the folder as text, since its index may not survive the re-read. With no root the text is
// empty and keepShownFolder does nothing.
void DirWidget::rememberShownFolder()
{
    const QModelIndex root = m_tableView->rootIndex();
    m_shownBeforeReset = root.isValid() ? m_model->filePath(root) : QString();
}

void DirWidget::keepShownFolder()
{
    const QString shown = std::exchange(m_shownBeforeReset, QString());
    if (shown.isEmpty() || m_tableView->rootIndex().isValid())
        return;
    // The folder shown has gone (deleted, or its medium pulled out) and the
    // model has let go of it. The table must not fall back to the model's
    // top level, the whole file system: it shows the nearest folder above
    // that is still there inside the root, or nothing.
    QModelIndex nearest;
    for (QString folder = shown; isInside(QDir(m_rootPath).relativeFilePath(folder));) {
        const QString place = pathInsideRoot(m_rootPath, folder);
        if (QFileInfo(place).isDir()) {
            nearest = m_model->index(place);
            break;
        }
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    m_tableView->setRootIndex(nearest);
    showRootColumns();
    showPlace();
}

void DirWidget::onTableViewClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_model->isDir(index))
        return;
    showFolder(m_model->filePath(index.sibling(index.row(), nameColumn)));
}

void DirWidget::onPressEnter()
{
    const QModelIndex current = m_tableView->currentIndex();
    if (current.isValid())
        onTableViewClicked(current);
}

void DirWidget::onBackBtn()
{
    // The index and the parent's path are used before setCurrentDir, because its refresh can make
    // plain indexes stale. Making the folder just left the current row marks it in the parent's
    // list.
    const QModelIndex root = m_tableView->rootIndex();
    const QModelIndex parent = root.parent();
    if (!root.isValid() || !parent.isValid())
        return;
    const QString parentPath = m_model->filePath(parent);
    m_tableView->setCurrentIndex(root);
    setCurrentDir(parentPath);
}

void DirWidget::setCurrentDir(const QString &path)
{
    const QFileInfo info(path);
    showFolder(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

void DirWidget::showFolder(const QString &folder)
{
    // Never above the root, beside it, or out of it through a link.
    const QString place = pathInsideRoot(m_rootPath, folder);
    if (!QFileInfo(place).isDir()) {
        // A folder deleted behind the table's back: list what is there now.
        if (!QFileInfo::exists(folder))
            refresh();
        return;
    }
    m_tableView->setRootIndex(m_model->index(place));
    refresh();
}

bool DirWidget::deleteSelectedFile()
{
    // Only a row the user sees: a selection may still hold rows of a folder
    // left behind (several rows chosen, or a folder shown by the program).
    const QModelIndex root = m_tableView->rootIndex();
    if (!root.isValid())
        return false;
    const QModelIndexList selected = m_tableView->selectionModel()->selectedIndexes();
    const auto shown
        = std::find_if(selected.begin(), selected.end(), [&](const QModelIndex &index) {
              return index.parent() == root && !m_tableView->isRowHidden(index.row());
          });
    if (shown == selected.end())
        return false;
    const QModelIndex first = *shown;
    if (!m_model->fileInfo(first).isFile())
        return false;
    // The folder shown may have been replaced by a link since it was shown,
    // or be replaced between this look and the removal: the removal walks
    // down from the root by the folder's real place and follows no link.
    const QString place = placeInsideRoot(m_model->filePath(root));
    if (place.isEmpty())
        return false;
    const QString folder = QDir(m_rootPath).relativeFilePath(place);
    const QString name = m_model->fileName(first);
    const bool atRoot = folder.isEmpty() || folder == QLatin1String(".");
    if (!Platform::removeFileBelow(m_rootPath, atRoot ? name : folder + QLatin1Char('/') + name))
        return false;
    m_model->refresh(root);
    return true;
}

void DirWidget::setSuffixes(const QStringList &suffixes)
{
    m_suffixes = suffixes;
    m_suffixes.removeDuplicates();
    refresh();
}

void DirWidget::setFilter(bool showFiles, bool showFolders)
{
    // The model keeps listing folders: without them it would lose the path
    // down to the folder shown. Hidden folders are rows hidden in the table.
    QDir::Filters filter = QDir::NoDotAndDotDot | QDir::AllDirs;
    if (showFiles)
        filter |= QDir::Files;
    // Stored before the model's filter is set, because that raises layoutChanged and so runs
    // hideFolderRows, which reads it.
    m_showFolders = showFolders;
    m_model->setFilter(filter);
    hideFolderRows();
}

// Writes the flag for every row, not just the hidden ones: the table hides by row number, so a
// number once used by a folder must be shown again when a file takes it.
void DirWidget::hideFolderRows()
{
    const QModelIndex root = m_tableView->rootIndex();
    const int rows = m_model->rowCount(root);
    for (int row = 0; row < rows; ++row) {
        const bool hidden = !m_showFolders && m_model->isDir(m_model->index(row, 0, root));
        m_tableView->setRowHidden(row, hidden);
    }
}

void DirWidget::setMultiSelection(bool multiSelection)
{
    m_tableView->setSelectionMode(multiSelection ? QAbstractItemView::MultiSelection
                                                 : QAbstractItemView::SingleSelection);
}

// Changes columns only, without reading the disk. Set before there is a root, it takes effect when
// setRoot shows the columns.
void DirWidget::setSimpleMode(bool simple)
{
    m_simpleMode = simple;
    showRootColumns();
}

QString DirWidget::currentPath() const
{
    const QModelIndex root = m_tableView->rootIndex();
    return root.isValid() ? m_model->filePath(root) : QString();
}

QStringList DirWidget::selectedFiles() const
{
    QStringList files;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedIndexes()) {
        const QString place = placeInsideRoot(m_model->filePath(index));
        if (!place.isEmpty())
            files << place;
    }
    files.removeDuplicates();
    return files;
}

bool DirWidget::hasSelection() const
{
    return m_tableView->selectionModel()->hasSelection();
}

QString DirWidget::currentFile(bool *isDir) const
{
    const QModelIndex current = m_tableView->currentIndex();
    if (!current.isValid())
        return QString();
    if (isDir)
        *isDir = m_model->isDir(current);
    return m_model->filePath(current);
}

} // namespace Controls
