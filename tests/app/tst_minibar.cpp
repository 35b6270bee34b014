// The minibar: its read-out, its settings panel against the settings hub,
// zeroing, closing, and its placement and dragging by mouse and by touch.

#include "apptestsupport.h"
#include "detectlabel.h"
#include "keypaddriver.h"
#include "minibar.h"
#include "settingsmanager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace KeypadDriver;

namespace {

// The type defaults to QPushButton, which most callers want, and other widgets name theirs. A
// missing child ends the program with its name, since a function with a return value cannot use
// QVERIFY. Callers therefore get no null pointer.
template<typename T = QPushButton> T *child(const QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// Runs `action` on the menu once it is open; the click that opens it blocks.
void whenMenuOpens(const std::function<void(QMenu *)> &action, int attemptsLeft = 500)
{
    // Looks every 10 ms and arranges the next look itself, so the default of 500 attempts waits
    // about five seconds. If no menu opens, the action is not run and the caller's own check has
    // to fail.
    QTimer::singleShot(10, [action, attemptsLeft] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (attemptsLeft > 0)
                whenMenuOpens(action, attemptsLeft - 1);
            return;
        }
        // The action may close or even delete the menu, so the pointer is guarded. A menu still
        // open afterwards is closed here, because the click that opened it would otherwise not
        // return.
        QPointer<QMenu> guard(menu);
        action(menu);
        if (guard && guard->isVisible())
            guard->close();
    });
}

// A second monitor right of the offscreen screen (800 x 600), plugged in
// while it lives and unplugged when it goes, as the window system reports
// a monitor's coming and going.
class SecondScreen : public QPlatformScreen
{
public:
    // The geometry starts at x = 800, directly at the right edge of the first screen, so the two
    // form one surface without a gap.
    QRect geometry() const override { return m_geometry; }
    QRect availableGeometry() const override { return m_available; }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }

    // The work area shrinks or grows, say for a panel.
    void setAvailableGeometry(const QRect &available)
    {
        // The member changes before the report goes out, so a direct query and the reported value
        // agree. The tests poll for the effect.
        m_available = available;
        QWindowSystemInterface::handleScreenGeometryChange(screen(), m_geometry, m_available);
    }

private:
    QRect m_geometry {800, 0, 800, 600};
    QRect m_available {800, 0, 800, 600};
};

// Plugs the screen in for its own lifetime. A test may unplug it earlier, and the destructor then
// finds a null pointer and does nothing more.
struct PluggedScreen
{
    PluggedScreen()
        : platformScreen(new SecondScreen)
    {
        QWindowSystemInterface::handleScreenAdded(platformScreen);
    }
    ~PluggedScreen() { unplug(); }
    void unplug()
    {
        if (platformScreen)
            QWindowSystemInterface::handleScreenRemoved(platformScreen); // deletes it
        // Cleared because the screen was deleted by the call above. Without this, the destructor
        // would remove it a second time.
        platformScreen = nullptr;
    }

    // Null after unplug(), so the work area can be changed only while the screen is plugged in.
    SecondScreen *platformScreen;
};

// Reads what the user sees on a settings button: the text of the label inside it, value and unit
// together, such as "2.5 GHz".
QString valueText(const QWidget *minibar, const char *edit)
{
    return child(minibar, edit)->findChild<QLabel *>(QStringLiteral("valueLabel"))->text();
}

} // namespace

// Every case gets a new, shown minibar at the same place and a hub with known settings. The hub,
// the keypad and the theme are shared by the whole run, so a case that changes them relies on
// init(), cleanup() or itself to put them back.
class TestMinibar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void display_data();
    void display();
    void stoppedShowsOnlyTheFirstReading();
    void runStateChangesAddNoCachedPixmaps();
    void readoutNeverShowsANumberBesideAnotherUnit();
    void readingThatCannotBeShownLeavesNoNumber_data();
    void readingThatCannotBeShownLeavesNoNumber();
    void hubChangesReachThePanel();
    void windowStateChoosesItsUnit_data();
    void windowStateChoosesItsUnit();
    void typedSettingsReachTheHub_data();
    void typedSettingsReachTheHub();
    void typedOffsetPastTheHubShowsWhatIsHeld();
    void unitChoiceReachesTheHub();
    void relativeSwitchTakesTheLastPower();
    void setToRefTakesTheLastPower();
    void zeroingStates();
    void doubleClickRules();
    void closeAsksTheMainWindow();
    void expandFoldsOutThePanel();
    void growingKeepsItOnTheScreen_data();
    void growingKeepsItOnTheScreen();
    void clamp_data();
    void clamp();
    void mouseDragStaysOnScreenAndStores();
    void clickStoresNothing();
    void pressOnControlsDoesNotDrag();
    void touchDragFollowsTheFinger();
    void screenChangesLeaveNoPartOffTheScreens();
    void keypadOpensUnderTheReadout();
    void keypadClosesWithItsEdit_data();
    void keypadClosesWithItsEdit();
    void verboseSwitchWritesTheTrace();

private:
    // Mouse events go to the native window and not to a widget, so Qt finds the widget under the
    // point as it would for a real mouse. The handle exists once the minibar has been shown, which
    // init() does.
    QWindow *handle() const { return m_minibar->windowHandle(); }
    void pressAt(const QPoint &global)
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    void moveTo(const QPoint &global)
    {
        // The global point is turned into a local one at the moment of the event. While dragging,
        // the window moves under the mouse, and a local point worked out earlier would mean
        // another place on the screen.
        QTest::mouseMove(handle(), handle()->mapFromGlobal(global));
    }
    void releaseAt(const QPoint &global)
    {
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    // A point on the read-out, where a drag may begin. It depends on where the minibar is now: at
    // (300, 100) it is (380, 120). Tests keep the value for one drag and ask again for the next.
    QPoint readoutPoint() const { return m_minibar->mapToGlobal(QPoint(80, 20)); }
    void expand()
    {
        // Clicks only when the panel is folded, since the same button would fold an open panel
        // again.
        if (!m_minibar->isExpanded())
            QTest::mouseClick(child(m_minibar.get(), "minibarExpandBtn"), Qt::LeftButton);
        QVERIFY(m_minibar->isExpanded());
    }

    // Declared before the minibar, so it is destroyed after it and the folder outlives the widget.
    std::unique_ptr<ShellAppFolder> m_folder;
    std::unique_ptr<Minibar> m_minibar;
};

void TestMinibar::initTestCase()
{
    m_folder = std::make_unique<ShellAppFolder>();
    // The icon comparisons in expandFoldsOutThePanel() start from the dark theme and come back to
    // it, so it is set explicitly here.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
}

void TestMinibar::init()
{
    // The hub is filled before the minibar is built, so the panel starts with these values. The
    // unit precedes the frequency because a change of unit restates the number already held.
    SettingsManager *hub = SettingsManager::instance();
    hub->setFrequencyUnit(QStringLiteral("GHz"));
    hub->setFrequency(1.0);
    hub->setOffset(0.0);
    hub->setGate(5);
    hub->setWindowMs(500);
    hub->setUnit(QStringLiteral("dBm"));
    hub->setRelative(false);
    hub->setRelativeValue(0.0);

    m_minibar = std::make_unique<Minibar>();
    m_minibar->move(300, 100);
    m_minibar->show();
    // The mouse and touch helpers need the native window, so nothing is sent before it is on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_minibar.get()));
}

