// The minibar's form and its buttons: construction, the run state of the
// control button, the settings panel folding out and in, zeroing, Set to Ref,
// Restore, a double-click and a close.

#include "minibar.h"

#include "detectlabel.h"
#include "freshstartpacer.h"
#include "numkeyboard.h"
#include "powerformat.h"
#include "settingsmanager.h"
#include "tabletcombobox.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"
#include "thememanager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

using Profile::DetectLabel;
using Profile::NumKeyboard;
using Profile::TabletComboBox;
using Profile::TabletNumEdit;
using Profile::TabletSwitchButton;

namespace {

// The two labels have a fixed width of 84, so the control button gets the rest: 120 - 84 = 36. A
// narrower minibar takes its width from that button.
constexpr int minibarWidth = 120;
// How long a move by the window manager must rest before it counts as done.
constexpr int systemMoveSettleMs = 300;

// Qt does not evaluate style sheet rules again when a dynamic property changes. Call this after
// setting the property, or the widget keeps its old look.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// The form comes first, because the connections, the settings and the event filters all need its
// widgets.
Minibar::Minibar(QWidget *parent)
    : QWidget(parent)
    , m_unit(QStringLiteral("dBm"))
{
    // The window flag keeps the minibar a top-level window even when it is given a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The style sheet paints the minibar's own background behind the gaps.
    setAttribute(Qt::WA_StyledBackground);
    setWindowIcon(QGuiApplication::windowIcon());
    buildForm();
    setWindowTitle(QStringLiteral("Corvalis Minibar"));

    // The click is only passed on. The icon does not change until setRunning() is called, so it
    // follows the measurement and not the press.
    connect(m_controlButton, &QPushButton::clicked, this, &Minibar::startStopClicked);
    connect(m_expandButton, &QPushButton::clicked, this, &Minibar::toggleSettingPanel);
    bindSettings();
    applySettings();

    // The keypad is one shared object, so the filter sees its events whoever opened it.
    NumKeyboard::instance()->installEventFilter(this);
    // The search covers all levels but runs once: a button added to the panel later has no filter
    // unless it is given one.
    const QList<QPushButton *> buttons = m_settingPanel->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);
    connect(m_zeroButton, &QPushButton::clicked, this, &Minibar::onZeroButtonClicked);

    m_systemMoveSettle = new QTimer(this);
    // Starting a running timer begins its wait again, so a series of starts gives one timeout, 300
    // ms after the last of them.
    m_systemMoveSettle->setSingleShot(true);
    m_systemMoveSettle->setInterval(systemMoveSettleMs);
    connect(m_systemMoveSettle, &QTimer::timeout, this, &Minibar::onSystemMoveSettled);

    // A screen unplugged, or its work area shrunk, under the minibar.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Covers the screens present now; the screenAdded connection below covers those plugged in
    // later.
    for (QScreen *screen : screens)
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &Minibar::watchScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Minibar::keepOnScreenSoon);
}

Minibar::~Minibar()
{
    // The keypad outlives us; it must stop reporting to a dead filter.
    NumKeyboard::instance()->removeEventFilter(this);
}

