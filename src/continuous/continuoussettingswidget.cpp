/*
 * Builds the settings column, passes the user's edits on as signals and takes values back through
 * setters. The window and gate are held in whole milliseconds, and typed and fed-back values go
 * through the same clamping, so that the window stays at least as long as the gate; the averaging
 * count and the gate together cap what the window edit accepts. Updates of the window and gate
 * edits run with their signals blocked, so they do not come back as typed input. Paging is worked
 * out afresh from visibility flags and the current height whenever a flag, the page or the size
 * changes.
 */
#include "continuoussettingswidget.h"

#include "continuoussettingsform.h"
#include "settingsmanager.h"
#include "tabletcombobox.h"
#include "tabletlabelbutton.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"
#include "textfit.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace Continuous {
namespace Internal {

namespace {

// Bounds for every stored window and gate. Both start at 5 ms, so a gate lowered to the shortest
// window is still a valid gate.
constexpr int minWindowMs = 5;
constexpr int maxWindowMs = 5000;
constexpr int minGateMs = 5;
constexpr int maxGateMs = 200;

// count x gate, formed in 64 bits and kept within int.
int windowLimit(int maxCount, int gateMs)
{
    // With the default count of 2147483647 and a gate of 5 ms the product does not fit in int, so
    // it is capped; setWindowRange then cuts it to 5000 ms. A count of 10 with a gate of 20 ms
    // gives 200 ms.
    const qint64 product = qint64(maxCount) * qint64(gateMs);
    return int(std::min<qint64>(product, std::numeric_limits<int>::max()));
}

} // namespace

// onWindowTyped multiplies by this factor to get ms and showWindow divides by it, so both
// directions must use the same table.
double windowUnitFactor(const QString &unit)
{
    if (unit == QLatin1String("us"))
        return 0.001;
    if (unit == QLatin1String("s"))
        return 1000.0;
    if (unit == QLatin1String("min"))
        return 60000.0;
    return 1.0;
}

// The limits belong to the larger unit: 999 stays in ms, while 1000 is shown as 1 s.
QString windowUnitFor(int windowMs)
{
    if (windowMs < 1000)
        return QStringLiteral("ms");
    if (windowMs < 60000)
        return QStringLiteral("s");
    return QStringLiteral("min");
}

ContinuousSettingsWidget::ContinuousSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Ui_ContinuousSettingsWidget>())
{
    // The form has to exist first: everything below works on the controls that setupUi creates.
    m_form->setupUi(this);
    setObjectName(QStringLiteral("continuousSettingsPanel"));
    setFixedWidth(columnWidth);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);

    // Runs before connectControls, so the start values set here reach none of this class's slots
    // and are not announced as edits.
    configureControls();

    // The paging buttons are added last, so they sit at the bottom of the layout, and stay hidden
    // until updatePaging finds the column too short.
    m_prevBtn = new Profile::TabletLabelButton(this);
    m_prevBtn->setObjectName(QStringLiteral("prevBtn"));
    m_prevBtn->setName(tr("Previous"));
    m_prevBtn->hide();
    m_form->mainLayout->addWidget(m_prevBtn);
    m_nextBtn = new Profile::TabletLabelButton(this);
    m_nextBtn->setObjectName(QStringLiteral("nextBtn"));
    m_nextBtn->setName(tr("Next"));
    m_nextBtn->hide();
    m_form->mainLayout->addWidget(m_nextBtn);

    const Ui_ContinuousSettingsWidget &ui = *m_form;
    for (QWidget *item : std::initializer_list<QWidget *> {
             ui.frequencyEdit, ui.offsetEdit, ui.avgCountEdit, ui.gateEdit, ui.unitCombo,
             ui.zeroBtn, ui.relativeSwitch, ui.setToRefBtn, ui.calibrateBtn, ui.statisticsBtn,
             ui.graphBtn, m_prevBtn, m_nextBtn})
        styleItem(item);
    // Keeps the full text before any fitting. Later fits start from this copy, so a button that
    // gets wider can regain words that were cut.
    m_setToRefText = ui.setToRefBtn->text();
    ui.setToRefBtn->installEventFilter(this);

    // Single shot, and restarted by each resize, so a burst of resizes ends in one updatePaging
    // call.
    m_relayoutTimer = new QTimer(this);
    m_relayoutTimer->setSingleShot(true);
    connect(m_relayoutTimer, &QTimer::timeout, this, &ContinuousSettingsWidget::updatePaging);

    connectControls();
    updatePaging();
}

