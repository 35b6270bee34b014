/*
 * Shows a small frameless window that stays on top, mirrors the shared settings, displays the
 * latest power reading and can be dragged by mouse or touch. Edits travel from the panel's widgets
 * to SettingsManager, whose change signals bring the held values back, while the setters ending in
 * State fill the widgets without sending anything to it. Readings enter through setPower and reach
 * the labels through updateDisplay, which picks relative, Watt or dBm text. Mouse and touch share
 * one drag state, which beginDrag opens and resetDrag clears; in between either the window manager
 * or moveBy moves the window. The form has to be built before settings are bound and applied,
 * because both steps use its widgets.
 */
#include "minibar.h"

#include "detectlabel.h"
#include "minibardiagnostics.h"
#include "numkeyboard.h"
#include "powerformat.h"
#include "settingsmanager.h"
#include "tabletcombobox.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"
#include "thememanager.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTouchEvent>
#include <QTransform>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

using Profile::DetectLabel;
using Profile::NumKeyboard;
using Profile::TabletComboBox;
using Profile::TabletNumEdit;
using Profile::TabletSwitchButton;

namespace {

// The display, the expand button and every panel row are fixed to this width. The read-out takes
// 84 of it, which leaves 120 - 84 = 36 pixels for the start/stop button.
constexpr int minibarWidth = 120;
// Window limits in milliseconds, used by windowToMs and setWindowMsState. The ranges given to the
// window edit in applySettings repeat them once per unit (5 ms is 5000 us there), so a change here
// has to be made there too.
constexpr int minWindowMs = 5;
constexpr int maxWindowMs = 5000;
// How long a move by the window manager must rest before it counts as done.
constexpr int systemMoveSettleMs = 300;

// Case does not matter, and any text other than "Watt" counts as dBm in updateDisplay.
bool isWatt(const QString &unit)
{
    return unit.compare(QLatin1String("Watt"), Qt::CaseInsensitive) == 0;
}

QString dbmText(double dbm)
{
    return QString::number(dbm, 'f', 2) + QStringLiteral(" dBm");
}

// Style sheet rules that select on a dynamic property are not evaluated again when the property
// changes. Unpolishing and polishing forces that, so call this after each setProperty that such a
// rule depends on.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Takes null as well, since childAt() returns null over bare background, and gives a placeholder
// for unnamed objects so that a log field is never blank.
QString objectNameOrNone(const QObject *object)
{
    if (!object || object->objectName().isEmpty())
        return QStringLiteral("<none>");
    return object->objectName();
}

QString classNameOrNone(const QObject *object)
{
    return object ? QString::fromLatin1(object->metaObject()->className())
                  : QStringLiteral("<none>");
}

// Tells in the drag log whether a move came from a real mouse or was synthesized, for instance
// from a touch. The return after the switch covers values outside the four cases.
QString eventSourceName(Qt::MouseEventSource source)
{
    switch (source) {
    case Qt::MouseEventNotSynthesized:
        return QStringLiteral("mouse");
    case Qt::MouseEventSynthesizedBySystem:
        return QStringLiteral("system");
    case Qt::MouseEventSynthesizedByQt:
        return QStringLiteral("qt");
    case Qt::MouseEventSynthesizedByApplication:
        return QStringLiteral("application");
    }
    return QStringLiteral("unknown");
}

// The limits of step 4 of the clamping: the top-left corner of a `size`
// window kept inside `area`, as far as it fits.
QPoint clampedCorner(const QPoint &target, const QSize &size, const QRect &area)
{
    // The upper limit is itself held at area.left() or more, so a window wider than the area lines
    // up with its left edge and qBound never gets its limits reversed. With an area starting at 0
    // and 1920 wide, a window 120 wide may stand from 0 to 1800, so a target of 1900 becomes 1800.
    // The vertical limit works alike.
    const int x = qBound(area.left(), target.x(),
                         qMax(area.left(), area.left() + area.width() - size.width()));
    const int y = qBound(area.top(), target.y(),
                         qMax(area.top(), area.top() + area.height() - size.height()));
    return {x, y};
}

// Takes the larger of hint and current size in each direction, because a widget not laid out yet
// may still have a size smaller than it needs. The floor of 1 x 1 covers an invalid hint, which is
// negative.
QSize effectiveSize(const QWidget *widget)
{
    return widget->sizeHint().expandedTo(widget->size()).expandedTo(QSize(1, 1));
}

} // namespace

