/*
 * Copies the values of the bound configuration's current mode into members, shows them on cards
 * and lets a shared keypad edit them. An edit runs the other way: the adapter writes into the
 * member it points at, then the card's callback rewrites the card's text and runs the change
 * callback, whose receiver can read the new values from the getters. The configuration is only
 * read here. Mouse and touch feed one set of drag flags, and the window is moved either from here
 * or by the window system. Those flags also help decide whether a loss of activation closes the
 * dialog.
 */
#include "graphsettingsdialog.h"

#include "graphcardbutton.h"
#include "graphnumadapter.h"
#include "graphnumprofile.h"
#include "graphsettingsform.h"
#include "graphvaluetext.h"
#include "guicontext.h"
#include "numkeyboard.h"
#include "thememanager.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

#include <algorithm>

namespace Continuous {
namespace Internal {

namespace {

const QString dbUnit = QStringLiteral("dB");

// Null when there is neither a main window nor a parent; the dialog then has no owner to delete
// it.
QWidget *dialogParent(QWidget *parent)
{
    if (QWidget *mainWindow = Utils::GUIContext::instance()->mainWindow())
        return mainWindow;
    return parent ? parent->window() : nullptr;
}

bool lightTheme()
{
    return ThemeManager::instance()->theme() == ThemeManager::Light;
}

// Reads the theme on each call, so the pin shows the image of the theme that was set when its icon
// was last assigned.
QString unpinnedIcon()
{
    return lightTheme() ? QStringLiteral(":/App/Image/pushpin_unpinned_light")
                        : QStringLiteral(":/App/Image/pushpin_unpinned");
}

// Shows the close button's normal, hover and pressed images.
class CloseButtonIconFilter : public QObject
{
public:
    // The filter is a child of the button and is deleted with it, so m_button stays valid for as
    // long as events can arrive.
    explicit CloseButtonIconFilter(QPushButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
        updateIcon();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                m_pressed = true;
                updateIcon();
                break;
            case QEvent::MouseButtonRelease:
                m_pressed = false;
                updateIcon();
                break;
            case QEvent::Enter:
                m_hovered = true;
                updateIcon();
                break;
            case QEvent::Leave:
                // Both flags are cleared, so the normal image comes back even if no release was
                // seen.
                m_hovered = false;
                m_pressed = false;
                updateIcon();
                break;
            default:
                break;
            }
        }
        // The event is only observed; returning true would keep it from the button, which would
        // then emit no clicked().
        return false;
    }

private:
    void updateIcon()
    {
        m_button->setIconSize(QSize(18, 18));
        QString path;
        // Pressed is tested first because the pointer is normally still over the button during a
        // press, with m_hovered set too.
        if (m_pressed)
            path = QStringLiteral(":/App/Image/close_pressed");
        else if (m_hovered)
            path = QStringLiteral(":/App/Image/close_hover");
        else
            path = lightTheme() ? QStringLiteral(":/App/Image/close_normal_light")
                                : QStringLiteral(":/App/Image/close_normal");
        m_button->setIcon(QIcon(path));
    }

    QPushButton *m_button;
    bool m_hovered = false;
    bool m_pressed = false;
};

// On a release, buttons() no longer holds the button just let go, so the release of the left
// button gives true, as does a move with nothing held. A left press or a move with the left button
// down gives false.
bool isMouseWithoutLeftButton(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return !static_cast<const QMouseEvent *>(event)->buttons().testFlag(Qt::LeftButton);
    default:
        return false;
    }
}

} // namespace

GraphSettingsDialog::GraphSettingsDialog(QWidget *parent)
    : QDialog(dialogParent(parent))
    , m_form(std::make_unique<Ui_GraphSettingsDialog>())
{
    // Without a frame there is no system title bar, which is why closing and dragging are handled
    // by this class.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Needed for the touch cases in event(); without it the dialog receives no touch events.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_StyledBackground);
    setWindowOpacity(0.97);
    setWindowTitle(tr("Graph"));
    setObjectName(QStringLiteral("graphSettingsDialog"));
    setFixedSize(460, 240);

    // Must come before setupCards(), which uses the layouts and buttons created here.
    m_form->setupUi(this);
    setupCards();
}