// Defined here, where the form's type is complete, because unique_ptr needs the full type to
// delete it.
ContinuousSettingsWidget::~ContinuousSettingsWidget() = default;

void ContinuousSettingsWidget::configureControls()
{
    const Ui_ContinuousSettingsWidget &ui = *m_form;

    // The four ranges below are one span, 1 kHz to 40 GHz, written in each unit; a change to one
    // must be made in all.
    ui.frequencyEdit->setUnits(SettingsManager::instance()->frequencyUnits());
    ui.frequencyEdit->setRange(QStringLiteral("GHz"), 1e-6, 40.0);
    ui.frequencyEdit->setRange(QStringLiteral("MHz"), 0.001, 40000.0);
    ui.frequencyEdit->setRange(QStringLiteral("kHz"), 1.0, 4e7);
    ui.frequencyEdit->setRange(QStringLiteral("Hz"), 1000.0, 4e10);
    ui.frequencyEdit->setStepMode(1);
    ui.frequencyEdit->setUnit(m_frequencyUnit);
    ui.frequencyEdit->setValue(m_frequency);

    ui.offsetEdit->setUnits({m_offsetUnit});
    ui.offsetEdit->setRange(m_offsetUnit, -100.0, 100.0);
    ui.offsetEdit->setDecimals(2);
    ui.offsetEdit->setStep(10.0);
    ui.offsetEdit->setUnit(m_offsetUnit);
    ui.offsetEdit->setValue(m_offset);

    ui.avgCountEdit->setUnits(
        {QStringLiteral("us"), QStringLiteral("ms"), QStringLiteral("s"), QStringLiteral("min")});
    // The range is set before the value, and showWindow then picks the unit: the default of 500 is
    // shown as 500 ms.
    setWindowRange(minWindowMs, maxWindowMs);
    showWindow();

    ui.gateEdit->setUnits({QStringLiteral("ms")});
    ui.gateEdit->setRange(QStringLiteral("ms"), minGateMs, maxGateMs);
    ui.gateEdit->setIntegerOnly(true);
    ui.gateEdit->setUnit(QStringLiteral("ms"));
    showGate();

    ui.unitCombo->setItems({QStringLiteral("dBm"), QStringLiteral("Watt")});
    ui.unitCombo->setCurrentText(m_unit);
}

void ContinuousSettingsWidget::styleItem(QWidget *item)
{
    item->setFixedHeight(itemHeight);
    item->setFixedWidth(columnWidth);
    if (qobject_cast<QPushButton *>(item))
        item->setStyleSheet(QStringLiteral("text-align: center;"));
    if (QLayout *layout = item->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    // findChildren also searches nested children, so labels deep inside a composite control are
    // centred and widened too.
    const QList<QLabel *> labels = item->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(columnWidth);
        label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
    }
}

void ContinuousSettingsWidget::connectControls()
{
    const Ui_ContinuousSettingsWidget &ui = *m_form;
    using Profile::TabletNumEdit;
    using Profile::TabletSwitchButton;

    // The typed number is only passed on; m_frequency changes when setFrequency brings the value
    // back. The unit, in contrast, is stored at once.
    connect(ui.frequencyEdit, &TabletNumEdit::valueChanged, this,
            &ContinuousSettingsWidget::frequencyChanged);
    connect(ui.frequencyEdit, &TabletNumEdit::unitChanged, this, [this](const QString &unit) {
        m_frequencyUnit = unit;
        emit frequencyUnitChanged(unit);
    });
    connect(ui.offsetEdit, &TabletNumEdit::valueChanged, this,
            &ContinuousSettingsWidget::offsetChanged);
    connect(ui.avgCountEdit, &TabletNumEdit::valueChanged, this,
            &ContinuousSettingsWidget::onWindowTyped);
    connect(ui.gateEdit, &TabletNumEdit::valueChanged, this,
            &ContinuousSettingsWidget::onGateTyped);
    connect(ui.unitCombo, &Profile::TabletComboBox::currentTextChanged, this,
            &ContinuousSettingsWidget::unitChanged);
    connect(ui.relativeSwitch, &TabletSwitchButton::toggled, this, [this](bool state) {
        m_relative = state;
        emit relativeToggled(state);
    });
    connect(ui.statisticsBtn, &TabletSwitchButton::toggled, this,
            &ContinuousSettingsWidget::statisticsToggled);
    connect(ui.setToRefBtn, &QPushButton::clicked, this,
            &ContinuousSettingsWidget::setToRefClicked);
    connect(ui.zeroBtn, &QPushButton::clicked, this, &ContinuousSettingsWidget::zeroClicked);
    connect(ui.calibrateBtn, &QPushButton::clicked, this,
            &ContinuousSettingsWidget::calibrateClicked);
    connect(ui.graphBtn, &QPushButton::clicked, this, &ContinuousSettingsWidget::graphClicked);
    connect(m_prevBtn, &QPushButton::clicked, this, &ContinuousSettingsWidget::showPrevious);
    connect(m_nextBtn, &QPushButton::clicked, this, &ContinuousSettingsWidget::showNext);
}

