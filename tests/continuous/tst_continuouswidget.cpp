// The continuous page: readings reaching the read-out, the meter and the
// chart; statistics on and off; relative mode and its reference; the
// settings column kept in step with the settings hub; the graph dialog and
// its range debounce.

#include "pagetestsupport.h"

#include "continuoussettingswidget.h"
#include "digitaldisplaywidget.h"
#include "graphcardbutton.h"
#include "graphsettingsdialog.h"
#include "guicontext.h"
#include "keypaddriver.h"
#include "statisticschartwidget.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"
#include "thememanager.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Continuous::Internal;
using namespace KeypadDriver;

namespace {

// The three readings in the order setMeasurement() takes them. The meter's own getters go by other
// names; markers() maps them.
struct Markers
{
    double realtime;
    double peak;
    double average;
};

// Runs the easing to its end first, as the meter moves its markers step by step and a value read
// in between would be neither the old nor the new one.
Markers markers(DbMeterWidget *meter)
{
    settleMeter(meter);
    // The meter calls the realtime marker avgValue() and the peak marker measuredValue(); the
    // average is averageValue(). Swapping the first and the last would go unnoticed only where
    // both readings are equal.
    return {meter->avgValue(), meter->measuredValue(), meter->averageValue()};
}

QString labelText(QWidget *parent, const char *name)
{
    // A label that cannot be found gives a text such as "<no valueLabel>", so the comparison fails
    // with the name in its message instead of the test crashing on a null pointer.
    auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text().trimmed() : QStringLiteral("<no %1>").arg(name);
}

// The cards are told apart by their title, so a changed title makes this return null. The callers
// click the result without checking it.
GraphCardButton *card(QWidget *dialog, const QString &title)
{
    for (GraphCardButton *candidate : dialog->findChildren<GraphCardButton *>()) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

} // namespace

// A macro and not a function, so that a failing QCOMPARE leaves the test itself and reports the
// line where the macro stands. The casts let the tests write whole numbers, as QCOMPARE wants the
// same type on both sides.
#define COMPARE_MARKERS(meter, r, p, a)                                                            \
    do {                                                                                           \
        const Markers m = markers(meter);                                                          \
        QCOMPARE(m.realtime, double(r));                                                           \
        QCOMPARE(m.peak, double(p));                                                               \
        QCOMPARE(m.average, double(a));                                                            \
    } while (false)

// The hub, the keypad and the theme are single instances that outlive a test. init() and cleanup()
// put them back, and each test builds its own page once it has prepared the hub.
class TestContinuousWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void tripleReachesAllViews();
    void statisticsOffAndOn();
    void statisticsFromTheColumn();
    void relativeMarkersAndChart();
    void relativeSwitchResendsAllMarkers();
    void newReferenceResendsAllMarkers();
    void relativeFromTheColumnTakesTheReference();
    void relativeFromTheShellKeepsTheReference();
    void setterRules();
    void peakSkippedWhenUnchanged();
    void columnEditsReachTheHub();
    void columnShowsWhatTheHubStored();
    void hubChangesReachTheColumn();
    void graphDialogOpensOnce();
    void rangeEditsAreDebounced();
    void pendingRangeKeepsToItsMode();
    void dialogFollowsRelativeModeAndReload();
    void destroyedWithTheDialogOpen();
    void backgroundFollowsTheTheme();

private:
    // Called by the tests rather than by init(), because the page takes its starting values from
    // the hub: what a test sets in the hub beforehand decides how the page comes up.
    void makePage();
    // Asks the page each time instead of storing the column, so no pointer is left over from an
    // earlier test.
    ContinuousSettingsWidget *panel() const { return m_page->settingsPanel(); }
    QWidget *panelItem(const char *name) const
    {
        return panel()->findChild<QWidget *>(QString::fromLatin1(name));
    }

    // Declared first and so destroyed last, after the window that held the pages.
    std::unique_ptr<PageTestFolder> m_folder;
    std::unique_ptr<QMainWindow> m_window;
    // Turns null by itself when the central widget takes the page with it, which
    // destroyedWithTheDialogOpen() checks.
    QPointer<ContinuousWidget> m_page;
};

