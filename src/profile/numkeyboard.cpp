/*
 * Edits one number at a time for a source widget, through an adapter that reads and writes the
 * value. showFor ends any earlier use, binds the source, profile, adapter and callback, and shows
 * the window. Digit keys then become key events for the field, while confirming or choosing a unit
 * hands the text to the adapter. Confirm, Esc, a unit key and a press outside all end in hide(),
 * whose hide event runs endUse to release the binding and call the callback. The adapter is a
 * plain pointer, so its owner must keep it alive until the use ends.
 */
#include "numkeyboard.h"

#include "baseprofile.h"
#include "guicontext.h"
#include "inumprofileadapter.h"
#include "keypadkey.h"
#include "namelabel.h"
#include "numeditrules.h"
#include "numkeyboardedit.h"
#include "widgetmousemovetool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>

namespace Profile {

NumKeyboard *NumKeyboard::instance()
{
    // Never deleted: a widget must not outlive QApplication's teardown as a
    // static object, and callers may still reach the keypad late in shutdown.
    static NumKeyboard *keyboard = new NumKeyboard;
    return keyboard;
}

NumKeyboard::NumKeyboard()
    : QWidget(nullptr)
{
    // Must come first: the rest of the constructor uses the members it creates and finds keys by
    // the object names it gives them.
    buildForm();
    setFixedSize(keyboardWidth, keyboardHeight);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);

    m_nameLabel->setAttribute(Qt::WA_AcceptTouchEvents);
    m_nameLabel->setCursor(Qt::SizeAllCursor);
    m_nameLabel->installEventFilter(this);
    // A filter on the application sees events before their receivers do, whichever window they are
    // for. That is how a press outside the keypad is noticed.
    qApp->installEventFilter(this);
    new WidgetMouseMoveTool(this);

    // Only keys that type something are in m_keys. The sign, unit, arrow, Esc and confirm keys are
    // connected separately below and never reach sendKey.
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it) {
        QPushButton *button = it.key();
        connect(button, &QPushButton::clicked, this, [this, button] { sendKey(button); });
    }
    connect(findChild<QPushButton *>(QStringLiteral("btnC")), &QPushButton::clicked, this,
            &NumKeyboard::toggleSign);
    for (KeypadKey *button : m_unitButtons)
        connect(button, &QPushButton::clicked, this, [this, button] { chooseUnit(button); });
    connect(m_okButton, &QPushButton::clicked, this, &NumKeyboard::confirm);
    // Esc hides without passing the field's text to the adapter. Steps already taken went through
    // the adapter at once and are not undone here.
    connect(findChild<QPushButton *>(QStringLiteral("btnEsc")), &QPushButton::clicked, this,
            &QWidget::hide);
    connect(findChild<QPushButton *>(QStringLiteral("btnUp")), &QPushButton::clicked, this,
            [this] { step(true); });
    connect(findChild<QPushButton *>(QStringLiteral("btnDown")), &QPushButton::clicked, this,
            [this] { step(false); });
    // click() also works on a hidden button, so Enter confirms even while unit keys stand in for
    // the confirm key. The text then goes to the adapter with no unit added.
    connect(m_edit, &NumKeyboardEdit::returnOrEnterKeyRelease, m_okButton, &QPushButton::click);
}

KeypadKey *NumKeyboard::addButton(const QString &name, const QString &text)
{
    // Keys share the keypad evenly whatever their texts; the theme sets
    // their look.
    auto *button = new KeypadKey(text, this);
    button->setObjectName(name);
    return button;
}