Minibar::Minibar(QWidget *parent)
    : QWidget(parent)
    , m_unit(QStringLiteral("dBm"))
{
    // Qt::Window keeps this a top-level window even when it is given a parent; without it the
    // minibar would be embedded in that parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without this attribute Qt does not deliver touch events to the widget, and the touch cases
    // in event() would not be reached.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The style sheet paints the minibar's own background behind the gaps.
    setAttribute(Qt::WA_StyledBackground);
    setWindowIcon(QGuiApplication::windowIcon());
    buildForm();
    setWindowTitle(QStringLiteral("Corvalis Minibar"));

    connect(m_controlButton, &QPushButton::clicked, this, &Minibar::startStopClicked);
    connect(m_expandButton, &QPushButton::clicked, this, &Minibar::toggleSettingPanel);
    bindSettings();
    applySettings();

    // Two filters work together: the one on the edits notes that a press may open the keypad, and
    // the one on the keypad itself sees it appear and places it. The buttons are looked up after
    // buildForm, as only children that exist by then are found.
    NumKeyboard::instance()->installEventFilter(this);
    const QList<QPushButton *> buttons = m_settingPanel->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);
    connect(m_zeroButton, &QPushButton::clicked, this, &Minibar::onZeroButtonClicked);

    // Single-shot and restarted by each Move event during a system move, so it fires once the
    // window has been still for the whole interval.
    m_systemMoveSettle = new QTimer(this);
    m_systemMoveSettle->setSingleShot(true);
    m_systemMoveSettle->setInterval(systemMoveSettleMs);
    connect(m_systemMoveSettle, &QTimer::timeout, this, &Minibar::onSystemMoveSettled);

    // A screen unplugged, or its work area shrunk, under the minibar.
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Screens present now are watched here; the screenAdded connection does the same for those
    // plugged in later.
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
    // Stays disabled until setDeviceAvailable(true) is called.
    m_controlButton->setEnabled(false);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_valueLabel = new DetectLabel(m_display);
    m_valueLabel->setObjectName(QStringLiteral("minibarRealtimeLabel"));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setFixedWidth(84);
    m_valueLabel->setUnitType(0);
    // Mouse events pass through both labels, and childAt() skips them, so a press on the numbers
    // is treated as a press on the display and can start a drag.
    m_valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placeholder until the first reading. Without a reading updateDisplay changes only the unit
    // label, so this text stays.
    m_valueLabel->setText(QStringLiteral("- - - -"));
    m_valueLabel->flush();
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
    // The same span written in each unit, 1 kHz to 40 GHz: 1e-6 GHz and 0.001 MHz are both 1000
    // Hz, and 4e7 kHz is 4e10 Hz. All four have to be changed together.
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
    // A starting range; setOffsetRange replaces it with other limits.
    m_offsetEdit->setRange(QStringLiteral("dB"), -100, 100);
    m_offsetEdit->setDecimals(2);
    m_offsetEdit->setStep(10);

    m_windowEdit = new TabletNumEdit(m_settingPanel);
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
    // These texts are also the stored values: the chosen one goes to SettingsManager::setUnit as
    // it stands and isWatt compares against "Watt". They are therefore not translated.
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
    m_referenceEdit->hide();
    // A press takes the current power as reference instead of opening the
    // keypad, whose connection goes with the others.
    disconnect(m_referenceEdit, &QPushButton::clicked, nullptr, nullptr);
    // Has to follow the disconnect above, which drops every connection of the clicked signal and
    // would take this one along.
    connect(m_referenceEdit, &QPushButton::clicked, this, &Minibar::onSetToRefClicked);

    m_zeroButton = new QPushButton(tr("Zero"), m_settingPanel);
    m_zeroButton->setObjectName(QStringLiteral("ZeroBtn"));

    m_restoreButton = new QPushButton(tr("Restore"), m_settingPanel);
    m_restoreButton->setObjectName(QStringLiteral("minibarCloseBtn"));
    connect(m_restoreButton, &QPushButton::clicked, this, &Minibar::closeRequested);

    // The order of this list is the order of the rows in the panel, since the loop adds each
    // control to the layout as it goes.
    const QList<QPushButton *> controls {m_frequencyEdit, m_offsetEdit, m_windowEdit,
                                         m_gateEdit,      m_unitCombo,  m_relativeSwitch,
                                         m_referenceEdit, m_zeroButton, m_restoreButton};
    for (QPushButton *control : controls) {
        control->setProperty("keyboardStaysOnTop", true);
        control->setFixedWidth(minibarWidth);
        if (QLayout *layout = control->layout())
            layout->setContentsMargins(0, 0, 0, 0);
        const QList<QLabel *> labels = control->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(minibarWidth);
            // Only the horizontal policy is fixed; the label keeps its own vertical one so that
            // its height still follows its text.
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
    // The panel is hidden by now and adds nothing to the hint, so this is the height of the folded
    // minibar.
    resize(minibarWidth, sizeHint().height());
}