void TestMinibar::cleanup()
{
    // The keypad is shared between the cases, so one left open is put away before the minibar it
    // may belong to.
    keypad()->hide();
    // A plain close() is refused by the minibar, which asks the main window instead, as
    // closeAsksTheMainWindow() shows.
    m_minibar->closeForShutdown();
    m_minibar.reset();
}

void TestMinibar::display_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("power"); // NaN: no reading yet
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unitText");

    // Marks the rows in which display() does not call setPower() at all. A reading that is itself
    // not a number is a different case with its own test.
    const double none = std::nan("");
    QTest::newRow("no reading, dBm") << "dBm" << false << 0.0 << none << "- - - -"
                                     << "dBm";
    QTest::newRow("no reading, Watt") << "Watt" << false << 0.0 << none << "- - - -"
                                      << "W";
    // The unit's spelling is matched without regard to case, here in lower case and further down
    // as "WATT".
    QTest::newRow("no reading, watt") << "watt" << false << 0.0 << none << "- - - -"
                                      << "W";
    QTest::newRow("no reading, relative") << "dBm" << true << 0.0 << none << "- - - -"
                                          << "dB";
    QTest::newRow("dBm") << "dBm" << false << 0.0 << -23.456 << "-23.46"
                         << "dBm";
    QTest::newRow("dBm, positive") << "dBm" << false << 0.0 << 5.0 << "5.00"
                                   << "dBm";
    QTest::newRow("Watt, 0 dBm") << "Watt" << false << 0.0 << 0.0 << "1.00"
                                 << "mW";
    // 30 dBm are 1000 mW, that is one watt, yet the read-out stays in milliwatts and does not go
    // up to W.
    QTest::newRow("Watt, 30 dBm") << "Watt" << false << 0.0 << 30.0 << "1000.00"
                                  << "mW";
    // -30 dBm are 0.001 mW. Below one milliwatt the unit steps down, so this reads 1.00 µW.
    QTest::newRow("Watt, -30 dBm") << "Watt" << false << 0.0 << -30.0 << "1.00"
                                   << "µW";
    // -65 dBm are 10^-6.5 mW, about 3.1623e-7 mW, which is 316.23 pW.
    QTest::newRow("WATT, -65 dBm") << "WATT" << false << 0.0 << -65.0 << "316.23"
                                   << "pW";
    // Relative shows the reading minus the reference: -12.345 - (-10) = -2.345, rounded to -2.35.
    QTest::newRow("relative below") << "dBm" << true << -10.0 << -12.345 << "-2.35"
                                    << "dB";
    QTest::newRow("relative above") << "dBm" << true << -10.0 << -9.5 << "+0.50"
                                    << "dB";
    // A difference of zero gets a plus sign as well. A positive dBm reading such as 5.00 has none.
    QTest::newRow("relative equal") << "dBm" << true << -10.0 << -10.0 << "+0.00"
                                    << "dB";
    // Relative wins over the unit: the difference is taken in dB, -7 - (-10) = +3.00, and not
    // converted to watts.
    QTest::newRow("relative over Watt") << "Watt" << true << -10.0 << -7.0 << "+3.00"
                                        << "dB";
}

void TestMinibar::display()
{
    QFETCH(QString, unit);
    QFETCH(bool, relative);
    QFETCH(double, reference);
    QFETCH(double, power);
    QFETCH(QString, text);
    QFETCH(QString, unitText);

    m_minibar->setUnitState(unit);
    m_minibar->setRelativeState(relative, reference);
    // Running is switched on before the reading arrives, because a stopped minibar takes only the
    // first one.
    m_minibar->setRunning(true);
    if (!std::isnan(power))
        m_minibar->setPower(power);
    QCOMPARE(m_minibar->displayText(), text);
    QCOMPARE(m_minibar->displayUnit(), unitText);
}