// The object names are more than labels: the constructor looks up btnC, btnEsc, btnUp and btnDown
// by name, so renaming one here leaves its connection without a sender.
void NumKeyboard::buildForm()
{
    setObjectName(QStringLiteral("NumKeyboard"));
    setWindowTitle(QCoreApplication::translate("NumKeyboard", "Form"));

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(6, 0, 6, 6);

    // One line: the title is the keypad's drag handle, of a fixed height.
    m_nameLabel = new NameLabel(QCoreApplication::translate("NumKeyboard", "Name"), this, 1);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setFocusPolicy(Qt::NoFocus);
    mainLayout->addWidget(m_nameLabel);

    m_edit = new NumKeyboardEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_edit->setReadOnly(false);
    mainLayout->addWidget(m_edit, 1);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    mainLayout->addLayout(grid);

    // The null entries leave two cells of the last row free for the point and the sign key.
    const char *digitRows[4][3]
        = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"0", nullptr, nullptr}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const char *digit = digitRows[row][column];
            if (!digit)
                continue;
            const QString text = QLatin1String(digit);
            QPushButton *button = addButton(QStringLiteral("btn") + text, text);
            // For digits the Qt key code equals the character code: "7" is 55, which is also
            // Qt::Key_7.
            m_keys.insert(button, qMakePair(int(text.at(0).unicode()), text));
            grid->addWidget(button, row, column);
        }
    }
    QPushButton *point = addButton(QStringLiteral("btnP"), QStringLiteral("."));
    m_keys.insert(point, qMakePair(int(Qt::Key_Period), QStringLiteral(".")));
    grid->addWidget(point, 3, 1);
    grid->addWidget(addButton(QStringLiteral("btnC"), QStringLiteral("+/-")), 3, 2);

    auto *unitLayout = new QVBoxLayout;
    unitLayout->setObjectName(QStringLiteral("verticalLayout"));
    unitLayout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        // The texts stay empty until showFor fills them with the adapter's units.
        m_unitButtons[i] = addButton(QStringLiteral("btnUnit%1").arg(i + 1), QString());
        unitLayout->addWidget(m_unitButtons[i]);
    }
    m_unitButtons[1]->setKeyStyleSheet(
        QStringLiteral("QPushButton { min-height: 10px; max-height: 100px; }"));
    m_okButton
        = addButton(QStringLiteral("btnOk"), QCoreApplication::translate("NumKeyboard", "Confirm"));
    unitLayout->addWidget(m_okButton);
    // The unit keys and the confirm key share the fourth column over the four digit rows. showFor
    // shows one kind or the other.
    grid->addLayout(unitLayout, 0, 3, 4, 1);

    grid->addWidget(
        addButton(QStringLiteral("btnEsc"), QCoreApplication::translate("NumKeyboard", "Esc")), 4,
        0);
    QPushButton *back = addButton(QStringLiteral("btnBack"), QStringLiteral("\u2190"));
    m_keys.insert(back, qMakePair(int(Qt::Key_Backspace), QString(QChar(8))));
    grid->addWidget(back, 4, 1);
    grid->addWidget(addButton(QStringLiteral("btnDown"), QStringLiteral("\u25BC")), 4, 2);
    grid->addWidget(addButton(QStringLiteral("btnUp"), QStringLiteral("\u25B2")), 4, 3);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
}

// Types a key by sending the field a press and a release, as a hardware keyboard would, so the
// field's own editing rules apply. sendEvent returns only after delivery, which is why both events
// can live on the stack.
void NumKeyboard::sendKey(QPushButton *button)
{
    const QPair<int, QString> key = m_keys.value(button);
    // Cleared before the key arrives, so that a profile change no longer replaces what the user is
    // typing.
    m_edit->setFresh(false);
    QKeyEvent press(QEvent::KeyPress, key.first, Qt::NoModifier, key.second, false, 1);
    QCoreApplication::sendEvent(m_edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key.first, Qt::NoModifier, key.second, false, 1);
    QCoreApplication::sendEvent(m_edit, &release);
}

