/*
 * Builds a window's title bar from a left area with logo and menus and a right area with buttons,
 * and turns mouse input on it into window moves and maximise or restore. An event filter on the
 * parent keeps the maximise button, the open menus and the menu overflow in step with the window's
 * state and size. Dragging is a small state machine: a press arms it, moving past the drag
 * distance calls beginMove, and the move then goes to the window system or is done by hand. A drag
 * from the maximised state first waits for the restored size, so its last step may run from a
 * queued call and not from a mouse event. The flags m_pressed, m_dragging and m_restoring carry
 * that state between the handlers.
 */
#include "titlebar.h"

#include "thememanager.h"
#include "titlebaroverflow.h"
#include "windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// Serves both as the box the logo is scaled into and as the room updateMenuOverflow sets aside for
// it. It has to agree with the fixed width of 170 given to the icon label in buildForm, or the
// menus are fitted against the wrong width.
const QSize logoSize(170, 30);

bool isLightTheme()
{
    return ThemeManager::instance()->theme() == ThemeManager::Light;
}

// Only the text colour depends on the theme; a pressed title is green in both. The selectors match
// by object name, so they work only while the bar is called titleMenuBar.
QString menuBarStyleSheet(bool light)
{
    return QStringLiteral("QMenuBar#titleMenuBar {"
                          " background: transparent;"
                          " min-height: 50px; max-height: 50px;"
                          " font-family: \"HarmonyOS Sans SC\"; font-size: 14pt; font-weight: bold;"
                          " color: %1; }"
                          "QMenuBar#titleMenuBar::item {"
                          " padding-left: 1px; padding-right: 1px; margin: 0px; border: none; }"
                          "QMenuBar#titleMenuBar::item:pressed {"
                          " background: transparent; color: #00ff00; }")
        .arg(light ? QStringLiteral("#523b2f") : QStringLiteral("#adc4d0"));
}

// Hides the submenus before the menu itself, depth first. An action without a submenu gives a null
// menu, which ends the recursion.
void hideMenuTree(QMenu *menu)
{
    if (!menu)
        return;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        hideMenuTree(action->menu());
    menu->hide();
}

QWidget *separator(const char *name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setFixedSize(1, 20);
    return widget;
}

} // namespace

// The form must exist before the maximise button is touched below, and before the filter can
// deliver events whose handlers use the child widgets.
TitleBar::TitleBar(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    if (parent)
        parent->installEventFilter(this);
    QWidget *window = targetWindow();
    // Without a parent there is no target window and the property is false. A window that is
    // already maximised sends no state change for it, so the first value is read here.
    m_maximizeButton->setProperty("windowMaximized", window && window->isMaximized());
    repolishMaximizeButton();
}

TitleBar::~TitleBar() = default;

