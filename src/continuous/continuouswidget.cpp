/*
 * Builds the measurement page and keeps its three views, the settings column and the settings hub
 * in step. Readings enter through setMeasurement, are cached in dBm and go to the read-out and the
 * chart as they are, while the meter gets them through meterValue, which subtracts the reference
 * in relative mode. Edits in the column go to the hub, and frequency and offset are read back from
 * it because it may limit them; the public setters serve the opposite direction. Range edits from
 * the graph dialog wait on a single-shot timer, which a mode switch flushes and a newly loaded
 * configuration cancels.
 */
#include "continuouswidget.h"

#include "continuoussettingswidget.h"
#include "dbmeterwidget.h"
#include "digitaldisplaywidget.h"
#include "graphsettingsdialog.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "statisticschartwidget.h"
#include "thememanager.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>

namespace Continuous {
namespace Internal {

namespace {

// Shares of the page height in hundredths: 28 + 14 + 58 with the chart and 86 + 14 without it, so
// the meter's share stays the same.
constexpr int displayStretch = 28;
constexpr int meterStretch = 14;
constexpr int chartStretch = 58;
constexpr int displayStretchAlone = 86;
// By share alone the meter would fall under 100 pixels on a page lower than about 714 and pass 160
// on one higher than about 1142; these limits override the share.
constexpr int meterMinimumHeight = 100;
constexpr int meterMaximumHeight = 160;
// Floor in ms that setWindowMs and setGate put under their argument; loadFromSettings takes the
// hub's values without it.
constexpr int minimumGateMs = 5;

const QString offsetUnit = QStringLiteral("dB");

} // namespace

ContinuousWidget::ContinuousWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("continuousWidget"));
    setMinimumSize(500, 320);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);
    // The theme is read afresh in paintEvent, so a repaint is all a theme change needs here.
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            QOverload<>::of(&QWidget::update));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_viewsLayout = new QVBoxLayout();
    m_viewsLayout->setContentsMargins(0, 0, 0, 0);
    m_viewsLayout->setSpacing(0);
    outer->addLayout(m_viewsLayout);

    m_display = new DigitalDisplayWidget(this);
    m_meter = new DbMeterWidget(this);
    m_meter->setMinimumHeight(meterMinimumHeight);
    m_meter->setMaximumHeight(meterMaximumHeight);
    m_chart = new StatisticsChartWidget(this);
    m_chart->hide();
    // This order fixes the indices updateStatisticsLayout uses for the stretches: 0 read-out, 1
    // meter, 2 chart.
    m_viewsLayout->addWidget(m_display, displayStretch);
    m_viewsLayout->addWidget(m_meter, meterStretch);
    m_viewsLayout->addWidget(m_chart, chartStretch);

    buildSettingsPanel();

    // Starting a running timer restarts its wait, so a burst of edits ends in one timeout.
    m_rangeTimer = new QTimer(this);
    m_rangeTimer->setSingleShot(true);
    m_rangeTimer->setInterval(rangeDebounceMs);
    connect(m_rangeTimer, &QTimer::timeout, this, &ContinuousWidget::applyPendingRange);

    // Comes last because it writes to the views and to the column made above.
    loadFromSettings();
}

ContinuousWidget::~ContinuousWidget()
{
    // The chart is a child and still exists here, as QWidget deletes its children only after this
    // body. The guarded pointers below read null when their object has already gone, and deleting
    // null does nothing.
    if (m_chart)
        m_chart->stopRealtime();
    // The dialog belongs to the main window but is bound to the chart's
    // configuration and to this page; it goes with them.
    delete m_graphDialog.data();
    // The overlay belongs to the window, which may outlive the page.
    delete m_overlay.data();
    // Still ours when the shell never placed it.
    if (m_settingsPanel && !m_settingsPanel->parent())
        delete m_settingsPanel.data();
}