// Connects both directions between widgets and hub. Some lambdas have the hub as context yet use
// this; that holds because their senders are children of the minibar, so the connections end with
// it.
void Minibar::bindSettings()
{
    SettingsManager *hub = SettingsManager::instance();
    connect(m_frequencyEdit, &TabletNumEdit::valueChanged, hub, &SettingsManager::setFrequency);
    connect(m_frequencyEdit, &TabletNumEdit::unitChanged, hub, &SettingsManager::setFrequencyUnit);
    connect(m_offsetEdit, &TabletNumEdit::valueChanged, hub, [this, hub](double value) {
        hub->setOffset(value);
        // The meter's range may reach past the hub's; a hub that already
        // held its limit says nothing, so the edit shows what it holds.
        setOffsetState(hub->offset());
    });
    connect(m_windowEdit, &TabletNumEdit::valueChanged, hub, [this, hub](double value) {
        // The hub holds whole milliseconds whatever unit was typed, so the value is converted with
        // the edit's present unit before it is stored.
        hub->setWindowMs(windowToMs(value, m_windowEdit->unit()));
        // A window that rounds to the one the hub holds brings no change
        // back; the edit shows what is held, not what was typed.
        setWindowMsState(hub->windowMs());
    });
    connect(m_gateEdit, &TabletNumEdit::valueChanged, hub,
            [hub](double value) { hub->setGate(int(value)); });
    connect(m_unitCombo, &TabletComboBox::currentTextChanged, hub, &SettingsManager::setUnit);
    connect(m_relativeSwitch, &TabletSwitchButton::toggled, hub, &SettingsManager::setRelative);

    connect(hub, &SettingsManager::frequencyChanged, m_frequencyEdit, &TabletNumEdit::setValue);
    connect(hub, &SettingsManager::frequencyUnitChanged, m_frequencyEdit, &TabletNumEdit::setUnit);
    connect(hub, &SettingsManager::offsetChanged, m_offsetEdit, &TabletNumEdit::setValue);
    connect(hub, &SettingsManager::windowMsChanged, this, &Minibar::setWindowMsState);
    connect(hub, &SettingsManager::gateChanged, m_gateEdit,
            [this](int value) { m_gateEdit->setValue(value); });
    // m_unit has to be set before updateDisplay, which chooses the format and the unit label from
    // it.
    connect(hub, &SettingsManager::unitChanged, this, [this](const QString &unit) {
        m_unitCombo->setCurrentText(unit);
        m_unit = unit;
        updateDisplay();
    });
    connect(hub, &SettingsManager::relativeChanged, this, &Minibar::onRelativeChanged);
    connect(hub, &SettingsManager::relativeValueChanged, this, [this](double value) {
        m_reference = value;
        showReferenceText(value);
        updateDisplay();
    });
}

// Fills every widget once from the hub, since its signals tell only of later changes. Called after
// bindSettings, so nothing that changes in between is missed.
void Minibar::applySettings()
{
    SettingsManager *hub = SettingsManager::instance();
    m_frequencyEdit->setUnit(hub->frequencyUnit());
    m_frequencyEdit->setValue(hub->frequency());
    m_offsetEdit->setValue(hub->offset());
    setWindowMsState(hub->windowMs());
    m_gateEdit->setValue(hub->gate());
    m_windowEdit->setRange(QStringLiteral("us"), 5000, 5000000);
    m_windowEdit->setRange(QStringLiteral("ms"), 5, 5000);
    m_windowEdit->setRange(QStringLiteral("s"), 0.005, 5);
    // The limits of 5 and 5000 ms expressed in minutes, about 0.000083 and 0.083. Dividing in
    // floating point matters: the integer division 5 / 60000 would give 0.
    m_windowEdit->setRange(QStringLiteral("min"), 5.0 / 60000.0, 5000.0 / 60000.0);
    m_unit = hub->unit();
    m_unitCombo->setCurrentText(m_unit);
    m_relative = hub->relative();
    m_reference = hub->relativeValue();
    m_relativeSwitch->setState(m_relative);
    m_referenceEdit->setVisible(m_relative);
    showReferenceText(m_reference);
    // Without a reading this sets the unit label alone ("dBm", "W", "dB").
    updateDisplay();
}