void ContinuousSettingsWidget::setFrequency(double value, const QString &unit)
{
    m_frequency = value;
    m_frequencyUnit = unit;
    m_form->frequencyEdit->setUnit(unit);
    m_form->frequencyEdit->setValue(value);
}

void ContinuousSettingsWidget::setFrequencyRange(double minHz, double maxHz)
{
    // Written as a negated condition so that NaN is refused as well, since any comparison with NaN
    // is false.
    if (!(minHz > 0.0 && minHz <= maxHz))
        return;
    Profile::TabletNumEdit *edit = m_form->frequencyEdit;
    // One span in all four units: 1e9 to 6e9 Hz becomes 1 to 6 GHz.
    edit->setRange(QStringLiteral("Hz"), minHz, maxHz);
    edit->setRange(QStringLiteral("kHz"), minHz / 1e3, maxHz / 1e3);
    edit->setRange(QStringLiteral("MHz"), minHz / 1e6, maxHz / 1e6);
    edit->setRange(QStringLiteral("GHz"), minHz / 1e9, maxHz / 1e9);
}

void ContinuousSettingsWidget::setOffset(double value, const QString &unit)
{
    m_offset = value;
    m_offsetUnit = unit;
    m_form->offsetEdit->setUnit(unit);
    m_form->offsetEdit->setValue(value);
}

void ContinuousSettingsWidget::setOffsetRange(double minDb, double maxDb)
{
    if (minDb > maxDb)
        return;
    m_form->offsetEdit->setRange(QStringLiteral("dB"), minDb, maxDb);
}

// Converts the typed number to ms with the unit the edit shows at that moment, then rounds and
// clamps. For example, 7400 us is 7.4 ms, kept and shown as 7 ms; 2500 us is 2.5 ms and is raised
// to 5 ms.
void ContinuousSettingsWidget::onWindowTyped(double value)
{
    const double factor = windowUnitFactor(m_form->avgCountEdit->unit());
    const int w = std::clamp(qRound(value * factor), minWindowMs, maxWindowMs);
    m_windowMs = w;
    // The edit shows the whole ms kept; a hub that already holds it sends
    // nothing back to correct the typed fraction.
    showWindow();
    // A window shorter than the gate takes the gate down with it, before the
    // window itself is announced, so the hub never sees window < gate.
    lowerGateToWindow();
    // With a gate of 50 ms and a typed window of 20 ms, listeners get gateChanged(20) first, then
    // windowMsChanged(20) and avgCountChanged(20).
    emit windowMsChanged(w);
    emit avgCountChanged(w);
}

void ContinuousSettingsWidget::onGateTyped(double value)
{
    // The cast drops the fraction instead of rounding: 12.9 becomes 12.
    const int g = std::clamp(int(value), minGateMs, maxGateMs);
    m_gateMs = g;
    // A gate longer than the window takes the window up first.
    if (m_windowMs < g) {
        // With a window of 100 ms and a typed gate of 150 ms, the window becomes 150 and is
        // announced before gateChanged(150), so listeners don't see a gate longer than the window.
        m_windowMs = std::min(g, maxWindowMs);
        showWindow();
        emit windowMsChanged(m_windowMs);
        emit avgCountChanged(m_windowMs);
    }
    emit gateChanged(g);
}

