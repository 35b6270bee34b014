// The graph settings dialog: its text rules, the card adapters, the cards
// driven through the real keypad, the default preset, binding to a
// configuration, closing on deactivation and dragging by the title bar.

#include "configdir.h"
#include "graphcardbutton.h"
#include "graphconfig.h"
#include "graphnumadapter.h"
#include "graphnumprofile.h"
#include "graphsettingsdialog.h"
#include "graphvaluetext.h"
#include "guicontext.h"
#include "keypaddriver.h"

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using namespace Continuous::Internal;
using namespace KeypadDriver;

namespace {

// Fills only the mode that relative selects, so the other mode keeps its GraphConfig defaults.
// configWith(true, 600000, 7, -5) sets config.relative and leaves config.absolute as constructed.
GraphConfig configWith(bool relative, int rangeMs, double scale, double offset)
{
    GraphConfig config;
    GraphModeConfig &mode = relative ? config.relative : config.absolute;
    mode.xAxisRangeMs = rangeMs;
    mode.scalePerGrid = scale;
    mode.displayOffset = offset;
    config.relativeMode = relative;
    return config;
}

// Searches the whole child tree by the visible title and returns null when none matches. Callers
// use the result without a check, so a title passed here must equal the card's text exactly,
// capitals and slashes included.
GraphCardButton *card(QWidget *dialog, const QString &title)
{
    for (GraphCardButton *candidate : dialog->findChildren<GraphCardButton *>()) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

// Hands the event straight to the widget, past the window system, and returns once it is handled.
// The global position is worked out from where the widget is at that moment, so the same local
// point means another screen point after the dialog has moved.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons)
{
    // Qt reports a move with no button of its own. The buttons held during it travel only in the
    // buttons argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Runs the tests against one main window that lasts for the whole run and a fresh dialog for each
// test that calls openDialog. Qt Test calls cleanup after each test function and each data row,
// which is what keeps the shared members from carrying over.
class TestGraphSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void numberText_data();
    void numberText();
    void durationText_data();
    void durationText();
    void timeUnitRules();
    void decibelAdapter_data();
    void decibelAdapter();
    void timeAdapter_data();
    void timeAdapter();
    void fixupText_data();
    void fixupText();
    void form();
    void cardsOnTheKeypad_data();
    void cardsOnTheKeypad();
    void bindingShowsTheCurrentMode();
    void defaultPreset_data();
    void defaultPreset();
    void closesWhenDeactivated();
    void dragArea_data();
    void dragArea();
    void dragsByTheTitle();
    void dragStartsWhereTheDialogIsWhenItsReportedPlaceIsStale();
    void keypadOpenWhenTheDialogGoes();
    void cardValueFitsTheCard_data();
    void cardValueFitsTheCard();

private:
    // An open dialog bound to m_config, counting the change callbacks.
    GraphSettingsDialog *openDialog();

    // QTemporaryDir removes its directory when destroyed, so it is held as a member for the whole
    // run. Declared before m_window, it also goes after it.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<QMainWindow> m_window;
    // Turns null when the dialog is deleted by whatever route, which is how the tests see that a
    // dialog has deleted itself.
    QPointer<GraphSettingsDialog> m_dialog;
    // The dialog is bound to the address of this object, so it must stay in place as long as a
    // dialog is open.
    GraphConfig m_config;
    // Counts the change callbacks since openDialog returned, not those made while it was binding
    // and showing the dialog.
    int m_changes = 0;
};

void TestGraphSettingsDialog::initTestCase()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    // Set before the first window is created, so everything built afterwards already sees the
    // temporary directory.
    setApplicationDirOverride(m_appDir->path());
    m_window = std::make_unique<QMainWindow>();
    m_window->setCentralWidget(new QWidget);
    m_window->resize(1000, 700);
    // The dialog takes its parent from this registration rather than from the widget it is given;
    // form() checks both cases.
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Runs in a fixed order: the keypad is shared by all tests and may still be open on a card, so it
// is hidden first. The dialog then goes before m_config is reset, because it is bound to that
// object.
void TestGraphSettingsDialog::cleanup()
{
    keypad()->hide();
    // A null pointer here is normal: the dialog may have closed and deleted itself during the
    // test, and deleting null does nothing.
    delete m_dialog;
    m_config = GraphConfig();
    m_changes = 0;
}

// Opens the dialog in the state most tests start from: bound, exposed and with the change count at
// zero. Set m_config before calling it, since the binding reads the values.
GraphSettingsDialog *TestGraphSettingsDialog::openDialog()
{
    m_dialog = new GraphSettingsDialog(m_window->centralWidget());
    // Makes close() delete the dialog as well, so a test can wait for m_dialog to become null.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setGraphConfig(&m_config, [this] { ++m_changes; });
    m_dialog->show();
    // Only warns, because QVERIFY returns without a value on failure and so cannot be used in a
    // function that returns a pointer.
    if (!QTest::qWaitForWindowExposed(m_dialog))
        qWarning("dialog not exposed");
    // Drops any callbacks made by binding and showing, so that a later count belongs to the test's
    // own actions.
    m_changes = 0;
    return m_dialog;
}

void TestGraphSettingsDialog::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");

    QTest::newRow("2.50") << 2.50 << "dB"
                          << "2.5 dB";
    QTest::newRow("10") << 10.0 << "dB"
                        << "10 dB";
    // Trimming zeros must stop at the decimal point: 2.50 becomes 2.5, but 100 must not shrink to
    // 1.
    QTest::newRow("100 keeps its zeros") << 100.0 << "dB"
                                         << "100 dB";
    // An empty unit also drops the space before it, so the text ends with the last digit.
    QTest::newRow("pi without unit") << 3.14159 << ""
                                     << "3.14";
    QTest::newRow("negative") << -12.5 << "dB"
                              << "-12.5 dB";
    // The extra 0.000001 matters. The double nearest to 1.005 lies just below it and would round
    // to 1.00, while 1.005001 is clearly above the half and gives 1.01.
    QTest::newRow("rounds to two decimals") << 1.005001 << "s"
                                            << "1.01 s";
    QTest::newRow("zero") << 0.0 << ""
                          << "0";
}

void TestGraphSettingsDialog::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(formatNumberWithUnit(value, unit), text);
}

