#pragma once

// Lets a widget be dragged with the mouse, and reports a click when the mouse
// is released where it was pressed (or the widget hides).

#include <QObject>
#include <QPoint>

class QWidget;

namespace Profile {

class WidgetMouseMoveTool : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `widget` and watches its events.
    explicit WidgetMouseMoveTool(QWidget *widget);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    bool m_dragging = false;
    QPoint m_pressWidgetPos;
    QPoint m_pressGlobal;
    QPoint m_pressLocal;
};

} // namespace Profile