void TestMinibar::stoppedShowsOnlyTheFirstReading()
{
    // The minibar has not been started, but shows this reading because it has none yet. The next
    // one, -20, is ignored until setRunning(true), and the ignored value does not appear by itself
    // on starting: it has to be sent again.
    m_minibar->setPower(-10.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-10.00"));
    m_minibar->setPower(-20.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-10.00"));
    m_minibar->setRunning(true);
    m_minibar->setPower(-20.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-20.00"));
    m_minibar->setRunning(false);
    m_minibar->setPower(-30.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-20.00"));
    m_minibar->setRunning(true);
    m_minibar->setPower(-30.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-30.00"));
}

// Each start and stop (a pulled cable and its return) draws the control
// button's face from the pixmap cache, which must not grow with them.
void TestMinibar::runStateChangesAddNoCachedPixmaps()
{
    QWidget *button = child(m_minibar.get(), "minibarControlBtn");
    const auto cycle = [&] {
        // Changing the state alone merely asks for a repaint. grab() draws the button at once, so
        // both faces really pass through the cache in each cycle.
        m_minibar->setRunning(false);
        button->grab();
        m_minibar->setRunning(true);
        button->grab();
    };
    QVERIFY(cyclesAddNoCachedPixmaps(cycle));
}

void TestMinibar::readoutNeverShowsANumberBesideAnotherUnit()
{
    // The value label shows the highest, lowest and last of the numbers of
    // each half second; what it shows must always be in the unit beside it.
    auto *shown = child<QLabel>(m_minibar.get(), "minibarRealtimeLabel");
    // Watts are used because their unit changes with the size of the value, so two neighbouring
    // readings can belong to different units.
    m_minibar->setUnitState(QStringLiteral("Watt"));
    m_minibar->setRunning(true);
    m_minibar->setPower(1.0);
    // 1 dBm is 1.2589 mW. Polled, since the label shows its numbers at its own pace.
    QTRY_COMPARE(shown->text(), QStringLiteral("1.26"));
    m_minibar->setPower(0.5); // 1.12 mW, still buffered
    // -0.1 dBm are 0.97724 mW, just under one milliwatt, so the unit changes to µW. The label has
    // to show 977.24 at once and drop the buffered 1.12, which would be wrong by a factor of a
    // thousand beside µW.
    m_minibar->setPower(-0.1);
    QCOMPARE(m_minibar->displayUnit(), QStringLiteral("µW"));
    QCOMPARE(shown->text(), QStringLiteral("977.24"));
    for (int i = 0; i < 12; ++i) { // past two rounds of the label
        QTest::qWait(100);
        QCOMPARE(shown->text(), QStringLiteral("977.24"));
    }

    // Relative: a new reference shows the reading against it at once.
    m_minibar->setRelativeState(true, -10.0);
    m_minibar->setPower(-8.0);
    QCOMPARE(m_minibar->displayUnit(), QStringLiteral("dB"));
    QTRY_COMPARE(shown->text(), QStringLiteral("+2.00"));
    SettingsManager::instance()->setRelativeValue(-8.0);
    QCOMPARE(shown->text(), QStringLiteral("+0.00"));
    // Longer than one half second of the label, so a buffered +2.00 would have come back by now.
    QTest::qWait(700);
    QCOMPARE(shown->text(), QStringLiteral("+0.00"));
}

void TestMinibar::readingThatCannotBeShownLeavesNoNumber_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("power");
    // The unit beside the no-number text; then a reading of -20 dBm after it.
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("nextText");
    QTest::addColumn<QString>("nextUnitText");

    const double infinity = std::numeric_limits<double>::infinity();
    // What SCPI meters send for a reading that is not a number.
    const double scpiNotANumber = 9.91e37;
    QTest::newRow("SCPI not-a-number in dBm") << "dBm" << false << 0.0 << scpiNotANumber << "dBm"
                                              << "-20.00"
                                              << "dBm";
    QTest::newRow("not a number in dBm") << "dBm" << false << 0.0 << std::nan("") << "dBm"
                                         << "-20.00"
                                         << "dBm";
    // In watts the number is beyond what a double holds.
    QTest::newRow("SCPI not-a-number in watts") << "Watt" << false << 0.0 << scpiNotANumber << "W"
                                                << "10.00"
                                                << "µW";
    // In watts minus infinity would come out as zero, an ordinary number, but the reading is still
    // treated as one that cannot be shown.
    QTest::newRow("minus infinity in watts") << "Watt" << false << 0.0 << -infinity << "W"
                                             << "10.00"
                                             << "µW";
    // 200 dBm are 10^20 mW. That is finite and fits a double, so the length of the text is what
    // rules it out.
    QTest::newRow("more digits than a read-out has, in watts")
        << "Watt" << false << 0.0 << 200.0 << "W"
        << "10.00"
        << "µW";
    // The reading that follows is -20 dBm, and -20 - (-10) gives -10.00. One bad reading must not
    // spoil the next.
    QTest::newRow("relative, infinity") << "dBm" << true << -10.0 << infinity << "dB"
                                        << "-10.00"
                                        << "dB";
    // Here the reading is fine and the reference is not, so no later reading can give a number
    // either and the next text is the same.
    QTest::newRow("relative to a reference that is no number")
        << "dBm" << true << infinity << -20.0 << "dB"
        << "- - - -"
        << "dB";
}

void TestMinibar::readingThatCannotBeShownLeavesNoNumber()
{
    QFETCH(QString, unit);
    QFETCH(bool, relative);
    QFETCH(double, reference);
    QFETCH(double, power);
    QFETCH(QString, unitText);
    QFETCH(QString, nextText);
    QFETCH(QString, nextUnitText);

    // This text is what the read-out shows before any reading too, so the user sees one form for
    // "no number".
    const QString noNumber = QStringLiteral("- - - -");
    auto *shown = child<QLabel>(m_minibar.get(), "minibarRealtimeLabel");
    auto *shownUnit = child<QLabel>(m_minibar.get(), "minibarRealtimeUnitLabel");
    m_minibar->setUnitState(unit);
    m_minibar->setRelativeState(relative, reference);
    m_minibar->setRunning(true);
    m_minibar->setPower(-21.0);
    m_minibar->setRunning(false);
    m_minibar->setRunning(true);
    // Buffered: the label has a number of its own still to show.
    m_minibar->setPower(-21.5);

    // The value label cannot show such a text; it would go on showing the
    // numbers it holds, beside the unit, as if they were news.
    m_minibar->setPower(power);
    // Compared without waiting: the text and its unit have to change during setPower(), even
    // though the label still holds buffered numbers.
    QCOMPARE(shown->text(), noNumber);
    QCOMPARE(m_minibar->displayText(), noNumber);
    QCOMPARE(shownUnit->text(), unitText);
    // Nor does the next number wait for the label's window.
    m_minibar->setPower(-20.0);
    QCOMPARE(shown->text(), nextText);
    QCOMPARE(shownUnit->text(), nextUnitText);

    // Readings that keep changing between the two change what is shown at
    // the label's pace, each beside its own unit, and the last one shows.
    QElapsedTimer clock;
    // The loop sends 200 readings without a pause, far faster than the label's interval, so that
    // showing each of them would be counted as far too many changes.
    clock.start();
    int changes = 0;
    QString before = shown->text();
    for (int i = 0; i < 200; ++i) {
        m_minibar->setPower(i % 2 == 0 ? power : -20.0);
        // The rule that holds at every step: the no-number text stands beside the first unit, a
        // number beside the second. In the watt rows these are W and µW, so a text and a unit from
        // different readings would be caught.
        QVERIFY2(shown->text() == noNumber ? shownUnit->text() == unitText
                                           : shownUnit->text() == nextUnitText,
                 qPrintable(shown->text() + QLatin1Char(' ') + shownUnit->text()));
        changes += shown->text() != before ? 1 : 0;
        before = shown->text();
    }
    auto *label = qobject_cast<Profile::DetectLabel *>(shown);
    QVERIFY(label);
    // One change is allowed for each full interval that passed, plus three for the start. With an
    // interval of 500 ms, a run of 1200 ms may change the text five times.
    QVERIFY2(changes <= 3 + clock.elapsed() / label->updateInterval(),
             qPrintable(QStringLiteral("%1 changes").arg(changes)));
    // The loop ends on a good reading, since its last index is odd. One more bad reading gives a
    // known end, and it must show up once the label's interval allows it.
    m_minibar->setPower(power);
    QTRY_COMPARE(shown->text(), noNumber);
    QCOMPARE(shownUnit->text(), unitText);
    // A reference that is no number reads as such a reading does.
    if (relative) {
        // The reference keeps its dBm unit beside the no-number text, because it is an absolute
        // level even while the read-out shows dB.
        QCOMPARE(valueText(m_minibar.get(), "ReferenceBtn"),
                 (qIsFinite(reference) ? QStringLiteral("-10.00") : noNumber)
                     + QStringLiteral(" dBm"));
    }
}

void TestMinibar::hubChangesReachThePanel()
{
    SettingsManager *hub = SettingsManager::instance();
    // The hub is changed directly and the panel is read straight afterwards, so the minibar must
    // follow the hub's signals without the event loop.
    hub->setFrequency(2.5);
    QCOMPARE(valueText(m_minibar.get(), "FrequencyBtn"), QStringLiteral("2.5 GHz"));
    hub->setFrequencyUnit(QStringLiteral("MHz"));
    // The unit alone was changed, and the number follows it: 2.5 GHz is the same frequency as 2500
    // MHz.
    QCOMPARE(valueText(m_minibar.get(), "FrequencyBtn"), QStringLiteral("2500 MHz"));
    hub->setOffset(-3.5);
    QCOMPARE(valueText(m_minibar.get(), "OffsetBtn"), QStringLiteral("-3.50 dB"));
    hub->setWindowMs(2500);
    QCOMPARE(valueText(m_minibar.get(), "AverageCountBtn"), QStringLiteral("2.5 s"));
    hub->setGate(20);
    QCOMPARE(valueText(m_minibar.get(), "GateBtn"), QStringLiteral("20 ms"));
    hub->setUnit(QStringLiteral("Watt"));
    QCOMPARE(valueText(m_minibar.get(), "PowerUnitBtn"), QStringLiteral("Watt"));
    // No reading has come yet, so the unit is the plain W. The prefix depends on the value.
    QCOMPARE(m_minibar->displayUnit(), QStringLiteral("W"));

    m_minibar->setRunning(true);
    m_minibar->setPower(-10.0);
    hub->setRelative(true);
    // The panel is still folded, so isVisible() would be false in any case. isHidden() tells
    // whether the button itself was hidden.
    QVERIFY(!child(m_minibar.get(), "ReferenceBtn")->isHidden());
    QCOMPARE(valueText(m_minibar.get(), "RelativeBtn"), QStringLiteral("On"));
    hub->setRelativeValue(-12.0);
    QCOMPARE(valueText(m_minibar.get(), "ReferenceBtn"), QStringLiteral("-12.00 dBm"));
    // The reading of -10 dBm against the new reference: -10 - (-12) = +2.00.
    QCOMPARE(m_minibar->displayText(), QStringLiteral("+2.00"));
    QCOMPARE(m_minibar->displayUnit(), QStringLiteral("dB"));
}

void TestMinibar::windowStateChoosesItsUnit_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("shown");
    // The limits are 5 ms and 5000 ms. From 1000 ms on the value is shown in seconds, without
    // needless decimals: 1000 reads "1 s" and 2500 reads "2.5 s".
    QTest::newRow("below the minimum") << 1 << "5 ms";
    QTest::newRow("milliseconds") << 250 << "250 ms";
    QTest::newRow("just below a second") << 999 << "999 ms";
    QTest::newRow("a second") << 1000 << "1 s";
    QTest::newRow("seconds") << 2500 << "2.5 s";
    QTest::newRow("past the maximum") << 70000 << "5 s";
}

void TestMinibar::windowStateChoosesItsUnit()
{
    QFETCH(int, ms);
    QFETCH(QString, shown);
    QSignalSpy hubWindow(SettingsManager::instance(), &SettingsManager::windowMsChanged);
    m_minibar->setWindowMsState(ms);
    QCOMPARE(valueText(m_minibar.get(), "AverageCountBtn"), shown);
    // setWindowMsState() changes what is shown and nothing else. Even a limited value, 70000 shown
    // as 5 s, must not go back to the hub from here.
    QCOMPARE(hubWindow.count(), 0);
}

void TestMinibar::typedSettingsReachTheHub_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("setting");
    // One double column serves all the settings, including the window and the gate, which the hub
    // holds as whole milliseconds.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("frequency") << "FrequencyBtn"
                               << "2.5"
                               << "GHz"
                               << "frequency" << 2.5 << "2.5 GHz";
    QTest::newRow("frequency in MHz") << "FrequencyBtn"
                                      << "900"
                                      << "MHz"
                                      << "frequency" << 900.0 << "900 MHz";
    QTest::newRow("offset") << "OffsetBtn"
                            << "-12.25"
                            << "dB"
                            << "offset" << -12.25 << "-12.25 dB";
    // 10 s are 10000 ms, above the limit of 5000 ms. Both the hub and the edit end up with the
    // limited value.
    QTest::newRow("window in seconds, clamped") << "AverageCountBtn"
                                                << "10"
                                                << "s"
                                                << "window" << 5000.0 << "5 s";
    // 0.001 min are 0.06 s, so 60 ms. The shown text uses the unit that suits the value and not
    // the one that was typed.
    QTest::newRow("window in minutes") << "AverageCountBtn"
                                       << "0.001"
                                       << "min"
                                       << "window" << 60.0 << "60 ms";
    QTest::newRow("window in microseconds") << "AverageCountBtn"
                                            << "20000"
                                            << "us"
                                            << "window" << 20.0 << "20 ms";
    // Whole milliseconds are stored; a typed window that rounds to the one
    // already held shows what is held, not what was typed.
    QTest::newRow("window held, typed with a fraction") << "AverageCountBtn"
                                                        << "500.4"
                                                        << "ms"
                                                        << "window" << 500.0 << "500 ms";
    QTest::newRow("window held, typed in microseconds") << "AverageCountBtn"
                                                        << "500300"
                                                        << "us"
                                                        << "window" << 500.0 << "500 ms";
    // The edit takes whole milliseconds only, rounding what is typed.
    QTest::newRow("gate") << "GateBtn"
                          << "7.9"
                          << "ms"
                          << "gate" << 8.0 << "8 ms";
    // The gate ends at 200 ms, well below the window's limit.
    QTest::newRow("gate clamped") << "GateBtn"
                                  << "900"
                                  << "ms"
                                  << "gate" << 200.0 << "200 ms";
}

void TestMinibar::typedSettingsReachTheHub()
{
    QFETCH(QString, edit);
    QFETCH(QString, keys);
    QFETCH(QString, unit);
    QFETCH(QString, setting);
    QFETCH(double, stored);
    QFETCH(QString, shown);

    // The settings buttons are in the folding panel, so it must be open before one can be clicked.
    expand();
    QTest::mouseClick(child(m_minibar.get(), qPrintable(edit)), Qt::LeftButton);
    QTRY_VERIFY(keypad()->isVisible());
    type(keys);
    // The keypad has no separate Enter here: pressing a unit key gives the number its unit and
    // finishes the entry. A null pointer means that this edit's keypad offers no such unit.
    QPushButton *finish = unitButton(unit);
    QVERIFY2(finish, qPrintable(unit));
    QTest::mouseClick(finish, Qt::LeftButton);
    QTRY_VERIFY(!keypad()->isVisible());

    SettingsManager *hub = SettingsManager::instance();
    // Picks the getter by the row's setting name. Anything other than the three names tested falls
    // through to the gate.
    const double value = setting == "frequency" ? hub->frequency()
        : setting == "offset"                   ? hub->offset()
        : setting == "window"                   ? hub->windowMs()
                                                : hub->gate();
    QCOMPARE(value, stored);
    // For the frequency the chosen key is also stored as the hub's unit, so 900 typed with MHz
    // stays 900 and is not turned into gigahertz.
    if (setting == "frequency")
        QCOMPARE(hub->frequencyUnit(), unit);
    // The edit shows what the hub holds.
    QCOMPARE(valueText(m_minibar.get(), qPrintable(edit)), shown);
}

void TestMinibar::typedOffsetPastTheHubShowsWhatIsHeld()
{
    // A meter may allow more offset than the hub keeps (100 dB).
    SettingsManager *hub = SettingsManager::instance();
    m_minibar->setOffsetRange(-200.0, 200.0);
    // Starts at the hub's limit, so the value held is 100 before and after the entry. The edit
    // accepts 150 within its wider range and still has to return to 100, although the hub's value
    // did not change.
    hub->setOffset(100.0);
    expand();
    QTest::mouseClick(child(m_minibar.get(), "OffsetBtn"), Qt::LeftButton);
    QTRY_VERIFY(keypad()->isVisible());
    type(QStringLiteral("150"));
    QTest::mouseClick(unitButton(QStringLiteral("dB")), Qt::LeftButton);
    QTRY_VERIFY(!keypad()->isVisible());
    QCOMPARE(hub->offset(), 100.0);
    QCOMPARE(valueText(m_minibar.get(), "OffsetBtn"), QStringLiteral("100.00 dB"));
}

void TestMinibar::unitChoiceReachesTheHub()
{
    expand();
    m_minibar->setRunning(true);
    m_minibar->setPower(0.0);
    auto *combo = child(m_minibar.get(), "PowerUnitBtn");
    // Arranged before the click on the button, because that click does not return while the menu
    // is open.
    whenMenuOpens([](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Watt"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
    });
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_COMPARE(SettingsManager::instance()->unit(), QStringLiteral("Watt"));
    // 0 dBm are 1 mW. The reading already shown is converted at once, without waiting for a new
    // one.
    QCOMPARE(m_minibar->displayText(), QStringLiteral("1.00"));
    QCOMPARE(m_minibar->displayUnit(), QStringLiteral("mW"));
}

void TestMinibar::relativeSwitchTakesTheLastPower()
{
    expand();
    m_minibar->setRunning(true);
    m_minibar->setPower(-17.5);
    // Despite its name, this is the height with the panel open and the reference button still
    // hidden. Switching relative on must exceed it, and switching off must come back to it.
    const int collapsedHeight = m_minibar->height();
    QTest::mouseClick(child(m_minibar.get(), "RelativeBtn"), Qt::LeftButton);
    SettingsManager *hub = SettingsManager::instance();
    QVERIFY(hub->relative());
    // The last reading becomes the reference, so the read-out starts at +0.00. Init had set the
    // reference to 0.
    QCOMPARE(hub->relativeValue(), -17.5);
    QVERIFY(child(m_minibar.get(), "ReferenceBtn")->isVisibleTo(m_minibar.get()));
    QCOMPARE(valueText(m_minibar.get(), "ReferenceBtn"), QStringLiteral("-17.50 dBm"));
    QCOMPARE(m_minibar->displayText(), QStringLiteral("+0.00"));
    QTRY_VERIFY(m_minibar->height() > collapsedHeight);

    QTest::mouseClick(child(m_minibar.get(), "RelativeBtn"), Qt::LeftButton);
    QVERIFY(!hub->relative());
    QVERIFY(!child(m_minibar.get(), "ReferenceBtn")->isVisibleTo(m_minibar.get()));
    QTRY_COMPARE(m_minibar->height(), collapsedHeight);
    // The reading itself was kept, so it appears as an absolute level again without a new one.
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-17.50"));
}

void TestMinibar::setToRefTakesTheLastPower()
{
    expand();
    m_minibar->setRunning(true);
    m_minibar->setPower(-3.0);
    // Set through the hub and not with the button, yet the last reading, -3, is taken as the
    // reference. That is why -15 then reads -12.00; against the old reference of 0 it would be
    // -15.00.
    SettingsManager::instance()->setRelative(true);
    m_minibar->setPower(-15.0);
    QCOMPARE(m_minibar->displayText(), QStringLiteral("-12.00"));

    QSignalSpy toRef(m_minibar.get(), &Minibar::setToRefClicked);
    auto *reference = child(m_minibar.get(), "ReferenceBtn");
    QTest::mouseClick(reference, Qt::LeftButton);
    QCOMPARE(toRef.count(), 1);
    QVERIFY(!keypad()->isVisible()); // no keypad for this one
    // The buttons that open the keypad stay checked while it is open. This one acts at once, so it
    // must not remain pressed.
    QVERIFY(!reference->isChecked());
    // The latest reading of -15 replaces the reference of -3, and the difference drops to +0.00.
    QCOMPARE(SettingsManager::instance()->relativeValue(), -15.0);
    QCOMPARE(valueText(m_minibar.get(), "ReferenceBtn"), QStringLiteral("-15.00 dBm"));
    QCOMPARE(m_minibar->displayText(), QStringLiteral("+0.00"));
}

void TestMinibar::zeroingStates()
{
    expand();
    auto *zero = child(m_minibar.get(), "ZeroBtn");
    QSignalSpy zeroRequests(m_minibar.get(), &Minibar::zeroClicked);
    QCOMPARE(zero->text(), QStringLiteral("Zero"));

    QTest::mouseClick(zero, Qt::LeftButton);
    QCOMPARE(zeroRequests.count(), 1);
    // The button shows the running state by itself as soon as it is clicked. It stays so until
    // zeroFinished() reports a result.
    QVERIFY(!zero->isEnabled());
    QCOMPARE(zero->text(), QStringLiteral("Zeroing..."));
    // Disabled while it runs: a second press asks for nothing.
    QTest::mouseClick(zero, Qt::LeftButton);
    QCOMPARE(zeroRequests.count(), 1);

    m_minibar->zeroFinished(false);
    QVERIFY(zero->isEnabled());
    QCOMPARE(zero->text(), QStringLiteral("Zero Failed"));
    // The result is also kept in a property beside the text. It is "fail" or "ok" after a run and
    // empty again once the text is back to "Zero".
    QCOMPARE(zero->property("zeroResult").toString(), QStringLiteral("fail"));

    // A new run started before the failure's text has gone keeps its own
    // text when the old reset comes due.
    QTest::mouseClick(zero, Qt::LeftButton);
    QCOMPARE(zeroRequests.count(), 2);
    QTest::qWait(2300);
    QCOMPARE(zero->text(), QStringLiteral("Zeroing..."));
    QVERIFY(!zero->isEnabled());

    m_minibar->zeroFinished(true);
    QCOMPARE(zero->text(), QStringLiteral("Zero OK"));
    QCOMPARE(zero->property("zeroResult").toString(), QStringLiteral("ok"));
    // The result text goes away by itself after a while, so it is polled for, with up to five
    // seconds allowed.
    QTRY_COMPARE_WITH_TIMEOUT(zero->text(), QStringLiteral("Zero"), 5000);
    QCOMPARE(zero->property("zeroResult").toString(), QString());
    QVERIFY(zero->isEnabled());
}

void TestMinibar::doubleClickRules()
{
    expand();
    QSignalSpy closeRequests(m_minibar.get(), &Minibar::closeRequested);
    QSignalSpy zeroRequests(m_minibar.get(), &Minibar::zeroClicked);

    // A panel button takes its own clicks.
    QTest::mouseDClick(child(m_minibar.get(), "ZeroBtn"), Qt::LeftButton);
    // A double click may count as more than one click, so at least one request is asked for. What
    // matters is that the minibar does not take it as a wish to close.
    QVERIFY(zeroRequests.count() >= 1);
    QCOMPARE(closeRequests.count(), 0);
    // So does the start/stop button, even while disabled without a meter.
    QVERIFY(!child(m_minibar.get(), "minibarControlBtn")->isEnabled());
    QTest::mouseDClick(child(m_minibar.get(), "minibarControlBtn"), Qt::LeftButton);
    QCOMPARE(closeRequests.count(), 0);
    // Between the panel's controls is still the panel.
    auto *panel = child<QWidget>(m_minibar.get(), "minibarSettingPanel");
    // A point in the middle of the 120 pixel width and one pixel below the panel's top edge, where
    // no control lies.
    QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(60, 1));
    QCOMPARE(closeRequests.count(), 0);

    // The read-out switches back to the main window.
    QTest::mouseDClick(child<QWidget>(m_minibar.get(), "minibarDisplay"), Qt::LeftButton, {},
                       QPoint(80, 20));
    QCOMPARE(closeRequests.count(), 1);

    // So does Restore, with a single click.
    QTest::mouseClick(child(m_minibar.get(), "minibarCloseBtn"), Qt::LeftButton);
    QCOMPARE(closeRequests.count(), 2);
}

void TestMinibar::closeAsksTheMainWindow()
{
    QSignalSpy exitRequests(m_minibar.get(), &Minibar::exitRequested);
    // close() returns false when the close event is refused. The minibar stays open and passes the
    // question on, so the decision is left to the receiver of exitRequested().
    QVERIFY(!m_minibar->close());
    QCOMPARE(exitRequests.count(), 1);
    QVERIFY(m_minibar->isVisible());

    // The way past that refusal, for when the program is ending: the minibar closes without asking
    // a second time, so the count stays at one.
    m_minibar->closeForShutdown();
    QVERIFY(!m_minibar->isVisible());
    QCOMPARE(exitRequests.count(), 1);
}

void TestMinibar::expandFoldsOutThePanel()
{
    auto *panel = child<QWidget>(m_minibar.get(), "minibarSettingPanel");
    auto *button = child(m_minibar.get(), "minibarExpandBtn");
    const int collapsed = m_minibar->height();
    // The arrow has no text or state to read, so its drawn image is compared. This is the folded
    // form, which must return exactly after folding.
    const QImage down = button->icon().pixmap(14, 14).toImage();
    QVERIFY(!panel->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    // The panel is visible at once, while the window grows later through the layout, so the height
    // is polled.
    QTRY_VERIFY(m_minibar->height() >= collapsed + panel->height());
    QCOMPARE(m_minibar->width(), 120);
    QVERIFY(button->icon().pixmap(14, 14).toImage() != down);

    m_minibar->collapseSettingPanel();
    QVERIFY(!panel->isVisible());
    QTRY_COMPARE(m_minibar->height(), collapsed);
    QCOMPARE(button->icon().pixmap(14, 14).toImage(), down);

    // The light theme draws the arrow in its own colour.
    ThemeManager::instance()->setTheme(ThemeManager::Light);
    // The panel is folded again here, so a difference comes from the theme alone and not from the
    // arrow's direction.
    QVERIFY(button->icon().pixmap(14, 14).toImage() != down);
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    QCOMPARE(button->icon().pixmap(14, 14).toImage(), down);
}

void TestMinibar::growingKeepsItOnTheScreen_data()
{
    QTest::addColumn<int>("x");
    // Between the minibar's bottom edge and the screen's before it grows.
    QTest::addColumn<int>("gap");
    // Grown by Set to Ref appearing in the open panel, not by the panel.
    QTest::addColumn<bool>("byReference");

    // With 480 pixels free below, the minibar has room to grow where it is and must not move.
    QTest::newRow("room below") << 300 << 480 << false;
    QTest::newRow("at the bottom") << 300 << 0 << false;
    QTest::newRow("near the bottom") << 300 << 40 << false;
    // 680 is 800 less the minibar's width of 120, so it touches both edges. Growing may change y
    // but not x.
    QTest::newRow("in the bottom right corner") << 680 << 0 << false;
    QTest::newRow("Set to Ref at the bottom") << 300 << 0 << true;
}

void TestMinibar::growingKeepsItOnTheScreen()
{
    QFETCH(int, x);
    QFETCH(int, gap);
    QFETCH(bool, byReference);

    if (byReference)
        expand();
    const QRect screen = m_minibar->screen()->availableGeometry();
    // QRect::bottom() is one less than the true edge, hence the + 1: for a 600 pixel screen it
    // returns 599. A gap of 0 puts the last row of the minibar on the last row of the screen.
    const QPoint start(x, screen.bottom() + 1 - gap - m_minibar->height());
    m_minibar->move(start);
    // Waits until the move has taken effect, so the growth starts from the place the row asks for.
    QTRY_COMPARE(m_minibar->pos(), start);
    const int before = m_minibar->height();

    if (byReference)
        SettingsManager::instance()->setRelative(true);
    else
        expand();
    QTRY_VERIFY(m_minibar->height() > before);
    QCoreApplication::processEvents();
    const QRect frame = m_minibar->frameGeometry();
    QVERIFY2(screen.contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    QCOMPARE(frame.x(), x);
    // Moved up only as far as it must.
    QCOMPARE(frame.y(), qMin(start.y(), screen.bottom() + 1 - frame.height()));
    // Checked in the rows where the minibar moved itself. The property has to follow such a move,
    // or it would hold a place the window has left.
    if (frame.y() != start.y())
        QCOMPARE(m_minibar->property("minibarLayerShellPosition").toPoint(), frame.topLeft());
}

void TestMinibar::clamp_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<int>("inset");
    QTest::addColumn<QPoint>("expected");

    // The offscreen screen is 800 x 600, all of it available.
    const QSize s(120, 100);
    QTest::newRow("inside") << s << QPoint(300, 200) << 0 << QPoint(300, 200);
    QTest::newRow("top left corner") << s << QPoint(0, 0) << 0 << QPoint(0, 0);
    QTest::newRow("past the left") << s << QPoint(-50, 200) << 0 << QPoint(0, 200);
    QTest::newRow("past the top") << s << QPoint(300, -1) << 0 << QPoint(300, 0);
    // The right edge would be at 700 + 120 = 820, so x goes back to 800 - 120 = 680.
    QTest::newRow("past the right") << s << QPoint(700, 200) << 0 << QPoint(680, 200);
    QTest::newRow("past the bottom") << s << QPoint(300, 590) << 0 << QPoint(300, 500);
    QTest::newRow("past the bottom right") << s << QPoint(5000, 5000) << 0 << QPoint(680, 500);
    QTest::newRow("exactly at the bottom right") << s << QPoint(680, 500) << 0 << QPoint(680, 500);
    // When the window does not fit, the top left corner wins and the excess hangs over on the
    // right and at the bottom.
    QTest::newRow("larger than the screen")
        << QSize(900, 700) << QPoint(100, 100) << 0 << QPoint(0, 0);
    // The inset keeps 10 pixels free on each side: x is at most 800 - 10 - 120 = 670 and y at
    // least 10.
    QTest::newRow("inset") << s << QPoint(5000, -5) << 10 << QPoint(670, 10);
    // 300 pixels above and below leave no height at all on a 600 pixel screen, so the inset is
    // dropped for both axes. With it x would be 380; without it x is 680 and y is 0.
    QTest::newRow("inset too large to use") << s << QPoint(5000, -5) << 300 << QPoint(680, 0);
}

void TestMinibar::clamp()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, target);
    QFETCH(int, inset);
    QFETCH(QPoint, expected);

    // The widget is not shown. It is frameless with a fixed size, so the size alone determines how
    // far it may go.
    QWidget widget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    widget.setFixedSize(size);
    QCOMPARE(Minibar::clampToAvailableGeometry(&widget, target, QPoint(400, 300), inset), expected);
    // A cursor off every screen falls back to the widget's screen.
    QCOMPARE(Minibar::clampToAvailableGeometry(&widget, target, QPoint(-9000, -9000), inset),
             expected);
}