// The unit shown is the largest one that fits into the value at least once. The rows sit on both
// sides of each change: 999 stays in ms while 1000 is 1 s, and 59000 is 59 s while 60000 is 1 min.
void TestGraphSettingsDialog::durationText_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("200 ms") << 200.0 << "200 ms";
    QTest::newRow("999 ms") << 999.0 << "999 ms";
    QTest::newRow("1 s") << 1000.0 << "1 s";
    QTest::newRow("59 s") << 59000.0 << "59 s";
    QTest::newRow("1 min") << 60000.0 << "1 min";
    // A value need not be a whole number of its unit: 90000 / 60000 gives 1.5.
    QTest::newRow("1.5 min") << 90000.0 << "1.5 min";
    QTest::newRow("59 min") << 3540000.0 << "59 min";
    QTest::newRow("1 h") << 3600000.0 << "1 h";
    // Hours are the largest unit, so a full day is still written as 24 h.
    QTest::newRow("24 h") << 86400000.0 << "24 h";
}

void TestGraphSettingsDialog::durationText()
{
    QFETCH(double, ms);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(ms), text);
}

void TestGraphSettingsDialog::timeUnitRules()
{
    QCOMPARE(timeUnitFactor("h"), 3600000.0);
    QCOMPARE(timeUnitFactor("min"), 60000.0);
    QCOMPARE(timeUnitFactor("s"), 1000.0);
    QCOMPARE(timeUnitFactor("ms"), 1.0);
    // Units are matched with their case, and an unknown one counts as 1, the same factor as ms.
    // The adapter still reads typed capitals as the unit they name, as the "3 MIN" row of
    // timeAdapter_data shows.
    QCOMPARE(timeUnitFactor("H"), 1.0);
    QCOMPARE(previousTimeUnit("h"), QString("min"));
    QCOMPARE(previousTimeUnit("min"), QString("s"));
    QCOMPARE(previousTimeUnit("s"), QString("ms"));
    // The smallest unit and an unknown one both give an empty string, so an empty result alone
    // does not tell them apart.
    QCOMPARE(previousTimeUnit("ms"), QString());
    QCOMPARE(previousTimeUnit("day"), QString());
    // The order is part of the check: units run from the smallest to the largest.
    QCOMPARE(timeUnits(), QStringList({"ms", "s", "min", "h"}));
}