void TestContinuousWidget::initTestCase()
{
    // Made before resetHub() in init() touches the hub for the first time, so no setting is read
    // from or written to a real folder.
    m_folder = std::make_unique<PageTestFolder>();
    m_window = std::make_unique<QMainWindow>();
    // Tall enough for the column to show all its items without paging.
    m_window->resize(1000, 1000);
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestContinuousWidget::init()
{
    // No page exists at this point, so putting the hub back moves nothing else. Statistics start
    // off; tests that need the chart switch them on before makePage().
    resetHub(false);
}

void TestContinuousWidget::cleanup()
{
    // Closed before the edits it may be working on are deleted. A test that has already taken the
    // central widget does no harm here, as deleting a null pointer does nothing.
    keypad()->hide();
    // The column went into the central widget with the page.
    delete m_window->takeCentralWidget();
    // Only one test changes the theme, but the manager would carry its choice into the tests after
    // it.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
}

// The page with its column beside it, as the main window lays them out.
void TestContinuousWidget::makePage()
{
    // The page gets the stretch and takes the width left over, as the column is fixed at 130
    // pixels.
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    m_page = new ContinuousWidget;
    row->addWidget(m_page, 1);
    row->addWidget(m_page->settingsPanel());
    m_window->setCentralWidget(central);
    // Only the way from the hub to the page is joined here. The way back, from the column to the
    // hub, is the page's own work, which columnEditsReachTheHub() tests.
    wireLikeTheShell(m_page);
    // Laid out, and the column's paging run for its height.
    ContinuousSettingsWidget *column = m_page->settingsPanel();
    // Ten items need 777 pixels, so above 800 the column shows whatever a test clicks without
    // paging.
    QVERIFY(QTest::qWaitFor([column] { return column->height() > 800; }));
    // The column pages a moment after its last resize. Without this pause a test could click a
    // control that an earlier, smaller height still keeps hidden.
    QTest::qWait(30);
}

// Each setting is given a value other than its default, so a page that ignored the hub and came up
// with defaults would be caught.
void TestContinuousWidget::construction()
{
    SettingsManager *hub = SettingsManager::instance();
    // The unit comes before the value because changing it converts the frequency held. In the
    // other order 2400 would be taken as GHz, beyond the hub's limit of 40.
    hub->setFrequencyUnit("MHz");
    hub->setFrequency(2400);
    hub->setOffset(1.5);
    hub->setGate(20);
    hub->setWindowMs(1500);
    hub->setUnit("Watt");
    hub->setStatistics(true);
    makePage();

    QCOMPARE(m_page->objectName(), QString("continuousWidget"));
    QCOMPARE(m_page->minimumSize(), QSize(500, 320));
    QCOMPARE(m_page->status(), QString("HOLD"));
    QCOMPARE(m_page->offset(), 1.5);
    QCOMPARE(m_page->gate(), 20);
    QCOMPARE(m_page->windowMs(), 1500);
    // The count follows from the two times: 1500 ms / 20 ms = 75.
    QCOMPARE(m_page->avgCount(), 75);
    QCOMPARE(m_page->unit(), QString("Watt"));
    QCOMPARE(m_page->frequencyUnit(), QString("MHz"));
    QVERIFY(m_page->statisticsEnabled());
    QCOMPARE(m_page->meter()->minimumHeight(), 100);
    QCOMPARE(m_page->meter()->maximumHeight(), 160);

    ContinuousSettingsWidget *column = panel();
    QCOMPARE(column->objectName(), QString("continuousSettingsPanel"));
    QCOMPARE(column->frequency(), 2400.0);
    QCOMPARE(column->frequencyUnit(), QString("MHz"));
    QCOMPARE(column->offset(), 1.5);
    QCOMPARE(column->gateMs(), 20);
    QCOMPARE(column->windowMs(), 1500);
    QCOMPARE(column->unit(), QString("Watt"));
    QVERIFY(!column->relativeState());
    // The two optional buttons follow their modes: relative is off and hides Set to Ref,
    // statistics are on and show Graph.
    QVERIFY(panelItem("setToRefBtn")->isHidden());
    QVERIFY(!panelItem("graphBtn")->isHidden());
    QCOMPARE(labelText(m_page->display(), "statusLabel"), QString("HOLD"));
    QCOMPARE(labelText(m_page->display(), "offsetLabel"), QString("Level Offset: 1.50 dB"));

    // Property access goes through the slots.
    QVERIFY(m_page->setProperty("status", "MEASURING"));
    QCOMPARE(labelText(m_page->display(), "statusLabel"), QString("MEASURING"));
    // 3 is below the smallest gate and has to come back as 5, which shows that the write went
    // through the clamping slot and not straight to a field.
    QVERIFY(m_page->setProperty("gate", 3));
    QCOMPARE(m_page->property("gate").toInt(), 5);
    QVERIFY(m_page->setProperty("power", -3.0));
    QCOMPARE(m_page->power(), -3.0);
}

// The arguments are realtime, peak and average. Three different numbers are used, so a mix-up
// between the views would show.
void TestContinuousWidget::tripleReachesAllViews()
{
    SettingsManager::instance()->setStatistics(true);
    makePage();
    StatisticsChartWidget *chart = m_page->chart();
    QCOMPARE(int(chart->sampleStore().rawSamples().size()), 0);

    m_page->setMeasurement(-12.34, -5.5, -11.1);
    QCOMPARE(m_page->power(), -12.34);
    QCOMPARE(m_page->pkValue(), -5.5);
    QCOMPARE(m_page->avgValue(), -11.1);
    // Polled, as the read-out need not have changed by the time setMeasurement() returns. Once
    // this label is right the others can be compared directly.
    QTRY_COMPARE(labelText(m_page->display(), "valueLabel"), QString("-12.34"));
    QCOMPARE(labelText(m_page->display(), "pkValueLabel"), QString("-5.50"));
    QCOMPARE(labelText(m_page->display(), "avgValueLabel"), QString("-11.10"));
    COMPARE_MARKERS(m_page->meter(), -12.34, -5.5, -11.1);

    // A reference into the chart's store and not a copy, so its size also counts the readings sent
    // further down.
    const auto &samples = chart->sampleStore().rawSamples();
    QCOMPARE(int(samples.size()), 1);
    QCOMPARE(samples.back().value, -12.34);
    QCOMPARE(samples.back().peak, -5.5);
    QCOMPARE(samples.back().average, -11.1);

    // Every reading of a run reaches the chart.
    for (int i = 0; i < 50; ++i)
        m_page->setMeasurement(-20 + i * 0.1, -5, -15);
    // The first reading and the 50 of the loop. No event loop runs in between, so a chart that
    // kept just the latest reading per refresh would fall short.
    QCOMPARE(int(samples.size()), 51);
}

void TestContinuousWidget::statisticsOffAndOn()
{
    makePage();
    StatisticsChartWidget *chart = m_page->chart();
    QSignalSpy clicked(m_page, &ContinuousWidget::statisticsClicked);
    // Reads the shares of the three views at the time of the call. Both states share out 100: 86 +
    // 14 + 0 without the chart and 28 + 14 + 58 with it.
    auto stretches = [this] {
        return QList<int>({m_page->viewsLayout()->stretch(0), m_page->viewsLayout()->stretch(1),
                           m_page->viewsLayout()->stretch(2)});
    };

    QVERIFY(!m_page->statisticsEnabled());
    QVERIFY(chart->isHidden());
    QCOMPARE(stretches(), QList<int>({86, 14, 0}));
    QVERIFY(panelItem("graphBtn")->isHidden());
    // With statistics off a reading still moves the meter, but the chart must not collect it.
    m_page->setMeasurement(-10, -9, -9.5);
    QCOMPARE(int(chart->sampleStore().rawSamples().size()), 0);
    COMPARE_MARKERS(m_page->meter(), -10, -9, -9.5);

    // One call has to carry the state to four places: the hub, the chart, the column's switch and
    // the Graph button. The checks below go through them.
    m_page->onStatisticsClicked(true);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(SettingsManager::instance()->statistics());
    QVERIFY(!chart->isHidden());
    QCOMPARE(stretches(), QList<int>({28, 14, 58}));
    QVERIFY(!panelItem("graphBtn")->isHidden());
    QVERIFY(panel()->findChild<Profile::TabletSwitchButton *>("statisticsBtn")->state());
    m_page->setMeasurement(-11, -9, -9.6);
    m_page->setMeasurement(-12, -9, -9.7);
    // Only the two readings sent since statistics came on; the -10 from before is not added later.
    QCOMPARE(int(chart->sampleStore().rawSamples().size()), 2);

    // The same state again changes nothing.
    m_page->onStatisticsClicked(true);
    QCOMPARE(clicked.count(), 1);

    // resetStatistics starts the chart afresh only while it is shown.
    m_page->resetStatistics();
    QCOMPARE(int(chart->sampleStore().rawSamples().size()), 0);

    // Leaves one sample behind. Neither the reading sent after switching off nor the reset may
    // touch it, so the count at the end is 1: a reset while the chart is hidden does not clear it.
    m_page->setMeasurement(-13, -9, -9.8);
    m_page->onStatisticsClicked(false);
    QCOMPARE(clicked.count(), 2);
    QVERIFY(!SettingsManager::instance()->statistics());
    QVERIFY(chart->isHidden());
    QCOMPARE(stretches(), QList<int>({86, 14, 0}));
    QVERIFY(panelItem("graphBtn")->isHidden());
    m_page->setMeasurement(-14, -9, -9.9);
    m_page->resetStatistics();
    QCOMPARE(int(chart->sampleStore().rawSamples().size()), 1);
}

void TestContinuousWidget::statisticsFromTheColumn()
{
    makePage();
    QSignalSpy clicked(m_page, &ContinuousWidget::statisticsClicked);
    QTest::mouseClick(panelItem("statisticsBtn"), Qt::LeftButton);
    QVERIFY(m_page->statisticsEnabled());
    // The page sets the column's switch as part of the change. A count of 1 shows that this does
    // not come back as a second click.
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!m_page->chart()->isHidden());
    QVERIFY(!panelItem("graphBtn")->isHidden());
    QTest::mouseClick(panelItem("statisticsBtn"), Qt::LeftButton);
    QVERIFY(!m_page->statisticsEnabled());
    QVERIFY(panelItem("graphBtn")->isHidden());
}