// Milliseconds in one of the given unit: multiply to get milliseconds, divide to get back. "ms"
// and any unknown text give 1.
double Minibar::windowUnitFactor(const QString &unit)
{
    if (unit.compare(QLatin1String("us"), Qt::CaseInsensitive) == 0)
        return 0.001;
    if (unit.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        return 1000.0;
    if (unit.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0)
        return 60000.0;
    return 1.0;
}

// Converts to milliseconds, then limits, then rounds. 7600 us is 7.6 ms and gives 8; 0.1 min is
// 6000 ms and gives 5000. Limiting comes first so that a huge or infinite value cannot overflow
// the int.
int Minibar::windowToMs(double value, const QString &unit)
{
    const double ms = value * windowUnitFactor(unit);
    // Comparisons with NaN are false, so qBound could not be relied on to bring it into range; it
    // is taken as the shortest window.
    if (qIsNaN(ms))
        return minWindowMs;
    return qRound(qBound(double(minWindowMs), ms, double(maxWindowMs)));
}

// Asks the label and does not format m_lastPower, because the label buffers its numbers and may
// show something other than the latest reading.
QString Minibar::displayText() const
{
    return m_valueLabel->currentText();
}

QString Minibar::displayUnit() const
{
    return m_unitLabel->text();
}

// Puts the latest reading into the labels. Relative mode goes before the unit: a difference is
// shown in dB even when Watt is selected. Call it after any change to m_lastPower, m_reference,
// m_relative or m_unit.
void Minibar::updateDisplay()
{
    if (!m_hasValue) {
        m_unitLabel->setText(m_relative           ? QStringLiteral("dB")
                                 : isWatt(m_unit) ? QStringLiteral("W")
                                                  : QStringLiteral("dBm"));
        return;
    }
    QString text;
    QString unit;
    if (m_relative) {
        // Both values are in dBm, so their difference is in dB: -10.00 against a reference of
        // -13.00 reads +3.00. Zero counts as positive and reads +0.00.
        const double value = m_lastPower - m_reference;
        text = QStringLiteral("%1%2")
                   .arg(value >= 0 ? QStringLiteral("+") : QString())
                   .arg(value, 0, 'f', 2);
        unit = QStringLiteral("dB");
    } else if (isWatt(m_unit)) {
        const Continuous::Internal::WattText watt
            = Continuous::Internal::formatDbmAsWatt(m_lastPower);
        text = watt.number.trimmed();
        unit = watt.unit;
    } else {
        text = QString::number(m_lastPower, 'f', 2);
        unit = QStringLiteral("dBm");
    }
    // Set before the flush below, which starts the label afresh from the number it was given last.
    m_valueLabel->setText(text);
    // The label condenses the numbers it has buffered by value alone; numbers
    // of another unit or prefix would stand beside the wrong unit (977.24 µW
    // as 977.24 mW), and numbers taken against an old reference beside the
    // new one, so either change starts it afresh with the latest number.
    const bool newReference = m_relative && m_reference != m_labelReference;
    // The unit and reference of the last flush are remembered, so readings under unchanged
    // conditions keep being condensed. A reference that changes outside relative mode needs no
    // flush of its own, because the switch to dB changes the unit and causes one.
    if (unit != m_labelUnit || newReference) {
        m_valueLabel->flush();
        m_labelUnit = unit;
        m_labelReference = m_reference;
    }
    m_unitLabel->setText(unit);
}

// Fits the panel first, as the window's size hint is made up from it. adjustSize() limits a
// top-level window to two thirds of the screen, so the resize after it gives the full height the
// hint asks for. Call it whenever a row is shown or hidden.
void Minibar::refit()
{
    m_settingPanel->adjustSize();
    adjustSize();
    resize(width(), sizeHint().height());
}

// m_expanded is flipped first, since the visibility of the panel and the direction of the arrow
// both follow from it.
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

// Does nothing when the panel is already folded, so callers need not ask first. Unlike
// toggleSettingPanel it does not raise the window.
void Minibar::collapseSettingPanel()
{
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
    // The keypad is shared by the whole application, so it is hidden only when the edit it serves
    // lies inside this panel. A keypad opened from elsewhere stays open.
    if (keypad->isVisible() && m_settingPanel->isAncestorOf(keypad->source()))
        keypad->hide();
}

// Starts from the image resource each time, so tint and rotation never build up over repeated
// calls. Runs on a theme change and whenever m_expanded changes.
void Minibar::updateExpandIcon()
{
    QImage image = QPixmap(QStringLiteral(":/App/Image/expand.png")).toImage();
    if (ThemeManager::instance()->theme() == ThemeManager::Light) {
        // In this format each pixel is one QRgb with colour not multiplied by alpha, which is what
        // the loop below reads and writes through scanLine.
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QColor brown(QStringLiteral("#513b2f"));
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                // Only the colour is replaced. Keeping each pixel's alpha preserves the soft edges
                // of the arrow, and fully transparent pixels are left as they are.
                if (alpha != 0)
                    line[x] = qRgba(brown.red(), brown.green(), brown.blue(), alpha);
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (m_expanded)
        pixmap = pixmap.transformed(QTransform().rotate(180), Qt::SmoothTransformation);
    m_expandButton->setIcon(QIcon(pixmap));
}

// Changes only the text on the button; callers have to keep m_reference up to date themselves.
void Minibar::showReferenceText(double dbm)
{
    m_referenceEdit->setValueText(dbmText(dbm));
}

void Minibar::setRunning(bool running)
{
    m_running = running;
    m_controlButton->setText(QString());
    m_controlButton->setIcon(running ? m_stopIcon : m_startIcon);
    // Once stopped, setPower drops further readings, so no new number would push the buffered ones
    // through. The flush leaves the label at the latest number.
    if (!running)
        m_valueLabel->flush();
    // The property is there for style sheet rules to select on, which is why the display and the
    // button are repolished after it is set.
    setProperty("running", running);
    m_display->setProperty("running", running);
    m_controlButton->setProperty("running", running);
    repolish(m_display);
    repolish(m_controlButton);
}

void Minibar::setPower(double dbm)
{
    // While stopped only a first reading is taken, so the read-out is never
    // empty but holds still.
    if (!m_running && m_hasValue)
        return;
    // The value is kept in dBm whatever the display shows, so a later change of unit or reference
    // can be shown without a new reading.
    m_lastPower = dbm;
    m_hasValue = true;
    updateDisplay();
}

void Minibar::setDeviceAvailable(bool available)
{
    m_deviceAvailable = available;
    m_controlButton->setEnabled(available);
}

// Counts the run so that the delayed reset of an earlier result can tell it is out of date. The
// button stays disabled until zeroFinished is called, so each zeroClicked has to be answered by
// it, on failure too.
void Minibar::onZeroButtonClicked()
{
    ++m_zeroRun;
    m_zeroButton->setEnabled(false);
    m_zeroButton->setText(tr("Zeroing..."));
    emit zeroClicked();
}

// Shows the result for two seconds and then restores the plain button. The button is enabled at
// once, so another zeroing may begin while the result is still shown.
void Minibar::zeroFinished(bool ok)
{
    m_zeroButton->setEnabled(true);
    m_zeroButton->setText(ok ? tr("Zero OK") : tr("Zero Failed"));
    m_zeroButton->setProperty("zeroResult", ok ? QStringLiteral("ok") : QStringLiteral("fail"));
    repolish(m_zeroButton);
    // Remembers which run this result belongs to. If run 3 ends and a click one second later
    // starts run 4, the timer of run 3 finds 3 != 4 and leaves the "Zeroing..." text alone.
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

// Makes the latest reading the reference. The read-out itself is refreshed by the hub's
// relativeValueChanged, whose handler calls updateDisplay.
void Minibar::onSetToRefClicked()
{
    SettingsManager::instance()->setRelativeValue(m_lastPower);
    m_reference = m_lastPower;
    showReferenceText(m_lastPower);
    // The button acts as a plain push button here, so it must not keep a checked look after the
    // press.
    m_referenceEdit->setChecked(false);
    emit setToRefClicked();
}

void Minibar::onRelativeChanged(bool enabled)
{
    m_relativeSwitch->setState(enabled);
    m_relative = enabled;
    m_referenceEdit->setVisible(enabled);
    if (enabled) {
        SettingsManager::instance()->setRelativeValue(m_lastPower);
        showReferenceText(m_lastPower);
    }
    refit();
    updateDisplay();
}

// Shows a value that comes from outside. The blocker keeps the edit from reporting it to the hub
// as if the user had typed it. The unit goes first, since the number and the edit's range are both
// read in that unit.
void Minibar::setFrequencyState(double value, const QString &unit)
{
    const QSignalBlocker blocker(m_frequencyEdit);
    m_frequencyEdit->setUnit(unit);
    m_frequencyEdit->setValue(value);
}

// A reversed pair is ignored and the range set before stays in force.
void Minibar::setOffsetRange(double minDb, double maxDb)
{
    if (minDb <= maxDb)
        m_offsetEdit->setRange(QStringLiteral("dB"), minDb, maxDb);
}

void Minibar::setOffsetState(double value)
{
    const QSignalBlocker blocker(m_offsetEdit);
    m_offsetEdit->setValue(value);
}

void Minibar::setAvgCountState(int value)
{
    setWindowMsState(value);
}

void Minibar::setWindowMsState(int value)
{
    const QSignalBlocker blocker(m_windowEdit);
    const int ms = qBound(minWindowMs, value, maxWindowMs);
    const QString unit = ms < 1000 ? QStringLiteral("ms")
        : ms < 60000               ? QStringLiteral("s")
                                   : QStringLiteral("min");
    m_windowEdit->setUnit(unit);
    m_windowEdit->setValue(ms / windowUnitFactor(unit));
}

void Minibar::setGateState(int value)
{
    const QSignalBlocker blocker(m_gateEdit);
    m_gateEdit->setValue(value);
}

// With the combo's signals blocked the hub is not told and sends no unitChanged back, so m_unit
// and the display are updated here directly.
void Minibar::setUnitState(const QString &unit)
{
    m_unit = unit;
    {
        const QSignalBlocker blocker(m_unitCombo);
        m_unitCombo->setCurrentText(unit);
    }
    updateDisplay();
}

// Takes the reference as given, unlike onRelativeChanged, which replaces it with the latest
// reading. The refit is needed because the reference row appears or disappears with the mode.
void Minibar::setRelativeState(bool enabled, double referenceValue)
{
    {
        const QSignalBlocker blocker(m_relativeSwitch);
        m_relative = enabled;
        m_reference = referenceValue;
        m_relativeSwitch->setState(enabled);
    }
    m_referenceEdit->setVisible(enabled);
    showReferenceText(referenceValue);
    refit();
    updateDisplay();
}

// The flag has to be set first: close() runs closeEvent before it returns, and without the flag
// that would refuse the close and emit exitRequested.
void Minibar::closeForShutdown()
{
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
    event->ignore();
}

// The event stays accepted, so a right click opens nothing and is not passed on.
void Minibar::contextMenuEvent(QContextMenuEvent *event)
{
    Q_UNUSED(event)
}

// ---- Placement and dragging ----

QPoint Minibar::clampToAvailableGeometry(QWidget *widget, QPoint target, QPoint cursorGlobal,
                                         int edgeInset)
{
    if (!widget)
        return target;
    // The screen under the cursor decides, not the one the window is on, so that a drag can carry
    // the window across to another screen. If the cursor is on none, the widget's own screen and
    // then the primary one are tried.
    QScreen *screen = QGuiApplication::screenAt(cursorGlobal);
    if (!screen)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return target;

    // The work area leaves out task bars and docks, so the window is not pushed beneath them.
    const QRect screenArea = screen->availableGeometry();
    QRect area = screenArea;
    // An inset is used only if some area remains between both edges; otherwise the whole work area
    // is kept. An inset of 10 turns 1920 x 1040 into 1900 x 1020.
    if (edgeInset > 0 && 2 * edgeInset < area.width() && 2 * edgeInset < area.height())
        area.adjust(edgeInset, edgeInset, -edgeInset, -edgeInset);
    const QSize size = effectiveSize(widget);
    const QPoint clamped = clampedCorner(target, size, area);
    if (clamped != target && minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] clamped drag position target=%1 "
                                        "clamped=%2 available=%3 screenAvailable=%4 "
                                        "edgeInset=%5 windowSize=%6 frameSize=%7")
                             .arg(minibarField(target), minibarField(clamped), minibarField(area),
                                  minibarField(screenArea))
                             .arg(edgeInset)
                             .arg(minibarField(size), minibarField(widget->frameSize())));
    }
    return clamped;
}