// Builds the widgets from top to bottom: the display row, the fold button and the settings panel.
// It must run once only, since it creates the root layout and each child anew.
void Minibar::buildForm()
{
    setObjectName(QStringLiteral("minibar"));
    setFixedWidth(minibarWidth);

    auto *rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    m_display = new QWidget(this);
    m_display->setObjectName(QStringLiteral("minibarDisplay"));
    m_display->setFixedSize(minibarWidth, 54);
    auto *row = new QHBoxLayout(m_display);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_controlButton = new QPushButton(m_display);
    m_controlButton->setObjectName(QStringLiteral("minibarControlBtn"));
    m_controlButton->setIcon(m_startIcon);
    m_controlButton->setIconSize(QSize(32, 32));
    m_controlButton->setFixedSize(minibarWidth - 84, 54);
    // Stays disabled until setDeviceAvailable() reports a source to measure with.
    m_controlButton->setEnabled(false);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_valueLabel = new DetectLabel(m_display);
    m_valueLabel->setObjectName(QStringLiteral("minibarRealtimeLabel"));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setFixedWidth(84);
    m_valueLabel->setUnitType(0);
    // Mouse events pass through the label, so a double-click on the figures reaches the minibar
    // itself.
    m_valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_valueLabel->setText(Continuous::Internal::noReadingText());
    m_valueLabel->flush();
    // Takes its pace from the value label, which must therefore exist already.
    m_freshStarts = new Profile::FreshStartPacer(m_valueLabel->updateInterval(), this);
    connect(m_freshStarts, &Profile::FreshStartPacer::allowed, this,
            [this] { updateDisplay(ReadoutCause::Reading); });
    m_unitLabel = new QLabel(m_display);
    m_unitLabel->setObjectName(QStringLiteral("minibarRealtimeUnitLabel"));
    m_unitLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_unitLabel->setFixedWidth(84);
    m_unitLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_valueLabel);
    column->addWidget(m_unitLabel);

    row->addWidget(m_controlButton, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addLayout(column, 1);
    column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_expandButton = new QPushButton(this);
    m_expandButton->setObjectName(QStringLiteral("minibarExpandBtn"));
    m_expandButton->setFixedSize(minibarWidth, 18);
    m_expandButton->setIconSize(QSize(14, 14));
    // Needs the button just created. It runs again on each theme change, because the icon's colour
    // depends on the theme.
    updateExpandIcon();
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &Minibar::updateExpandIcon);

    m_settingPanel = new QWidget(this);
    m_settingPanel->setObjectName(QStringLiteral("minibarSettingPanel"));
    m_settingPanel->setFixedWidth(minibarWidth);
    auto *panelLayout = new QVBoxLayout(m_settingPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    panelLayout->addSpacing(2);

    m_frequencyEdit = new TabletNumEdit(m_settingPanel);
    m_frequencyEdit->setObjectName(QStringLiteral("FrequencyBtn"));
    m_frequencyEdit->setName(tr("Frequency"));
    m_frequencyEdit->setUnits({QStringLiteral("GHz"), QStringLiteral("MHz"), QStringLiteral("kHz"),
                               QStringLiteral("Hz")});
    // The four ranges are one span written in each unit: 1e-6 GHz, 0.001 MHz, 1 kHz and 1000 Hz
    // are the same lower limit, and 40 GHz is 4e10 Hz. Change a limit in all four, or the
    // permitted frequency would depend on the unit chosen.
    m_frequencyEdit->setRange(QStringLiteral("GHz"), 1e-6, 40);
    m_frequencyEdit->setRange(QStringLiteral("MHz"), 0.001, 40000);
    m_frequencyEdit->setRange(QStringLiteral("kHz"), 1, 4e7);
    m_frequencyEdit->setRange(QStringLiteral("Hz"), 1000, 4e10);
    m_frequencyEdit->setStepMode(1);

    m_offsetEdit = new TabletNumEdit(m_settingPanel);
    m_offsetEdit->setObjectName(QStringLiteral("OffsetBtn"));
    m_offsetEdit->setName(tr("Level Offset"));
    m_offsetEdit->setUnits({QStringLiteral("dB")});
    m_offsetEdit->setUnit(QStringLiteral("dB"));
    // A starting range; the main window passes on the meter's own through setOffsetRange() when it
    // is reported.
    m_offsetEdit->setRange(QStringLiteral("dB"), -100, 100);
    m_offsetEdit->setDecimals(2);
    m_offsetEdit->setStep(10);

    m_windowEdit = new TabletNumEdit(m_settingPanel);
    // Despite this object name, the control edits the window time and not a count.
    m_windowEdit->setObjectName(QStringLiteral("AverageCountBtn"));
    m_windowEdit->setName(tr("Window"));
    m_windowEdit->setUnits(
        {QStringLiteral("us"), QStringLiteral("ms"), QStringLiteral("s"), QStringLiteral("min")});
    m_windowEdit->setUnit(QStringLiteral("ms"));

    m_gateEdit = new TabletNumEdit(m_settingPanel);
    m_gateEdit->setObjectName(QStringLiteral("GateBtn"));
    m_gateEdit->setName(tr("Gate"));
    m_gateEdit->setUnits({QStringLiteral("ms")});
    m_gateEdit->setUnit(QStringLiteral("ms"));
    m_gateEdit->setRange(QStringLiteral("ms"), 5, 200);
    m_gateEdit->setIntegerOnly(true);

    m_unitCombo = new TabletComboBox(m_settingPanel);
    m_unitCombo->setObjectName(QStringLiteral("PowerUnitBtn"));
    m_unitCombo->setName(tr("Power Unit"));
    m_unitCombo->setItems({QStringLiteral("dBm"), QStringLiteral("Watt")});
    m_unitCombo->setProperty("tabletComboBoxInlinePopup", false);

    m_relativeSwitch = new TabletSwitchButton(m_settingPanel);
    m_relativeSwitch->setObjectName(QStringLiteral("RelativeBtn"));
    m_relativeSwitch->setName(tr("Relative"));

    m_referenceEdit = new TabletNumEdit(m_settingPanel);
    m_referenceEdit->setObjectName(QStringLiteral("ReferenceBtn"));
    m_referenceEdit->setName(tr("Set to Ref"));
    m_referenceEdit->setUnits({QStringLiteral("dBm")});
    m_referenceEdit->setUnit(QStringLiteral("dBm"));
    // A child hidden explicitly stays hidden when the panel is shown, and the layout reserves no
    // space for it.
    m_referenceEdit->hide();
    // A press takes the current power as reference instead of opening the
    // keypad, whose connection goes with the others.
    disconnect(m_referenceEdit, &QPushButton::clicked, nullptr, nullptr);
    // Must follow the disconnect above, which would remove this connection too.
    connect(m_referenceEdit, &QPushButton::clicked, this, &Minibar::onSetToRefClicked);

    m_zeroButton = new QPushButton(tr("Zero"), m_settingPanel);
    m_zeroButton->setObjectName(QStringLiteral("ZeroBtn"));

    m_restoreButton = new QPushButton(tr("Restore"), m_settingPanel);
    m_restoreButton->setObjectName(QStringLiteral("minibarCloseBtn"));
    // Restore does not close anything itself: the main window answers by putting the minibar away
    // and showing itself.
    connect(m_restoreButton, &QPushButton::clicked, this, &Minibar::closeRequested);

    // The order of this list is the order in the panel, from top to bottom.
    const QList<QPushButton *> controls {m_frequencyEdit, m_offsetEdit, m_windowEdit,
                                         m_gateEdit,      m_unitCombo,  m_relativeSwitch,
                                         m_referenceEdit, m_zeroButton, m_restoreButton};
    for (QPushButton *control : controls) {
        control->setProperty("keyboardStaysOnTop", true);
        control->setFixedWidth(minibarWidth);
        // The plain Zero and Restore buttons have no layout of their own, hence the test.
        if (QLayout *layout = control->layout())
            layout->setContentsMargins(0, 0, 0, 0);
        const QList<QLabel *> labels = control->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(minibarWidth);
            // Only the horizontal policy is fixed; the height still follows the label's own
            // policy.
            label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
        }
        panelLayout->addWidget(control);
    }

    rootLayout->addWidget(m_display, 0, Qt::AlignHCenter);
    rootLayout->addWidget(m_expandButton, 0, Qt::AlignHCenter);
    rootLayout->addWidget(m_settingPanel, 0, Qt::AlignHCenter);

    // Laid out once open, so the first fold-out has its size ready.
    m_settingPanel->show();
    m_settingPanel->adjustSize();
    m_settingPanel->hide();
    m_expanded = false;
    // A hidden panel does not count in the size hint, so the folded height is 54 + 18 = 72.
    resize(minibarWidth, sizeHint().height());
}