// In relative mode the meter and the read-out show reading minus reference: -12 + 10 = -2, -5 + 10
// = 5 and -11 + 10 = -1.
void TestContinuousWidget::relativeMarkersAndChart()
{
    SettingsManager::instance()->setStatistics(true);
    makePage();
    m_page->setRelativeValue(-10);
    m_page->setRelativeEnabled(true);
    m_page->setMeasurement(-12, -5, -11);

    COMPARE_MARKERS(m_page->meter(), -2, 5, -1);
    QVERIFY(m_page->meter()->relativeMode());
    QTRY_COMPARE(labelText(m_page->display(), "valueLabel"), QString("-2.00"));
    QCOMPARE(labelText(m_page->display(), "pkValueLabel"), QString("5.00"));
    const StatisticsSample &sample = m_page->chart()->sampleStore().rawSamples().back();
    // The chart stores the readings as measured and keeps the reference beside them, unlike the
    // other two views. Passing it the differences would take the reference off twice.
    QCOMPARE(sample.value, -12.0);
    QCOMPARE(sample.peak, -5.0);
    QCOMPARE(sample.average, -11.0);
    QCOMPARE(sample.reference, -10.0);
    QVERIFY(m_page->chart()->relativeMode());
    QCOMPARE(m_page->chart()->relativeValue(), -10.0);
}