// Asks the window manager to carry on the drag. True means it has taken over and the caller must
// not move the window as well; false, also for a widget without a native window yet, means the
// caller has to move it.
bool Minibar::startSystemMove(QWidget *widget)
{
    const QWindow *handle = widget ? widget->windowHandle() : nullptr;
    const bool accepted = handle && Platform::startSystemMove(widget);
    if (accepted && !minibarVerboseLog())
        return true;
    // A refusal is always written: it is why the minibar moves itself.
    writeMinibarLine(
        QStringLiteral("[MINIBAR-MOVE] startSystemMove platform=%1 widget=%2 "
                       "window=%3 visible=%4 active=%5 result=%6")
            .arg(QGuiApplication::platformName(), objectNameOrNone(widget),
                 minibarWindowField(widget), minibarField(widget && widget->isVisible()),
                 minibarField(widget && widget->isActiveWindow()), minibarField(accepted)));
    return accepted;
}

bool Minibar::isWayland()
{
    return QGuiApplication::platformName().contains(QLatin1String("wayland"), Qt::CaseInsensitive);
}

// Climbs from the hit widget towards the minibar, so a label inside a button counts as that
// button. The gaps between the panel's rows count as a control too. Null, which childAt() gives
// over bare background, returns false and allows a drag.
bool Minibar::isOnControl(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w == m_settingPanel || qobject_cast<const QPushButton *>(w))
            return true;
    }
    return false;
}

