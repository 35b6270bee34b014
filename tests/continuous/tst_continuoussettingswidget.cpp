// The measurement settings column: window and gate coupling as the signal
// sequences it emits, the window's unit display, the ranges taken from the
// meter, and paging. Values are typed on the real keypad.

#include "configdir.h"
#include "continuoussettingswidget.h"
#include "guicontext.h"
#include "keypaddriver.h"
#include "numeditadapter.h"
#include "tabletlabelbutton.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace KeypadDriver;
using Continuous::Internal::ContinuousSettingsWidget;
using Profile::TabletNumEdit;

namespace {

// Both ends of an edit's limits in one unit. Named fields let a test compare the upper end alone,
// as malformedRangesAreIgnored() does.
struct Range
{
    double min;
    double max;
};

// Every signal of the column as text, in the order emitted.
class ColumnRecorder : public QObject
{
public:
    // The recorder is the context object of the connections, so deleting it ends them without
    // touching the column. The order of the entries matters as much as their text: the coupling
    // tests compare whole sequences.
    explicit ColumnRecorder(ContinuousSettingsWidget *column)
    {
        using C = ContinuousSettingsWidget;
        // The outer lambda fixes the signal's name and returns a generic slot, so one helper
        // serves number, bool and text arguments. QVariant writes the value as the expected lists
        // spell it: 50 as "50", 18.0 as "18", false as "false". The name is kept as a bare
        // pointer, which holds because string literals live as long as the program.
        auto text = [this](const char *name) {
            return [this, name](auto value) {
                add(name, QVariant(value).toString());
            };
        };
        // For signals without an argument: the empty value makes add() leave out the brackets.
        auto bare = [this](const char *name) {
            return [this, name] {
                add(name, QString());
            };
        };
        connect(column, &C::frequencyChanged, this, text("frequencyChanged"));
        connect(column, &C::frequencyUnitChanged, this, text("frequencyUnitChanged"));
        connect(column, &C::offsetChanged, this, text("offsetChanged"));
        connect(column, &C::avgCountChanged, this, text("avgCountChanged"));
        connect(column, &C::windowMsChanged, this, text("windowMsChanged"));
        connect(column, &C::gateChanged, this, text("gateChanged"));
        connect(column, &C::unitChanged, this, text("unitChanged"));
        connect(column, &C::relativeToggled, this, text("relativeToggled"));
        connect(column, &C::setToRefClicked, this, bare("setToRefClicked"));
        connect(column, &C::zeroClicked, this, bare("zeroClicked"));
        connect(column, &C::calibrateClicked, this, bare("calibrateClicked"));
        connect(column, &C::statisticsToggled, this, text("statisticsToggled"));
        connect(column, &C::graphClicked, this, bare("graphClicked"));
    }

    QStringList entries;

private:
    void add(const char *name, const QString &value)
    {
        // "windowMsChanged" with "50" becomes "windowMsChanged(50)", while an empty value leaves
        // "zeroClicked" alone. A text signal that carried an empty string would therefore read
        // like one without an argument.
        entries << (value.isEmpty() ? QString::fromLatin1(name)
                                    : QStringLiteral("%1(%2)").arg(QLatin1String(name), value));
    }
};

} // namespace

// The window and the temporary folder last for the whole run, while the column and its recorder
// are new for each test and each data row, so no row depends on what an earlier one typed.
class TestContinuousSettingsWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void typedWindowAndGate_data();
    void typedWindowAndGate();
    void pageSetters_data();
    void pageSetters();
    void windowUnitDisplay_data();
    void windowUnitDisplay();
    void windowUnitRules();
    void averageCountRangeLimitsTheWindow();
    void malformedRangesAreIgnored();
    void frequencyRangeFromTheMeter();
    void frequencyTypedInAnotherUnit();
    void buttonsAndSwitches();
    void paging_data();
    void paging();
    void pagingFollowsResize();