void TestGraphSettingsDialog::decibelAdapter_data()
{
    QTest::addColumn<bool>("offsetCard"); // else the scale card
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("action"); // "up", "down" or text to set
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // Expected number of change callbacks, and equally of profile notifications. It counts
    // accepted actions, not changes of value.
    QTest::addColumn<int>("callbacks");

    QTest::newRow("scale 2.6 rounds") << false << 10.0 << "2.6" << 3.0 << "3 dB" << 1;
    QTest::newRow("scale 2.5 rounds up") << false << 10.0 << "2.5" << 3.0 << "3 dB" << 1;
    // Zero lies below the scale card's lower limit of 1 and is raised to it rather than refused.
    QTest::newRow("scale 0 is 1") << false << 10.0 << "0" << 1.0 << "1 dB" << 1;
    QTest::newRow("scale 150 is 100") << false << 10.0 << "150 dB" << 100.0 << "100 dB" << 1;
    QTest::newRow("scale with unit") << false << 10.0 << " 7dB " << 7.0 << "7 dB" << 1;
    // Text that is not a number leaves the value alone and calls nothing back, unlike a number out
    // of range, which is limited and reported.
    QTest::newRow("scale junk ignored") << false << 10.0 << "x2" << 10.0 << "10 dB" << 0;
    QTest::newRow("scale inf ignored") << false << 10.0 << "inf" << 10.0 << "10 dB" << 0;
    QTest::newRow("scale up") << false << 10.0 << "up" << 11.0 << "11 dB" << 1;
    // The step would give 0 and is held at 1. The value stays the same, yet the callback still
    // comes once.
    QTest::newRow("scale down at 1") << false << 1.0 << "down" << 1.0 << "1 dB" << 1;
    // The offset card steps by 10: 95 + 10 is 105, which is cut to the limit of 100 instead of the
    // step being refused.
    QTest::newRow("offset up from 95") << true << 95.0 << "up" << 100.0 << "100 dB" << 1;
    QTest::newRow("offset down from -95") << true << -95.0 << "down" << -100.0 << "-100 dB" << 1;
    // Halves go up, towards the larger number, not away from zero: 2.5 becomes 3, but -2.5 becomes
    // -2, where std::round would give -3.
    QTest::newRow("offset -2.5 rounds up") << true << 30.0 << "-2.5" << -2.0 << "-2 dB" << 1;
    QTest::newRow("offset -250") << true << 30.0 << "-250" << -100.0 << "-100 dB" << 1;
}

void TestGraphSettingsDialog::decibelAdapter()
{
    QFETCH(bool, offsetCard);
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(int, callbacks);

    // The adapter writes through a pointer to this variable, so it is declared first and outlives
    // the adapter.
    double target = start;
    int calls = 0;
    // The two cards differ only in range and step: -100 to 100 by 10 for the offset, 1 to 100 by 1
    // for the scale. The empty list means there are no units to choose from.
    GraphNumAdapter adapter(&target, offsetCard ? -100 : 1, 100, offsetCard ? 10 : 1, "dB", {},
                            [&calls] { ++calls; });
    GraphNumProfile profile("Card", nullptr);
    adapter.setProfile(&profile);
    // The spy is attached after setProfile, so only notifications caused by the action under test
    // are counted. profileChanged is overloaded, hence the explicit choice of signature.
    QSignalSpy notified(
        &profile,
        QOverload<Profile::BaseProfile::ChangedType>::of(&Profile::BaseProfile::profileChanged));

    if (action == "up")
        adapter.stepUp();
    else if (action == "down")
        adapter.stepDown();
    else
        adapter.setEditText(action);
    QCOMPARE(adapter.value(), value);
    // The bound variable is updated at once, together with the adapter's own value.
    QCOMPARE(target, value);
    QCOMPARE(adapter.displayText(), shown);
    QCOMPARE(calls, callbacks);
    QCOMPARE(notified.count(), callbacks);
    QVERIFY(adapter.units().isEmpty());
    QString text;
    QString unit;
    // editText hands out number and unit separately, and joined by a space they must give the
    // display text again.
    adapter.editText(text, unit);
    QCOMPARE(unit, QString("dB"));
    QCOMPARE(text + " dB", shown);
}

// A step is one of the unit shown, except in ms, where it is 10. Stepping down from exactly one
// unit moves to the next smaller unit first, so 1 min goes to 59 s and not to 0.
void TestGraphSettingsDialog::timeAdapter_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("60000 shows 1 min") << 60000.0 << "" << 60000.0 << "1 min";
    QTest::newRow("up from 1 min") << 60000.0 << "up" << 120000.0 << "2 min";
    QTest::newRow("down from 1 min") << 60000.0 << "down" << 59000.0 << "59 s";
    // The step is taken in ms after the change of unit: 1000 - 10 = 990.
    QTest::newRow("down from 1 s") << 1000.0 << "down" << 990.0 << "990 ms";
    // The unit is left only at exactly one of it. From 2 s the step is still a whole second: 2000
    // - 1000 = 1000.
    QTest::newRow("down from 2 s") << 2000.0 << "down" << 1000.0 << "1 s";
    QTest::newRow("up from 990 ms") << 990.0 << "up" << 1000.0 << "1 s";
    // 200 - 10 would be 190, below the lower limit, so the value stays at 200.
    QTest::newRow("down at the floor") << 200.0 << "down" << 200.0 << "200 ms";
    QTest::newRow("down from 1 h") << 3600000.0 << "down" << 3540000.0 << "59 min";
    QTest::newRow("up at the ceiling") << 86400000.0 << "up" << 86400000.0 << "24 h";
    // A number without a unit takes the unit on display: at 60000 that is min, so 2 means 2 *
    // 60000 = 120000.
    QTest::newRow("2 while min is shown") << 60000.0 << "2" << 120000.0 << "2 min";
    QTest::newRow("90s") << 60000.0 << "90s" << 90000.0 << "1.5 min";
    // At 500 the unit shown is ms, so the bare 100 means 100 ms and is raised to the lower limit
    // of 200.
    QTest::newRow("100 while ms is shown") << 500.0 << "100" << 200.0 << "200 ms";
    // "500ms" also ends in "s", so a plain test for that ending would pick the wrong unit. The
    // text must be read as 500 ms.
    QTest::newRow("ms is not s") << 60000.0 << "500ms" << 500.0 << "500 ms";
    QTest::newRow("unit in capitals") << 60000.0 << "3 MIN" << 180000.0 << "3 min";
    QTest::newRow("1.5 h") << 60000.0 << "1.5 h" << 5400000.0 << "1.5 h";
    // 30 h is 108000000 ms and is cut to the upper limit of 86400000.
    QTest::newRow("more than a day") << 60000.0 << "30h" << 86400000.0 << "24 h";
    // A unit with no number before it is not a value, so the old one stays.
    QTest::newRow("junk ignored") << 60000.0 << "min" << 60000.0 << "1 min";
}