// Takes a gate from outside, so it emits no gateChanged; signals go out only when the window had
// to grow with it.
void ContinuousSettingsWidget::setGate(int gateMs)
{
    const int g = std::clamp(gateMs, minGateMs, maxGateMs);
    m_gateMs = g;
    if (m_windowMs < g) {
        m_windowMs = g;
        {
            // Blocked so that the new number does not return through onWindowTyped. The unit can
            // be fixed to ms because the window equals the gate here, at most 200 ms.
            const QSignalBlocker blocker(m_form->avgCountEdit);
            m_form->avgCountEdit->setUnit(QStringLiteral("ms"));
            m_form->avgCountEdit->setValue(m_windowMs);
        }
        emit windowMsChanged(m_windowMs);
        emit avgCountChanged(m_windowMs);
    }
    showGate();
    // The window's upper limit is count x gate, so it has to be recomputed for each new gate.
    limitWindowByGate();
}

void ContinuousSettingsWidget::setWindowMs(int windowMs)
{
    const int w = std::clamp(windowMs, minWindowMs, maxWindowMs);
    // Stored before lowerGateToWindow, which compares the gate with this member. The window itself
    // is not announced, but a lowered gate is.
    m_windowMs = w;
    lowerGateToWindow();
    showWindow();
}

void ContinuousSettingsWidget::setAvgCountRange(int minCount, int maxCount)
{
    if (minCount < 0 || maxCount < minCount)
        return;
    // A count of 0 is raised to 1, so count x gate is never below the gate and the window can
    // always equal it. The minimum count is only kept for its getter; the window's lower limit
    // stays at 5 ms.
    m_minAvgCount = std::max(1, minCount);
    m_maxAvgCount = std::max(m_minAvgCount, maxCount);
    limitWindowByGate();
}

void ContinuousSettingsWidget::setWindowRange(int minMs, int maxMs)
{
    if (minMs < 0 || maxMs < minMs)
        return;
    // Both ends are forced into 5 to 5000 ms, and hi never falls below lo. This changes what the
    // edit accepts, not the stored window.
    const int lo = std::clamp(minMs, minWindowMs, maxWindowMs);
    const int hi = std::max(lo, std::min(maxMs, maxWindowMs));
    Profile::TabletNumEdit *edit = m_form->avgCountEdit;
    edit->setRange(QStringLiteral("us"), lo * 1000.0, hi * 1000.0);
    edit->setRange(QStringLiteral("ms"), lo, hi);
    edit->setRange(QStringLiteral("s"), lo / 1000.0, hi / 1000.0);
    edit->setRange(QStringLiteral("min"), lo / 60000.0, hi / 60000.0);
}

void ContinuousSettingsWidget::setUnit(const QString &unit)
{
    m_unit = unit;
    m_form->unitCombo->setCurrentText(unit);
}

void ContinuousSettingsWidget::setRelativeState(bool relative)
{
    m_relative = relative;
    m_form->relativeSwitch->setState(relative);
}

void ContinuousSettingsWidget::setSetToRefVisible(bool visible)
{
    m_setToRefVisible = visible;
    updatePaging();
}

void ContinuousSettingsWidget::setGraphButtonVisible(bool visible)
{
    m_graphVisible = visible;
    updatePaging();
}

void ContinuousSettingsWidget::setStatisticsState(bool enabled)
{
    m_form->statisticsBtn->setState(enabled);
}

void ContinuousSettingsWidget::showWindow()
{
    const QString unit = windowUnitFor(m_windowMs);
    // Keeps the setUnit and setValue calls from reaching onWindowTyped, which itself calls this
    // method.
    const QSignalBlocker blocker(m_form->avgCountEdit);
    m_form->avgCountEdit->setUnit(unit);
    m_form->avgCountEdit->setValue(m_windowMs / windowUnitFactor(unit));
}

void ContinuousSettingsWidget::showGate()
{
    const QSignalBlocker blocker(m_form->gateEdit);
    m_form->gateEdit->setValue(m_gateMs);
}

