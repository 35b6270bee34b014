/*
 * A line edit that mirrors an adapter's text until a key reaches it, after which the typed text is
 * left alone. attach() loads the text fully selected, so the first digit replaces it, and then
 * follows the profile's change signal; detach() ends that link but leaves the text standing. Key
 * and mouse events are screened in event() before QLineEdit handles them.
 */
#include "numkeyboardedit.h"

#include "baseprofile.h"
#include "inumprofileadapter.h"

#include <QKeyEvent>

namespace Profile {

NumKeyboardEdit::NumKeyboardEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void NumKeyboardEdit::attach(BaseProfile *profile, INumProfileAdapter *adapter)
{
    // Drops the link to the previous profile first, whose changes would otherwise go on refreshing
    // this field.
    detach();
    m_profile = profile;
    m_adapter = adapter;
    m_fresh = true;
    showAdapterText();
    if (profile) {
        m_profileConnection = connect(profile, &BaseProfile::profileChanged, this, [this] {
            if (m_fresh)
                showAdapterText();
        });
    }
}

void NumKeyboardEdit::detach()
{
    disconnect(m_profileConnection);
    m_profileConnection = {};
    m_profile = nullptr;
    m_adapter = nullptr;
}

void NumKeyboardEdit::showAdapterText()
{
    if (!m_adapter)
        return;
    setText(m_adapter->displayText());
    selectAll();
}

bool NumKeyboardEdit::showsAdapterText() const
{
    return m_adapter && text() == m_adapter->displayText();
}

bool NumKeyboardEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->key() == Qt::Key_Period) {
            // One point per number, and never a bare or replacing point.
            const bool allSelected = !text().isEmpty() && selectedText() == text();
            // With "12.5" shown a second point is swallowed, and so is one typed over a wholly
            // selected "12"; m_fresh keeps its value then.
            if (text().contains(QLatin1Char('.')) || text().isEmpty() || allSelected)
                return true;
        }
        if (event->type() == QEvent::KeyRelease
            && (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
            emit returnOrEnterKeyRelease();
        }
        // Every other key event, arrow keys and releases included, stops the refreshes from the
        // profile.
        m_fresh = false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (showsAdapterText()) {
            selectAll();
            return true;
        }
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

} // namespace Profile