private:
    TabletNumEdit *edit(const char *name) const
    {
        // Gives null for an unknown name, and the callers use the result unchecked, so a control
        // renamed in the column must be renamed here too.
        return m_column->findChild<TabletNumEdit *>(QString::fromLatin1(name));
    }
    QWidget *item(const QString &name) const { return m_column->findChild<QWidget *>(name); }
    QString valueText(const char *editName) const
    {
        // The text the user sees, unit included. The tests compare it beside value() and
        // windowMs() because the display picks its own unit: 1500 ms is shown as "1.5 s".
        return edit(editName)->findChild<QLabel *>(QStringLiteral("valueLabel"))->text();
    }
    // Opens the keypad on the edit, types the keys and confirms with the
    // unit button.
    void typeInto(const char *editName, const QString &keys, const QString &unit);
    Range windowRange(const QString &unit) const;

    // Declared before the window and so destroyed after it: the folder outlives the widgets.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<QMainWindow> m_window;
    // A child of the central widget, but cleanup() deletes it itself after each test instead of
    // leaving it to the window.
    ContinuousSettingsWidget *m_column = nullptr;
    ColumnRecorder *m_recorder = nullptr;
};

void TestContinuousSettingsWidget::initTestCase()
{
    // The column asks the settings hub for its frequency units; keep the hub
    // away from any real configuration folder.
    m_appDir = std::make_unique<QTemporaryDir>();
    // Set before the first column is built, because the hub is one instance for the whole run.
    setApplicationDirOverride(m_appDir->path());
    m_window = std::make_unique<QMainWindow>();
    m_window->setCentralWidget(new QWidget);
    new QVBoxLayout(m_window->centralWidget());
    m_window->resize(600, 900);
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    m_window->show();
    // typeInto() checks isVisible(), which is true only when the widget and its ancestors are
    // shown, so the window has to be up before the first test.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestContinuousSettingsWidget::init()
{
    m_column = new ContinuousSettingsWidget;
    // Parented but not added to the central layout, so the layout never resizes it and the paging
    // tests decide its height. setParent() also leaves a widget hidden, which is why show() is
    // called below.
    m_column->setParent(m_window->centralWidget());
    m_column->move(0, 0);
    // Ten items need 10 x 75 + 9 x 3 = 777 pixels. At 900 the column shows them without paging,
    // and tests that do not resize it can click a control directly.
    m_column->resize(ContinuousSettingsWidget::columnWidth, 900);
    m_column->show();
    // Connected last, so nothing the column emits while it is set up gets into the entries.
    m_recorder = new ColumnRecorder(m_column);
}

void TestContinuousSettingsWidget::cleanup()
{
    // Closed before the column goes, so that it does not stay open on an edit that is about to be
    // deleted.
    keypad()->hide();
    delete m_recorder;
    delete m_column;
    m_column = nullptr;
}

// Follows the user's path from the click on the edit to the confirming unit button, so limits,
// rounding and coupling run as they do in use. QVERIFY returns from the function it stands in:
// after a failure here the caller still goes on to its own comparisons.
void TestContinuousSettingsWidget::typeInto(const char *editName, const QString &keys,
                                            const QString &unit)
{
    TabletNumEdit *target = edit(editName);
    // An edit on another page of the column is hidden and cannot be clicked, so this fails early
    // with a clear place.
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    type(keys);
    QPushButton *button = unitButton(unit);
    QVERIFY2(button, qPrintable("no unit button " + unit));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!keypad()->isVisible());
}

Range TestContinuousSettingsWidget::windowRange(const QString &unit) const
{
    // The limits are kept by the edit's adapter and come out converted to the unit asked for: 5 to
    // 50 ms reads as 5000 to 50000 in us. The test can thus see the limit without typing a value
    // beyond it.
    auto *adapter = dynamic_cast<Profile::NumEditAdapter *>(edit("avgCountEdit")->adapter());
    const QPair<double, double> range = adapter->range(unit);
    return {range.first, range.second};
}