void TestContinuousWidget::relativeSwitchResendsAllMarkers()
{
    makePage();
    m_page->setRelativeValue(-10);
    m_page->setMeasurement(-12, -5, -11);
    COMPARE_MARKERS(m_page->meter(), -12, -5, -11);

    // No readings follow (HOLD): every marker still moves to the new scale,
    // the peak included.
    QSignalSpy switched(m_page, &ContinuousWidget::relativeEnabledChanged);
    // The page has to work out the markers from the last readings it holds, as no new ones come.
    // The peak needs care here: the reading is still -5, yet its marker has to move to 5.
    m_page->setRelativeEnabled(true);
    QCOMPARE(switched.count(), 1);
    COMPARE_MARKERS(m_page->meter(), -2, 5, -1);
    QVERIFY(!panelItem("setToRefBtn")->isHidden());
    QVERIFY(panel()->relativeState());

    // The same state again must not announce a switch.
    m_page->setRelativeEnabled(true);
    QCOMPARE(switched.count(), 1);

    m_page->setRelativeEnabled(false);
    COMPARE_MARKERS(m_page->meter(), -12, -5, -11);
    QVERIFY(panelItem("setToRefBtn")->isHidden());

    // A steady peak keeps following the scale on the next readings too.
    m_page->setRelativeEnabled(true);
    m_page->setMeasurement(-12.5, -5, -11.5);
    // -12.5 + 10 = -2.5 and -11.5 + 10 = -1.5. The peak reading has not changed since the switch,
    // so its marker must still be the relative 5.
    COMPARE_MARKERS(m_page->meter(), -2.5, 5, -1.5);
}

void TestContinuousWidget::newReferenceResendsAllMarkers()
{
    makePage();
    m_page->setRelativeEnabled(true);
    m_page->setMeasurement(-12, -5, -11);
    // resetHub() left the reference at 0, so relative mode shows the readings unchanged until a
    // reference is set.
    COMPARE_MARKERS(m_page->meter(), -12, -5, -11);

    m_page->setRelativeValue(-20);
    QCOMPARE(SettingsManager::instance()->relativeValue(), -20.0);
    // Reading minus -20 for each marker: -12 + 20 = 8, -5 + 20 = 15 and -11 + 20 = 9.
    COMPARE_MARKERS(m_page->meter(), 8, 15, 9);
    // In relative mode the label otherwise used for the average's caption carries the reference.
    QCOMPARE(labelText(m_page->display(), "avgLabel"), QString("Reference: -20.00 dBm"));

    // A reference set through the hub arrives the same way.
    SettingsManager::instance()->setRelativeValue(-5);
    // wireLikeTheShell() makes no connection for the reference, so the page has to listen to the
    // hub for it by itself.
    QCOMPARE(m_page->relativeValue(), -5.0);
    COMPARE_MARKERS(m_page->meter(), -7, 0, -6);

    // Outside relative mode the reference moves no marker.
    m_page->setRelativeEnabled(false);
    // The reference is still stored while relative mode is off, but the meter stays on the
    // absolute readings.
    m_page->setRelativeValue(-30);
    COMPARE_MARKERS(m_page->meter(), -12, -5, -11);
}

// Switching on from the column makes the present realtime reading the reference, so the display
// starts at zero: -7.5 + 7.5 = 0, -3 + 7.5 = 4.5 and -7 + 7.5 = 0.5.
void TestContinuousWidget::relativeFromTheColumnTakesTheReference()
{
    makePage();
    m_page->setMeasurement(-7.5, -3, -7);
    QTest::mouseClick(panelItem("relativeSwitch"), Qt::LeftButton);

    SettingsManager *hub = SettingsManager::instance();
    QVERIFY(hub->relative());
    // The mode is held twice in the hub, as a setting of its own and inside the graph
    // configuration. Both have to change together.
    QVERIFY(hub->graphConfig().relativeMode);
    QVERIFY(m_page->relativeEnabled());
    QCOMPARE(m_page->relativeValue(), -7.5);
    QCOMPARE(hub->relativeValue(), -7.5);
    QCOMPARE(m_page->chart()->relativeValue(), -7.5);
    QVERIFY(!panelItem("setToRefBtn")->isHidden());
    COMPARE_MARKERS(m_page->meter(), 0, 4.5, 0.5);

    // Set to Ref goes to the shell, which takes the reference.
    QSignalSpy toRef(m_page, &ContinuousWidget::toRefClicked);
    QTest::mouseClick(panelItem("setToRefBtn"), Qt::LeftButton);
    // The page only passes the click on as its own signal.
    QCOMPARE(toRef.count(), 1);

    QTest::mouseClick(panelItem("relativeSwitch"), Qt::LeftButton);
    QVERIFY(!hub->relative());
    QVERIFY(!m_page->relativeEnabled());
    // Switching off keeps the last reference, so it is still there for a later switch from the
    // shell.
    QCOMPARE(m_page->relativeValue(), -7.5);
    QVERIFY(panelItem("setToRefBtn")->isHidden());
}

void TestContinuousWidget::relativeFromTheShellKeepsTheReference()
{
    makePage();
    m_page->setRelativeValue(-3);
    m_page->setMeasurement(-7.5, -3, -7);
    // The counterpart of the test above: the mode comes from the hub and not from the column, so
    // the reference of -3 stays and is not replaced by the reading of -7.5. The markers are -7.5 +
    // 3 = -4.5, -3 + 3 = 0 and -7 + 3 = -4.
    SettingsManager::instance()->setRelative(true);
    QVERIFY(m_page->relativeEnabled());
    QCOMPARE(m_page->relativeValue(), -3.0);
    QCOMPARE(SettingsManager::instance()->relativeValue(), -3.0);
    COMPARE_MARKERS(m_page->meter(), -4.5, 0, -4);
}