void TestMinibar::mouseDragStaysOnScreenAndStores()
{
    MessageRecorder messages;
    // The offscreen platform refuses a system move, so the minibar moves itself. This message
    // marks that fallback, and its count shows how often the system move was tried.
    const QString refused = QStringLiteral("[MINIBAR-MOVE] startSystemMove");
    const QRect screen = m_minibar->screen()->availableGeometry();
    const QPoint start = m_minibar->pos();
    const QPoint grip = readoutPoint();

    pressAt(grip);
    moveTo(grip + QPoint(40, 30));
    QTRY_COMPARE(m_minibar->pos(), start + QPoint(40, 30));
    QCOMPARE(m_minibar->property("minibarLayerShellPosition").toPoint(), start + QPoint(40, 30));

    // Pulled far past every edge, it stays on the screen.
    for (const QPoint &step :
         {QPoint(2000, 0), QPoint(2000, 2000), QPoint(-2000, 2000), QPoint(-2000, -2000)}) {
        moveTo(grip + step);
        QCoreApplication::processEvents();
        QVERIFY2(screen.contains(m_minibar->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(m_minibar->x()).arg(m_minibar->y())));
    }
    QTRY_COMPARE(m_minibar->pos(), screen.topLeft());
    moveTo(grip + QPoint(2000, 2000));
    const QPoint corner(screen.right() + 1 - m_minibar->width(),
                        screen.bottom() + 1 - m_minibar->height());
    QTRY_COMPARE(m_minibar->pos(), corner);
    releaseAt(grip + QPoint(2000, 2000));

    // The stored place is where the minibar stopped, (680, 600 less its height), and not the
    // mouse's position far outside the screen.
    QCOMPARE(SettingsManager::instance()->minibarX(), corner.x());
    QCOMPARE(SettingsManager::instance()->minibarY(), corner.y());
    // The file is read through a separate QSettings object, which shows that the position reached
    // Settings.ini and not just the hub's memory.
    QSettings ini(m_folder->configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("APP/MinibarX")).toInt(), corner.x());
    QCOMPARE(ini.value(QStringLiteral("APP/MinibarY")).toInt(), corner.y());
    // The refused system move is written once for the drag; the trace of
    // the moves only with the switch on.
    QCOMPARE(messages.count(refused), 1);
    QCOMPARE(messages.count(QStringLiteral("[MINIBAR-MOVE] manual move")), 0);

    // A second drag: once more.
    const QPoint again = readoutPoint();
    pressAt(again);
    moveTo(again + QPoint(-100, -100));
    QTRY_COMPARE(m_minibar->pos(), corner + QPoint(-100, -100));
    releaseAt(again + QPoint(-100, -100));
    QCOMPARE(SettingsManager::instance()->minibarX(), corner.x() - 100);
    QCOMPARE(messages.count(refused), 2);
}