void TestGraphSettingsDialog::timeAdapter()
{
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(double, value);
    QFETCH(QString, shown);

    double target = start;
    // The limits and the step of 10 are in ms whatever unit is shown. Passing the list of units is
    // what makes this a time adapter; the decibel one gets an empty list.
    GraphNumAdapter adapter(&target, 200, 86400000, 10, "ms", timeUnits(), [] {});
    // The empty action of the first row does nothing on purpose, so that row checks only how the
    // starting value is displayed.
    if (action == "up")
        adapter.stepUp();
    else if (action == "down")
        adapter.stepDown();
    else if (!action.isEmpty())
        adapter.setEditText(action);
    QCOMPARE(adapter.value(), value);
    QCOMPARE(target, value);
    QCOMPARE(adapter.displayText(), shown);
    QString text;
    QString unit;
    adapter.editText(text, unit);
    QCOMPARE(text + " " + unit, shown);
}

// The expected text is what the value would look like once accepted: rounded, limited and in the
// unit that suits it. Junk is replaced by the text of the current value, 10 dB or 1 min.
void TestGraphSettingsDialog::fixupText_data()
{
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fixed");

    QTest::newRow("dB rounds") << false << " 2.6 "
                               << "3 dB";
    QTest::newRow("dB limited") << false << "150"
                                << "100 dB";
    QTest::newRow("dB junk") << false << "abc"
                             << "10 dB";
    QTest::newRow("time in minutes") << true << "2min"
                                     << "2 min";
    QTest::newRow("time limited") << true << "10ms"
                                  << "200 ms";
    // The current value is 1 min, so the bare 10 is taken as minutes.
    QTest::newRow("time in the unit shown") << true << "10"
                                            << "10 min";
    // The typed unit is not kept: 90000 ms reaches a minute and is therefore written as 1.5 min.
    QTest::newRow("time moves unit") << true << "90000 ms"
                                     << "1.5 min";
    QTest::newRow("time junk") << true << "-"
                               << "1 min";
}

void TestGraphSettingsDialog::fixupText()
{
    QFETCH(bool, time);
    QFETCH(QString, typed);
    QFETCH(QString, fixed);

    double target = time ? 60000.0 : 10.0;
    GraphNumAdapter adapter(&target, time ? 200 : 1, time ? 86400000 : 100, time ? 10 : 1,
                            time ? "ms" : "dB", time ? timeUnits() : QStringList(), [] {});
    QString text = typed;
    adapter.fixup(text);
    QCOMPARE(text, fixed);
    // fixup only rewrites the text. The bound variable must keep its starting value even when the
    // typed text was valid.
    QCOMPARE(target, time ? 60000.0 : 10.0);
}