void TitleBar::buildForm()
{
    // A QWidget subclass with its own meta-object paints a style sheet background only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *rootLayout = new QHBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    m_leftArea = new QWidget(this);
    m_leftArea->setObjectName(QStringLiteral("leftArea"));
    // Maximum keeps this area at its size hint, so spare width goes to the right area, whose
    // policy is Expanding.
    m_leftArea->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_leftLayout = new QHBoxLayout(m_leftArea);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_leftLayout->setSpacing(0);

    m_iconLabel = new QLabel(m_leftArea);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setScaledContents(false);
    m_iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_iconLabel->setFixedSize(170, 50);

    m_menuBar = new QMenuBar(m_leftArea);
    m_menuBar->setObjectName(QStringLiteral("titleMenuBar"));
    m_menuBar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The menu bar stays in the title bar on every platform.
    m_menuBar->setNativeMenuBar(false);

    m_overflowButton = new QToolButton(m_leftArea);
    m_overflowButton->setObjectName(QStringLiteral("overflowButton"));
    m_overflowButton->setText(QStringLiteral(">>"));
    m_overflowButton->setIconSize(QSize(0, 0));
    m_overflowButton->setPopupMode(QToolButton::InstantPopup);
    m_overflowButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_overflowButton->setFixedSize(30, 50);
    m_overflowButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_overflowButton->hide();
    m_overflowMenu = new QMenu(m_overflowButton);
    m_overflowMenu->setObjectName(QStringLiteral("overflowMenu"));
    m_overflowButton->setMenu(m_overflowMenu);

    m_menuEndSeparator = separator("menuEndSeparator", m_leftArea);

    m_leftLayout->addWidget(m_iconLabel);
    m_leftLayout->addWidget(m_menuBar);
    m_leftLayout->addWidget(m_overflowButton);
    m_leftLayout->addSpacing(15);
    m_leftLayout->addWidget(m_menuEndSeparator);
    m_leftLayout->addSpacing(4);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Hidden, the label takes no room in the layout, although setTitle still fills it.
    m_titleLabel->hide();

    m_rightArea = new QWidget(this);
    m_rightArea->setObjectName(QStringLiteral("rightArea"));
    m_rightArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *rightLayout = new QHBoxLayout(m_rightArea);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);

    m_presetButton = new QPushButton(tr("Preset"), m_rightArea);
    m_presetButton->setObjectName(QStringLiteral("presetButton"));
    m_presetButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_presetButton->setFlat(true);
    m_presetButton->adjustSize();
    connect(m_presetButton, &QPushButton::clicked, this, &TitleBar::presetClicked);

    m_startStopButton = new QPushButton(m_rightArea);
    m_startStopButton->setObjectName(QStringLiteral("startStopButton"));
    m_startStopButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_startStopButton->setFlat(true);
    // Matches the initial false of m_startStopEnabled; setStartStopEnabled changes both together.
    m_startStopButton->setEnabled(false);
    m_startStopButton->setIconSize(QSize(20, 20));
    // As wide as the wider of its two faces, so it keeps its width.
    m_startStopButton->setText(tr("Start"));
    m_startStopButton->setIcon(m_startIcon);
    // Each face needs its text and icon in place before its size hint is read, and the icon size
    // set above counts in both.
    const int startWidth = m_startStopButton->sizeHint().width();
    m_startStopButton->setText(tr("Stop"));
    m_startStopButton->setIcon(m_stopIcon);
    const int stopWidth = m_startStopButton->sizeHint().width();
    m_startStopButton->setFixedWidth(qMax(startWidth, stopWidth));
    // Back to the face that belongs to the initial m_running of false.
    m_startStopButton->setText(tr("Start"));
    m_startStopButton->setIcon(m_startIcon);
    connect(m_startStopButton, &QPushButton::clicked, this, &TitleBar::onStartStopClicked);

    m_minimizeButton = new QPushButton(m_rightArea);
    m_minimizeButton->setObjectName(QStringLiteral("minimizeButton"));
    m_minimizeButton->setFlat(true);
    connect(m_minimizeButton, &QPushButton::clicked, this, &TitleBar::onMinimizeClicked);
    m_maximizeButton = new QPushButton(m_rightArea);
    m_maximizeButton->setObjectName(QStringLiteral("maximizeButton"));
    m_maximizeButton->setFlat(true);
    connect(m_maximizeButton, &QPushButton::clicked, this, &TitleBar::onMaximizeClicked);
    m_closeButton = new QPushButton(m_rightArea);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFlat(true);
    connect(m_closeButton, &QPushButton::clicked, this, &TitleBar::onCloseClicked);

    m_menuSeparator = separator("menuSeparator", m_rightArea);

    m_screenshotButton = new QPushButton(m_rightArea);
    m_screenshotButton->setObjectName(QStringLiteral("screenshotButton"));
    m_screenshotButton->setFlat(true);
    m_screenshotButton->setFixedSize(54, 48);
    m_screenshotButton->setIconSize(QSize(28, 28));
    connect(m_screenshotButton, &QPushButton::clicked, this, &TitleBar::screenshotClicked);

    m_minibarButton = new QPushButton(m_rightArea);
    m_minibarButton->setObjectName(QStringLiteral("minibarButton"));
    m_minibarButton->setFlat(true);
    m_minibarButton->setFixedSize(54, 48);
    m_minibarButton->setIconSize(QSize(28, 28));
    m_minibarButton->setIcon(QIcon(QStringLiteral(":/App/Image/showpanel")));
    connect(m_minibarButton, &QPushButton::clicked, this, &TitleBar::minibarClicked);

    m_menuToggleButton = new QPushButton(m_rightArea);
    m_menuToggleButton->setObjectName(QStringLiteral("menuToggleButton"));
    m_menuToggleButton->setFlat(true);
    m_menuToggleButton->hide();

    // Has to come after the menu bar and the screenshot, minibar and menu toggle buttons are
    // created, because applyTheme uses them without a null check.
    applyTheme();
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &TitleBar::applyTheme);

    rightLayout->addWidget(m_presetButton);
    rightLayout->addWidget(m_startStopButton);
    rightLayout->addWidget(m_menuSeparator);
    rightLayout->addWidget(m_screenshotButton);
    rightLayout->addWidget(m_minibarButton);
    rightLayout->addWidget(m_menuToggleButton);
    // The stretch takes the spare width between the two groups, which holds the window buttons at
    // the right edge.
    rightLayout->addStretch(1);
    rightLayout->addWidget(m_minimizeButton);
    rightLayout->addWidget(m_maximizeButton);
    rightLayout->addWidget(m_closeButton);

    rootLayout->addWidget(m_leftArea, 0);
    rootLayout->addWidget(m_titleLabel, 1);
    rootLayout->addWidget(m_rightArea, 0);
}