void ContinuousWidget::buildSettingsPanel()
{
    SettingsManager *hub = SettingsManager::instance();
    m_settingsPanel = new ContinuousSettingsWidget;
    ContinuousSettingsWidget *panel = m_settingsPanel;
    {
        // The column's window and gate setters may emit when one value moves the other; filling
        // the column must not pass for an edit by the user.
        const QSignalBlocker blocker(panel);
        panel->setFrequency(hub->frequency(), hub->frequencyUnit());
        panel->setOffset(hub->offset(), offsetUnit);
        panel->setWindowMs(hub->windowMs());
        panel->setGate(hub->gate());
        panel->setUnit(hub->unit());
        panel->setRelativeState(hub->relative());
        panel->setSetToRefVisible(hub->relative());
    }

    using C = ContinuousSettingsWidget;
    // Window, gate and frequency unit go straight to the hub, and these three connections leave
    // the page's own copies alone. The other edits pass through the page because a view or a
    // cached value has to follow them.
    connect(panel, &C::frequencyChanged, this, &ContinuousWidget::onSettingsFrequencyChanged);
    connect(panel, &C::frequencyUnitChanged, hub, &SettingsManager::setFrequencyUnit);
    connect(panel, &C::offsetChanged, this, &ContinuousWidget::onSettingsOffsetChanged);
    connect(panel, &C::windowMsChanged, hub, &SettingsManager::setWindowMs);
    connect(panel, &C::gateChanged, hub, &SettingsManager::setGate);
    connect(panel, &C::unitChanged, this, &ContinuousWidget::onSettingsUnitChanged);
    connect(panel, &C::relativeToggled, this, &ContinuousWidget::onRelativeToggled);
    connect(panel, &C::setToRefClicked, this, &ContinuousWidget::toRefClicked);
    connect(panel, &C::zeroClicked, this, &ContinuousWidget::onZeroClicked);
    connect(panel, &C::calibrateClicked, this, &ContinuousWidget::onCalibrateClicked);
    connect(panel, &C::statisticsToggled, this, &ContinuousWidget::onStatisticsClicked);
    connect(panel, &C::graphClicked, this, &ContinuousWidget::openGraphDialog);

    // The signal carries the number alone, so the unit is fetched from the hub. With the page as
    // context object, the connection ends when the page is destroyed.
    connect(hub, &SettingsManager::frequencyChanged, this, [this](double frequency) {
        if (m_settingsPanel)
            m_settingsPanel->setFrequency(frequency, SettingsManager::instance()->frequencyUnit());
    });
    connect(hub, &SettingsManager::frequencyUnitChanged, this, [this](const QString &unit) {
        m_frequencyUnit = unit;
        if (m_settingsPanel)
            m_settingsPanel->setFrequency(SettingsManager::instance()->frequency(), unit);
    });
    connect(hub, &SettingsManager::relativeValueChanged, this, &ContinuousWidget::setRelativeValue);
}

// Fills the members directly instead of calling the public setters: an offset of 0 equals the
// member's default, so setOffset would return before reaching the read-out, and setGate or
// setAvgCount could emit change signals during construction.
void ContinuousWidget::loadFromSettings()
{
    SettingsManager *hub = SettingsManager::instance();
    m_offset = hub->offset();
    m_avgCount = hub->avgCount();
    m_windowMs = hub->windowMs();
    m_gate = hub->gate();
    m_relativeEnabled = hub->relative();
    m_relativeValue = hub->relativeValue();
    m_frequencyUnit = hub->frequencyUnit();
    m_statisticsEnabled = hub->statistics();
    m_unit = hub->unit();

    m_meter->setUnit(m_unit);
    m_meter->setRelativeMode(m_relativeEnabled);
    m_chart->setRelativeMode(m_relativeEnabled);
    m_chart->setRelativeValue(m_relativeValue);
    m_display->setUnit(m_unit);
    m_display->setOffset(m_offset);
    m_display->setWindowMs(m_windowMs);
    m_display->setRelativeMode(m_relativeEnabled);
    m_display->setRelativeValue(m_relativeValue);
    // The read-out starts without a status of its own.
    m_display->setStatus(m_status);

    // No reading has come yet, so power and average start from 0 dBm. In relative mode with a
    // reference of -10 the meter is sent 0 - (-10) = 10.
    m_display->setValue(m_power);
    m_meter->setAvgValue(meterValue(m_power));
    setPkValue(m_power);
    m_avgValue = m_power;
    m_display->setAverageValue(m_avgValue);
    m_meter->setAverageValue(meterValue(m_avgValue));
    updateStatisticsLayout();
}

ContinuousSettingsWidget *ContinuousWidget::settingsPanel() const
{
    return m_settingsPanel;
}

// Null while no dialog is open, because the dialog deletes itself on closing and the guarded
// pointer then clears.
GraphSettingsDialog *ContinuousWidget::graphDialog() const
{
    return m_graphDialog;
}