void TestMinibar::clickStoresNothing()
{
    // -1 is put in as a mark that no drag can leave here. Even storing the unchanged position
    // would replace it and be noticed.
    SettingsManager::instance()->setMinibarX(-1);
    SettingsManager::instance()->setMinibarY(-1);
    MessageRecorder messages;
    const QPoint start = m_minibar->pos();
    const QPoint grip = readoutPoint();
    pressAt(grip);
    moveTo(grip + QPoint(2, 1)); // within the drag distance
    releaseAt(grip + QPoint(2, 1));
    // The mouse moved three pixels in total. The minibar must not follow, and no system move may
    // be tried for a plain click.
    QCOMPARE(m_minibar->pos(), start);
    QCOMPARE(SettingsManager::instance()->minibarX(), -1);
    QCOMPARE(SettingsManager::instance()->minibarY(), -1);
    QCOMPARE(messages.count(QStringLiteral("[MINIBAR-MOVE] startSystemMove")), 0);
}

void TestMinibar::pressOnControlsDoesNotDrag()
{
    expand();
    const QPoint start = m_minibar->pos();
    for (const char *name : {"minibarControlBtn", "minibarExpandBtn", "ZeroBtn", "OffsetBtn"}) {
        auto *button = child(m_minibar.get(), name);
        const QPoint grip = button->mapToGlobal(button->rect().center());
        pressAt(grip);
        // The same distance on the read-out would be a drag. The events are processed before the
        // check, so that a move has its chance to happen.
        moveTo(grip + QPoint(60, 40));
        QCoreApplication::processEvents();
        QVERIFY2(m_minibar->pos() == start, name);
        releaseAt(grip + QPoint(60, 40));
        // A press on a settings button may have opened the keypad, which must not be left lying
        // over the next control.
        keypad()->hide();
    }
    // Nor does the settings panel between its controls, which passes the
    // press on to the minibar.
    auto *panel = child<QWidget>(m_minibar.get(), "minibarSettingPanel");
    const QPoint gap = panel->mapToGlobal(QPoint(60, 1));
    // Makes sure the point hits no control. Should the layout change, this fails and not the drag
    // check below, which would then be testing something else.
    QCOMPARE(panel->childAt(QPoint(60, 1)), nullptr);
    pressAt(gap);
    moveTo(gap + QPoint(60, 40));
    QCoreApplication::processEvents();
    QCOMPARE(m_minibar->pos(), start);
    releaseAt(gap + QPoint(60, 40));
}