void TestContinuousWidget::setterRules()
{
    makePage();
    QSignalSpy counts(m_page, &ContinuousWidget::avgCountChanged);
    QSignalSpy gates(m_page, &ContinuousWidget::gateChanged);

    m_page->setAvgCount(4);
    m_page->setAvgCount(4);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(m_page->avgCount(), 4);

    m_page->setGate(3);
    QCOMPARE(m_page->gate(), 5);
    // 3 is raised to 5 before it is compared with the gate held. The gate is 5 already, so nothing
    // has changed and no signal comes.
    QCOMPARE(gates.count(), 0);
    m_page->setGate(50);
    m_page->setGate(50);
    // Two calls with 50 and one signal: the second finds the value in place.
    QCOMPARE(gates.count(), 1);
    QCOMPARE(panel()->gateMs(), 50);

    m_page->setWindowMs(0);
    QCOMPARE(m_page->windowMs(), 5);
    QCOMPARE(labelText(m_page->display(), "avgCountLabel"), QString("Window: 5 ms"));

    m_page->setOffset(2.25);
    QCOMPARE(panel()->offset(), 2.25);
    QCOMPARE(labelText(m_page->display(), "offsetLabel"), QString("Level Offset: 2.25 dB"));
    // Puts a wrong value into the column alone, as a marker. If the page passed the next offset
    // on, the 9 would be overwritten.
    panel()->setOffset(9, "dB");
    // Different from 2.25 only by rounding, so the page has to take it as the same offset and do
    // nothing.
    m_page->setOffset(2.25 + 1e-15);
    QCOMPARE(panel()->offset(), 9.0);

    m_page->setUnit("Watt");
    QCOMPARE(m_page->meter()->unit(), QString("Watt"));
    QCOMPARE(panel()->unit(), QString("Watt"));

    m_page->setFrequency(915, "MHz");
    QCOMPARE(m_page->frequencyUnit(), QString("MHz"));
    QCOMPARE(panel()->frequency(), 915.0);

    m_page->setStatus("SIMULATION");
    QCOMPARE(labelText(m_page->display(), "statusLabel"), QString("SIMULATION"));
}

void TestContinuousWidget::peakSkippedWhenUnchanged()
{
    makePage();
    m_page->setPkValue(-5);
    // Only the peak has been set; the other two markers are still at zero.
    COMPARE_MARKERS(m_page->meter(), 0, -5, 0);
    // Sets the meter behind the page's back, so that a peak passed on again would be seen
    // replacing the 3.
    m_page->meter()->setMeasuredValue(3);
    // Equal to the peak held but for rounding. The page skips it, so the meter keeps the 3 while
    // the read-out still shows -5.
    m_page->setPkValue(-5 * (1 + 1e-14));
    QCOMPARE(markers(m_page->meter()).peak, 3.0);
    QCOMPARE(labelText(m_page->display(), "pkValueLabel"), QString("-5.00"));

    // The average is always passed on.
    m_page->setAvgValue(-8);
    // The same trick with the opposite outcome: the equal average is sent again and overwrites the
    // 3.
    m_page->meter()->setAverageValue(3);
    m_page->setAvgValue(-8);
    QCOMPARE(markers(m_page->meter()).average, -8.0);
}

void TestContinuousWidget::columnEditsReachTheHub()
{
    makePage();
    SettingsManager *hub = SettingsManager::instance();
    // The window is 500 at this point, so a gate of 100 fits and reaches the column alone.
    hub->setGate(100);
    QCOMPARE(panel()->gateMs(), 100);

    // A window typed below the gate takes the gate down in the hub too.
    QTest::mouseClick(panelItem("avgCountEdit"), Qt::LeftButton);
    type("50");
    QTest::mouseClick(unitButton("ms"), Qt::LeftButton);
    QCOMPARE(hub->windowMs(), 50);
    // The column announces the gate of 50 before the window of 50, so the hub never has to hold a
    // window below its gate. Both values then come back to the page and the column.
    QCOMPARE(hub->gate(), 50);
    QCOMPARE(m_page->windowMs(), 50);
    QCOMPARE(m_page->gate(), 50);
    // 50 ms / 50 ms = 1, worked out from both new values and not from the old gate of 100.
    QCOMPARE(m_page->avgCount(), 1);
    QCOMPARE(panel()->windowMs(), 50);
    QCOMPARE(panel()->gateMs(), 50);

    QTest::mouseClick(panelItem("offsetEdit"), Qt::LeftButton);
    type("3.5");
    QTest::mouseClick(unitButton("dB"), Qt::LeftButton);
    QCOMPARE(hub->offset(), 3.5);
    QCOMPARE(m_page->offset(), 3.5);
    QCOMPARE(labelText(m_page->display(), "offsetLabel"), QString("Level Offset: 3.50 dB"));

    QTest::mouseClick(panelItem("frequencyEdit"), Qt::LeftButton);
    type("2400");
    QTest::mouseClick(unitButton("MHz"), Qt::LeftButton);
    // 2400 MHz is shown as 2.4 GHz. The hub already works in GHz, so it gets the value and no
    // change of unit.
    QCOMPARE(hub->frequency(), 2.4);
    QCOMPARE(hub->frequencyUnit(), QString("GHz"));

    QTest::mouseClick(panelItem("frequencyEdit"), Qt::LeftButton);
    type("0.5");
    QTest::mouseClick(unitButton("GHz"), Qt::LeftButton);
    QCOMPARE(hub->frequencyUnit(), QString("MHz"));
    // 0.5 GHz becomes 500 MHz. The unit reaches the hub first and converts the old 2.4 GHz; the
    // typed 500 then replaces the result. In the other order 500 would be read as GHz and cut to
    // the hub's limit.
    QCOMPARE(hub->frequency(), 500.0);
    QCOMPARE(panel()->frequencyUnit(), QString("MHz"));
    QCOMPARE(panel()->frequency(), 500.0);

    // Emitted directly in place of picking an entry in the unit list; what is tested is the way
    // from the signal to the hub, the page and the meter.
    emit panel()->unitChanged("Watt");
    QCOMPARE(hub->unit(), QString("Watt"));
    QCOMPARE(m_page->unit(), QString("Watt"));
    QCOMPARE(m_page->meter()->unit(), QString("Watt"));
}