// The window's position at the press is kept so that each later position is worked out from it and
// the total distance. Small steps therefore add up to no drift, and a clamped window follows the
// cursor again when it comes back.
void Minibar::beginDrag(const QPoint &globalPos, const QPoint &localPos)
{
    m_systemMoveSettle->stop();
    m_pressed = true;
    m_moved = false;
    m_systemMove = false;
    m_pressPoint = globalPos;
    m_pressLocalPoint = localPos;
    m_windowStart = pos();
}

// Common path for mouse and touch. Nothing moves until the pointer has gone far enough, which
// keeps a click from becoming a drag: with a start distance of 10, an offset of (6, 3) counts 9
// and is ignored, while (7, 4) counts 11 and starts the move. The window manager is asked only at
// that moment, once per drag.
void Minibar::dragTo(const QPoint &globalPos, const QString &source)
{
    const QPoint delta = globalPos - m_pressPoint;
    if (m_systemMove)
        return;
    if (!m_moved) {
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        m_moved = true;
        if (startSystemMove(this)) {
            m_systemMove = true;
            // Started here as well as on each Move event, so the position is stored even if no
            // Move event follows.
            m_systemMoveSettle->start();
            return;
        }
    }
    moveBy(delta, globalPos, source);
}

void Minibar::moveBy(const QPoint &delta, const QPoint &globalPos, const QString &source)
{
    // From a start of (200, 50) and a distance of (30, -60) the target is (230, -10), which on a
    // screen whose work area begins at 0 is held at (230, 0).
    const QPoint position = clampToAvailableGeometry(this, m_windowStart + delta, globalPos, 0);
    move(position);
    setProperty("minibarLayerShellPosition", position);
    raise();
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] manual move platform=%1 source=%2 "
                                        "delta=%3 position=%4")
                             .arg(QGuiApplication::platformName(), source, minibarField(delta),
                                  minibarField(position)));
    }
}

void Minibar::storePosition(const QString &event)
{
    SettingsManager::instance()->setMinibarX(x());
    SettingsManager::instance()->setMinibarY(y());
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] %1 platform=%2 position=%3")
                             .arg(event, QGuiApplication::platformName(), minibarField(pos())));
    }
}

// m_systemMove is left set, so a move that pauses longer than the interval and then goes on
// restarts the timer and is stored again where it next comes to rest.
void Minibar::onSystemMoveSettled()
{
    // The window manager that moved us keeps the button's release; the
    // place where the minibar came to rest is stored instead.
    if (m_systemMove)
        storePosition(QStringLiteral("system move finished"));
}