// Turns "12" into "-12" and back into "12". An empty field, or one with any text selected, becomes
// just "-", the start of a new negative number.
void NumKeyboard::toggleSign()
{
    m_edit->setFresh(false);
    const QString text = m_edit->text();
    if (m_edit->hasSelectedText() || text.isEmpty())
        m_edit->setText(QStringLiteral("-"));
    else if (text.startsWith(QLatin1Char('-')))
        m_edit->setText(text.mid(1));
    else
        m_edit->setText(QLatin1Char('-') + text);
}

void NumKeyboard::step(bool up)
{
    if (!m_adapter)
        return;
    // Set before the step: the profile change that the step causes refreshes the field only while
    // it is fresh. Typed text not yet confirmed gives way to the stepped value.
    m_edit->setFresh(true);
    if (up)
        m_adapter->stepUp();
    else
        m_adapter->stepDown();
}

// The text must reach the adapter before hide(), because hiding clears m_adapter and runs the
// callback, which may rely on the new value. Without an adapter this only closes the keypad.
void NumKeyboard::confirm()
{
    if (m_adapter) {
        QString text = m_edit->text();
        m_adapter->fixup(text);
        m_adapter->setEditText(text);
    }
    hide();
}

void NumKeyboard::chooseUnit(KeypadKey *button)
{
    // The whole unit, however much of it the key shows.
    const QString unit = button->keyText();
    const QString text = m_edit->text().trimmed();
    // The adapter may take the number and unit together. If it declines, any unit already in the
    // text is replaced: with "Hz" offered, "12Hz" and the key "kHz" give "12kHz", which then goes
    // the same way as confirmed text.
    if (m_adapter && !m_adapter->setEditTextWithUnit(unit, text)) {
        QString number;
        NumRules::splitUnitSuffix(text, m_adapter->units(), &number, nullptr);
        QString withUnit = number + unit;
        m_adapter->fixup(withUnit);
        m_adapter->setEditText(withUnit);
    }
    hide();
}