GraphSettingsDialog::~GraphSettingsDialog()
{
    // Profiles first: the keypad lets go of a use whose profile goes away
    // and must not reach its adapter afterwards.
    for (BoundCard &bound : m_bound) {
        delete bound.profile;
        bound.profile = nullptr;
    }
    // The adapters are deleted by hand because they are given no parent. They hold pointers to the
    // dialog's members and callbacks that capture it, so they must not outlive it.
    for (BoundCard &bound : m_bound)
        delete bound.adapter;
    m_bound.clear();
}

void GraphSettingsDialog::setupCards()
{
    Ui_GraphSettingsDialog &ui = *m_form;

    ui.titleLayout->setSpacing(10);
    ui.titleLayout->setContentsMargins(12, 0, 12, 0);
    // Balances the two 30 px buttons and their spacing on the right, so the
    // title sits in the middle.
    ui.titleBalanceSpacer->changeSize(60, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The layout caches its geometry, so a spacer's new size counts only after this.
    ui.titleLayout->invalidate();

    ui.pinBtn->setCursor(Qt::PointingHandCursor);
    ui.pinBtn->setIcon(QIcon(unpinnedIcon()));
    ui.pinBtn->setIconSize(QSize(25, 25));
    connect(ui.pinBtn, &QPushButton::toggled, this, &GraphSettingsDialog::onPinToggled);

    ui.closeBtn->setCursor(Qt::PointingHandCursor);
    ui.closeBtn->setIconSize(QSize(25, 25));
    // Sets the icon at once, with its own 18 px icon size.
    new CloseButtonIconFilter(ui.closeBtn);
    connect(ui.closeBtn, &QPushButton::clicked, this, &QWidget::close);

    // Lets eventFilter() see presses on the bar before the bar handles them.
    ui.titleBar->installEventFilter(this);

    m_scaleCard = new GraphCardButton(tr("Scale/Div"), ui.content);
    m_offsetCard = new GraphCardButton(tr("Offset"), ui.content);
    m_resetCard = new GraphCardButton(tr("ScaleReset"), ui.content);
    m_timeCard = new GraphCardButton(tr("Max Time Range"), ui.content);
    ui.cardGrid->addWidget(m_scaleCard, 0, 0);
    ui.cardGrid->addWidget(m_offsetCard, 0, 1);
    ui.cardGrid->addWidget(m_resetCard, 0, 2);
    ui.cardGrid->addWidget(m_timeCard, 1, 0);

    // The adapter keeps the address of m_scale and has already written the new value when the
    // callback runs, so the callback just formats the member.
    bindNumberCard(m_scaleCard, &m_scale, dbUnit, 1, 100, 1, [this] {
        m_scaleCard->setValueText(formatNumberWithUnit(m_scale, dbUnit));
        notifyChanged();
    });
    bindNumberCard(m_offsetCard, &m_offset, dbUnit, -100, 100, 10, [this] {
        m_offsetCard->setValueText(formatNumberWithUnit(m_offset, dbUnit));
        notifyChanged();
    });
    // This card has no adapter or profile: boundCard() finds nothing for it, and a click resets
    // instead of opening the keypad.
    m_resetCard->setValueText(tr("Default"));
    connect(m_resetCard, &QPushButton::clicked, this, &GraphSettingsDialog::resetScale);
    bindTimeCard(m_timeCard, &m_timeValue, minTimeRangeMs, maxTimeRangeMs, [this] {
        // m_range is an int while the adapter needs a double to write to. The value is limited,
        // cut to whole milliseconds and copied back so that both agree: 1500.7 gives 1500 in each,
        // and 100 would give 200.
        m_range = int(std::clamp(m_timeValue, double(minTimeRangeMs), double(maxTimeRangeMs)));
        m_timeValue = m_range;
        m_timeCard->setValueText(formatDuration(m_timeValue));
        notifyChanged();
    });
}

void GraphSettingsDialog::bindNumberCard(GraphCardButton *card, double *target, const QString &unit,
                                         double min, double max, double step,
                                         std::function<void()> callback)
{
    // Set directly, since the callback that writes the text otherwise runs only once the adapter
    // is given a value.
    card->setValueText(formatNumberWithUnit(*target, unit));
    bind(card, new GraphNumAdapter(target, min, max, step, unit, {}, std::move(callback)));
}

void GraphSettingsDialog::bindTimeCard(GraphCardButton *card, double *target, double min,
                                       double max, std::function<void()> callback)
{
    card->setValueText(formatDuration(*target));
    // Steps follow the unit shown; 10 is the step of the ms unit.
    bind(card,
         new GraphNumAdapter(target, min, max, 10, QStringLiteral("ms"), timeUnits(),
                             std::move(callback)));
}

// Ties a card to its keypad profile and adapter. The profile gets the dialog as parent; the
// adapter belongs to the dialog through m_bound until the destructor deletes it.
void GraphSettingsDialog::bind(GraphCardButton *card, GraphNumAdapter *adapter)
{
    auto *profile = new GraphNumProfile(card->title(), this);
    adapter->setProfile(profile);
    const BoundCard bound {card, profile, adapter};
    m_bound.append(bound);
    // The click looks the entry up again instead of keeping a pointer to it, because later appends
    // to m_bound can move its elements.
    connect(card, &QPushButton::clicked, this, [this, card] {
        if (const BoundCard *found = boundCard(card))
            openKeyboard(*found);
    });
}

// The result points into m_bound and is good only until that list changes. Null means that the
// card has no keypad value.
const GraphSettingsDialog::BoundCard *
GraphSettingsDialog::boundCard(const GraphCardButton *card) const
{
    for (const BoundCard &bound : m_bound) {
        if (bound.card == card)
            return &bound;
    }
    return nullptr;
}

void GraphSettingsDialog::openKeyboard(const BoundCard &bound)
{
    // The keypad is shared and can outlive this dialog, so its callback holds guarded pointers
    // that turn null when the dialog or the card is destroyed.
    QPointer<GraphSettingsDialog> dialog(this);
    QPointer<GraphCardButton> card(bound.card);
    Profile::NumKeyboard::instance()->showFor(bound.profile, bound.adapter, bound.card, true,
                                              [dialog, card] {
                                                  if (card)
                                                      card->setChecked(false);
                                                  if (!dialog || !dialog->isVisible())
                                                      return;
                                                  // Back to the dialog once the keypad has gone, so
                                                  // that a later click elsewhere closes it again.
                                                  QTimer::singleShot(0, dialog, [dialog] {
                                                      // Tested again because the dialog can be closed
                                                      // between the keypad's callback and this delayed
                                                      // step; raising it then would be pointless.
                                                      if (dialog && dialog->isVisible()) {
                                                          dialog->raise();
                                                          dialog->activateWindow();
                                                          dialog->setFocus(Qt::OtherFocusReason);
                                                      }
                                                  });
                                              });
}

void GraphSettingsDialog::setGraphConfig(const GraphConfig *config, ChangeCallback changed)
{
    // Both members are set before the refresh, because updating the cards can already run the new
    // callback before this method returns. A null config leaves the cards' values as they were but
    // still replaces the callback.
    m_config = config;
    m_changed = std::move(changed);
    refreshFromConfig();
}

void GraphSettingsDialog::refreshFromConfig()
{
    if (!m_config)
        return;
    // All values are copied before the first card is updated: each update can run the change
    // callback, and its receiver must not read a mix of old and new values.
    copyCurrentMode();
    updateCards();
}

// Needs a non-null m_config; refreshFromConfig() checks it.
void GraphSettingsDialog::copyCurrentMode()
{
    const GraphModeConfig &mode = m_config->relativeMode ? m_config->relative : m_config->absolute;
    m_range = mode.xAxisRangeMs;
    m_scale = mode.scalePerGrid;
    m_offset = mode.displayOffset;
    m_timeValue = m_range;
}

void GraphSettingsDialog::resetScale()
{
    // The defaults depend on the mode, so without a configuration there is nothing to choose from.
    if (!m_config)
        return;
    if (m_config->relativeMode) {
        m_scale = 2.0;
        m_offset = 10.0;
    } else {
        m_scale = 10.0;
        m_offset = 30.0;
    }
    // The time range is not reset; the card is set again from the range in force.
    m_timeValue = m_range;
    updateCards();
    // Reports the reset as a whole. The card updates above can report too, so a receiver may be
    // called several times for one click.
    notifyChanged();
}

void GraphSettingsDialog::notifyChanged()
{
    // Empty until setGraphConfig() supplies a callback, and calling an empty std::function throws.
    if (m_changed)
        m_changed();
}

void GraphSettingsDialog::onPinToggled(bool on)
{
    // Read only when the activation changes, so unpinning an inactive dialog does not close it at
    // that moment.
    m_pinned = on;
    m_form->pinBtn->setIcon(
        QIcon(on ? QStringLiteral(":/App/Image/pushpin_pinned") : unpinnedIcon()));
    m_form->pinBtn->setIconSize(QSize(25, 25));
}

void GraphSettingsDialog::updateCards()
{
    const QString scale = formatNumberWithUnit(m_scale, dbUnit);
    const QString offset = formatNumberWithUnit(m_offset, dbUnit);
    updateCard(m_scaleCard, scale, scale);
    updateCard(m_offsetCard, offset, offset);
    // The keypad gets plain milliseconds so that no precision is lost: 100000 ms is 1.666... min,
    // which a text with two decimals cannot hold, while "100000 ms" is exact.
    updateCard(m_timeCard, formatDuration(m_timeValue),
               formatNumberWithUnit(m_timeValue, QStringLiteral("ms")));
}

void GraphSettingsDialog::updateCard(GraphCardButton *card, const QString &shown,
                                     const QString &edited)
{
    card->setValueText(shown);
    // Through the adapter, so the keypad's value follows; the adapter runs
    // the card's callback, whose receivers ignore unchanged values.
    if (const BoundCard *bound = boundCard(card)) {
        bound->adapter->setEditText(edited);
        // Sent after the adapter has its new value, so that whoever reacts to the signal finds
        // that value.
        emit bound->profile->profileChanged(Profile::BaseProfile::ValueChanged);
    }
}

// Takes a position in the dialog's coordinates.
bool GraphSettingsDialog::isDragArea(const QPoint &pos) const
{
    const QWidget *titleBar = m_form->titleBar;
    if (!titleBar->geometry().contains(pos))
        return false;
    // childAt() gives the innermost widget, so the walk up through the parents also catches a
    // press on something inside a button.
    for (const QWidget *widget = childAt(pos); widget && widget != this;
         widget = widget->parentWidget()) {
        if (qobject_cast<const QPushButton *>(widget))
            return false;
    }
    return true;
}

// Records the press only; the window stays put until continueDrag() sees enough movement. A press
// outside the drag area returns false and leaves the drag state untouched.
bool GraphSettingsDialog::beginDrag(const QPoint &pos, const QPoint &globalPos)
{
    if (!isDragArea(pos))
        return false;
    m_pressScreenPos = globalPos;
    m_pressWindowPos = windowOriginAtPress(this, globalPos, pos);
    m_pressed = true;
    m_dragging = false;
    m_systemMove = false;
    return true;
}

bool GraphSettingsDialog::continueDrag(const QPoint &globalPos)
{
    if (!m_pressed && !m_dragging)
        return false;
    // The window system is moving the window; the event is still claimed, but a move() here would
    // compete with it.
    if (m_systemMove)
        return true;
    const QPoint delta = globalPos - m_pressScreenPos;
    // Small jitter is claimed without moving anything. With a start distance of 10, a delta of (3,
    // 4) counts 7 and waits, while (6, 5) counts 11 and starts the drag. Once m_dragging is set
    // the test is skipped, so the window can also be dragged back close to its start.
    if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
        return true;
    m_dragging = true;
    if (Platform::startSystemMove(this, m_pressWindowPos)) {
        m_systemMove = true;
        return true;
    }
    // Reached when no system move could be started. The target is the origin at the press plus the
    // whole delta, so steps do not add up errors: from (100, 50), a delta of (20, 5) gives (120,
    // 55).
    move(m_pressWindowPos + delta);
    return true;
}

// Can be called at any time; with no press or drag under way it changes nothing and returns false.
bool GraphSettingsDialog::endDrag()
{
    const bool wasDrag = m_pressed || m_dragging;
    m_pressed = false;
    m_dragging = false;
    m_systemMove = false;
    return wasDrag;
}

bool GraphSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Reached through the filter that showEvent() installs on the native window. The event is
    // passed on afterwards, so the widgets still get it.
    if (watched == windowHandle()) {
        // Every pointer event the dialog's window gets, moves without a
        // button included: the first with the button up ends a move whose
        // release the window manager kept.
        if (m_systemMove && isMouseWithoutLeftButton(event))
            endDrag();
        return QDialog::eventFilter(watched, event);
    }
    if (watched == m_form->titleBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The event's position is relative to the title bar, while beginDrag() expects the
            // dialog's coordinates. A press that starts a drag is consumed, so it does not go on
            // to mousePressEvent() as well.
            if (mouse->button() == Qt::LeftButton
                && beginDrag(m_form->titleBar->mapTo(this, mouse->pos()), mouse->globalPos()))
                return true;
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Tests buttons(), the buttons held, because button() is always Qt::NoButton for a
            // move.
            if ((mouse->buttons() & Qt::LeftButton) && continueDrag(mouse->globalPos()))
                return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && endDrag())
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes presses that reach the dialog itself, whose position needs no mapping; beginDrag() turns
// down those outside the title bar.
void GraphSettingsDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        beginDrag(event->pos(), event->globalPos());
    QDialog::mousePressEvent(event);
}