// Call this after the panel has been shown or hidden, because the size hint counts the panel only
// while it is not hidden.
void Minibar::refit()
{
    // Taken before the size changes, since growing moves the centre. With its top at 1000 and a
    // height of 72 the centre is at 1035; at a height of 400 it would be at 1199, already below a
    // screen 1080 high.
    const QPoint standsAt = frameGeometry().center();
    m_settingPanel->adjustSize();
    adjustSize();
    // For a top-level window adjustSize() stops at two thirds of the screen, so the full height of
    // the open panel is set here.
    resize(width(), sizeHint().height());
    // Grown near the bottom of a screen, the panel would hang off it.
    keepOnScreen(standsAt);
}

// The flag is turned first, because the icon is drawn from it, and the refit comes after the
// panel's visibility has changed, because it measures the result.
void Minibar::toggleSettingPanel()
{
    m_expanded = !m_expanded;
    if (!m_expanded)
        closeKeypadOfPanel();
    m_settingPanel->setVisible(m_expanded);
    updateExpandIcon();
    refit();
    raise();
}

void Minibar::collapseSettingPanel()
{
    // A second call does nothing, so putMinibarAway() can call this without knowing whether the
    // panel is open.
    if (!m_expanded)
        return;
    m_expanded = false;
    closeKeypadOfPanel();
    m_settingPanel->hide();
    updateExpandIcon();
    refit();
}

void Minibar::closeKeypadOfPanel()
{
    // Left open for an edit no longer seen, the keypad would edit a value
    // nobody looks at and keep that edit marked as held.
    NumKeyboard *keypad = NumKeyboard::instance();
    // The keypad is shared, so it is hidden only when the edit it serves lies inside this panel.
    // One opened from the main window's page is left alone.
    if (keypad->isVisible() && m_settingPanel->isAncestorOf(keypad->source()))
        keypad->hide();
}