void TestGraphSettingsDialog::form()
{
    GraphSettingsDialog *dialog = openDialog();
    // openDialog passed the central widget, yet the parent is the registered main window.
    QCOMPARE(dialog->parentWidget(), m_window.get());
    QCOMPARE(dialog->objectName(), QString("graphSettingsDialog"));
    QCOMPARE(dialog->size(), QSize(460, 240));
    QCOMPARE(dialog->windowTitle(), QString("Graph"));
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    // Opacity is kept in steps of 1/255.
    QVERIFY(qAbs(dialog->windowOpacity() - 0.97) < 0.005);
    for (const char *name : {"graphSettingsTitleBar", "graphSettingsTitle", "graphPinBtn",
                             "graphCloseBtn", "graphSettingsContent"})
        QVERIFY2(dialog->findChild<QWidget *>(name), name);
    QCOMPARE(dialog->findChild<QLabel *>("graphSettingsTitle")->text(), QString("Graph"));
    QCOMPARE(dialog->findChild<QPushButton *>("graphCloseBtn")->iconSize(), QSize(18, 18));
    QCOMPARE(dialog->findChildren<GraphCardButton *>().size(), 4);
    // m_config is freshly constructed here, so the cards show the defaults of the absolute mode:
    // 10 dB, 30 dB and 60000 ms.
    QCOMPARE(card(dialog, "Scale/Div")->valueText(), QString("10 dB"));
    QCOMPARE(card(dialog, "Offset")->valueText(), QString("30 dB"));
    QCOMPARE(card(dialog, "ScaleReset")->valueText(), QString("Default"));
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("1 min"));
    QCOMPARE(card(dialog, "Scale/Div")->objectName(), QString("graphCardBtn"));
    QVERIFY(card(dialog, "Scale/Div")->minimumSize() == QSize(135, 65));

    // Without a main window the dialog belongs to the caller's window.
    Utils::GUIContext::instance()->setMainWindow(nullptr);
    // Declared before orphan, which becomes its child. Locals are destroyed in reverse order, so
    // orphan leaves its parent first; the other way round, the parent would try to delete an
    // object on the stack. inner is on the heap and is deleted by its parent.
    QWidget other;
    QWidget *inner = new QWidget(&other);
    GraphSettingsDialog orphan(inner);
    QCOMPARE(orphan.parentWidget(), &other);
    // Puts the shared registration back for the tests that follow.
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
}

// Each row changes one card, and the three expected numbers also show that the other two values
// stayed at their defaults of 10, 30 and 60000.
void TestGraphSettingsDialog::cardsOnTheKeypad_data()
{
    QTest::addColumn<QString>("cardTitle");
    QTest::addColumn<QString>("keys"); // digits, or "up"/"down"
    QTest::addColumn<QString>("finish"); // a keypad button or a unit
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("shown");

    QTest::newRow("scale typed 2.6") << "Scale/Div"
                                     << "2.6"
                                     << "btnOk" << 3.0 << 30.0 << 60000 << "3 dB";
    QTest::newRow("scale typed 0") << "Scale/Div"
                                   << "0"
                                   << "btnOk" << 1.0 << 30.0 << 60000 << "1 dB";
    // The minus is pressed after the digits and still applies to the whole number, giving -20.
    QTest::newRow("offset typed -20") << "Offset"
                                      << "20-"
                                      << "btnOk" << 10.0 << -20.0 << 60000 << "-20 dB";
    // A step takes effect at once, so leaving with btnEsc keeps it: 30 + 10 = 40.
    QTest::newRow("offset stepped up") << "Offset"
                                       << "up"
                                       << "btnEsc" << 10.0 << 40.0 << 60000 << "40 dB";
    QTest::newRow("time typed 2 min") << "Max Time Range"
                                      << "2"
                                      << "min" << 10.0 << 30.0 << 120000 << "2 min";
    QTest::newRow("time typed 90 s") << "Max Time Range"
                                     << "90"
                                     << "s" << 10.0 << 30.0 << 90000 << "1.5 min";
    // The lower limit applies to keypad input as well: 100 ms ends as 200.
    QTest::newRow("time typed 100 ms") << "Max Time Range"
                                       << "100"
                                       << "ms" << 10.0 << 30.0 << 200 << "200 ms";
    QTest::newRow("time typed 1.5 h") << "Max Time Range"
                                      << "1.5"
                                      << "h" << 10.0 << 30.0 << 5400000 << "1.5 h";
    QTest::newRow("time stepped down") << "Max Time Range"
                                       << "down"
                                       << "btnEsc" << 10.0 << 30.0 << 59000 << "59 s";
}

void TestGraphSettingsDialog::cardsOnTheKeypad()
{
    QFETCH(QString, cardTitle);
    QFETCH(QString, keys);
    QFETCH(QString, finish);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(int, range);
    QFETCH(QString, shown);

    GraphSettingsDialog *dialog = openDialog();
    GraphCardButton *target = card(dialog, cardTitle);
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    QCOMPARE(keypad()->source(), target);
    // With units to choose from, the keypad offers a button for each and hides its OK key, since
    // the unit press finishes the entry. With a single unit, the OK key carries that unit's name
    // instead.
    if (cardTitle == "Max Time Range") {
        QVERIFY(unitButton("min"));
        QVERIFY(key("btnOk")->isHidden());
    } else {
        QCOMPARE(key("btnOk")->text(), QString("dB"));
    }

    if (keys == "up")
        press("btnUp");
    else if (keys == "down")
        press("btnDown");
    else
        type(keys);
    // unitButton decides which kind of finish the row names: a null result means it is not a unit,
    // and the text is pressed as an ordinary keypad key.
    if (QPushButton *unit = unitButton(finish))
        QTest::mouseClick(unit, Qt::LeftButton);
    else
        press(finish);
    QVERIFY(!keypad()->isVisible());

    QCOMPARE(dialog->scale(), scale);
    QCOMPARE(dialog->offset(), offset);
    QCOMPARE(dialog->range(), range);
    QCOMPARE(target->valueText(), shown);
    // The exact number of callbacks is left open; what counts is that the change was reported.
    QVERIFY(m_changes >= 1);
    // The dialog changes nothing it was bound to.
    QCOMPARE(m_config.absolute.scalePerGrid, 10.0);
    QCOMPARE(m_config.absolute.xAxisRangeMs, 60000);
}