void TestContinuousWidget::columnShowsWhatTheHubStored()
{
    makePage();
    SettingsManager *hub = SettingsManager::instance();
    // A meter that takes more than the hub keeps: the edits let the user type
    // past the hub's limits.
    m_page->setOffsetRange(-200, 200);
    m_page->setFrequencyRange(1e7, 5e10);
    auto *offsetEdit = panel()->findChild<Profile::TabletNumEdit *>("offsetEdit");
    auto *frequencyEdit = panel()->findChild<Profile::TabletNumEdit *>("frequencyEdit");

    // The second time the hub already holds its limit and says nothing.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(offsetEdit, Qt::LeftButton);
        type("150");
        QTest::mouseClick(unitButton("dB"), Qt::LeftButton);
        // The edit lets 150 through, as its range now goes to 200, and the hub cuts it to its own
        // limit of 100.
        QCOMPARE(hub->offset(), 100.0);
        QCOMPARE(m_page->offset(), 100.0);
        QCOMPARE(labelText(m_page->display(), "offsetLabel"), QString("Level Offset: 100.00 dB"));
        // In the second round the hub goes from 100 to 100 and emits nothing. The page therefore
        // has to write the stored value back into the edit itself, or the edit would keep showing
        // 150.
        QCOMPARE(offsetEdit->value(), 100.0);

        QTest::mouseClick(frequencyEdit, Qt::LeftButton);
        type("45");
        QTest::mouseClick(unitButton("GHz"), Qt::LeftButton);
        QCOMPARE(hub->frequency(), 40.0);
        // The same for the frequency: 45 GHz is within the meter's 50 but beyond the hub's 40.
        QCOMPARE(frequencyEdit->value(), 40.0);
        QCOMPARE(frequencyEdit->unit(), QString("GHz"));
    }
}

void TestContinuousWidget::hubChangesReachTheColumn()
{
    makePage();
    SettingsManager *hub = SettingsManager::instance();
    hub->setFrequency(3.5);
    QCOMPARE(panel()->frequency(), 3.5);
    hub->setFrequencyUnit("kHz");
    QCOMPARE(panel()->frequencyUnit(), QString("kHz"));
    // Changing the unit keeps the frequency and converts the number: 3.5 GHz is 3500000 kHz. The
    // column has to take over both together.
    QCOMPARE(panel()->frequency(), 3500000.0);
    QCOMPARE(m_page->frequencyUnit(), QString("kHz"));
    hub->setOffset(-4);
    QCOMPARE(panel()->offset(), -4.0);
    hub->setGate(200);
    QCOMPARE(panel()->gateMs(), 200);
    // A gate of 200 still fits in the window of 500, so the window is not touched.
    QCOMPARE(panel()->windowMs(), 500);
    hub->setWindowMs(1500);
    QCOMPARE(panel()->windowMs(), 1500);
    // 1500 / 200 = 7.5, rounded to 8 and not cut to 7.
    QCOMPARE(m_page->avgCount(), 8);

    // The meter's limits are given to the page, which hands them to its column.
    m_page->setFrequencyRange(1e7, 1.8e10);
    m_page->setOffsetRange(-50, 50);
    m_page->setAvgCountRange(1, 4);
    QCOMPARE(panel()->maxAvgCount(), 4);
}

void TestContinuousWidget::graphDialogOpensOnce()
{
    SettingsManager::instance()->setStatistics(true);
    makePage();
    QVERIFY(!m_page->graphDialog());
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    // The dialog deletes itself when closed. A guarded pointer lets the test see that happen
    // instead of holding a dangling address.
    QPointer<GraphSettingsDialog> dialog = m_page->graphDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // The parent is the main window and not the page, so deleting the page does not take the
    // dialog along by itself; destroyedWithTheDialogOpen() tests that case.
    QCOMPARE(dialog->parentWidget(), m_window.get());

    // A click while the dialog is open must come back to the same one. The count over the window's
    // children would show a second dialog even if the page had lost track of the first.
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    QCOMPARE(m_page->graphDialog(), dialog.data());
    QCOMPARE(m_window->findChildren<GraphSettingsDialog *>().size(), 1);

    dialog->close();
    // WA_DeleteOnClose deletes through the event loop, so the pointer turns null only after events
    // have run.
    QTRY_VERIFY(!dialog);
    QVERIFY(!m_page->graphDialog());
    // With the old dialog gone the page has to make a new one, so it must not hold on to the
    // closed one.
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    QVERIFY(m_page->graphDialog());
    m_page->graphDialog()->close();
}

