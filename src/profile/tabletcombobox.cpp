/*
 * Offers a list of texts on a button and reports the chosen one. A click goes to onClicked(),
 * which opens a pop-up frame inside the window or runs a menu; both end in choose(), which stores
 * the text and emits the signal. While the pop-up is open, this object filters the whole
 * application's events, to close it on a press elsewhere and to turn touches on it into clicks.
 * openInlinePopup() installs that filter and closeInlinePopup() removes it, so the pop-up must be
 * closed through the latter.
 */
#include "tabletcombobox.h"

#include "guicontext.h"
#include "namelabel.h"
#include "tabletbuttonform.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace Profile {

TabletComboBox::TabletComboBox(QWidget *parent)
    : QPushButton(parent)
{
    const TabletButtonLabels labels
        = buildTabletButtonForm(this, QStringLiteral("TabletComboBox"),
                                QCoreApplication::translate("TabletComboBox", "Name"),
                                QCoreApplication::translate("TabletComboBox", "Value"));
    m_nameLabel = labels.name;
    m_valueLabel = labels.value;
    connect(this, &QPushButton::clicked, this, &TabletComboBox::onClicked);
}

TabletComboBox::~TabletComboBox()
{
    // The pop-up belongs to the window, not to us.
    if (m_inlinePopup)
        closeInlinePopup();
}

void TabletComboBox::setName(const QString &name)
{
    m_nameLabel->setName(name);
}

QString TabletComboBox::name() const
{
    return m_nameLabel->name();
}

void TabletComboBox::setItems(const QStringList &items)
{
    m_items = items;
}

// The text need not be among the items; then no entry is highlighted or checked when the choice
// opens.
void TabletComboBox::setCurrentText(const QString &text)
{
    m_currentText = text;
    m_valueLabel->setText(text);
}

// The signal comes last because a slot may delete this object; callers must not touch members
// afterwards without a check.
void TabletComboBox::choose(const QString &text)
{
    setCurrentText(text);
    emit currentTextChanged(text);
}

void TabletComboBox::onClicked()
{
    if (property("tabletComboBoxInlinePopup").toBool()) {
        if (m_inlinePopup && m_inlinePopup->isVisible()) {
            closeInlinePopup();
            setChecked(false);
            return;
        }
        // False means that no pop-up could be laid over a window, as when the button is itself the
        // window or has no items; the menu then takes over.
        if (openInlinePopup())
            return;
    }
    runMenu();
}

void TabletComboBox::runMenu()
{
    // The menu is a child of the button, and exec() runs its own event loop, in which the button
    // can be destroyed along with the menu. The QPointer then turns null, and deleting null does
    // nothing.
    QPointer<QMenu> menu = new QMenu(this);
    for (const QString &item : qAsConst(m_items)) {
        QAction *action = menu->addAction(item);
        if (item == m_currentText)
            menu->setActiveAction(action);
    }
    QPointer<TabletComboBox> self(this);
    QAction *chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    const bool wasChosen = chosen != nullptr;
    // Copied before the menu is deleted, as the action goes with it.
    const QString text = wasChosen ? chosen->text() : QString();
    delete menu;
    if (!self)
        return;
    // The click that opened the menu had checked the button.
    setChecked(false);
    if (wasChosen)
        choose(text);
}

// For a 140 x 90 box at (700, 500) in an 800 x 600 window and a 140 x 270 pop-up, x moves from 700
// to 800 - 140 = 660. y starts at 590, where the pop-up would end at 860, so it goes above, at 500
// - 270 = 230. If neither side has room y becomes 0, and the pop-up may cover the box.
QPoint TabletComboBox::inlinePopupPosition(const QRect &comboRect, const QSize &popupSize,
                                           const QSize &windowSize)
{
    int x = comboRect.left();
    int y = comboRect.top() + comboRect.height();
    if (y + popupSize.height() > windowSize.height())
        y = comboRect.top() - popupSize.height();
    if (x + popupSize.width() > windowSize.width())
        x = windowSize.width() - popupSize.width();
    if (x < 1)
        x = 0;
    if (y < 1)
        y = 0;
    return {x, y};
}