// Looks at a fresh column before any setter has run, so the values checked here are its own
// defaults: 1 GHz, 0 dB, a 500 ms window and a 5 ms gate. Other tests start from these.
void TestContinuousSettingsWidget::form()
{
    QCOMPARE(m_column->objectName(), QString("continuousSettingsPanel"));
    QCOMPARE(m_column->minimumWidth(), 130);
    QCOMPARE(m_column->maximumWidth(), 130);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    QVERIFY(m_column->testAttribute(Qt::WA_StyledBackground));

    const QStringList names
        = {"frequencyEdit", "offsetEdit",     "avgCountEdit", "gateEdit",     "unitCombo",
           "zeroBtn",       "relativeSwitch", "setToRefBtn",  "calibrateBtn", "statisticsBtn",
           "graphBtn",      "prevBtn",        "nextBtn"};
    auto *layout = qobject_cast<QVBoxLayout *>(m_column->layout());
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 3);
    for (int i = 0; i < names.size(); ++i) {
        QWidget *control = item(names.at(i));
        QVERIFY2(control, qPrintable(names.at(i)));
        // Equal minimum and maximum make the size fixed. Together with the spacing of 3 this gives
        // the heights in paging_data(): n items take n x 75 + (n - 1) x 3 pixels.
        QCOMPARE(control->minimumSize(), QSize(130, 75));
        QCOMPARE(control->maximumSize(), QSize(130, 75));
        for (QLabel *label : control->findChildren<QLabel *>()) {
            QCOMPARE(label->alignment(), Qt::AlignCenter);
            QCOMPARE(label->maximumWidth(), 130);
        }
    }
    // Layout order: the eleven controls, the spacer, then the paging buttons.
    QCOMPARE(layout->indexOf(item("frequencyEdit")), 0);
    // indexOf() gives -1 for a widget outside the layout, so index 10 proves both that the button
    // is in the layout and that ten entries come before it.
    QCOMPARE(layout->indexOf(item("graphBtn")), 10);
    // spacerItem() is null for a widget entry. The spacer takes up spare height and so keeps the
    // paging buttons at the bottom.
    QVERIFY(layout->itemAt(11)->spacerItem());
    QCOMPARE(layout->indexOf(item("prevBtn")), 12);
    QCOMPARE(layout->indexOf(item("nextBtn")), 13);

    QCOMPARE(edit("frequencyEdit")->name(), QString("Frequency"));
    QCOMPARE(edit("avgCountEdit")->name(), QString("Window"));
    QCOMPARE(qobject_cast<QPushButton *>(item("setToRefBtn"))->text(), QString("Set to Ref"));
    QCOMPARE(valueText("frequencyEdit"), QString("1 GHz"));
    QCOMPARE(valueText("offsetEdit"), QString("0.00 dB"));
    QCOMPARE(valueText("avgCountEdit"), QString("500 ms"));
    QCOMPARE(valueText("gateEdit"), QString("5 ms"));
    QCOMPARE(edit("frequencyEdit")->units(), QStringList({"GHz", "MHz", "kHz", "Hz"}));
    // isHidden() tells whether the widget itself was hidden, whatever its parents do. The graph
    // button appears once setGraphButtonVisible(true) is called; no row of paging_data() expects
    // the calibrate button.
    QVERIFY(item("calibrateBtn")->isHidden());
    QVERIFY(item("graphBtn")->isHidden());
}

// The rule behind the rows is that a listener applying the signals one by one never holds a gate
// above its window. From 500/100, typing a window of 50 passes through 500/50 to 50/50; from
// 100/5, typing a gate of 200 passes through 200/5 to 200/200. The reverse order would pass
// through 50/100 or 100/200. The avgCountChanged signal follows each window change with the same
// number.
void TestContinuousSettingsWidget::typedWindowAndGate_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("gate");
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QString>("windowShown");
    QTest::addColumn<QString>("gateShown");

    // The gate goes down before the window is announced ...
    QTest::newRow("window below the gate")
        << 500 << 100 << "avgCountEdit"
        << "50"
        << "ms" << QStringList {"gateChanged(50)", "windowMsChanged(50)", "avgCountChanged(50)"}
        << "50 ms"
        << "50 ms";
    // ... and the window goes up before the gate is.
    QTest::newRow("gate above the window")
        << 100 << 5 << "gateEdit"
        << "200"
        << "ms" << QStringList {"windowMsChanged(200)", "avgCountChanged(200)", "gateChanged(200)"}
        << "200 ms"
        << "200 ms";
    // 2 s is announced as 2000, since the signals carry ms whatever unit was typed. The gate of 5
    // still fits and is not announced.
    QTest::newRow("window above the gate")
        << 500 << 5 << "avgCountEdit"
        << "2"
        << "s" << QStringList {"windowMsChanged(2000)", "avgCountChanged(2000)"} << "2 s"
        << "5 ms";
    // A gate that fits leaves the window alone, so neither windowMsChanged nor avgCountChanged may
    // appear.
    QTest::newRow("gate below the window") << 500 << 5 << "gateEdit"
                                           << "10"
                                           << "ms" << QStringList {"gateChanged(10)"} << "500 ms"
                                           << "10 ms";
    // The edit shows the whole ms kept, also when no answer comes back.
    QTest::newRow("window rounds to whole ms")
        << 500 << 5 << "avgCountEdit"
        << "0.0123"
        << "s" << QStringList {"windowMsChanged(12)", "avgCountChanged(12)"} << "12 ms"
        << "5 ms";
    // 5500 us x 0.001 = 5.5 ms, kept as 6. The display moves from us to ms with it, because it is
    // built from the stored whole ms and not from the keys typed.
    QTest::newRow("window rounds half up")
        << 500 << 5 << "avgCountEdit"
        << "5500"
        << "us" << QStringList {"windowMsChanged(6)", "avgCountChanged(6)"} << "6 ms"
        << "5 ms";
    // 5000 us is exactly 5 ms, the lowest window allowed, and equals the gate. Equality satisfies
    // the rule, so no gateChanged comes.
    QTest::newRow("window in us") << 500 << 5 << "avgCountEdit"
                                  << "5000"
                                  << "us"
                                  << QStringList {"windowMsChanged(5)", "avgCountChanged(5)"}
                                  << "5 ms"
                                  << "5 ms";
    // The gate drops from 200 to 7 in one step. It takes the window's exact value, which is
    // possible because 7 is still above the smallest gate of 5.
    QTest::newRow("window below the gate floor")
        << 500 << 200 << "avgCountEdit"
        << "7"
        << "ms" << QStringList {"gateChanged(7)", "windowMsChanged(7)", "avgCountChanged(7)"}
        << "7 ms"
        << "7 ms";
    // The upward coupling starts only above the window: a gate of 100 in a window of 100 is
    // announced alone.
    QTest::newRow("gate the same as the window")
        << 100 << 5 << "gateEdit"
        << "100"
        << "ms" << QStringList {"gateChanged(100)"} << "100 ms"
        << "100 ms";
}