void TestContinuousWidget::rangeEditsAreDebounced()
{
    SettingsManager::instance()->setStatistics(true);
    makePage();
    StatisticsChartWidget *chart = m_page->chart();
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    GraphSettingsDialog *dialog = m_page->graphDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton *>("graphPinBtn")->setChecked(true);
    // Waits past the debounce, so the first push cannot be counted among the saves spied on below.
    QTest::qWait(ContinuousWidget::rangeDebounceMs + 100); // the binding's own push
    QSignalSpy graphSaved(SettingsManager::instance(), &SettingsManager::graphSettingsChanged);

    // A scale edit reaches the chart at once.
    QTest::mouseClick(card(dialog, "Scale/Div"), Qt::LeftButton);
    press("btnUp");
    press("btnEsc");
    // One step up from the default of 10. Checked without waiting, since the delay applies to the
    // time range alone.
    QCOMPARE(chart->graphConfig().absolute.scalePerGrid, 11.0);
    QCOMPARE(SettingsManager::instance()->graphConfig().absolute.scalePerGrid, 11.0);
    // The scale edit has saved too; cleared so that the count below covers the range edits alone.
    graphSaved.clear();

    // Three range edits 100 ms apart reach it once, after the last.
    QElapsedTimer sinceLast;
    // Each step adds a minute: 60000, 120000, 180000, 240000. The pauses of 100 ms are shorter
    // than the debounce, so each edit starts the wait afresh and the chart stays at 60000
    // throughout the loop.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::qWait(100);
        QTest::mouseClick(card(dialog, "Max Time Range"), Qt::LeftButton);
        press("btnUp");
        press("btnEsc");
        // Restarted after each edit, so the time read later counts from the last one.
        sinceLast.start();
        QCOMPARE(chart->graphConfig().absolute.xAxisRangeMs, 60000);
    }
    // The dialog follows at once; only the chart and the hub wait.
    QCOMPARE(dialog->range(), 240000);
    QTRY_COMPARE(chart->graphConfig().absolute.xAxisRangeMs, 240000);
    QVERIFY(sinceLast.elapsed() >= ContinuousWidget::rangeDebounceMs);
    // One save for three edits, and it holds the last value. The values in between never reach the
    // hub.
    QCOMPARE(graphSaved.count(), 1);
    QCOMPARE(SettingsManager::instance()->graphConfig().absolute.xAxisRangeMs, 240000);
    dialog->close();
}

void TestContinuousWidget::pendingRangeKeepsToItsMode()
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setStatistics(true);
    makePage();
    StatisticsChartWidget *chart = m_page->chart();
    // Opens the dialog, pins it and lets the binding's first push pass, so that afterwards only
    // the test's own edit is waiting.
    auto openPinned = [this] {
        QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
        GraphSettingsDialog *dialog = m_page->graphDialog();
        dialog->findChild<QPushButton *>("graphPinBtn")->setChecked(true);
        QTest::qWait(ContinuousWidget::rangeDebounceMs + 100); // the binding's own push
        return dialog;
    };
    // One step on the range card with the given key, leaving the edit waiting for its debounce
    // when it returns.
    auto stepRange = [](GraphSettingsDialog *dialog, const char *key) {
        QTest::mouseClick(card(dialog, "Max Time Range"), Qt::LeftButton);
        press(key);
        press("btnEsc");
    };
    // Long enough for a waiting edit to have landed if it was going to.
    const int settle = ContinuousWidget::rangeDebounceMs + 200;

    // The mode switches (here from the minibar) while an edit waits, the
    // dialog still open: the edit stays with the mode it was made in.
    GraphSettingsDialog *dialog = openPinned();
    stepRange(dialog, "btnUp");
    hub->setRelative(true);
    // The dialog already shows the relative range, which is still 60000, while the 120000 typed a
    // moment ago waits for the absolute one.
    QCOMPARE(dialog->range(), 60000);
    QTest::qWait(settle);
    // The edit is saved under the mode it was made in. A page that looked up the mode only when
    // the delay ran out would have put 120000 into the relative range.
    QCOMPARE(hub->graphConfig().absolute.xAxisRangeMs, 120000);
    QCOMPARE(hub->graphConfig().relative.xAxisRangeMs, 60000);
    QCOMPARE(chart->graphConfig().relative.xAxisRangeMs, 60000);

    // The same with the dialog gone before the switch.
    stepRange(dialog, "btnDown");
    dialog->close();
    QTRY_VERIFY(!m_page->graphDialog());
    hub->setRelative(false);
    QTest::qWait(settle);
    QCOMPARE(hub->graphConfig().relative.xAxisRangeMs, 59000);
    QCOMPARE(hub->graphConfig().absolute.xAxisRangeMs, 120000);
    // The chart has gone back to the absolute set and shows the 120000 saved for it in the first
    // part, not the relative 59000.
    QCOMPARE(chart->graphConfig().absolute.xAxisRangeMs, 120000);

    // A preset applied while an edit waits is the newer word.
    dialog = openPinned();
    stepRange(dialog, "btnUp");
    dialog->close();
    QTRY_VERIFY(!m_page->graphDialog());
    // Starts from what the hub holds and changes only the absolute range. The edit waiting at this
    // point is 120000 + 60000 = 180000.
    GraphConfig preset = hub->graphConfig();
    preset.absolute.xAxisRangeMs = 300000;
    hub->setGraphConfig(preset);
    // Has to drop the waiting edit as well as read the hub. Otherwise the 180000 would overwrite
    // the preset's 300000 during the wait that follows.
    m_page->reloadGraphConfig();
    QTest::qWait(settle);
    QCOMPARE(hub->graphConfig().absolute.xAxisRangeMs, 300000);
    QCOMPARE(chart->graphConfig().absolute.xAxisRangeMs, 300000);
}