void Minibar::updateExpandIcon()
{
    // Loaded afresh each time, so neither the colour nor the rotation builds up over repeated
    // calls.
    QImage image = QPixmap(QStringLiteral(":/App/Image/expand.png")).toImage();
    if (ThemeManager::instance()->theme() == ThemeManager::Light) {
        // This format stores each pixel as a QRgb with plain, not premultiplied, colour, which is
        // what the loop reads and writes.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QColor brown(QStringLiteral("#513b2f"));
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                // Only the colour is replaced and the alpha is kept, so smooth edges stay smooth:
                // a pixel with alpha 128 becomes (81, 59, 47, 128). Fully transparent pixels are
                // skipped.
                if (alpha != 0)
                    line[x] = qRgba(brown.red(), brown.green(), brown.blue(), alpha);
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // The open panel shows the same image turned upside down, so no second picture is needed.
    if (m_expanded)
        pixmap = pixmap.transformed(QTransform().rotate(180), Qt::SmoothTransformation);
    m_expandButton->setIcon(QIcon(pixmap));
}

// Shows the run state but neither starts nor stops anything; the caller passes in the state that
// holds.
void Minibar::setRunning(bool running)
{
    m_running = running;
    m_controlButton->setText(QString());
    m_controlButton->setIcon(running ? m_stopIcon : m_startIcon);
    if (!running)
        m_valueLabel->flush();
    setProperty("running", running);
    m_display->setProperty("running", running);
    m_controlButton->setProperty("running", running);
    // Comes after the properties are set, so that the style rules are chosen by the new values.
    repolish(m_display);
    repolish(m_controlButton);
}

void Minibar::setDeviceAvailable(bool available)
{
    m_deviceAvailable = available;
    m_controlButton->setEnabled(available);
}

void Minibar::onZeroButtonClicked()
{
    // Makes the reset still waiting from an earlier result outdated.
    ++m_zeroRun;
    m_zeroButton->setEnabled(false);
    m_zeroButton->setText(tr("Zeroing..."));
    // Emitted last: a result that came back during the signal would otherwise be overwritten by
    // "Zeroing..." and the button left disabled.
    emit zeroClicked();
}

// Called for each result the meter reports, also when the zeroing was not started from this
// button.
void Minibar::zeroFinished(bool ok)
{
    m_zeroButton->setEnabled(true);
    m_zeroButton->setText(ok ? tr("Zero OK") : tr("Zero Failed"));
    m_zeroButton->setProperty("zeroResult", ok ? QStringLiteral("ok") : QStringLiteral("fail"));
    repolish(m_zeroButton);
    // The number is captured with the timer. If run 1 finishes and a click starts run 2 within two
    // seconds, the first timer finds 1 against 2 and leaves "Zeroing..." standing.
    const int run = m_zeroRun;
    QTimer::singleShot(2000, this, [this, run] {
        // A zeroing started since shows its own state.
        if (run != m_zeroRun)
            return;
        m_zeroButton->setText(tr("Zero"));
        m_zeroButton->setProperty("zeroResult", QString());
        repolish(m_zeroButton);
    });
}

// Stores and shows the last power the minibar holds, and emits at the end. The main window's
// handler then stores the page's power in the same setting, so that value is the one that remains
// there.
void Minibar::onSetToRefClicked()
{
    SettingsManager::instance()->setRelativeValue(m_lastPower);
    m_reference = m_lastPower;
    showReferenceText(m_lastPower);
    m_referenceEdit->setChecked(false);
    emit setToRefClicked();
}

void Minibar::closeForShutdown()
{
    // Must be set before close(), which calls closeEvent() before it returns.
    m_shuttingDown = true;
    close();
}

void Minibar::closeEvent(QCloseEvent *event)
{
    if (m_shuttingDown) {
        event->accept();
        return;
    }
    // The main window decides what a close means.
    emit exitRequested();
    // A close event arrives accepted, and without this Qt would hide the minibar on its own.
    event->ignore();
}

// The event stays accepted, so a right-click opens no menu and is not passed on to a parent.
void Minibar::contextMenuEvent(QContextMenuEvent *event)
{
    Q_UNUSED(event)
}

void Minibar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click on a control, as when a button is pressed quickly twice, must not bring the
    // main window back. Anywhere else it works like Restore.
    if (isOnControl(childAt(event->pos()))) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit closeRequested();
    event->accept();
}