void TitleBar::applyTheme()
{
    const bool light = isLightTheme();
    m_minibarButton->setIcon(QIcon(light ? QStringLiteral(":/App/Image/showpanel_light")
                                         : QStringLiteral(":/App/Image/showpanel")));
    m_menuToggleButton->setIcon(QIcon(light ? QStringLiteral(":/App/Image/hidepanel_light")
                                            : QStringLiteral(":/App/Image/hidepanel")));
    m_screenshotButton->setIcon(QIcon(light ? QStringLiteral(":/App/Image/scrreenshot_light.png")
                                            : QStringLiteral(":/App/Image/screenshot.png")));
    m_menuBar->setStyleSheet(menuBarStyleSheet(light));
}

// A null icon keeps the logo shown so far. QIcon may return a pixmap smaller than asked for, so
// the result is scaled again with its proportions kept: one of 85 x 15 grows to 170 x 30, while a
// square one ends at 30 x 30.
void TitleBar::setIcon(const QIcon &icon)
{
    if (icon.isNull())
        return;
    m_logo = icon.pixmap(logoSize, QIcon::Normal, QIcon::Off)
                 .scaled(logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_iconLabel->setPixmap(m_logo);
}

void TitleBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    if (parentWidget())
        parentWidget()->setWindowTitle(title);
}

// Disabling also drops the running state, so after enabling again the button shows Start until
// setRunning(true) is called. The flag is stored first because setRunning redraws the button from
// it.
void TitleBar::setStartStopEnabled(bool enabled)
{
    m_startStopEnabled = enabled;
    setRunning(enabled ? m_running : false);
}

// Only changes what the button shows and does on the next click; it emits neither startClicked nor
// stopClicked.
void TitleBar::setRunning(bool running)
{
    m_running = running;
    showRunState();
}

void TitleBar::showRunState()
{
    m_startStopButton->setEnabled(m_startStopEnabled);
    if (m_running) {
        m_startStopButton->setText(tr("Stop"));
        m_startStopButton->setIcon(m_stopIcon);
    } else {
        m_startStopButton->setText(tr("Start"));
        m_startStopButton->setIcon(m_startIcon);
    }
}

