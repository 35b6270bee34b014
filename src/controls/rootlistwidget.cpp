/*
 * Wraps a list view and its model, and turns each change of the view's current row into
 * rootSelected with path and shown name. setBrowseRoots() refills the list and makes the first row
 * current, which sends that signal through the same slot as a user's choice.
 */
#include "rootlistwidget.h"

#include "rootdirmodel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>

namespace Controls {

RootListWidget::RootListWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RootListWidgetForm"));
    resize(117, 441);
    setWindowTitle(QCoreApplication::translate("RootListWidgetForm", "Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("list_"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Icon mode alone would flow left to right and let items be moved; movement and flow set
    // explicitly stay in force when the mode changes.
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::IconMode);
    m_list->setBatchSize(120);
    layout->addWidget(m_list);

    m_model = new RootDirModel(this);
    m_list->setModel(m_model);
    setFocusProxy(m_list);
    // Must follow setModel(), which gives the view a new selection model.
    connect(m_list->selectionModel(),
            SIGNAL(currentChanged(const QModelIndex &, const QModelIndex &)), this,
            SLOT(onRootsSelection(const QModelIndex &, const QModelIndex &)));
}

bool RootListWidget::addRoot(const QString &path, bool local)
{
    // Relative paths are resolved against the current directory, so two spellings such as "docs"
    // and its full path meet the model's duplicate check as one text. An empty path is passed on
    // for the model to refuse.
    return m_model->addRoot(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(), local);
}

void RootListWidget::clear()
{
    m_model->clear();
}

void RootListWidget::selectFirstRoot()
{
    // On an empty model the index is invalid, so no row becomes current.
    m_list->setCurrentIndex(m_model->index(0));
}

void RootListWidget::onRootsSelection(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    m_list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::Current);
    emit rootSelected(current.data(Qt::EditRole).toString(),
                      current.data(Qt::DisplayRole).toString());
}

void setBrowseRoots(RootListWidget *roots, const QStringList &localRoots,
                    const QStringList &externalRoots)
{
    roots->clear();
    for (const QString &root : localRoots)
        roots->addRoot(root, true);
    for (const QString &root : externalRoots)
        roots->addRoot(root, false);
    // Local roots are added first so that they lead the list. With external roots alone, no row is
    // made current here.
    if (!localRoots.isEmpty())
        roots->selectFirstRoot();
}

} // namespace Controls