void TestMinibar::touchDragFollowsTheFinger()
{
    QTouchDevice *device = QTest::createTouchDevice();
    const QPoint start = m_minibar->pos();
    const QPoint finger = readoutPoint();
    // The finger is thought of in screen coordinates, and each position is converted just before
    // use, since the minibar moves along beneath it.
    auto local = [this](const QPoint &global) {
        return m_minibar->mapFromGlobal(global);
    };

    // The temporary object sends its touch points when it is destroyed at the end of the
    // statement, so each statement is one event.
    QTest::touchEvent(m_minibar.get(), device).press(0, local(finger), m_minibar.get());
    QTest::touchEvent(m_minibar.get(), device)
        .move(0, local(finger + QPoint(30, 0)), m_minibar.get());
    // The move has to be complete before the next point is converted, because the conversion uses
    // the minibar's current position.
    QTRY_COMPARE(m_minibar->pos(), start + QPoint(30, 0));
    QTest::touchEvent(m_minibar.get(), device)
        .move(0, local(finger + QPoint(50, 70)), m_minibar.get());
    QTRY_COMPARE(m_minibar->pos(), start + QPoint(50, 70));
    QTest::touchEvent(m_minibar.get(), device)
        .release(0, local(finger + QPoint(50, 70)), m_minibar.get());

    // Lifting the finger stores the place, as releasing the mouse does: 300 + 50 and 100 + 70.
    QCOMPARE(SettingsManager::instance()->minibarX(), start.x() + 50);
    QCOMPARE(SettingsManager::instance()->minibarY(), start.y() + 70);

    // A finger on a control leaves the minibar where it is.
    const QPoint moved = m_minibar->pos();
    auto *button = child(m_minibar.get(), "minibarExpandBtn");
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    // A second touch with its own id. Its travel of 40 by 40 pixels is well past what started the
    // drag above, so only the place of the press makes the difference.
    QTest::touchEvent(m_minibar.get(), device).press(1, local(onButton), m_minibar.get());
    QTest::touchEvent(m_minibar.get(), device)
        .move(1, local(onButton + QPoint(40, 40)), m_minibar.get());
    QTest::touchEvent(m_minibar.get(), device)
        .release(1, local(onButton + QPoint(40, 40)), m_minibar.get());
    QCoreApplication::processEvents();
    QCOMPARE(m_minibar->pos(), moved);
}