void TestContinuousSettingsWidget::typedWindowAndGate()
{
    QFETCH(int, window);
    QFETCH(int, gate);
    QFETCH(QString, editName);
    QFETCH(QString, keys);
    QFETCH(QString, unit);
    QFETCH(QStringList, emitted);
    QFETCH(QString, windowShown);
    QFETCH(QString, gateShown);

    // A fresh column has a 500 ms window and the largest gate in the table is 200, so setting the
    // gate first cannot move the window. The window set next is never below that gate either.
    m_column->setGate(gate);
    m_column->setWindowMs(window);
    QCOMPARE(m_column->gateMs(), gate);
    QCOMPARE(m_column->windowMs(), window);
    // Leaves only what the typed value causes.
    m_recorder->entries.clear();

    // The byte array is a temporary. It lives until the end of this full expression, so the
    // pointer stays valid for the whole call.
    typeInto(editName.toLatin1().constData(), keys, unit);
    QCOMPARE(m_recorder->entries, emitted);
    QCOMPARE(valueText("avgCountEdit"), windowShown);
    QCOMPARE(valueText("gateEdit"), gateShown);
    // The rule itself, checked for each row whatever sequence led there.
    QVERIFY(m_column->windowMs() >= m_column->gateMs());
}

// Unlike typed values, a value set by the page is not announced back; only the partner that had to
// move is. Setting the window to 20 under a gate of 100 emits gateChanged(20) and no
// windowMsChanged. Without this a value coming from the hub would travel back to it.
void TestContinuousSettingsWidget::pageSetters_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("gate");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("windowAfter");
    QTest::addColumn<int>("gateAfter");

    const QStringList none;
    QTest::newRow("window within range") << 500 << 5 << "window" << 1000 << none << 1000 << 5;
    QTest::newRow("window below the gate")
        << 500 << 100 << "window" << 20 << QStringList {"gateChanged(20)"} << 20 << 20;
    // 0 is raised to 5. The gate is compared with that clamped value, so a gate of 5 stays put and
    // nothing is emitted.
    QTest::newRow("window clamped low") << 500 << 5 << "window" << 0 << none << 5 << 5;
    QTest::newRow("window clamped high") << 500 << 5 << "window" << 9000 << none << 5000 << 5;
    QTest::newRow("gate within the window") << 500 << 5 << "gate" << 50 << none << 500 << 50;
    // 300 is cut to the largest gate, 200, before the window is looked at. Done the other way
    // round, the window would rise to 300.
    QTest::newRow("gate above the window")
        << 100 << 5 << "gate" << 300 << QStringList {"windowMsChanged(200)", "avgCountChanged(200)"}
        << 200 << 200;
    QTest::newRow("gate clamped low") << 500 << 50 << "gate" << 3 << none << 500 << 5;
}