void TestContinuousWidget::dialogFollowsRelativeModeAndReload()
{
    SettingsManager *hub = SettingsManager::instance();
    GraphConfig config;
    // The values are the time range in ms, the scale per division and the offset, as the checks
    // further down show. All differ from the absolute set, so it is clear which set the dialog
    // displays.
    config.relative = {5000, 2, 10};
    hub->setGraphConfig(config);
    hub->setStatistics(true);
    makePage();
    m_page->reloadGraphConfig();
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    GraphSettingsDialog *dialog = m_page->graphDialog();
    dialog->findChild<QPushButton *>("graphPinBtn")->setChecked(true);
    QCOMPARE(dialog->scale(), 10.0);

    // Only the mode changes and the dialog stays open, so it has to swap its three values for the
    // relative set by itself.
    m_page->setRelativeEnabled(true);
    QCOMPARE(dialog->scale(), 2.0);
    QCOMPARE(dialog->offset(), 10.0);
    QCOMPARE(dialog->range(), 5000);
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("5 s"));

    // A preset applied by the shell reaches the chart and the open dialog.
    config.relative = {3600000, 5, 0};
    config.relativeMode = true;
    hub->setGraphConfig(config);
    // Storing the preset in the hub is one step and loading it into the page is another; this call
    // brings it to the chart and the open dialog.
    m_page->reloadGraphConfig();
    QCOMPARE(m_page->chart()->graphConfig().relative.scalePerGrid, 5.0);
    QCOMPARE(dialog->scale(), 5.0);
    QCOMPARE(dialog->offset(), 0.0);
    // The card picks a unit that suits the value: 3600000 ms reads "1 h", as 5000 ms read "5 s"
    // before.
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("1 h"));
    dialog->close();
}

void TestContinuousWidget::destroyedWithTheDialogOpen()
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setStatistics(true);
    makePage();
    QTest::mouseClick(panelItem("graphBtn"), Qt::LeftButton);
    QPointer<GraphSettingsDialog> dialog = m_page->graphDialog();
    dialog->findChild<QPushButton *>("graphPinBtn")->setChecked(true);
    QTest::qWait(ContinuousWidget::rangeDebounceMs + 100);

    // A range edit waits for its debounce, and the keypad is open on
    // another card, when the page goes.
    QTest::mouseClick(card(dialog, "Max Time Range"), Qt::LeftButton);
    press("btnUp");
    press("btnEsc");
    QTest::mouseClick(card(dialog, "Offset"), Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    type("5");
    // Taken while the range edit still waits, so it does not contain that edit. Whatever the hub
    // takes up after the page is gone shows as a difference.
    const GraphConfig before = hub->graphConfig();

    // Deletes the page and its column directly, with no closing step before it, so the clean-up
    // has to happen in the destructors.
    delete m_window->takeCentralWidget();
    QVERIFY(!m_page);
    // The dialog belongs to the main window, so it is gone here only because the page removes it.
    // This is checked without running events, which means it goes at once and not later.
    QVERIFY(!dialog);
    QVERIFY(!keypad()->isVisible());
    // A confirm key that arrives late must find no receiver: the card the keypad was working for
    // no longer exists.
    press("btnOk");
    QTest::qWait(ContinuousWidget::rangeDebounceMs + 100);
    // Compared as JSON, so one check covers the whole configuration: neither the waiting range nor
    // the typed offset of 5 got through.
    QCOMPARE(hub->graphConfig().toJson(), before.toJson());
    // Here the waiting edit is dropped. In pendingRangeKeepsToItsMode() closing the dialog alone
    // still let it be saved, as the page was there to do it.
    QCOMPARE(hub->graphConfig().absolute.xAxisRangeMs, 60000);
}

void TestContinuousWidget::backgroundFollowsTheTheme()
{
    makePage();
    m_page->resize(600, 400);
    // Reads a pixel near the bottom left corner. DrawWindowBackground without DrawChildren leaves
    // the read-out, the meter and the chart out of the picture, so the colour is the page's own.
    auto centre = [this] {
        QImage image(m_page->size(), QImage::Format_ARGB32);
        m_page->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image.pixelColor(2, image.height() - 2);
    };
    // Set outright and not taken for granted, so the change to the light theme below is a real one
    // for the page that already exists.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    QCOMPARE(centre(), QColor(0, 0, 0));
    ThemeManager::instance()->setTheme(ThemeManager::Light);
    QCOMPARE(centre(), QColor(0xF4, 0xF4, 0xF4));
}

// Supplies main() and the application object. The moc output follows because the class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestContinuousWidget)
#include "tst_continuouswidget.moc"