void TestMinibar::screenChangesLeaveNoPartOffTheScreens()
{
    PluggedScreen second;
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // The frame's size gives the limits further down: the lowest y on a work area 400 pixels high
    // is 400 less this height.
    const QSize size = m_minibar->frameGeometry().size();

    // Across both screens it stays where it is when either changes.
    m_minibar->move(760, 100);
    QTRY_COMPARE(m_minibar->pos(), QPoint(760, 100));
    second.platformScreen->setAvailableGeometry(QRect(800, 0, 800, 580));
    QTRY_COMPARE(QGuiApplication::screens().at(1)->availableGeometry().height(), 580);
    // The absence of a move is checked, so pending events run first to give a wrong one time to
    // happen.
    QCoreApplication::processEvents();
    QCOMPARE(m_minibar->pos(), QPoint(760, 100));

    // The work area shrinks under it: pulled up into what is left.
    m_minibar->move(1000, 500);
    QTRY_COMPARE(m_minibar->pos(), QPoint(1000, 500));
    second.platformScreen->setAvailableGeometry(QRect(800, 0, 800, 400));
    // Only y changes: x = 1000 is still inside the second screen.
    QTRY_COMPARE(m_minibar->pos(), QPoint(1000, 400 - size.height()));
    QCOMPARE(m_minibar->property("minibarLayerShellPosition").toPoint(), m_minibar->pos());

    // Its screen unplugged: it comes to the screen left, nearest its place.
    second.unplug();
    QCOMPARE(QGuiApplication::screens().size(), 1);
    // The first screen ends at 800, so x becomes 680. Its height of 600 has room for the y reached
    // before, which therefore stays.
    QTRY_COMPARE(m_minibar->pos(), QPoint(800 - size.width(), 400 - size.height()));

    // Hidden, it is left to the main window, which places it when showing it.
    PluggedScreen again;
    m_minibar->move(1000, 100);
    QTRY_COMPARE(m_minibar->pos(), QPoint(1000, 100));
    m_minibar->hide();
    again.unplug();
    QCoreApplication::processEvents();
    // The coordinates now lie on no screen at all and are still not corrected while the minibar is
    // hidden.
    QCOMPARE(m_minibar->pos(), QPoint(1000, 100));
}