// Held by a guarded pointer, so a meter that has been destroyed counts as none, and zeroing or
// calibration then reports failure at once.
void ContinuousWidget::setDevice(PowerMeterDevice *device)
{
    m_device = device;
}

// Like the two range setters below, this keeps no copy in the page; once the column is gone the
// call has no effect.
void ContinuousWidget::setFrequencyRange(double minHz, double maxHz)
{
    if (m_settingsPanel)
        m_settingsPanel->setFrequencyRange(minHz, maxHz);
}

void ContinuousWidget::setOffsetRange(double minDb, double maxDb)
{
    if (m_settingsPanel)
        m_settingsPanel->setOffsetRange(minDb, maxDb);
}

void ContinuousWidget::setAvgCountRange(int minCount, int maxCount)
{
    if (m_settingsPanel)
        m_settingsPanel->setAvgCountRange(minCount, maxCount);
}

void ContinuousWidget::reloadGraphConfig()
{
    if (!m_chart)
        return;
    // The loaded configuration is newer than a range edit still waiting.
    m_rangeTimer->stop();
    // The chart goes first: the dialog works on the chart's configuration and would otherwise
    // refresh from the old one.
    m_chart->applyGraphConfig(SettingsManager::instance()->graphConfig());
    if (m_graphDialog)
        m_graphDialog->refreshFromConfig();
}

// A reading of -20 dBm with a reference of -30 gives 10 in relative mode and stays -20 otherwise.
// The cached readings remain in dBm, so mode and reference can change without a new reading.
double ContinuousWidget::meterValue(double dbm) const
{
    return m_relativeEnabled ? dbm - m_relativeValue : dbm;
}

// The meter's setter names need care: setAvgValue takes the power, setMeasuredValue the peak and
// setAverageValue the average. The other methods here use the same pairing.
void ContinuousWidget::resendMeterTargets()
{
    m_meter->setAvgValue(meterValue(m_power));
    m_meter->setMeasuredValue(meterValue(m_pkValue));
    m_meter->setAverageValue(meterValue(m_avgValue));
}

// Caches only the unit and passes the number on to the column. The hub is not written, so handing
// in a hub value starts no loop.
void ContinuousWidget::setFrequency(double frequency, const QString &unit)
{
    m_frequencyUnit = unit;
    if (m_settingsPanel)
        m_settingsPanel->setFrequency(frequency, unit);
}

// Unlike setMeasurement, this adds no sample to the chart.
void ContinuousWidget::setPower(double dbm)
{
    m_power = dbm;
    m_display->setValue(dbm);
    m_meter->setAvgValue(meterValue(dbm));
}

void ContinuousWidget::setUnit(const QString &unit)
{
    m_unit = unit;
    m_meter->setUnit(unit);
    m_display->setUnit(unit);
    if (m_settingsPanel)
        m_settingsPanel->setUnit(unit);
}

void ContinuousWidget::setStatus(const QString &status)
{
    m_status = status;
    m_display->setStatus(status);
}

void ContinuousWidget::setOffset(double offset)
{
    // The comparison is relative: two zeros match, but zero matches no other value, so steps to
    // and from 0 dB always get through.
    if (qFuzzyCompare(offset, m_offset))
        return;
    m_offset = offset;
    m_display->setOffset(offset);
    if (m_settingsPanel)
        m_settingsPanel->setOffset(offset, offsetUnit);
}

void ContinuousWidget::setAvgCount(int count)
{
    // Compared before the member is overwritten and emitted after, so a receiver that calls
    // avgCount() sees the new count.
    const bool changed = count != m_avgCount;
    m_avgCount = count;
    if (changed)
        emit avgCountChanged(count);
}

void ContinuousWidget::setWindowMs(int windowMs)
{
    // The column is sent the limited value, not the argument: 0 is stored and shown as 5.
    m_windowMs = std::max(minimumGateMs, windowMs);
    m_display->setWindowMs(m_windowMs);
    if (m_settingsPanel)
        m_settingsPanel->setWindowMs(m_windowMs);
}

void ContinuousWidget::setGate(int gateMs)
{
    // The floor comes before the comparison: with the gate at 5, a call with 1 gives 5 again and
    // emits nothing.
    const int gate = std::max(minimumGateMs, gateMs);
    const bool changed = gate != m_gate;
    m_gate = gate;
    if (changed)
        emit gateChanged(gate);
    // Runs for an unchanged gate too, so a column showing something else returns to the page's
    // value.
    if (m_settingsPanel)
        m_settingsPanel->setGate(gate);
}