// Does not stop the settle timer. If that fires afterwards it finds m_systemMove false and stores
// nothing.
void Minibar::resetDrag()
{
    m_pressPoint = QPoint();
    m_pressLocalPoint = QPoint();
    m_windowStart = QPoint();
    m_pressed = false;
    m_moved = false;
    m_systemMove = false;
}

void Minibar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *hit = childAt(event->pos());
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] minibar mouse press local=%1 global=%2 "
                                        "hit=%3 hitClass=%4 window=%5")
                             .arg(minibarField(event->pos()), minibarField(event->globalPos()),
                                  objectNameOrNone(hit), classNameOrNone(hit),
                                  minibarWindowField(this)));
    }
    // Presses that a child does not take, such as those in the gaps of the panel, arrive here as
    // well and must not start a drag.
    if (isOnControl(hit)) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginDrag(event->globalPos(), event->pos());
    event->accept();
}

void Minibar::mouseMoveEvent(QMouseEvent *event)
{
    // The left button must still be held. After a system move the release may never have arrived
    // here, which leaves m_pressed set, and a later move without the button must not drag the
    // window.
    if (!(m_pressed || m_moved) || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(event->globalPos(), eventSourceName(event->source()));
    event->accept();
}

void Minibar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A press that never passed the start distance is a click: the window comes to the front and
    // the stored position stays untouched.
    if (m_pressed && !m_moved) {
        resetDrag();
        raise();
        event->accept();
        return;
    }
    if (!m_pressed && !m_moved) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    storePosition(QStringLiteral("manual move finished"));
    resetDrag();
    raise();
    event->accept();
}

// Emits the same signal as the Restore button. Double clicks on controls are excluded, so that two
// quick presses there do not close the minibar.
void Minibar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isOnControl(childAt(event->pos()))) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit closeRequested();
    event->accept();
}

// Takes touches on the background as drags and watches moves and hiding; everything else goes on
// to QWidget.
bool Minibar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().isEmpty())
            break;
        const QTouchEvent::TouchPoint &point = touch->touchPoints().constFirst();
        // Left unaccepted over a control, so that Qt can turn the touch into mouse events for the
        // button.
        if (isOnControl(childAt(point.pos().toPoint())))
            break;
        beginDrag(point.screenPos().toPoint(), point.pos().toPoint());
        // TouchBegin has to be accepted, or Qt delivers none of the updates nor the end of this
        // touch.
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->touchPoints().isEmpty())
            break;
        // Only the first touch point counts; further fingers do not affect the drag.
        if (m_pressed || m_moved)
            dragTo(touch->touchPoints().constFirst().screenPos().toPoint(),
                   QStringLiteral("touch"));
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // A cancelled touch is handled like a finished one: the window stays where it was dragged
        // and that place is stored.
        if (m_moved)
            storePosition(QStringLiteral("manual move finished"));
        resetDrag();
        event->accept();
        return true;
    case QEvent::Move:
        if (m_systemMove)
            m_systemMoveSettle->start();
        break;
    case QEvent::Hide:
        // A move that ends with the minibar hidden is the main window's.
        m_systemMoveSettle->stop();
        resetDrag();
        closeKeypadOfPanel();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A press on one of the four number edits sets a flag, and the keypad's next Show event uses it
// up. Only a keypad opened from here is therefore moved. Events are only observed and still reach
// their targets.
bool Minibar::eventFilter(QObject *watched, QEvent *event)
{
    NumKeyboard *keypad = NumKeyboard::instance();
    if (watched == keypad) {
        if (event->type() == QEvent::Show && m_keyboardPlacementPending) {
            m_keyboardPlacementPending = false;
            placeKeyboard();
        } else if (event->type() == QEvent::Move && minibarVerboseLog()) {
            writeMinibarLine(
                QStringLiteral("[MINIBAR-KEYBOARD] moved pos=%1 parent=%2")
                    .arg(minibarField(keypad->pos()), objectNameOrNone(keypad->parentWidget())));
        }
    } else if (watched == m_frequencyEdit || watched == m_offsetEdit || watched == m_windowEdit
               || watched == m_gateEdit) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
            m_keyboardPlacementPending = true;
    }
    return QWidget::eventFilter(watched, event);
}

void Minibar::placeKeyboard()
{
    NumKeyboard *keypad = NumKeyboard::instance();
    if (!keypad->isVisible() || !isVisible())
        return;
    const QPoint anchor
        = m_display->mapToGlobal(QPoint(m_display->width() / 2, m_display->height()));
    // Centred under the display with a gap of 6 pixels. A display 120 x 54 at (500, 100) gives the
    // anchor (560, 154), and a keypad 200 wide then goes to (460, 160).
    QPoint target(anchor.x() - keypad->width() / 2, anchor.y() + 6);
    const bool wayland = isWayland();
    // The anchor stands in for the cursor here, so the keypad is kept on the screen that holds the
    // display.
    if (!wayland)
        target = clampToAvailableGeometry(keypad, target, anchor, 0);
    keypad->move(target);
    keypad->raise();
    if (!wayland)
        keypad->activateWindow();
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-KEYBOARD] positioned embeddedSurface=0 "
                                        "parent=%1 pos=%2 size=%3")
                             .arg(objectNameOrNone(keypad->parentWidget()),
                                  minibarField(keypad->pos()), minibarField(keypad->size())));
    }
}

