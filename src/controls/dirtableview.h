#pragma once

// The file browser's table: Return and Enter open the current row instead of
// editing it, and every change of the selection is announced.

#include <QTableView>

namespace Controls {

class DirTableView : public QTableView
{
    Q_OBJECT

public:
    explicit DirTableView(QWidget *parent = nullptr);

signals:
    void pressEnter();
    void selectionChangedSig();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
};

} // namespace Controls