void TestContinuousSettingsWidget::pageSetters()
{
    QFETCH(int, window);
    QFETCH(int, gate);
    QFETCH(QString, call);
    QFETCH(int, value);
    QFETCH(QStringList, emitted);
    QFETCH(int, windowAfter);
    QFETCH(int, gateAfter);

    m_column->setGate(gate);
    m_column->setWindowMs(window);
    m_recorder->entries.clear();

    // The data column names the setter to call, so both directions of the coupling share one test
    // body.
    if (call == "window")
        m_column->setWindowMs(value);
    else
        m_column->setGate(value);
    QCOMPARE(m_recorder->entries, emitted);
    QCOMPARE(m_column->windowMs(), windowAfter);
    QCOMPARE(m_column->gateMs(), gateAfter);
    // The edit has to show the clamped or coupled gate, not just store it: after setGate(3) it
    // reads 5.
    QCOMPARE(edit("gateEdit")->value(), double(gateAfter));
}

// The first two columns are the ms passed in and the ms kept after clamping; the others are what
// the edit makes of the kept value. From 1000 ms on it switches to seconds.
void TestContinuousSettingsWidget::windowUnitDisplay_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("stored");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");

    QTest::newRow("999 ms") << 999 << 999 << 999.0 << "ms"
                            << "999 ms";
    QTest::newRow("1 s") << 1000 << 1000 << 1.0 << "s"
                         << "1 s";
    QTest::newRow("1.5 s") << 1500 << 1500 << 1.5 << "s"
                           << "1.5 s";
    QTest::newRow("5 s") << 5000 << 5000 << 5.0 << "s"
                         << "5 s";
    // Clamping comes before the choice of unit, so 9000 shows as 5 s and not as 9 s.
    QTest::newRow("9000 is 5 s") << 9000 << 5000 << 5.0 << "s"
                                 << "5 s";
    QTest::newRow("0 is 5 ms") << 0 << 5 << 5.0 << "ms"
                               << "5 ms";
    // Stored as 1234 ms and shown with three decimals, so switching to seconds loses no ms.
    QTest::newRow("1234 ms") << 1234 << 1234 << 1.234 << "s"
                             << "1.234 s";
}

void TestContinuousSettingsWidget::windowUnitDisplay()
{
    QFETCH(int, window);
    QFETCH(int, stored);
    QFETCH(double, shown);
    QFETCH(QString, unit);
    QFETCH(QString, text);

    m_column->setWindowMs(window);
    QCOMPARE(m_column->windowMs(), stored);
    QCOMPARE(edit("avgCountEdit")->unit(), unit);
    QCOMPARE(edit("avgCountEdit")->value(), shown);
    QCOMPARE(valueText("avgCountEdit"), text);
    // The gate stays at its default of 5 and no window in the table ends up below that, so even
    // the clamped rows have nothing to announce.
    QVERIFY(m_recorder->entries.isEmpty());
}

void TestContinuousSettingsWidget::windowUnitRules()
{
    using namespace Continuous::Internal;
    // The factor is the number of ms in one of the unit: a typed value is multiplied by it, a
    // limit in ms is divided by it.
    QCOMPARE(windowUnitFactor("us"), 0.001);
    QCOMPARE(windowUnitFactor("ms"), 1.0);
    QCOMPARE(windowUnitFactor("s"), 1000.0);
    QCOMPARE(windowUnitFactor("min"), 60000.0);
    // An unknown unit falls back to the factor of ms instead of 0, which would turn a typed value
    // into nothing.
    QCOMPARE(windowUnitFactor("h"), 1.0);
    QCOMPARE(windowUnitFor(999), QString("ms"));
    QCOMPARE(windowUnitFor(1000), QString("s"));
    QCOMPARE(windowUnitFor(59999), QString("s"));
    // The default window limit is 5000 ms, so the change to minutes is tested on the function
    // directly.
    QCOMPARE(windowUnitFor(60000), QString("min"));
}

