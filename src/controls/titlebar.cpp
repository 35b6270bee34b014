#include "titlebar.h"

#include "closebutton.h"
#include "dialog.h"
#include "guicontext.h"

#include <QCursor>
#include <QMouseEvent>

namespace Controls {
namespace Internal {

TitleBar::TitleBar(Dialog *dialog, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
{
}

void TitleBar::setCloseButton(CloseButton *button)
{
    m_closeButton = button;
}

bool TitleBar::closeButtonContains(const QPoint &pos) const
{
    // Subclasses hide the close button; a hidden button keeps its last
    // geometry at the header's left edge, which must not turn the start of
    // the title into a close area.
    return m_closeButton && m_closeButton->isVisible() && m_closeButton->geometry().contains(pos);
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    m_closePressed = false;
    if (closeButtonContains(event->pos())) {
        m_closePressed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_globalPosAtPress = event->globalPos();
        m_windowPosAtPress
            = windowOriginAtPress(m_dialog, m_globalPosAtPress, mapTo(m_dialog, event->pos()));
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_closePressed || !m_dragging)
        return;
    const QPoint pos = m_windowPosAtPress + event->globalPos() - m_globalPosAtPress;
    m_dialog->move(adjustedPosition(m_dialog, pos, nullptr));
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (!m_closePressed) {
        m_dragging = false;
        return;
    }
    m_closePressed = false;
    if (closeButtonContains(mapFromGlobal(QCursor::pos())))
        CloseButton::closeDialog(m_dialog);
}

} // namespace Internal
} // namespace Controls