QList<QWidget *> TitleBar::clientWidgets() const
{
    const QList<QWidget *> candidates {
        m_menuBar,          m_minimizeButton,  m_maximizeButton,   m_closeButton,
        m_presetButton,     m_startStopButton, m_screenshotButton, m_minibarButton,
        m_menuToggleButton, m_leftArea,        m_rightArea,        m_overflowButton,
    };
    QList<QWidget *> widgets;
    for (QWidget *widget : candidates) {
        if (widget)
            widgets.append(widget);
    }
    return widgets;
}

// A title bar without a parent is its own window and gives null here, so the callers do not move,
// minimise or close the bar itself.
QWidget *TitleBar::targetWindow() const
{
    QWidget *top = window();
    return top == this ? nullptr : top;
}

void TitleBar::onMinimizeClicked()
{
    if (QWidget *top = targetWindow())
        top->showMinimized();
}

void TitleBar::onMaximizeClicked()
{
    QWidget *top = targetWindow();
    if (!top)
        return;
    closeOpenMenus();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}

void TitleBar::onCloseClicked()
{
    if (QWidget *top = targetWindow())
        top->close();
}

// The state is flipped before the signal goes out, so a directly connected receiver that calls
// setRunning has the last word.
void TitleBar::onStartStopClicked()
{
    // The main window confirms the real state afterwards.
    if (m_running) {
        setRunning(false);
        emit stopClicked();
    } else {
        setRunning(true);
        emit startClicked();
    }
}

// Measures all menus, shown and hidden, asks fittingMenuCount how many fit, and moves actions
// across that border. The order is kept throughout: the bar holds the first menus and
// m_hiddenActions the rest, mirrored in the overflow menu. A second run at the same width moves
// nothing, so it may be called freely.
void TitleBar::updateMenuOverflow()
{
    if (!m_menuBar || !m_overflowButton || !m_overflowMenu)
        return;
    const QList<QAction *> all = m_menuBar->actions() + m_hiddenActions;
    if (all.isEmpty())
        return;

    // The style sheet's font takes effect when the bar is polished; measured earlier, the texts
    // could have the widths of another font.
    m_menuBar->ensurePolished();
    const QFontMetrics metrics = m_menuBar->fontMetrics();
    QList<int> widths;
    widths.reserve(all.size());
    for (const QAction *action : all) {
        QString text = action->text();
        // The ampersand marks the mnemonic and is not drawn, so "&File" is measured as "File".
        text.remove(QLatin1Char('&'));
        widths.append(metrics.horizontalAdvance(text) + 14);
    }
    const int rightWidth = m_rightArea ? m_rightArea->minimumSizeHint().width() : 0;
    // For example, a bar 1000 wide with a right area of 500 and a separator of 1 leaves 1000 - 500
    // - 9 - 170 = 321 for the menus. A narrow window gives 0 rather than a negative width.
    const int available
        = qMax(0, width() - rightWidth - (m_menuEndSeparator->width() + 8) - logoSize.width());
    const int count = fittingMenuCount(widths, available, m_overflowButton->sizeHint().width());

    // Takes the first hidden menu and appends it to the bar, which keeps the original order.
    while (!m_hiddenActions.isEmpty() && m_menuBar->actions().size() < count) {
        QAction *action = m_hiddenActions.takeFirst();
        m_overflowMenu->removeAction(action);
        m_menuBar->addAction(action);
    }
    // Takes menus from the end of the bar and puts each in front of those already hidden. With A,
    // B, C, D and room for two, D goes first and then C before it, so both the list and the
    // overflow menu read C, D.
    while (m_menuBar->actions().size() > count) {
        QAction *action = m_menuBar->actions().constLast();
        m_menuBar->removeAction(action);
        const QList<QAction *> overflowActions = m_overflowMenu->actions();
        m_overflowMenu->insertAction(overflowActions.isEmpty() ? nullptr : overflowActions.first(),
                                     action);
        m_hiddenActions.prepend(action);
    }

    const bool overflowing = !m_hiddenActions.isEmpty();
    // isHidden is the explicit flag and does not depend on whether the window is shown yet, as
    // isVisible would. The button is touched only when it has to change.
    if (m_overflowButton->isHidden() == overflowing)
        m_overflowButton->setVisible(overflowing);
    m_menuBar->updateGeometry();
    m_leftArea->updateGeometry();
}