void TestMinibar::keypadOpensUnderTheReadout()
{
    expand();
    QTest::mouseClick(child(m_minibar.get(), "FrequencyBtn"), Qt::LeftButton);
    QTRY_VERIFY(keypad()->isVisible());
    auto *display = child<QWidget>(m_minibar.get(), "minibarDisplay");
    // The middle of the read-out's bottom edge, in screen coordinates. The keypad is placed from
    // the read-out and not from the button that was clicked.
    const QPoint anchor = display->mapToGlobal(QPoint(display->width() / 2, display->height()));
    const QRect screen = m_minibar->screen()->availableGeometry();
    // Centred under the read-out, pulled up to stay on the 600-pixel screen.
    const QPoint expected(anchor.x() - keypad()->width() / 2,
                          qMin(anchor.y() + 6, screen.bottom() + 1 - keypad()->height()));
    QTRY_COMPARE(keypad()->pos(), expected);

    // Opened from another source, the keypad goes where that one puts it.
    press(QStringLiteral("btnEsc"));
    QTRY_VERIFY(!keypad()->isVisible());
    // Close to the left edge, centring a wide keypad would give a negative x. The expected place
    // is held at 0 by qMax().
    m_minibar->move(20, 20);
    QTest::mouseClick(child(m_minibar.get(), "GateBtn"), Qt::LeftButton);
    QTRY_VERIFY(keypad()->isVisible());
    const QPoint gateAnchor = display->mapToGlobal(QPoint(display->width() / 2, display->height()));
    QTRY_COMPARE(keypad()->pos(),
                 QPoint(qMax(0, gateAnchor.x() - keypad()->width() / 2),
                        qMin(gateAnchor.y() + 6, screen.bottom() + 1 - keypad()->height())));
}

void TestMinibar::keypadClosesWithItsEdit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the panel folded by its button") << "fold";
    QTest::newRow("the panel folded by the main window") << "collapse";
    QTest::newRow("the minibar hidden") << "hide";
}

void TestMinibar::keypadClosesWithItsEdit()
{
    QFETCH(QString, how);
    expand();
    auto *frequency = child(m_minibar.get(), "FrequencyBtn");
    QTest::mouseClick(frequency, Qt::LeftButton);
    QTRY_VERIFY(keypad()->isVisible());
    // The edit stays checked as long as its keypad is open, which gives the end of the test
    // something to see go.
    QVERIFY(frequency->isChecked());
    type(QStringLiteral("7")); // typed, never confirmed

    if (how == "fold")
        QTest::mouseClick(child(m_minibar.get(), "minibarExpandBtn"), Qt::LeftButton);
    else if (how == "collapse")
        m_minibar->collapseSettingPanel();
    else
        m_minibar->hide();
    // Hiding the minibar leaves its panel unfolded, while the two other ways fold it.
    QVERIFY(!m_minibar->isExpanded() || how == "hide");
    QTRY_VERIFY(!keypad()->isVisible());
    QVERIFY(!frequency->isChecked());
    // The typed 7 is thrown away: the hub still has the 1.0 from init(), so closing in these ways
    // does not count as confirming.
    QCOMPARE(SettingsManager::instance()->frequency(), 1.0);
}

void TestMinibar::verboseSwitchWritesTheTrace()
{
    // The switch is read once per process: the traced run is a process of
    // its own, this test program running this one test.
    if (qEnvironmentVariableIntValue("CVL_MINIBAR_VERBOSE_LOG") != 0) {
        const QPoint grip = readoutPoint();
        pressAt(grip);
        moveTo(grip + QPoint(40, 30));
        releaseAt(grip + QPoint(40, 30));
        QTest::qWait(700); // past the check made 500 ms after showing
        return;
    }
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CVL_MINIBAR_VERBOSE_LOG"), QStringLiteral("1"));
    // The expected lines name the offscreen platform, so the child is made to use it whatever the
    // parent runs on.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    // Log messages and test results may go to different channels. Merging them gives one text to
    // search.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The function's name as argument makes QTest run this test alone, with init() and cleanup()
    // around it.
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("verboseSwitchWritesTheTrace")});
    QVERIFY(run.waitForFinished(60000));
    const QString output = QString::fromUtf8(run.readAll());
    // The exit code is not zero when the child's own checks failed. Its output is then printed, as
    // it would otherwise be lost.
    QVERIFY2(run.exitCode() == 0, qPrintable(output));
    // Each text only has to occur somewhere, so neither the order nor the rest of the line is
    // checked. The delta of 40,30 is the step made in the child's drag.
    for (const char *line :
         {"[MINIBAR-MOVE] showEvent platform=offscreen", "[MINIBAR-LAYER] runtime status",
          "[MINIBAR-MOVE] wayland environment", "[MINIBAR-MOVE] minibar mouse press",
          "hit=minibarDisplay", "[MINIBAR-MOVE] startSystemMove platform=offscreen", "result=0",
          "[MINIBAR-MOVE] manual move platform=offscreen source=mouse delta=40,30",
          "[MINIBAR-MOVE] manual move finished", "[MINIBAR-MOVE] ready"}) {
        QVERIFY2(output.contains(QLatin1String(line)), line);
    }
}

// The child process started above enters through this same main(), so one program serves for both
// roles.
QTEST_MAIN(TestMinibar)
#include "tst_minibar.moc"