void TestGraphSettingsDialog::bindingShowsTheCurrentMode()
{
    m_config = configWith(false, 300000, 5, 20);
    // The order is range, scale, offset, as the checks after the refresh confirm. All three differ
    // from the absolute values, so a value read from the wrong mode would show.
    m_config.relative = {1000, 2, 10};
    GraphSettingsDialog *dialog = openDialog();
    QCOMPARE(dialog->range(), 300000);
    QCOMPARE(dialog->scale(), 5.0);
    QCOMPARE(dialog->offset(), 20.0);
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("5 min"));

    m_config.relativeMode = true;
    // Setting the flag in the bound configuration tells the dialog nothing. It reads the mode
    // again only when asked to refresh.
    dialog->refreshFromConfig();
    QCOMPARE(dialog->range(), 1000);
    QCOMPARE(dialog->scale(), 2.0);
    QCOMPARE(dialog->offset(), 10.0);
    QCOMPARE(card(dialog, "Scale/Div")->valueText(), QString("2 dB"));
    QCOMPARE(card(dialog, "Offset")->valueText(), QString("10 dB"));
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("1 s"));
    QVERIFY(m_changes >= 1);

    // The keypad starts from the refreshed values.
    QTest::mouseClick(card(dialog, "Max Time Range"), Qt::LeftButton);
    press("btnUp");
    press("btnEsc");
    // 1 s plus one step of a second is 2000. Had the keypad still held the earlier 5 min, the step
    // would have given 360000.
    QCOMPARE(dialog->range(), 2000);

    // A new callback replaces the old one.
    int second = 0;
    dialog->setGraphConfig(&m_config, [&second] { ++second; });
    // Taken after the new binding, so the comparison covers only what the refresh calls.
    const int before = m_changes;
    dialog->refreshFromConfig();
    QCOMPARE(m_changes, before);
    QVERIFY(second >= 1);

    // An unbound dialog shows its defaults and ignores a refresh.
    GraphSettingsDialog unbound(m_window.get());
    unbound.refreshFromConfig();
    QCOMPARE(unbound.range(), 60000);
    QCOMPARE(unbound.scale(), 10.0);
    QCOMPARE(unbound.offset(), 30.0);
}

void TestGraphSettingsDialog::defaultPreset_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");

    QTest::newRow("absolute") << false << 10.0 << 30.0;
    QTest::newRow("relative") << true << 2.0 << 10.0;
}

void TestGraphSettingsDialog::defaultPreset()
{
    QFETCH(bool, relative);
    QFETCH(double, scale);
    QFETCH(double, offset);

    // None of these numbers equals a preset value or the default range, so a value that was reset
    // and one that was left alone cannot be confused.
    m_config = configWith(relative, 600000, 7, -5);
    GraphSettingsDialog *dialog = openDialog();
    QCOMPARE(dialog->scale(), 7.0);
    QTest::mouseClick(card(dialog, "ScaleReset"), Qt::LeftButton);
    QCOMPARE(dialog->scale(), scale);
    QCOMPARE(dialog->offset(), offset);
    // The preset covers scale and offset only; the time range the user chose survives it.
    QCOMPARE(dialog->range(), 600000);
    QCOMPARE(card(dialog, "Scale/Div")->valueText(), formatNumberWithUnit(scale, "dB"));
    QCOMPARE(card(dialog, "Offset")->valueText(), formatNumberWithUnit(offset, "dB"));
    QCOMPARE(card(dialog, "Max Time Range")->valueText(), QString("10 min"));
    QVERIFY(m_changes >= 1);
    // Unlike the other three cards, this one acts on the click itself and opens no keypad.
    QVERIFY(!keypad()->isVisible());
}