void NumKeyboard::showFor(BaseProfile *profile, INumProfileAdapter *adapter, QWidget *source,
                          bool centred, CloseCallback onClose)
{
    // The earlier use ends before any member is overwritten, so its own source is unmarked and its
    // own callback runs. The second branch covers a use still bound while the keypad is not
    // visible.
    if (isVisible())
        hide();
    else if (m_source || m_onClose)
        endUse();

    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (source && source->property("keyboardStaysOnTop").toBool())
        flags |= Qt::WindowStaysOnTopHint;
    // Changing the flags hides the widget and can replace its native window, so this comes before
    // the transient parent is set and before show().
    setWindowFlags(flags);

    QWidget *mainWindow = Utils::GUIContext::instance()->mainWindow();
    // Installing the same filter again only moves it to the front, so repeating this for each use
    // adds no duplicates.
    if (mainWindow)
        mainWindow->installEventFilter(this);

    QWidget *anchor = source ? source->window() : mainWindow;
    if (anchor) {
        // winId() forces the native window into being; without it windowHandle() could still be
        // null and the keypad would get no transient parent to stay above.
        anchor->winId();
        winId();
        if (windowHandle() && anchor->windowHandle())
            windowHandle()->setTransientParent(anchor->windowHandle());
    } else if (windowHandle()) {
        windowHandle()->setTransientParent(nullptr);
    }

    // Gives this use its own number, by which a delayed hide from an earlier use knows it is out
    // of date.
    ++m_useSerial;
    m_profile = profile;
    m_adapter = adapter;
    m_source = source;
    m_onClose = std::move(onClose);
    watch(source, true);
    watch(profile, false);
    m_edit->attach(profile, adapter);
    m_nameLabel->setName(profile ? profile->name() : QString());

    const QStringList units = adapter ? adapter->units() : QStringList();
    QString text;
    QString unit;
    if (adapter)
        adapter->editText(text, unit);
    // Only the first four units get a key. Keys beyond the list are emptied and hidden, so no unit
    // of the last use lingers.
    for (int i = 0; i < 4; ++i) {
        m_unitButtons[i]->setKeyText(i < units.size() ? units.at(i) : QString());
        m_unitButtons[i]->setVisible(i < units.size());
    }
    // With units on offer, choosing one is what confirms, so the confirm key appears only without
    // them. It then shows the current unit if there is one.
    m_okButton->setVisible(units.isEmpty());
    m_okButton->setKeyText(unit.isEmpty() ? tr("Confirm") : unit);

    setFixedSize(keyboardWidth, keyboardHeight);
    if (mainWindow) {
        // A top-level keypad is placed in screen coordinates. For a main window of 1280 x 800 at
        // (100, 50), the right-aligned place is (1040, 182) and the centred one (570, 182), before
        // adjustment.
        const QPoint origin
            = isWindow() || !parentWidget() ? mainWindow->mapToGlobal(QPoint(0, 0)) : QPoint();
        const int w = mainWindow->width();
        const int h = mainWindow->height();
        const int x = origin.x() + (centred ? (w - keyboardWidth) / 2 : w - keyboardWidth);
        const int y = origin.y() + (h - keyboardHeight) / 2;
        move(adjustedPosition(this, QPoint(x, y), mainWindow));
    }

    show();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void NumKeyboard::watch(QObject *object, bool isSource)
{
    if (!object)
        return;
    // The two connections are kept apart so that unwatch can drop both. Otherwise the later end of
    // an old source would abandon a use that no longer concerns it.
    QMetaObject::Connection connection
        = connect(object, &QObject::destroyed, this, [this, isSource] { abandonUse(isSource); });
    (isSource ? m_sourceWatch : m_profileWatch) = connection;
}

void NumKeyboard::unwatch()
{
    disconnect(m_sourceWatch);
    disconnect(m_profileWatch);
    m_sourceWatch = {};
    m_profileWatch = {};
}

// The callback and pointers are cleared before hiding, so the endUse that follows finds nothing to
// call. When only the profile goes, m_source is kept and endUse still removes its checked look.
void NumKeyboard::abandonUse(bool sourceGone)
{
    unwatch();
    m_edit->detach();
    m_onClose = nullptr;
    m_adapter = nullptr;
    m_profile = nullptr;
    // A widget announces its end before its guarded pointers clear.
    if (sourceGone)
        m_source = nullptr;
    if (isVisible())
        hide();
    else
        endUse();
}

// Gives the source its checked look while the keypad serves it. Widgets that are not buttons carry
// "checked" as a dynamic property, and a style sheet notices such a change only after the unpolish
// and polish below.
void NumKeyboard::markSource(bool checked)
{
    QWidget *source = m_source;
    if (!source)
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(source))
        button->setChecked(checked);
    source->setProperty("checked", checked);
    source->style()->unpolish(source);
    source->style()->polish(source);
}

void NumKeyboard::endUse()
{
    m_edit->detach();
    markSource(false);
    unwatch();
    // The callback is taken out and all state cleared before it runs, last of all. It can
    // therefore start a new use without having it wiped, and a nested endUse cannot call it twice.
    CloseCallback onClose = std::move(m_onClose);
    m_onClose = nullptr;
    m_source = nullptr;
    m_profile = nullptr;
    m_adapter = nullptr;
    // The keypad may hide in the middle of a drag and never get the release.
    m_dragging = false;
    if (onClose)
        onClose();
}

void NumKeyboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    markSource(true);
    raise();
    activateWindow();
}

void NumKeyboard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    endUse();
    // The window system hid us (e.g. with a minimised main window): hide for
    // Qt too, so the keypad does not come back empty.
    if (event->spontaneous()) {
        // If showFor runs before the timer fires, the number has moved on, say from 7 to 8, and
        // the new use stays open.
        const int use = m_useSerial;
        QTimer::singleShot(0, this, [this, use] {
            if (use == m_useSerial)
                hide();
        });
    }
}