// Used before the window's state changes and whenever the parent changes state or size, so that no
// popup stays behind at its old place.
void TitleBar::closeOpenMenus()
{
    const QList<QAction *> actions = m_menuBar->actions();
    for (QAction *action : actions)
        hideMenuTree(action->menu());
    // Escape is the menu bar's own way back to rest. setActiveAction(nullptr)
    // would clear the highlight but leave the bar in its open-menu state, in
    // which merely hovering a title opens its menu and the click that
    // follows closes it again.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(m_menuBar, &escape);
    hideMenuTree(m_overflowMenu);
    // Catches an open menu that belongs to neither the bar nor the overflow button; other kinds of
    // popup are left alone.
    if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        popup->hide();
}

// Style sheet rules that test a dynamic property are not evaluated again when it changes, so the
// button is unpolished and polished to pick up windowMaximized.
void TitleBar::repolishMaximizeButton()
{
    m_maximizeButton->style()->unpolish(m_maximizeButton);
    m_maximizeButton->style()->polish(m_maximizeButton);
    m_maximizeButton->update();
}

// Sees the parent's events before the parent handles them, which is why the follow-up work is
// queued with a zero timer. The timers have this object as context and are dropped if it is
// destroyed first. The events themselves are passed on.
bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (m_restoring
            && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize)) {
            // After this event's own handling, which sets the new size.
            QTimer::singleShot(0, this, &TitleBar::finishRestoreWhenDone);
        }
        if (event->type() == QEvent::WindowStateChange) {
            closeOpenMenus();
            QTimer::singleShot(0, this, [this] {
                QWidget *top = targetWindow();
                m_maximizeButton->setProperty("windowMaximized", top && top->isMaximized());
                repolishMaximizeButton();
            });
        } else if (event->type() == QEvent::Resize) {
            closeOpenMenus();
            QTimer::singleShot(0, this, &TitleBar::updateMenuOverflow);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Arms a drag without moving anything yet, and gives up a restore still pending from an earlier
// one. Presses that are not used are ignored so that they can reach the parent.
void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QWidget *top = targetWindow();
    if (!top) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_restoring = false;
    m_dragStart = event->globalPos();
    m_lastGlobal = m_dragStart;
    m_windowStart = top->pos();
    // Height within the title bar, kept so that a restored window can be placed with the pointer
    // at the same height on it.
    m_pressLocalY = event->pos().y();
    event->accept();
}

// Called from mouseMoveEvent, which has checked that a target window exists. It may return with
// m_dragging still false, either because the window system took over the move or because the
// restore is not finished.
void TitleBar::beginMove()
{
    QWidget *top = targetWindow();
    if (top->isMaximized()) {
        // Restored only once the drag starts, so that a double-click on a
        // maximised window restores it instead of restoring and maximising.
        const QRect restored = Platform::restoredGeometry(top);
        m_restoredWidth = restored.isValid() ? restored.width() : 0;
        // Both this size and the flag below must be set before showNormal: it can cause a state
        // change at once, and eventFilter and isRestored then rely on them.
        m_maximisedSize = top->size();
        m_restoring = true;
        top->showNormal();
        // A window manager restores the size when it gets to it; a move sent
        // before that moves the window at its maximised size. No size comes
        // back where it is the size it has (no window manager took the
        // maximised state, or the window was as large as the screen): there
        // is nothing to wait for.
        if (restored.isValid() && restored.size() == m_maximisedSize)
            finishRestore();
        else
            finishRestoreWhenDone();
        return;
    }
    handOverMove();
}