void TestGraphSettingsDialog::closesWhenDeactivated()
{
    GraphSettingsDialog *dialog = openDialog();
    dialog->activateWindow();
    // Activation arrives through the event loop some time after the request, so it is polled for
    // rather than checked once.
    QTRY_VERIFY(dialog->isActiveWindow());

    // Pinned, it stays when the main window is clicked into.
    QTest::mouseClick(dialog->findChild<QPushButton *>("graphPinBtn"), Qt::LeftButton);
    QVERIFY(dialog->isPinned());
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    // That something does not happen cannot be polled for, so the test gives a late close time to
    // arrive before it looks.
    QTest::qWait(50);
    // Checked before dialog is used again: that is a plain pointer and would dangle if the dialog
    // had deleted itself.
    QVERIFY(m_dialog);
    QVERIFY(dialog->isVisible());

    // While the keypad is up, it stays too.
    QTest::mouseClick(dialog->findChild<QPushButton *>("graphPinBtn"), Qt::LeftButton);
    QVERIFY(!dialog->isPinned());
    dialog->activateWindow();
    QTRY_VERIFY(dialog->isActiveWindow());
    QTest::mouseClick(card(dialog, "Offset"), Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    // The open keypad really takes activation away, so this is the same event that closes an
    // unpinned dialog otherwise.
    QTRY_VERIFY(!dialog->isActiveWindow());
    QTest::qWait(50);
    QVERIFY(m_dialog && dialog->isVisible());

    // The keypad hands activation back when it closes.
    press("btnEsc");
    // The dialog must be active again here, or the next step would not deactivate it.
    QTRY_VERIFY(dialog->isActiveWindow());

    // Unpinned and without the keypad, it closes and deletes itself.
    m_window->activateWindow();
    // Only m_dialog may be looked at from here on, since dialog points to a deleted object.
    QTRY_VERIFY(!m_dialog);
}

void TestGraphSettingsDialog::dragArea_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("drags");

    // The label is a child lying on the title bar, so it must pass as drag area in its own right,
    // while the buttons on the same bar must not.
    QTest::newRow("title label") << "graphSettingsTitle" << true;
    QTest::newRow("title bar") << "graphSettingsTitleBar" << true;
    QTest::newRow("pin") << "graphPinBtn" << false;
    QTest::newRow("close") << "graphCloseBtn" << false;
    QTest::newRow("content") << "graphSettingsContent" << false;
}

void TestGraphSettingsDialog::dragArea()
{
    QFETCH(QString, widget);
    QFETCH(bool, drags);

    GraphSettingsDialog *dialog = openDialog();
    QWidget *target = dialog->findChild<QWidget *>(widget);
    QVERIFY(target);
    // A point of the widget that no child covers: its left edge for the bar.
    const QPoint local = widget == "graphSettingsTitleBar" ? QPoint(3, target->height() / 2)
                                                           : target->rect().center();
    // isDragArea expects dialog coordinates, so the widget's own point is mapped first.
    QCOMPARE(dialog->isDragArea(target->mapTo(dialog, local)), drags);
}

void TestGraphSettingsDialog::dragsByTheTitle()
{
    GraphSettingsDialog *dialog = openDialog();
    dialog->move(100, 100);
    QTRY_COMPARE(dialog->pos(), QPoint(100, 100));
    auto *title = dialog->findChild<QWidget *>("graphSettingsTitle");
    const QPoint at = title->rect().center();
    // Built from the platform's own threshold, so the move is long enough whatever that is set to.
    const int far = QApplication::startDragDistance() + 40;

    sendMouse(title, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Below the drag distance nothing moves.
    sendMouse(title, QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton);
    // One pixel is within the threshold, so the press is not yet a drag.
    QCOMPARE(dialog->pos(), QPoint(100, 100));
    sendMouse(title, QEvent::MouseMove, at + QPoint(far, 20), Qt::LeftButton);
    sendMouse(title, QEvent::MouseButtonRelease, at + QPoint(far, 20), Qt::NoButton);
    // The dialog follows the full distance from the press, with the threshold not taken off. With
    // a drag distance of 10, far is 50 and the dialog ends at (150, 120).
    QTRY_COMPARE(dialog->pos(), QPoint(100 + far, 120));

    // A press on the pin never drags.
    auto *pin = dialog->findChild<QPushButton *>("graphPinBtn");
    const QPoint pinAt = pin->rect().center();
    const QPoint before = dialog->pos();
    sendMouse(pin, QEvent::MouseButtonPress, pinAt, Qt::LeftButton);
    sendMouse(pin, QEvent::MouseMove, pinAt + QPoint(far, 30), Qt::LeftButton);
    sendMouse(pin, QEvent::MouseButtonRelease, pinAt + QPoint(far, 30), Qt::NoButton);
    // Leaves time for a delayed move to show before the position is compared.
    QTest::qWait(20);
    QCOMPARE(dialog->pos(), before);
}

void TestGraphSettingsDialog::dragStartsWhereTheDialogIsWhenItsReportedPlaceIsStale()
{
    GraphSettingsDialog *dialog = openDialog();
    dialog->move(300, 200);
    QTRY_COMPARE(dialog->pos(), QPoint(300, 200));
    // What a reparenting window manager can leave Qt with just after a
    // window is shown: a last report that puts it at the screen's corner
    // while it stays where it was shown.
    QWindow *window = dialog->windowHandle();
    // Synchronous delivery makes Qt take in the false report before the call returns, so pos() can
    // be checked on the next line.
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        window, QRect(QPoint(0, 0), dialog->size()));
    QCOMPARE(dialog->pos(), QPoint(0, 0));

    // The pointer as the window system delivers it: at a point of the title,
    // and at the screen position where that point really is. The platform
    // refuses a system move here, so the dialog moves itself.
    auto *title = dialog->findChild<QWidget *>("graphSettingsTitle");
    // These events enter at the window, not at the label, so the point is needed in dialog
    // coordinates.
    const QPoint grip = title->mapTo(dialog, title->rect().center());
    const QPoint delta(-30, 25);
    // The screen position is built on (300, 200), where the dialog really is, and so disagrees
    // with the (0, 0) Qt now reports. That gap between local and global position is all the dialog
    // has to find its true place.
    auto send = [&](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, local, QPoint(300, 200) + local, buttons, Qt::LeftButton, type);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // The right result is (300 - 30, 200 + 25) = (270, 225). Starting from the reported corner
    // would give (-30, 25) instead.
    send(QEvent::MouseMove, grip + delta, Qt::LeftButton);
    // Moved from where it is, not from where the stale report put it.
    QCOMPARE(dialog->pos(), QPoint(300, 200) + delta);
    send(QEvent::MouseButtonRelease, grip + delta, Qt::NoButton);
    QVERIFY(m_dialog && dialog->isVisible());
}

