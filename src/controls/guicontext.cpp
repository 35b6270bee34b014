#include "guicontext.h"

#include <QApplication>
#include <QMainWindow>

namespace Utils {

GUIContext::GUIContext() = default;

GUIContext *GUIContext::instance()
{
    static GUIContext context;
    return &context;
}

void GUIContext::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

QWidget *GUIContext::mainWindow() const
{
    if (m_mainWindow)
        return m_mainWindow.data();
    // The cast gives null both for no active window and for one of another kind, such as a dialog.
    return qobject_cast<QMainWindow *>(QApplication::activeWindow());
}

} // namespace Utils

QPoint adjustedPosition(QWidget *widget, const QPoint &pos, QWidget *reference)
{
    Q_UNUSED(widget)
    Q_UNUSED(reference)
    return pos;
}

QPoint windowOriginAtPress(const QWidget *window, const QPoint &globalPos,
                           const QPoint &posInWindow)
{
    return globalPos - posInWindow - (window->geometry().topLeft() - window->pos());
}
