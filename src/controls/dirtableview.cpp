/*
 * Turns Return and Enter into pressEnter, and passes selection changes on as selectionChangedSig
 * once the base class has handled them.
 */
#include "dirtableview.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace Controls {

DirTableView::DirTableView(QWidget *parent)
    : QTableView(parent)
{
    verticalHeader()->setDefaultSectionSize(35);
}

void DirTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The base class never sees these keys, so its own activated signal does not follow them.
        emit pressEnter();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DirTableView::selectionChanged(const QItemSelection &selected,
                                    const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    emit selectionChangedSig();
}

} // namespace Controls