void TestGraphSettingsDialog::keypadOpenWhenTheDialogGoes()
{
    // Deleted with the keypad open on one of its cards: the keypad lets go,
    // nothing is written and nothing is called back.
    GraphSettingsDialog *dialog = openDialog();
    QTest::mouseClick(card(dialog, "Scale/Div"), Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    // Typed but not confirmed, so it must be lost with the dialog.
    type("5");
    // Deletes directly instead of closing, so no close event gets a chance to hide the keypad
    // first.
    delete dialog;
    QVERIFY(!m_dialog);
    QVERIFY(!keypad()->isVisible());
    QCOMPARE(m_changes, 0);
    press("btnOk"); // a stray press on the hidden keypad reaches nothing
    QCOMPARE(m_changes, 0);

    // Closed with the keypad open: the keypad closes with it.
    dialog = openDialog();
    QTest::mouseClick(card(dialog, "Max Time Range"), Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    dialog->close();
    QVERIFY(!keypad()->isVisible());
    // The keypad is hidden by the time close() returns, but the deletion that follows a close is
    // deferred to the event loop, so it is waited for.
    QTRY_VERIFY(!m_dialog);
    QCOMPARE(m_changes, 0);
}

void TestGraphSettingsDialog::cardValueFitsTheCard_data()
{
    QTest::addColumn<QString>("text");
    // Whether the text has to be set below the sheet's 13 pt to fit the card's width.
    QTest::addColumn<bool>("smaller");
    QTest::newRow("short value") << QStringLiteral("30 dB") << false;
    QTest::newRow("English default") << QStringLiteral("Default") << false;
    QTest::newRow("Russian default") << QStringLiteral("По умолчанию") << true;
}

void TestGraphSettingsDialog::cardValueFitsTheCard()
{
    QFETCH(QString, text);
    QFETCH(bool, smaller);
    // The value's size as the theme sheets give it.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(
        QStringLiteral("QLabel#graphCardValue { font-size: 13pt; font-weight: bold; }"));
    {
        Continuous::Internal::GraphCardButton card(QStringLiteral("Scale reset"));
        // The same size that form() checks as a card's minimum, so the text is tried in the least
        // room a card gives it.
        card.setFixedSize(135, 65);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        card.setValueText(text);
        auto *value = card.findChild<QLabel *>(QStringLiteral("graphCardValue"));
        QVERIFY(value);
        // The second argument prints the measured text width when the check fails.
        QVERIFY2(value->fontMetrics().horizontalAdvance(text) <= value->contentsRect().width(),
                 qPrintable(QString::number(value->fontMetrics().horizontalAdvance(text))));
        QCOMPARE(value->font().pointSizeF() < 13.0, smaller);
        // A shorter value afterwards is set at the sheet's size again.
        card.setValueText(QStringLiteral("1 min"));
        // Shrinking must not stick: each new text is measured from the sheet's size, not from the
        // size the last one needed.
        QCOMPARE(value->font().pointSizeF(), 13.0);
    }
    qApp->setStyleSheet(sheet);
}

// Creates the QApplication and runs the private slots in order. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestGraphSettingsDialog)
#include "tst_graphsettingsdialog.moc"