// Tests state and size, since the maximised state can be gone while the window still has its
// maximised size.
bool TitleBar::isRestored() const
{
    QWidget *top = targetWindow();
    return top && !top->isMaximized() && top->size() != m_maximisedSize;
}

// May be queued several times for one restore, by state and size events alike. finishRestore
// clears m_restoring, so the later calls do nothing.
void TitleBar::finishRestoreWhenDone()
{
    if (m_restoring && isRestored())
        finishRestore();
}

void TitleBar::finishRestore()
{
    QWidget *top = targetWindow();
    m_restoring = false;
    const int width = m_restoredWidth > 0 ? m_restoredWidth : top->width();
    // Centred under the pointer where it is now, at the height it was held.
    const QPoint target(m_lastGlobal.x() - width / 2, m_lastGlobal.y() - m_pressLocalY);
    top->move(target);
    // Starts the drag afresh from this position. Continuing the example, a pointer moved on to
    // (910, 30) puts the window at (510, 10); with the old start values it would jump.
    m_dragStart = m_lastGlobal;
    m_windowStart = target;
    // Released meanwhile: the window is only put there.
    if (!m_pressed)
        return;
    // The rest of this drag is moved by hand: a window manager's move begun
    // right after the restore starts from a place it has not caught up with
    // (openbox took the window from the screen's corner). Where the program
    // cannot place windows, the window system moves it.
    if (Platform::canPlaceWindows())
        m_dragging = true;
    else
        handOverMove();
}

// Leaves exactly one side in charge: after a successful hand-over both drag flags are false and
// later moves are ignored here, otherwise m_dragging makes mouseMoveEvent move the window.
void TitleBar::handOverMove()
{
    // Handed over only past the drag distance, so that presses and
    // double-clicks stay the title bar's.
    if (Platform::startSystemMove(targetWindow())) {
        // The window manager moves it from here on.
        m_pressed = false;
        return;
    }
    m_dragging = true;
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *top = targetWindow();
    // The button is checked as well as the flags, so a flag left set by a release that did not
    // arrive here cannot drag the window.
    if (!top || !(m_pressed || m_dragging) || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint global = event->globalPos();
    // Recorded before the check for a pending restore, because finishRestore places the window by
    // the newest pointer position.
    m_lastGlobal = global;
    if (m_restoring) {
        // Placed under the pointer once the window manager has restored it.
        event->accept();
        return;
    }
    if (!m_dragging) {
        // With a drag distance of 10, a move by (4, 5) adds up to 9 and is still a press, while
        // (6, 5) gives 11 and starts the drag.
        if ((global - m_dragStart).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        beginMove();
        if (!m_dragging) {
            event->accept();
            return;
        }
    }
    // Computed from the start of the drag and not from the previous event, so rounding or skipped
    // events do not add up. The first move also covers the distance travelled before the drag
    // began.
    top->move(m_windowStart + (global - m_dragStart));
    event->accept();
}

// The flags are cleared first, so a restore that ends now or later only places the window at the
// release point and starts no new drag. If the size has not come back yet, m_restoring stays set
// and eventFilter finishes the job.
void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_dragging = false;
    if (m_restoring) {
        m_lastGlobal = event->globalPos();
        finishRestoreWhenDone();
    }
    QWidget::mouseReleaseEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget *top = targetWindow();
    if (event->button() != Qt::LeftButton || !top) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Clears what the first press left behind, so holding the button after the double-click and
    // moving does not drag the window.
    m_pressed = false;
    m_dragging = false;
    m_restoring = false;
    closeOpenMenus();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    event->accept();
}

// Covers changes of the bar's own width, while the event filter covers those of the parent.
void TitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMenuOverflow();
}