// The upper end for a typed window is the largest count times the gate, but at most 5000 ms. The
// lower end stays at 5 ms whatever the gate, because typing a shorter window takes the gate down
// with it.
void TestContinuousSettingsWidget::averageCountRangeLimitsTheWindow()
{
    // The QCOMPAREs return from the lambda only, so the test carries on after a mismatch in one
    // unit.
    auto compareRange = [this](const QString &unit, double min, double max) {
        const Range range = windowRange(unit);
        QCOMPARE(range.min, min);
        QCOMPARE(range.max, max);
    };
    compareRange("ms", 5, 5000);

    m_column->setAvgCountRange(1, 10);
    QCOMPARE(m_column->minAvgCount(), 1);
    QCOMPARE(m_column->maxAvgCount(), 10);
    // One limit seen in four units: 10 x 5 = 50 ms is 50 / 0.001 = 50000 us, 50 / 1000 = 0.05 s
    // and 50 / 60000 min.
    compareRange("us", 5000, 50000);
    compareRange("ms", 5, 50);
    compareRange("s", 0.005, 0.05);
    compareRange("min", 5.0 / 60000, 50.0 / 60000);

    // A typed window above count x gate is held to it by the edit.
    typeInto("avgCountEdit", "100", "ms");
    // 100 ms is cut to 50 before the column sees it, so the entries name 50 and never 100.
    QCOMPARE(m_recorder->entries, QStringList({"windowMsChanged(50)", "avgCountChanged(50)"}));

    // The limit follows the gate the page sets.
    m_column->setGate(100);
    // 10 x 100 = 1000 ms, so the limit has to be worked out again whenever the gate changes, not
    // just when the count range does.
    compareRange("ms", 5, 1000);
    m_column->setGate(5);

    // A count of 0 is raised to 1; the maximum never falls below it.
    m_column->setAvgCountRange(0, 0);
    QCOMPARE(m_column->minAvgCount(), 1);
    QCOMPARE(m_column->maxAvgCount(), 1);
    // 1 x 5 ms: both ends meet, and 5 ms is the one window left to type.
    compareRange("ms", 5, 5);

    // The largest count times the gate does not overflow.
    m_column->setAvgCountRange(1, 2147483647);
    m_column->setGate(200);
    // 2147483647 x 200 does not fit in 32 bits and could wrap to a small or negative limit. The
    // expected upper end is the plain 5000 ms cap.
    compareRange("ms", 5, 5000);
}

// A refused range must leave the earlier one standing. Ranges other than the defaults are set
// first, so that falling back to the defaults would show as well.
void TestContinuousSettingsWidget::malformedRangesAreIgnored()
{
    m_column->setAvgCountRange(1, 10);
    m_column->setOffsetRange(-50, 50);
    m_column->setFrequencyRange(1e7, 1.8e10);
    auto *frequency = dynamic_cast<Profile::NumEditAdapter *>(edit("frequencyEdit")->adapter());
    auto *offset = dynamic_cast<Profile::NumEditAdapter *>(edit("offsetEdit")->adapter());
    // Copies taken before the bad calls; the adapters themselves are asked again afterwards.
    const auto frequencyBefore = frequency->range("Hz");
    const auto offsetBefore = offset->range("dB");
    const Range windowBefore = windowRange("ms");

    // A frequency range has to start above zero, so 0 is refused as well as -1. An offset range
    // may start below zero, as the -50 above shows.
    m_column->setFrequencyRange(0, 40e9);
    m_column->setFrequencyRange(-1, 40e9);
    m_column->setFrequencyRange(5e9, 1e9);
    m_column->setOffsetRange(10, -10);
    // A count of -1 is refused outright, whereas 0 is raised to 1 in
    // averageCountRangeLimitsTheWindow(). Had this range been taken, the largest count checked at
    // the end would be 5.
    m_column->setAvgCountRange(-1, 5);
    m_column->setAvgCountRange(5, 4);
    m_column->setWindowRange(-1, 100);
    m_column->setWindowRange(100, 50);

    QCOMPARE(frequency->range("Hz"), frequencyBefore);
    QCOMPARE(offset->range("dB"), offsetBefore);
    QCOMPARE(offset->range("dB"), qMakePair(-50.0, 50.0));
    QCOMPARE(windowRange("ms").max, windowBefore.max);
    QCOMPARE(m_column->maxAvgCount(), 10);
}