bool TabletComboBox::openInlinePopup()
{
    QWidget *host = window();
    if (!host || host == this || m_items.isEmpty())
        return false;

    auto *popup = new QFrame(host);
    popup->setObjectName(QStringLiteral("tabletComboBoxInlinePopup"));
    popup->setProperty("minibarInputMask", true);
    popup->setFrameShape(QFrame::NoFrame);
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Options are as tall as the button but at least 36 pixels: 90 for a 90-pixel button, 36 for a
    // 30-pixel one.
    const int optionHeight = qMax(height(), 36);
    for (const QString &item : qAsConst(m_items)) {
        auto *option = new QPushButton(item, popup);
        option->setCheckable(true);
        option->setChecked(item == m_currentText);
        option->setMinimumHeight(optionHeight);
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // choose() runs the slots of others, which may delete the button, hence the check before
        // closing.
        connect(option, &QPushButton::clicked, this, [this, item] {
            QPointer<TabletComboBox> self(this);
            choose(item);
            if (self)
                closeInlinePopup();
        });
        layout->addWidget(option);
    }
    popup->setFixedWidth(width());
    popup->adjustSize();

    const QRect comboRect(mapTo(host, QPoint(0, 0)), size());
    const QPoint position = inlinePopupPosition(comboRect, popup->size(), host->size());
    popup->move(adjustedPosition(popup, position, host));

    m_inlinePopup = popup;
    popup->show();
    popup->raise();
    setChecked(true);
    qApp->installEventFilter(this);
    QCoreApplication::postEvent(host, new QEvent(QEvent::LayoutRequest));
    return true;
}

void TabletComboBox::closeInlinePopup()
{
    // Removed before hide(), whose Hide event would otherwise come back through eventFilter() and
    // close a second time.
    qApp->removeEventFilter(this);
    QFrame *popup = m_inlinePopup;
    QWidget *host = popup ? popup->parentWidget() : nullptr;
    if (popup) {
        popup->hide();
        // Deleted later, since the call may come from the clicked signal of one of its own
        // options.
        popup->deleteLater();
    }
    m_inlinePopup = nullptr;
    m_popupTouch = false;
    setChecked(false);
    if (host)
        QCoreApplication::postEvent(host, new QEvent(QEvent::LayoutRequest));
}

// Objects that are not widgets, such as the QWindow that sees input before the widgets do, give
// false; the caller then decides by position.
bool TabletComboBox::isInsidePopupOrCombo(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return false;
    if (widget == this || isAncestorOf(widget))
        return true;
    return m_inlinePopup && (widget == m_inlinePopup || m_inlinePopup->isAncestorOf(widget));
}

bool TabletComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // Covers a pop-up destroyed together with its window while the filter is still installed.
    if (!m_inlinePopup)
        return QPushButton::eventFilter(watched, event);
    QFrame *popup = m_inlinePopup;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        bool hasPosition = false;
        QPoint global;
        if (event->type() == QEvent::TouchBegin) {
            const auto &points = static_cast<QTouchEvent *>(event)->touchPoints();
            if (!points.isEmpty()) {
                global = points.first().screenPos().toPoint();
                hasPosition = true;
            }
        } else {
            global = static_cast<QMouseEvent *>(event)->globalPos();
            hasPosition = true;
        }
        const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        if (event->type() == QEvent::TouchBegin && hasPosition && popupRect.contains(global)) {
            // The pop-up takes the whole touch and chooses at its end. Left to
            // the window, the touch would also be turned into a mouse press
            // whose release never comes, as the end is taken here: the
            // application would go on believing the button held.
            m_popupTouch = true;
            event->accept();
            return true;
        }
        // A press on the button itself must not close here: its click would then find no pop-up
        // and open a new one.
        if (isInsidePopupOrCombo(watched))
            break;
        const QRect comboRect(mapToGlobal(QPoint(0, 0)), size());
        // A touch without points counts as outside. The press is not consumed, so it still goes on
        // to its target.
        if (!hasPosition || (!popupRect.contains(global) && !comboRect.contains(global)))
            closeInlinePopup();
        break;
    }
    case QEvent::TouchUpdate:
    case QEvent::TouchCancel:
        if (!m_popupTouch)
            break;
        if (event->type() == QEvent::TouchCancel)
            m_popupTouch = false;
        event->accept();
        return true;
    case QEvent::Hide:
        if (watched == this || watched == popup || watched == window())
            closeInlinePopup();
        break;
    case QEvent::WindowDeactivate:
        closeInlinePopup();
        break;
    case QEvent::TouchEnd: {
        const bool popupTouch = m_popupTouch;
        m_popupTouch = false;
        const auto &points = static_cast<QTouchEvent *>(event)->touchPoints();
        // (-1, -1) lies outside the pop-up's rect(), so an end without points chooses nothing.
        const QPoint local = points.isEmpty()
            ? QPoint(-1, -1)
            : popup->mapFromGlobal(points.first().screenPos().toPoint());
        // An end outside is swallowed if the touch began on the pop-up, which stays open with
        // nothing chosen; other touches go on to their targets.
        if (!popup->rect().contains(local)) {
            if (!popupTouch)
                break;
            event->accept();
            return true;
        }
        // childAt() gives the deepest child, so the walk climbs from there to the enclosing
        // option.
        for (QWidget *widget = popup->childAt(local); widget && widget != popup;
             widget = widget->parentWidget()) {
            if (auto *button = qobject_cast<QPushButton *>(widget)) {
                button->click();
                break;
            }
        }
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QPushButton::eventFilter(watched, event);
}

} // namespace Profile