void ContinuousWidget::setRelativeEnabled(bool enabled)
{
    if (enabled == m_relativeEnabled)
        return;
    switchRelativeMode(enabled);
}

void ContinuousWidget::switchRelativeMode(bool enabled)
{
    // Set before anything else because meterValue reads it when the markers are sent again, and
    // receivers of the signal may ask for it.
    m_relativeEnabled = enabled;
    emit relativeEnabledChanged(enabled);
    m_display->setRelativeMode(enabled);
    if (m_settingsPanel) {
        m_settingsPanel->setRelativeState(enabled);
        m_settingsPanel->setSetToRefVisible(enabled);
    }
    m_meter->setRelativeMode(enabled);
    // All three markers move to the new scale at once, also while no
    // readings arrive.
    resendMeterTargets();
    // A range edit still waiting belongs to the mode it was made in.
    flushPendingRange();
    m_chart->setRelativeMode(enabled);
    if (m_graphDialog)
        m_graphDialog->refreshFromConfig();
}

void ContinuousWidget::setRelativeValue(double value)
{
    if (qFuzzyCompare(value, m_relativeValue))
        return;
    // Stored before the hub is told, so its change signal finds nothing new.
    m_relativeValue = value;
    SettingsManager::instance()->setRelativeValue(value);
    m_display->setRelativeValue(value);
    m_chart->setRelativeValue(value);
    // In absolute mode meterValue ignores the reference, so the markers stay put. In relative mode
    // a power of -20 moves from 10 to 5 when the reference goes from -30 to -25.
    if (m_relativeEnabled)
        resendMeterTargets();
}

void ContinuousWidget::setPkValue(double pk)
{
    // A repeated peak is not sent again. When the mode or the reference changes,
    // resendMeterTargets moves the marker without passing this test.
    if (qFuzzyCompare(pk, m_pkValue))
        return;
    m_pkValue = pk;
    m_display->setPeakValue(pk);
    m_meter->setMeasuredValue(meterValue(pk));
}

void ContinuousWidget::setAvgValue(double v)
{
    m_avgValue = v;
    m_display->setAverageValue(v);
    m_meter->setAverageValue(meterValue(v));
}

void ContinuousWidget::setMeasurement(double power, double peak, double average)
{
    // setPower, setPkValue and setAvgValue in one: the read-out rebuilds its
    // texts once per reading instead of three times.
    m_power = power;
    // Must be worked out before m_pkValue is overwritten; the meter's peak marker depends on it
    // further down.
    const bool peakChanged = !qFuzzyCompare(peak, m_pkValue);
    if (peakChanged)
        m_pkValue = peak;
    m_avgValue = average;
    // The read-out gets plain dBm because it is given the relative mode and the reference
    // separately; only the meter receives differences.
    m_display->setReadings(m_power, m_pkValue, m_avgValue);
    m_meter->setAvgValue(meterValue(power));
    if (peakChanged)
        m_meter->setMeasuredValue(meterValue(peak));
    m_meter->setAverageValue(meterValue(average));
    if (m_statisticsEnabled && m_chart)
        m_chart->appendSample(power, peak, average);
}

void ContinuousWidget::resetStatistics()
{
    if (m_statisticsEnabled && m_chart)
        m_chart->start();
}

void ContinuousWidget::onStatisticsClicked(bool enabled)
{
    if (enabled == m_statisticsEnabled)
        return;
    m_statisticsEnabled = enabled;
    // Hub and layout are brought up to date before statisticsClicked goes out, so its receivers
    // find the new state in both.
    SettingsManager::instance()->setStatistics(enabled);
    updateStatisticsLayout();
    emit statisticsClicked();
}

// Derives the chart's visibility, the stretches and the column's buttons from m_statisticsEnabled
// alone, both at load and after each toggle. Once the column is gone, it leaves the chart as it
// is.
void ContinuousWidget::updateStatisticsLayout()
{
    if (!m_chart || !m_settingsPanel || !m_viewsLayout)
        return;
    if (m_statisticsEnabled) {
        m_chart->show();
        m_viewsLayout->setStretch(0, displayStretch);
        m_viewsLayout->setStretch(1, meterStretch);
        m_viewsLayout->setStretch(2, chartStretch);
    } else {
        m_chart->hide();
        m_viewsLayout->setStretch(0, displayStretchAlone);
        m_viewsLayout->setStretch(1, meterStretch);
        m_viewsLayout->setStretch(2, 0);
    }
    // The graph dialog edits the chart's configuration, so its button is offered only while the
    // chart is shown.
    m_settingsPanel->setGraphButtonVisible(m_statisticsEnabled);
    m_settingsPanel->setStatisticsState(m_statisticsEnabled);
}