void TestContinuousSettingsWidget::frequencyRangeFromTheMeter()
{
    // The range is given in Hz whatever unit the edit shows. The adapter divides it for each unit:
    // 1e7 Hz is 10 MHz or 0.01 GHz.
    m_column->setFrequencyRange(1e7, 1.8e10);
    auto *adapter = dynamic_cast<Profile::NumEditAdapter *>(edit("frequencyEdit")->adapter());
    QCOMPARE(adapter->range("Hz"), qMakePair(1e7, 1.8e10));
    QCOMPARE(adapter->range("kHz"), qMakePair(1e4, 1.8e7));
    QCOMPARE(adapter->range("MHz"), qMakePair(10.0, 18000.0));
    QCOMPARE(adapter->range("GHz"), qMakePair(0.01, 18.0));

    // The edit holds a typed frequency to the meter's range.
    typeInto("frequencyEdit", "20", "GHz");
    // 20 is cut to 18. That is still shown in GHz, so no unit signal comes before the value.
    QCOMPARE(m_recorder->entries, QStringList({"frequencyChanged(18)"}));
}

void TestContinuousSettingsWidget::frequencyTypedInAnotherUnit()
{
    m_column->setFrequency(2.5, "GHz");
    QCOMPARE(valueText("frequencyEdit"), QString("2.5 GHz"));
    typeInto("frequencyEdit", "0.5", "GHz");
    // 0.5 GHz is below one, so it becomes 500 MHz. The unit has to be announced first: a listener
    // that got 500 while still on GHz would take it for 500 GHz.
    QCOMPARE(m_recorder->entries,
             QStringList({"frequencyUnitChanged(MHz)", "frequencyChanged(500)"}));
    QCOMPARE(m_column->frequencyUnit(), QString("MHz"));
}

void TestContinuousSettingsWidget::buttonsAndSwitches()
{
    // The page's setters only bring the column into line with a state decided elsewhere, so they
    // must stay silent. The two visibility calls also show the buttons clicked below.
    m_column->setRelativeState(true);
    m_column->setStatisticsState(true);
    m_column->setGraphButtonVisible(true);
    m_column->setSetToRefVisible(true);
    QVERIFY(m_recorder->entries.isEmpty());
    auto *relative = m_column->findChild<Profile::TabletSwitchButton *>("relativeSwitch");
    auto *statistics = m_column->findChild<Profile::TabletSwitchButton *>("statisticsBtn");
    QVERIFY(relative->state());
    QVERIFY(statistics->state());

    // The relative switch is clicked twice. It starts on, so its signals read false and then true,
    // which shows that the switch keeps its own state between clicks.
    for (const char *name : {"zeroBtn", "setToRefBtn", "graphBtn", "relativeSwitch",
                             "statisticsBtn", "relativeSwitch"})
        QTest::mouseClick(item(name), Qt::LeftButton);
    QCOMPARE(
        m_recorder->entries,
        QStringList({"zeroClicked", "setToRefClicked", "graphClicked", "relativeToggled(false)",
                     "statisticsToggled(false)", "relativeToggled(true)"}));
}

// Eight items are always in the list; relative mode adds setToRefBtn and statistics adds graphBtn.
// The column pages when the items do not fit: eight need 621 pixels, nine 699 and ten 777.
void TestContinuousSettingsWidget::paging_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("statistics");
    QTest::addColumn<int>("nexts");
    QTest::addColumn<QStringList>("shown");

    // The split is fixed and not filled to the height: at 698 pixels more than five items would
    // fit, yet the first page still ends after the unit.
    const QStringList firstPage
        = {"frequencyEdit", "offsetEdit", "avgCountEdit", "gateEdit", "unitCombo", "nextBtn"};
    // Nine items need 9 x 75 + 8 x 3 = 699 pixels.
    QTest::newRow("nine fit") << 699 << false << true << 0
                              << QStringList {"frequencyEdit",  "offsetEdit",    "avgCountEdit",
                                              "gateEdit",       "unitCombo",     "zeroBtn",
                                              "relativeSwitch", "statisticsBtn", "graphBtn"};
    QTest::newRow("nine, one pixel short") << 698 << false << true << 0 << firstPage;
    QTest::newRow("nine at 500") << 500 << false << true << 0 << firstPage;
    QTest::newRow("nine at 500, Next")
        << 500 << false << true << 1
        << QStringList {"zeroBtn", "relativeSwitch", "statisticsBtn", "graphBtn", "prevBtn"};
    // Three clicks on Next end where one does, so the page number must not run past the last page.
    QTest::newRow("Next stays on the last page")
        << 500 << false << true << 3
        << QStringList {"zeroBtn", "relativeSwitch", "statisticsBtn", "graphBtn", "prevBtn"};
    // Nine items again, but a different nine: setToRefBtn is in and graphBtn is out.
    QTest::newRow("relative, statistics off, Next")
        << 500 << true << false << 1
        << QStringList {"zeroBtn", "relativeSwitch", "setToRefBtn", "statisticsBtn", "prevBtn"};
    // Ten items need 777 pixels, so 600 pages them. The second page then holds five items and
    // Previous, 6 x 75 + 5 x 3 = 465 pixels.
    QTest::newRow("ten, Next") << 600 << true << true << 1
                               << QStringList {"zeroBtn",       "relativeSwitch", "setToRefBtn",
                                               "statisticsBtn", "graphBtn",       "prevBtn"};
    QTest::newRow("ten fit") << 777 << true << true << 0
                             << QStringList {"frequencyEdit",  "offsetEdit",  "avgCountEdit",
                                             "gateEdit",       "unitCombo",   "zeroBtn",
                                             "relativeSwitch", "setToRefBtn", "statisticsBtn",
                                             "graphBtn"};
    QTest::newRow("eight fit") << 621 << false << false << 0
                               << QStringList {"frequencyEdit",  "offsetEdit",   "avgCountEdit",
                                               "gateEdit",       "unitCombo",    "zeroBtn",
                                               "relativeSwitch", "statisticsBtn"};
}