void GraphSettingsDialog::mouseMoveEvent(QMouseEvent *event)
{
    // Only a move run by the window system ends here; in other cases the base class sees the event
    // too.
    if ((event->buttons() & Qt::LeftButton) && continueDrag(event->globalPos()) && m_systemMove)
        return;
    QDialog::mouseMoveEvent(event);
}

void GraphSettingsDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
    QDialog::mouseReleaseEvent(event);
}

bool GraphSettingsDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().isEmpty())
            break;
        const QTouchEvent::TouchPoint &point = touch->touchPoints().first();
        // A touch on a button or a card is left unaccepted, which lets Qt turn it into mouse
        // events so that it still clicks.
        if (!beginDrag(point.pos().toPoint(), point.screenPos().toPoint()))
            break;
        // Accepting the begin is what makes Qt deliver this touch's updates and end here.
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().isEmpty()
            || !continueDrag(touch->touchPoints().first().screenPos().toPoint()))
            break;
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        endDrag();
        event->accept();
        return true;
    default:
        break;
    }
    return QDialog::event(event);
}

void GraphSettingsDialog::closeEvent(QCloseEvent *event)
{
    // The keypad is not part of this dialog and would stay open without it. If hiding it runs the
    // callback from openKeyboard() while the dialog is still visible, the delayed step there finds
    // the dialog closed and does nothing.
    Profile::NumKeyboard::instance()->hide();
    QDialog::closeEvent(event);
}

void GraphSettingsDialog::showEvent(QShowEvent *event)
{
    adjustSize();
    QDialog::showEvent(event);
    // The native window exists by now. Repeating this on every show is harmless, since Qt keeps an
    // object only once in a filter list.
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
    raise();
}

void GraphSettingsDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // A window manager that holds the keyboard while it moves the
            // dialog takes the activation to none of the program's windows
            // and gives it back at the end; the release it keeps.
            if (m_systemMove)
                endDrag();
        } else if (!m_pinned && !Profile::NumKeyboard::instance()->isVisible()
                   && !(m_systemMove && !QApplication::activeWindow())) {
            // Reached when the dialog is unpinned, the keypad is hidden and the activation was not
            // lost to a system move alone. If another window of the program has become active, the
            // dialog closes even during such a move.
            close();
        }
    }
    QDialog::changeEvent(event);
}

} // namespace Internal
} // namespace Continuous