// Moves the keypad by its title and returns true only for events it used up. Moves and releases
// count only after a press or touch that began on the title.
bool NumKeyboard::handleDragEvent(QEvent *event)
{
    auto moveBy = [this](const QPoint &global) {
        // Measured from the press, not from the last move, so adjustments do not add up. With the
        // window at (900, 200), a press at (1000, 210) and the pointer now at (1040, 250), the
        // target is (940, 240).
        const QPoint target = m_pressWindowPos + global - m_pressGlobal;
        move(adjustedPosition(this, target, nullptr));
        raise();
    };
    auto originAt = [this](const QPoint &global, const QPoint &onLabel) {
        return windowOriginAtPress(this, global, m_nameLabel->mapTo(this, onLabel));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        m_pressGlobal = mouse->globalPos();
        m_pressWindowPos = originAt(m_pressGlobal, mouse->pos());
        event->accept();
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        moveBy(static_cast<QMouseEvent *>(event)->globalPos());
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        event->accept();
        return true;
    case QEvent::TouchBegin: {
        const auto &points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (points.isEmpty())
            return false;
        m_dragging = true;
        m_pressGlobal = points.first().screenPos().toPoint();
        m_pressWindowPos = originAt(m_pressGlobal, points.first().pos().toPoint());
        // Accepting the begin is what makes Qt send the later updates and the end of this touch
        // here. Only the first touch point is followed.
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        const auto &points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (!m_dragging || points.isEmpty())
            return false;
        moveBy(points.first().screenPos().toPoint());
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!m_dragging)
            return false;
        m_dragging = false;
        event->accept();
        return true;
    default:
        return false;
    }
}

namespace {

// The widget an event receiver stands for: itself, or the widget whose
// window it is (a press reaches a widget's window before the widget).
const QWidget *receivingWidget(const QObject *receiver)
{
    if (receiver->isWidgetType())
        return static_cast<const QWidget *>(receiver);
    if (!receiver->isWindowType())
        return nullptr;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->windowHandle() == receiver)
            return window;
    }
    // A receiver that stands for no widget counts as outside the keypad.
    return nullptr;
}

} // namespace

// `at` is in the receiver's own coordinates and matters only when the hit is a window. A press
// inside the field's context menu climbs from menu to field to keypad and counts as inside; one at
// (-20, 5) of that menu does not.
bool NumKeyboard::isPartOfKeypad(const QObject *receiver, const QPoint &at) const
{
    const QWidget *hit = receivingWidget(receiver);
    // A press beside the window it was delivered to was sent there by a
    // grab: an open pop-up takes every press, and one beside it is meant for
    // whatever lies there.
    if (hit && hit->isWindow() && !hit->rect().contains(at))
        return false;
    // Up through windows too: a pop-up of one of its widgets (the field's
    // context menu) belongs to the keypad.
    for (const QWidget *widget = hit; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

// Runs for every event the filter sees while the keypad is visible, so all but mouse presses and
// touch begins leave early.
void NumKeyboard::closeOnOutsidePress(QObject *receiver, QEvent *event)
{
    QPoint at;
    if (event->type() == QEvent::TouchBegin) {
        const auto &points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (points.isEmpty())
            return;
        at = points.first().pos().toPoint();
    } else if (event->type() == QEvent::MouseButtonPress) {
        at = static_cast<QMouseEvent *>(event)->pos();
    } else {
        return;
    }
    // Outside is where the window system delivered the press, not a test
    // against the rectangle Qt last heard of: just after the keypad is shown
    // that rectangle can be stale, and a press on a key would close it.
    if (!isPartOfKeypad(receiver, at))
        hide();
}

// The title's drag comes first and keeps its events from going further. An outside press is not
// swallowed: it closes the keypad and still acts on what it hit. Where two filters see the same
// press, the second finds the keypad hidden and does nothing.
bool NumKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameLabel && handleDragEvent(event))
        return true;
    if (isVisible())
        closeOnOutsidePress(watched, event);
    return false;
}

} // namespace Profile