void ContinuousSettingsWidget::lowerGateToWindow()
{
    if (m_windowMs >= m_gateMs)
        return;
    // The window is below the gate here, so the gate takes the window's value: window 20 and gate
    // 50 give gate 20.
    m_gateMs = std::max(minGateMs, std::min(m_windowMs, maxGateMs));
    showGate();
    emit gateChanged(m_gateMs);
    // A shorter gate also shortens the longest window: with a maximum count of 10, going from gate
    // 50 to 20 lowers it from 500 to 200 ms.
    limitWindowByGate();
}

void ContinuousSettingsWidget::limitWindowByGate()
{
    setWindowRange(minWindowMs, windowLimit(m_maxAvgCount, m_gateMs));
}

// Chooses by the wanted flags and not by isVisible(), because paging itself hides items that still
// belong to the list.
QList<QWidget *> ContinuousSettingsWidget::visibleItems() const
{
    const Ui_ContinuousSettingsWidget &ui = *m_form;
    QList<QWidget *> items = {ui.frequencyEdit, ui.offsetEdit, ui.avgCountEdit,  ui.gateEdit,
                              ui.unitCombo,     ui.zeroBtn,    ui.relativeSwitch};
    if (m_setToRefVisible)
        items.append(ui.setToRefBtn);
    if (m_calibrateVisible)
        items.append(ui.calibrateBtn);
    items.append(ui.statisticsBtn);
    if (m_graphVisible)
        items.append(ui.graphBtn);
    return items;
}

void ContinuousSettingsWidget::updatePaging()
{
    const Ui_ContinuousSettingsWidget &ui = *m_form;
    ui.setToRefBtn->setVisible(m_setToRefVisible);
    ui.graphBtn->setVisible(m_graphVisible);
    ui.calibrateBtn->setVisible(m_calibrateVisible);

    const QList<QWidget *> items = visibleItems();
    const int n = items.size();
    // Nine items need 9 x 75 + 8 x 3 = 699 px. At that height all are shown; one pixel less starts
    // paging.
    const int needed = n == 0 ? 0 : n * itemHeight + (n - 1) * itemSpacing;
    if (height() >= needed) {
        m_page = 0;
        for (QWidget *item : items)
            item->setVisible(true);
        m_prevBtn->setVisible(false);
        m_nextBtn->setVisible(false);
        return;
    }

    // Rounds up: nine items make (9 + 4) / 5 = 2 pages, indexes 0 to 4 and 5 to 8.
    const int pages = (n + itemsPerPage - 1) / itemsPerPage;
    // Pulls the page back when items were removed or showNext went past the end. The list holds at
    // least eight items, so there is always a page to clamp to.
    m_page = std::clamp(m_page, 0, pages - 1);
    for (int i = 0; i < n; ++i)
        items.at(i)->setVisible(i / itemsPerPage == m_page);
    m_prevBtn->setVisible(m_page > 0);
    m_nextBtn->setVisible(m_page < pages - 1);
}

void ContinuousSettingsWidget::showPrevious()
{
    if (m_page > 0) {
        --m_page;
        updatePaging();
    }
}

void ContinuousSettingsWidget::showNext()
{
    // May step past the last page; updatePaging clamps it.
    ++m_page;
    updatePaging();
}

void ContinuousSettingsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Paging waits 10 ms after the last resize instead of changing item visibility inside the
    // event.
    m_relayoutTimer->start(10);
}

bool ContinuousSettingsWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The theme's font arrives when the button is polished, its card with
    // its size.
    if (watched == m_form->setToRefBtn
        && (event->type() == QEvent::FontChange || event->type() == QEvent::Resize))
        fitSetToRefText();
    // The event is only observed and goes on to the button as usual.
    return QWidget::eventFilter(watched, event);
}

void ContinuousSettingsWidget::fitSetToRefText()
{
    QPushButton *button = m_form->setToRefBtn;
    bool shortened = false;
    const QString shown = Profile::fitTextToLines(
        m_setToRefText, button->font(), Profile::cardTextArea(button).width(), 2, &shortened);
    // An empty result leaves the present text alone, and an unchanged one causes no needless
    // update.
    if (!shown.isEmpty() && shown != button->text())
        button->setText(shown);
    // The full text moves to the tooltip only while the button shows a shortened one; otherwise
    // the tooltip is cleared.
    button->setToolTip(shortened ? m_setToRefText : QString());
}

} // namespace Internal
} // namespace Continuous