void ContinuousWidget::onSettingsFrequencyChanged(double frequency)
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setFrequency(frequency);
    // The meter's range may reach past the hub's limits; when the hub held
    // its value already it says nothing, and the column would go on showing
    // a frequency the meter never gets.
    if (m_settingsPanel)
        m_settingsPanel->setFrequency(hub->frequency(), hub->frequencyUnit());
}

void ContinuousWidget::onSettingsOffsetChanged(double offset)
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setOffset(offset);
    // What the hub stored, rounded and limited, is what the meter gets.
    const double stored = hub->offset();
    // Done before the comparison below: when the hub limits an entry back to the old offset,
    // nothing changes for the page, yet the typed number in the column must still be replaced.
    if (m_settingsPanel)
        m_settingsPanel->setOffset(stored, offsetUnit);
    if (qFuzzyCompare(stored, m_offset))
        return;
    m_offset = stored;
    m_display->setOffset(stored);
}

// Unlike the offset, the unit is used as given and not read back from the hub.
void ContinuousWidget::onSettingsUnitChanged(const QString &unit)
{
    SettingsManager::instance()->setUnit(unit);
    m_unit = unit;
    m_meter->setUnit(unit);
    m_display->setUnit(unit);
    if (m_settingsPanel)
        m_settingsPanel->setUnit(unit);
}

// Switching on takes the current power as the reference: at -12.5 dBm the meter gets -12.5 -
// (-12.5) = 0. The mode is switched first, so that setRelativeValue finds it on and sends the
// markers again.
void ContinuousWidget::onRelativeToggled(bool relative)
{
    // The hub's change signal reaches setRelativeEnabled through the shell.
    SettingsManager::instance()->setRelative(relative);
    if (m_settingsPanel)
        m_settingsPanel->setSetToRefVisible(relative);
    // If the hub's signal has already come back through the shell, the mode is switched by now;
    // otherwise it happens here, so it is done once either way.
    if (m_relativeEnabled != relative)
        switchRelativeMode(relative);
    // setRelativeValue tells the hub.
    if (relative)
        setRelativeValue(m_power);
}

void ContinuousWidget::openGraphDialog()
{
    if (m_graphDialog) {
        m_graphDialog->raise();
        m_graphDialog->activateWindow();
        return;
    }
    m_graphDialog = new GraphSettingsDialog(this);
    // The callback is stored in the dialog and checks this pointer, so it does nothing once the
    // page is gone.
    QPointer<ContinuousWidget> page(this);
    m_graphDialog->setGraphConfig(&m_chart->graphConfig(), [page] {
        if (page)
            page->onGraphDialogChanged();
    });
    // Deletion on closing clears m_graphDialog, which lets the next click create a new dialog
    // instead of raising a closed one.
    m_graphDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_graphDialog->show();
}

void ContinuousWidget::onGraphDialogChanged()
{
    if (!m_graphDialog || !m_chart)
        return;
    // Scale and offset take effect at once, the range only after 300 ms without a further change:
    // edits at 0, 100 and 250 ms give one range change at 550 ms, with the last value. The
    // callback does not tell what changed, so a scale edit restarts the wait too.
    m_chart->setScalePerGrid(m_graphDialog->scale());
    m_chart->setDisplayOffset(m_graphDialog->offset());
    m_pendingRangeMs = m_graphDialog->range();
    m_rangeTimer->start();
}

void ContinuousWidget::flushPendingRange()
{
    // The timer tells whether an edit is waiting; m_pendingRangeMs cannot, since it keeps its
    // number after use.
    if (!m_rangeTimer->isActive())
        return;
    m_rangeTimer->stop();
    applyPendingRange();
}

void ContinuousWidget::applyPendingRange()
{
    // Zero is the starting value and means that no range has been entered yet.
    if (m_chart && m_pendingRangeMs > 0)
        m_chart->setXAxisRangeMs(m_pendingRangeMs);
}

void ContinuousWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool light = ThemeManager::instance()->theme() == ThemeManager::Light;
    painter.fillRect(rect(), light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0, 0, 0));
}

} // namespace Internal
} // namespace Continuous