void TestContinuousSettingsWidget::paging()
{
    QFETCH(int, height);
    QFETCH(bool, relative);
    QFETCH(bool, statistics);
    QFETCH(int, nexts);
    QFETCH(QStringList, shown);

    // The height comes first because a resize alone pages only after a delay, as
    // pagingFollowsResize() shows. The visibility calls after it page for the new height at once,
    // so the test need not wait.
    m_column->resize(ContinuousSettingsWidget::columnWidth, height);
    m_column->setSetToRefVisible(relative);
    m_column->setGraphButtonVisible(statistics);
    for (int i = 0; i < nexts; ++i)
        QTest::mouseClick(item("nextBtn"), Qt::LeftButton);

    // Gives the order in which visible names are collected; the rows above must list theirs in the
    // same order.
    const QStringList all
        = {"frequencyEdit", "offsetEdit",     "avgCountEdit", "gateEdit",     "unitCombo",
           "zeroBtn",       "relativeSwitch", "setToRefBtn",  "calibrateBtn", "statisticsBtn",
           "graphBtn",      "prevBtn",        "nextBtn"};
    QStringList visible;
    for (const QString &name : all) {
        // isHidden() sees only what the paging did to this widget, whether or not its parents are
        // shown.
        if (!item(name)->isHidden())
            visible << name;
    }
    QCOMPARE(visible, shown);

    // Previous leads back to the first page.
    if (!item("prevBtn")->isHidden()) {
        // Reached only by rows that end on the second page. As there are two pages, one click must
        // lead to page 0.
        QTest::mouseClick(item("prevBtn"), Qt::LeftButton);
        QCOMPARE(m_column->page(), 0);
        QVERIFY(!item("frequencyEdit")->isHidden());
        QVERIFY(item("prevBtn")->isHidden());
    }
}

void TestContinuousSettingsWidget::pagingFollowsResize()
{
    m_column->setGraphButtonVisible(true);
    QVERIFY(item("nextBtn")->isHidden());
    m_column->resize(ContinuousSettingsWidget::columnWidth, 500);
    // Paging waits for the resizes to settle.
    QVERIFY(item("nextBtn")->isHidden());
    // Runs the event loop until the delayed paging has happened, so the test does not depend on
    // how long the delay is.
    QTRY_VERIFY(!item("nextBtn")->isHidden());
    QVERIFY(item("zeroBtn")->isHidden());

    QTest::mouseClick(item("nextBtn"), Qt::LeftButton);
    QCOMPARE(m_column->page(), 1);
    // Nine items need 699 pixels and fit in 800, so page 1 no longer exists. The column must go
    // back to page 0, or it would show a page that is not there.
    m_column->resize(ContinuousSettingsWidget::columnWidth, 800);
    QTRY_VERIFY(!item("frequencyEdit")->isHidden());
    QCOMPARE(m_column->page(), 0);
    QVERIFY(item("prevBtn")->isHidden());
    QVERIFY(item("nextBtn")->isHidden());
    QVERIFY(!item("graphBtn")->isHidden());
}

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestContinuousSettingsWidget)
#include "tst_continuoussettingswidget.moc"