void Minibar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    if (minibarVerboseLog()) {
        writeMinibarLine(
            QStringLiteral("[MINIBAR-MOVE] showEvent platform=%1 desktopFileName=%2 "
                           "applicationName=%3 windowTitle=%4 window=%5 windowType=%6 "
                           "windowFlags=0x%7 displayNative=%8 geometry=%9")
                .arg(QGuiApplication::platformName(), QGuiApplication::desktopFileName(),
                     QCoreApplication::applicationName(), windowTitle(), minibarWindowField(this))
                .arg(int(windowType()))
                .arg(QString::number(quint32(windowFlags()), 16))
                .arg(minibarField(m_display->testAttribute(Qt::WA_NativeWindow)))
                .arg(minibarField(geometry())));
        writeMinibarLine(QStringLiteral("[MINIBAR-LAYER] runtime status buildSupport=0 active=0 "
                                        "embeddedSurfaceExperiment=0"));
        auto env = [](const char *name) {
            return qEnvironmentVariable(name);
        };
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] wayland environment WAYLAND_DISPLAY=%1 "
                                        "XDG_CURRENT_DESKTOP=%2 XDG_SESSION_DESKTOP=%3 "
                                        "QT_QPA_PLATFORM=%4 QT_WAYLAND_SHELL_INTEGRATION=%5")
                             .arg(env("WAYLAND_DISPLAY"), env("XDG_CURRENT_DESKTOP"),
                                  env("XDG_SESSION_DESKTOP"), env("QT_QPA_PLATFORM"),
                                  env("QT_WAYLAND_SHELL_INTEGRATION")));
    }
    // The frame's position is dependable only once the window manager has placed the window, so
    // the check waits half a second after showing.
    QTimer::singleShot(500, this, &Minibar::clampXWaylandPosition);
}

void Minibar::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &Minibar::keepOnScreenSoon);
}

void Minibar::keepOnScreenSoon()
{
    // Once Qt has given the windows of a screen that went away to another.
    QTimer::singleShot(0, this, &Minibar::keepOnScreen);
}

// Brings the minibar back when part of it has fallen off the screens. It leaves early when nothing
// is hidden from view, so repeated calls do no harm.
void Minibar::keepOnScreen()
{
    // Wayland places windows itself.
    if (!isVisible() || isWayland())
        return;
    const QRect frame = frameGeometry();
    // The work areas are joined into one region. With two screens 1920 wide side by side, a frame
    // from x = 1860 to 1979 lies on both, nothing is left after the subtraction and the window
    // stays put.
    QRegion available;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        available += screen->availableGeometry();
    // Across two screens is fine; any part off them all is not.
    if (QRegion(frame).subtracted(available).isEmpty())
        return;
    // The screen holding the middle of the frame is preferred, as most of the window tends to be
    // there. A frame whose middle is on no screen falls back to the window's own screen, then the
    // primary one.
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint corner = clampedCorner(frame.topLeft(), frame.size(), area);
    if (corner == frame.topLeft())
        return;
    // move() places the corner of the frame, not of the contents, which matches the frame geometry
    // the corner was worked out from.
    move(corner);
    setProperty("minibarLayerShellPosition", corner);
    if (minibarVerboseLog()) {
        writeMinibarLine(
            QStringLiteral("[MINIBAR-MOVE] kept on screen from=%1 to=%2 available=%3")
                .arg(minibarField(frame.topLeft()), minibarField(corner), minibarField(area)));
    }
}

void Minibar::clampXWaylandPosition()
{
    // The platform is named "xcb" under plain X11 as well as XWayland, so the check runs on both.
    // On other platforms only the log line at the end remains.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QScreen *screen = this->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QRect frame = frameGeometry();
            const QPoint corner = clampedCorner(frame.topLeft(), frame.size(), area);
            if (corner != frame.topLeft()) {
                move(corner);
                setProperty("minibarLayerShellPosition", corner);
                // Written without asking for verbose logging, since it records that the window was
                // moved without the user's doing.
                writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] clamped XWayland position "
                                                "from=%1 to=%2 available=%3")
                                     .arg(minibarField(frame.topLeft()), minibarField(corner),
                                          minibarField(area)));
            }
        }
    }
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] ready window=%1 visible=%2 active=%3 "
                                        "frameGeometry=%4 embeddedSurface=0 minibarPosition=%5 "
                                        "minibarSize=%6")
                             .arg(minibarWindowField(this), minibarField(isVisible()),
                                  minibarField(isActiveWindow()), minibarField(frameGeometry()),
                                  minibarField(pos()), minibarField(effectiveSize(this))));
    }
}
