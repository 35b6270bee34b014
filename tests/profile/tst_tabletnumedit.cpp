// The tablet number edit and its adapter, driven through the real keypad.

#include "baseprofile.h"
#include "guicontext.h"
#include "inumprofileadapter.h"
#include "keypaddriver.h"
#include "numeditrules.h"
#include "tabletnumedit.h"

#include <QLabel>
#include <QMainWindow>
#include <QtTest>

#include <memory>

using namespace KeypadDriver;
using Profile::TabletNumEdit;

namespace {

// The edits of the settings column, as their owner configures them.
void configure(TabletNumEdit *edit, const QString &kind)
{
    // The four ranges describe the same span in different units: 1e-6 GHz, 0.001 MHz, 1 kHz and
    // 1000 Hz are one minimum, and 40 GHz is 4e10 Hz. A limit changed in one unit must change in
    // the others too.
    if (kind == "frequency") {
        edit->setUnits({"GHz", "MHz", "kHz", "Hz"});
        edit->setRange("GHz", 1e-6, 40);
        edit->setRange("MHz", 0.001, 40000);
        edit->setRange("kHz", 1, 4e7);
        edit->setRange("Hz", 1000, 4e10);
        // Mode 1 steps through 1, 2, 5, 10 and so on, as the frequency rows of stepping_data()
        // show.
        edit->setStepMode(1);
        edit->setUnit("GHz");
    } else if (kind == "offset") {
        edit->setUnits({"dB"});
        edit->setRange("dB", -100, 100);
        // The decimals govern both the stored value and the text: 1.125 becomes 1.13, and 10 is
        // shown as "10.00 dB".
        edit->setDecimals(2);
        edit->setStep(10);
        edit->setUnit("dB");
    } else if (kind == "window") {
        // The limits are 5 ms and 5 s in each of the units; for minutes that is 5 / 60000 and 5000
        // / 60000.
        edit->setUnits({"us", "ms", "s", "min"});
        edit->setRange("us", 5000, 5000000);
        edit->setRange("ms", 5, 5000);
        edit->setRange("s", 0.005, 5);
        edit->setRange("min", 5.0 / 60000, 5000.0 / 60000);
        edit->setUnit("ms");
    } else if (kind == "gate") {
        // No step is set. The rows for this kind still move by 10 ms, which is the step that
        // belongs to the unit.
        edit->setUnits({"ms"});
        edit->setRange("ms", 5, 200);
        edit->setIntegerOnly(true);
        edit->setUnit("ms");
    } else if (kind == "borrow") {
        // Has no range, so a step down can show values under 5 ms that the window kind would
        // clamp.
        edit->setUnits({"us", "ms"});
        edit->setUnit("ms");
    } else if (kind == "count") {
        edit->setIntegerOnly(true);
    } else if (kind == "plain") {
        // no units, no ranges, fixed step 1
    } else {
        // An unknown kind is a mistake in a data row; aborting keeps it from running with an
        // unconfigured edit.
        qFatal("unknown kind");
    }
}

} // namespace

// Drives a number edit by clicks and keys on the shared keypad. The main window lives for the
// whole run, while init() builds a new edit for each row and cleanup() closes the keypad and
// deletes that edit. Both signals write into one list, so a comparison covers what was emitted and
// in which order.
class TestTabletNumEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void typingOnTheKeypad_data();
    void typingOnTheKeypad();
    void hardwareKeyboardText_data();
    void hardwareKeyboardText();
    void stepping_data();
    void stepping();
    void stepRefreshesTheField();
    void zeroStepChangesNothing();
    void unitChangeAloneEmitsBoth();
    void pendingValueWaitsForClose();
    void newClickDiscardsPending();
    void closingWithoutTypingEmitsNothing();
    void untouchedTextKeepsAPreciseValue();
    void adapterRules_data();
    void adapterRules();
    void setUnitTypedWithSuffix();
    void deletedWhileKeypadOpen();

private:
    // A failed check inside this helper returns from the helper only; the test is marked as
    // failed, but its next lines still run.
    void open();
    QStringList &log() { return m_log; }

    std::unique_ptr<QMainWindow> m_window;
    // Deleted by cleanup(). A test that deletes it earlier has to set it to null.
    TabletNumEdit *m_edit = nullptr;
    // Holds "unit ..." and "value ..." entries in the order of emission, for example "unit MHz"
    // before "value 500".
    QStringList m_log;
};

void TestTabletNumEdit::initTestCase()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setCentralWidget(new QWidget);
    m_window->resize(800, 600);
    // Registered once, before the first edit is made and the first keypad is opened.
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTabletNumEdit::init()
{
    m_edit = new TabletNumEdit(m_window->centralWidget());
    m_edit->setName("Frequency");
    m_edit->move(10, 10);
    m_edit->show();
    m_log.clear();
    // The order of entries in the log comes from the order in which the edit emits, not from the
    // order of these two connections.
    connect(m_edit, &TabletNumEdit::unitChanged, this,
            [this](const QString &unit) { m_log << "unit " + unit; });
    // QString::number() writes at most six significant digits and drops trailing zeros, so 500.0
    // is logged as "value 500".
    connect(m_edit, &TabletNumEdit::valueChanged, this,
            [this](double value) { m_log << "value " + QString::number(value); });
}

void TestTabletNumEdit::cleanup()
{
    // Closes the keypad while its edit still exists, so the next test does not begin with a keypad
    // open on a deleted edit.
    keypad()->hide();
    delete m_edit;
    // Keeps the member from dangling between tests. Deleting a null pointer does nothing, so a
    // test may already have deleted the edit.
    m_edit = nullptr;
}

void TestTabletNumEdit::open()
{
    QTest::mouseClick(m_edit, Qt::LeftButton);
    QVERIFY(keypad()->isVisible());
    // The keypad is shared, so being visible is not enough: it must be working on this edit.
    QCOMPARE(keypad()->source(), m_edit);
    QVERIFY(m_edit->isChecked());
}

void TestTabletNumEdit::form()
{
    TabletNumEdit edit;
    QCOMPARE(edit.objectName(), QString("TabletNumEdit"));
    QVERIFY(edit.isCheckable());
    QCOMPARE(edit.size(), QSize(140, 90));
    auto *name = edit.findChild<QLabel *>("nameLabel");
    auto *value = edit.findChild<QLabel *>("valueLabel");
    QVERIFY(name && value);
    QCOMPARE(name->text(), QString("Name"));
    QCOMPARE(value->text(), QString("0"));
    QCOMPARE(value->alignment(), Qt::AlignCenter);

    edit.setName("Gate");
    edit.setUnit("ms");
    edit.setValue(12.5);
    QCOMPARE(name->text(), QString("Gate"));
    // One call to setName() has to reach the label, the profile's name and the profile's object
    // name.
    QCOMPARE(edit.profile()->name(), QString("Gate"));
    QCOMPARE(edit.profile()->objectName(), QString("Gate"));
    QCOMPARE(value->text(), QString("12.5 ms"));
    // Replaces the shown text alone; the value behind it stays at 12.5.
    edit.setValueText("- - -");
    QCOMPARE(value->text(), QString("- - -"));
    // Rounds the stored value from 12.5 to 13 and writes the label again, which also removes the
    // dashes.
    edit.setDecimals(0);
    QCOMPARE(edit.value(), 13.0);
    QCOMPARE(value->text(), QString("13 ms"));

    TabletNumEdit named;
    named.setObjectName("frequencyEdit");
    // Building an edit with another one as its parent must leave the parent's object name alone.
    TabletNumEdit renamed(&named);
    QCOMPARE(named.objectName(), QString("frequencyEdit"));
}

// A row gives the configured kind, the starting value and unit, the keys to type and the way to
// finish, followed by the value, unit and emissions expected once the keypad has closed.
void TestTabletNumEdit::typingOnTheKeypad_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("startUnit");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("finish"); // a unit button, "ok" or "return"
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("emitted");

    const QStringList none;
    // Frequency, four units, per-unit ranges.
    QTest::newRow("GHz: 1500 on MHz") << "frequency" << 1.0 << "GHz"
                                      << "1500"
                                      << "MHz" << 1.5 << "GHz" << QStringList {"value 1.5"};
    // 0.5 GHz is below one whole GHz, so it is stored as 500 MHz. The unit is emitted before the
    // value, so a receiver of the value already knows its unit.
    QTest::newRow("GHz: 0.5 on GHz")
        << "frequency" << 1.0 << "GHz"
        << "0.5"
        << "GHz" << 500.0 << "MHz" << QStringList {"unit MHz", "value 500"};
    // Return names no unit, so the number counts in the edit's current one, GHz.
    QTest::newRow("GHz: 0.5 with Return")
        << "frequency" << 1.0 << "GHz"
        << "0.5"
        << "return" << 500.0 << "MHz" << QStringList {"unit MHz", "value 500"};
    // Clamped to 40, with no unit change and therefore just one emission.
    QTest::newRow("GHz: above the maximum") << "frequency" << 1.0 << "GHz"
                                            << "50"
                                            << "GHz" << 40.0 << "GHz" << QStringList {"value 40"};
    // 0 Hz is raised to the minimum of 1000 Hz, which is then stored as 1 kHz.
    QTest::newRow("Hz: below the minimum")
        << "frequency" << 1.0 << "GHz"
        << "0"
        << "Hz" << 1.0 << "kHz" << QStringList {"unit kHz", "value 1"};
    QTest::newRow("kHz: 250") << "frequency" << 1.0 << "GHz"
                              << "250"
                              << "kHz" << 250.0 << "kHz" << QStringList {"unit kHz", "value 250"};
    // The two "<" delete the 3 and the 2, leaving 1; typing 45 then gives 145.
    QTest::newRow("MHz: typed over, deleted back")
        << "frequency" << 1.0 << "GHz"
        << "123<<45"
        << "MHz" << 145.0 << "MHz" << QStringList {"unit MHz", "value 145"};
    // The untouched field still reads "1 GHz". The MHz button must not turn that into 1 MHz, so
    // nothing changes and nothing is emitted.
    QTest::newRow("GHz: untouched text on MHz") << "frequency" << 1.0 << "GHz"
                                                << ""
                                                << "MHz" << 1.0 << "GHz" << none;
    QTest::newRow("GHz: second point ignored")
        << "frequency" << 1.0 << "GHz"
        << "2..5"
        << "GHz" << 2.5 << "GHz" << QStringList {"value 2.5"};
    // Averaging window: us, ms, s, min.
    QTest::newRow("ms: 6000 clamps into 5 s")
        << "window" << 100.0 << "ms"
        << "6000"
        << "ms" << 5.0 << "s" << QStringList {"unit s", "value 5"};
    // 3 min is 180 s, far above the limit of 5 s. The clamped value is stored in seconds, because
    // 5 s is less than one minute.
    QTest::newRow("min: 3 clamps into 5 s")
        << "window" << 100.0 << "ms"
        << "3"
        << "min" << 5.0 << "s" << QStringList {"unit s", "value 5"};
    // 2500 us is 2.5 ms and is raised to 5000 us. That is 5 ms, the unit the edit already had, so
    // only the value is emitted.
    QTest::newRow("us: 2500 clamps into 5 ms") << "window" << 100.0 << "ms"
                                               << "2500"
                                               << "us" << 5.0 << "ms" << QStringList {"value 5"};
    // 0.25 s goes back to 250 ms, so the unit button pressed leaves no trace in the edit's unit.
    QTest::newRow("s: 0.25") << "window" << 100.0 << "ms"
                             << "0.25"
                             << "s" << 250.0 << "ms" << QStringList {"value 250"};
    // Taken as milliseconds this is 120 s, which is clamped to 5 s.
    QTest::newRow("ms: 120000 with Return")
        << "window" << 100.0 << "ms"
        << "120000"
        << "return" << 5.0 << "s" << QStringList {"unit s", "value 5"};
    // Gate: integer ms within 5..200.
    QTest::newRow("gate: 7.5 rounds up") << "gate" << 5.0 << "ms"
                                         << "7.5"
                                         << "ms" << 8.0 << "ms" << QStringList {"value 8"};
    QTest::newRow("gate: below the minimum") << "gate" << 50.0 << "ms"
                                             << "1"
                                             << "ms" << 5.0 << "ms" << QStringList {"value 5"};
    QTest::newRow("gate: above the maximum") << "gate" << 50.0 << "ms"
                                             << "300"
                                             << "ms" << 200.0 << "ms" << QStringList {"value 200"};
    // Level offset: dB, two decimals.
    QTest::newRow("dB: negative") << "offset" << 0.0 << "dB"
                                  << "2.5-"
                                  << "dB" << -2.5 << "dB" << QStringList {"value -2.5"};
    QTest::newRow("dB: below the minimum") << "offset" << 0.0 << "dB"
                                           << "-150"
                                           << "dB" << -100.0 << "dB" << QStringList {"value -100"};
    // 1.125 is exact in binary, so this is a true half; it rounds away from zero to 1.13.
    QTest::newRow("dB: rounded to two") << "offset" << 0.0 << "dB"
                                        << "1.125"
                                        << "dB" << 1.13 << "dB" << QStringList {"value 1.13"};
    QTest::newRow("dB: untouched") << "offset" << 3.0 << "dB"
                                   << ""
                                   << "dB" << 3.0 << "dB" << none;
    // Without units: the confirm button.
    QTest::newRow("count: 2.5 rounds to 3") << "count" << 0.0 << ""
                                            << "2.5"
                                            << "ok" << 3.0 << "" << QStringList {"value 3"};
    // Halves round away from zero on the negative side too, to -3 and not to -2.
    QTest::newRow("count: -2.5 rounds to -3") << "count" << 0.0 << ""
                                              << "-2.5"
                                              << "ok" << -3.0 << "" << QStringList {"value -3"};
    // The sign key toggles, so pressing it twice leaves 4 positive.
    QTest::newRow("count: sign twice") << "count" << 0.0 << ""
                                       << "4--"
                                       << "ok" << 4.0 << "" << QStringList {"value 4"};
    // Typing the value the edit already has is no change and emits nothing.
    QTest::newRow("plain: same value") << "plain" << 4.0 << ""
                                       << "4"
                                       << "ok" << 4.0 << "" << none;
    // A lone sign is not a number, so the old value stays.
    QTest::newRow("plain: only a sign") << "plain" << 4.0 << ""
                                        << "-"
                                        << "ok" << 4.0 << "" << none;
}

void TestTabletNumEdit::typingOnTheKeypad()
{
    QFETCH(QString, kind);
    QFETCH(double, start);
    QFETCH(QString, startUnit);
    QFETCH(QString, keys);
    QFETCH(QString, finish);
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QStringList, emitted);

    configure(m_edit, kind);
    // Comes before the value, because the value is a number in that unit. Rows without units pass
    // an empty text.
    m_edit->setUnit(startUnit);
    // The signals are already connected, so the empty log checked after typing also shows that the
    // setters emit nothing.
    m_edit->setValue(start);
    open();
    type(keys);
    QVERIFY(m_log.isEmpty()); // nothing applies before the keypad closes

    if (finish == "ok") {
        // Checks the confirm button relative to the keypad, which tells whether the keypad offers
        // it for an edit without units.
        QVERIFY(key("btnOk")->isVisibleTo(keypad()));
        press("btnOk");
    } else if (finish == "return") {
        QTest::keyClick(field(), Qt::Key_Return);
    } else {
        QPushButton *button = unitButton(finish);
        // The lookup may find no button for the unit; failing here names that unit and keeps a
        // null pointer out of the click below.
        QVERIFY2(button, qPrintable(finish));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QVERIFY(!keypad()->isVisible());
    QVERIFY(!m_edit->isChecked());
    // QCOMPARE compares doubles with a small relative tolerance, so converted values such as 1.13
    // need not match to the last bit.
    QCOMPARE(m_edit->value(), value);
    QCOMPARE(m_edit->unit(), unit);
    QCOMPARE(m_log, emitted);
}

// These texts cannot come from the keypad's own keys. Rows that expect 1 GHz are the refused ones,
// because that is the starting value.
void TestTabletNumEdit::hardwareKeyboardText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");

    QTest::newRow("letters") << "abc" << 1.0 << "GHz";
    // Number parsers commonly accept this word, but infinity is not a usable value, so it must be
    // refused and not clamped to the maximum.
    QTest::newRow("inf") << "inf" << 1.0 << "GHz";
    QTest::newRow("-inf") << "-inf" << 1.0 << "GHz";
    QTest::newRow("nan") << "nan" << 1.0 << "GHz";
    QTest::newRow("nan with a unit") << "nan MHz" << 1.0 << "GHz";
    // Lies beyond the range of a double, so it has to be refused just like infinity.
    QTest::newRow("huge exponent") << "1e999" << 1.0 << "GHz";
    QTest::newRow("with unit") << "750 MHz" << 750.0 << "MHz";
    // 2000 MHz, stored as 2 GHz.
    QTest::newRow("exponent") << "2e3 MHz" << 2.0 << "GHz";
}

void TestTabletNumEdit::hardwareKeyboardText()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, unit);

    configure(m_edit, "frequency");
    m_edit->setValue(1.0);
    open();
    field()->selectAll();
    QTest::keyClicks(field(), text);
    // The field lets letters through. Refusing a bad text happens when it is applied, not while it
    // is typed.
    QCOMPARE(field()->text(), text);
    QTest::keyClick(field(), Qt::Key_Enter);

    QVERIFY(!keypad()->isVisible());
    QCOMPARE(m_edit->value(), value);
    QCOMPARE(m_edit->unit(), unit);
    // The starting value marks a refused text, which must not emit anything either.
    if (value == 1.0)
        QVERIFY(m_log.isEmpty());
}

void TestTabletNumEdit::stepping_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("startUnit");
    QTest::addColumn<QString>("presses"); // "u" up, "d" down
    QTest::addColumn<QStringList>("shown"); // the edit after each press

    // The step after 20 would be 50, which is clamped to 40; a further press stays there.
    QTest::newRow("GHz 1-2-5 up") << "frequency" << 1.0 << "GHz"
                                  << "uuuuuu" << QStringList {"2 GHz",  "5 GHz",  "10 GHz",
                                                              "20 GHz", "40 GHz", "40 GHz"};
    // The step below 1 GHz is 500 MHz: the sequence goes on across the change of unit.
    QTest::newRow("GHz 1-2-5 down into MHz")
        << "frequency" << 1.0 << "GHz"
        << "ddddd" << QStringList {"500 MHz", "200 MHz", "100 MHz", "50 MHz", "20 MHz"};
    QTest::newRow("MHz up into GHz") << "frequency" << 500.0 << "MHz"
                                     << "uu" << QStringList {"1 GHz", "2 GHz"};
    // The step after 1 kHz would fall below the minimum, so the last press leaves the value
    // unchanged.
    QTest::newRow("kHz down to its minimum") << "frequency" << 5.0 << "kHz"
                                             << "ddd" << QStringList {"2 kHz", "1 kHz", "1 kHz"};
    QTest::newRow("Hz up into kHz") << "frequency" << 5000.0 << "Hz"
                                    << "u" << QStringList {"10 kHz"};
    // A full 10 ms step would end at 0, so the step is taken from the next smaller unit instead:
    // 10 us, giving 9.99 ms.
    QTest::newRow("fixed ms borrows from us") << "borrow" << 10.0 << "ms"
                                              << "dd" << QStringList {"9.99 ms", "9.98 ms"};
    QTest::newRow("fixed 5 ms down") << "borrow" << 5.0 << "ms"
                                     << "d" << QStringList {"4.99 ms"};
    // Upward there is no need to borrow: the full 10 ms is added, 5 to 15 to 25.
    QTest::newRow("fixed ms up") << "borrow" << 5.0 << "ms"
                                 << "uu" << QStringList {"15 ms", "25 ms"};
    // Borrowing would give 4.99 ms here as well, but this kind has a range and its minimum of 5 ms
    // holds.
    QTest::newRow("window 5 ms stops at its minimum") << "window" << 5.0 << "ms"
                                                      << "d" << QStringList {"5 ms"};
    // Borrows 10 ms from 1000 ms and is then shown as 990 ms.
    QTest::newRow("window 1 s borrows from ms") << "window" << 1.0 << "s"
                                                << "d" << QStringList {"990 ms"};
    QTest::newRow("window s stops at its maximum") << "window" << 4.0 << "s"
                                                   << "uu" << QStringList {"5 s", "5 s"};
    // 0.05 min is 3 s. The borrowed step is 1 s, so 2 s remain and are shown in seconds.
    QTest::newRow("window 3 s in min borrows from s") << "window" << 0.05 << "min"
                                                      << "d" << QStringList {"2 s"};
    // 990 + 10 = 1000 ms, which is stored as 1 s.
    QTest::newRow("window 990 ms up into s") << "window" << 990.0 << "ms"
                                             << "u" << QStringList {"1 s"};
    // The second press would reach 205 and is clamped to 200, so a last step may be shorter than
    // the others.
    QTest::newRow("gate up to the maximum") << "gate" << 185.0 << "ms"
                                            << "uu" << QStringList {"195 ms", "200 ms"};
    // With ms as the sole unit there is nothing to borrow from: 10 - 10 = 0 is clamped to 5.
    QTest::newRow("gate down to the minimum") << "gate" << 20.0 << "ms"
                                              << "dd" << QStringList {"10 ms", "5 ms"};
    QTest::newRow("gate stays at the minimum") << "gate" << 5.0 << "ms"
                                               << "d" << QStringList {"5 ms"};
    QTest::newRow("dB up and down") << "offset" << 0.0 << "dB"
                                    << "ud" << QStringList {"10.00 dB", "0.00 dB"};
    // A fixed step crosses zero without stopping: 5 - 10 = -5, then -15.
    QTest::newRow("dB through zero") << "offset" << 5.0 << "dB"
                                     << "dd" << QStringList {"-5.00 dB", "-15.00 dB"};
    QTest::newRow("dB to the minimum") << "offset" << -95.0 << "dB"
                                       << "dd" << QStringList {"-100.00 dB", "-100.00 dB"};
    QTest::newRow("dB to the maximum") << "offset" << 95.0 << "dB"
                                       << "u" << QStringList {"100.00 dB"};
    // From 0 the first step up is 1. Going down, the sequence continues below 1 as 0.5, 0.2 and
    // 0.1 and does not come back to 0.
    QTest::newRow("1-2-5 without units through zero")
        << "plain-125" << 0.0 << ""
        << "uudddd" << QStringList {"1", "2", "1", "0.5", "0.2", "0.1"};
    // There is no 1-2-5 step below zero, so the value stays at 0.
    QTest::newRow("1-2-5 down from zero") << "plain-125" << 0.0 << ""
                                          << "d" << QStringList {"0"};
    // A negative value has no place in the sequence; a step up starts it at 1.
    QTest::newRow("1-2-5 up from below zero") << "plain-125" << -3.0 << ""
                                              << "u" << QStringList {"1"};
}

void TestTabletNumEdit::stepping()
{
    QFETCH(QString, kind);
    QFETCH(double, start);
    QFETCH(QString, startUnit);
    QFETCH(QString, presses);
    QFETCH(QStringList, shown);

    // This kind is unknown to configure(), which would abort on it, so it is put together from the
    // plain kind and step mode 1.
    if (kind == "plain-125") {
        configure(m_edit, "plain");
        m_edit->setStepMode(1);
    } else {
        configure(m_edit, kind);
    }
    m_edit->setUnit(startUnit);
    m_edit->setValue(start);
    auto *valueLabel = m_edit->findChild<QLabel *>("valueLabel");
    QSignalSpy profileSpy(m_edit->profile(), &Profile::BaseProfile::profileChanged);
    open();

    for (int i = 0; i < presses.size(); ++i) {
        // Value and unit are noted before the press, so the expected emissions follow from what
        // really changed, including nothing at a limit.
        const double before = m_edit->value();
        const QString unitBefore = m_edit->unit();
        m_log.clear();
        press(presses.at(i) == 'u' ? "btnUp" : "btnDown");

        // Steps apply at once, with the keypad still open.
        QVERIFY(keypad()->isVisible());
        QCOMPARE(valueLabel->text(), shown.at(i));
        // The profile reports each press once, even when a limit kept the value where it was.
        QCOMPARE(profileSpy.count(), i + 1);
        QStringList expected;
        if (m_edit->unit() != unitBefore)
            expected << "unit " + m_edit->unit();
        // A new unit alone is enough for a value emission, since the same number then means
        // another quantity.
        if (m_edit->value() != before || m_edit->unit() != unitBefore)
            expected << "value " + QString::number(m_edit->value());
        QCOMPARE(m_log, expected);
    }

    // Closing after steps applies nothing more.
    m_log.clear();
    // A step applied earlier must not remain as a pending value that closing would emit again.
    press("btnEsc");
    QVERIFY(m_log.isEmpty());
    QCOMPARE(valueLabel->text(), shown.last());
}

void TestTabletNumEdit::stepRefreshesTheField()
{
    configure(m_edit, "frequency");
    m_edit->setValue(1.0);
    open();
    QCOMPARE(field()->text(), QString("1 GHz"));
    // The whole text is selected, so the first key typed replaces it.
    QCOMPARE(field()->selectedText(), QString("1 GHz"));

    type("12"); // discarded: the step starts from the edit's value
    // From 1 GHz the step leads to 2 GHz. Starting from the typed 12 it would lead to 20.
    press("btnUp");
    QCOMPARE(field()->text(), QString("2 GHz"));
    QCOMPARE(field()->selectedText(), QString("2 GHz"));
    QCOMPARE(m_edit->value(), 2.0);
}

void TestTabletNumEdit::zeroStepChangesNothing()
{
    configure(m_edit, "frequency");
    // Switches back from 1-2-5 to the fixed step, the mode in which the step size matters.
    m_edit->setStepMode(0);
    // A negative step must not turn the two arrows round; with it neither of them moves the value.
    m_edit->setStep(-1);
    m_edit->setValue(3.0);
    QSignalSpy profileSpy(m_edit->profile(), &Profile::BaseProfile::profileChanged);
    open();
    press("btnUp");
    press("btnDown");
    QCOMPARE(m_edit->value(), 3.0);
    QVERIFY(m_log.isEmpty());
    // The presses are still reported by the profile although the value did not change.
    QCOMPARE(profileSpy.count(), 2);

    // Time units keep their own steps.
    configure(m_edit, "borrow");
    // The keypad stays open on the same edit across this new configuration. The step of -1 is
    // still set, yet 20 ms moves by its own 10 ms to 30.
    m_edit->setValue(20.0);
    press("btnUp");
    QCOMPARE(m_edit->value(), 30.0);
}

void TestTabletNumEdit::unitChangeAloneEmitsBoth()
{
    // 1000 ms typed while the unit is ms: same number, new unit.
    m_edit->setUnits({"ms", "s"});
    m_edit->setUnit("ms");
    m_edit->setValue(1.0);
    open();
    type("1000");
    // 1000 ms is stored as 1 s, so the number stays 1 and only the unit differs. Comparing numbers
    // alone would miss the change.
    press(unitButton("ms")->objectName());
    QCOMPARE(m_edit->unit(), QString("s"));
    QCOMPARE(m_edit->value(), 1.0);
    QCOMPARE(m_log, (QStringList {"unit s", "value 1"}));
}

void TestTabletNumEdit::pendingValueWaitsForClose()
{
    configure(m_edit, "gate");
    m_edit->setValue(10.0);
    open();
    // Sets a pending value through the adapter: the display shows it, while value() and the
    // signals stay as they were.
    m_edit->adapter()->setEditText("42");
    QCOMPARE(m_edit->value(), 10.0);
    QCOMPARE(m_edit->adapter()->displayText(), QString("42 ms"));
    QVERIFY(m_log.isEmpty());

    // A step starts from the pending value and applies at once.
    press("btnUp");
    // 42 + 10 = 52; starting from the applied value would have given 20.
    QCOMPARE(m_edit->value(), 52.0);
    QCOMPARE(m_log, QStringList {"value 52"});

    m_log.clear();
    m_edit->adapter()->setEditText("60");
    // Esc closes the keypad but does not cancel: the pending 60 is applied.
    press("btnEsc");
    QCOMPARE(m_edit->value(), 60.0);
    QCOMPARE(m_log, QStringList {"value 60"});
}

void TestTabletNumEdit::newClickDiscardsPending()
{
    configure(m_edit, "gate");
    m_edit->setValue(10.0);
    // Made pending before the keypad opens, so the click that opens it has something to discard.
    m_edit->adapter()->setEditText("42");
    open();
    // Shows the applied value again, so closing afterwards has nothing to apply.
    QCOMPARE(field()->text(), QString("10 ms"));
    press("btnEsc");
    QCOMPARE(m_edit->value(), 10.0);
    QVERIFY(m_log.isEmpty());
}

void TestTabletNumEdit::closingWithoutTypingEmitsNothing()
{
    configure(m_edit, "window");
    m_edit->setValue(250.0);
    open();
    press("btnEsc");
    QVERIFY(!m_edit->isChecked());
    // Opening again also shows that the previous way of closing left the edit ready for another
    // click.
    open();
    QTest::keyClick(field(), Qt::Key_Return);
    open();
    // The edit ends at y = 100, so this press on the central widget lands far below it and closes
    // the keypad from outside.
    QTest::mousePress(m_window->centralWidget(), Qt::LeftButton, {}, QPoint(100, 500));
    QVERIFY(!keypad()->isVisible());
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_edit->value(), 250.0);
    QVERIFY(!m_edit->isChecked());
}

void TestTabletNumEdit::untouchedTextKeepsAPreciseValue()
{
    // The field shows six decimals; confirming it must not round the value.
    configure(m_edit, "plain");
    m_edit->setValue(1.23456789);
    open();
    QCOMPARE(field()->text(), QString("1.234568"));
    press("btnOk");
    // The rounded text would give 1.234568. That differs by about 1e-7, far more than QCOMPARE
    // tolerates for doubles.
    QCOMPARE(m_edit->value(), 1.23456789);

    // Nor through a unit button, with or without the unit in the text.
    configure(m_edit, "frequency");
    // Six decimals turn 2.0000004 into "2 GHz", so reading the text back would lose the rest.
    m_edit->setValue(2.0000004);
    open();
    QCOMPARE(field()->text(), QString("2 GHz"));
    QTest::mouseClick(unitButton("GHz"), Qt::LeftButton);
    QCOMPARE(m_edit->value(), 2.0000004);
    open();
    // Types the same number that was shown, without its unit. This also counts as unchanged, so
    // the precise value stays.
    type("2");
    QTest::mouseClick(unitButton("GHz"), Qt::LeftButton);
    QCOMPARE(m_edit->value(), 2.0000004);
    QVERIFY(m_log.isEmpty());

    // A real edit still applies.
    open();
    type("2.5");
    QTest::mouseClick(unitButton("GHz"), Qt::LeftButton);
    QCOMPARE(m_edit->value(), 2.5);
}

// Calls the adapter directly, without the keypad. The display column is the text after the call,
// with pending values already clamped and converted.
void TestTabletNumEdit::adapterRules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("call"); // "text" or a unit for the unit button
    QTest::addColumn<QString>("text");
    // Matters just for the unit button rows; setEditText() is called without checking a result.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("display");

    QTest::newRow("unit: offered unit, no suffix") << "frequency"
                                                   << "MHz"
                                                   << "1500" << true << "1.5 GHz";
    // Unit names are compared with their case, so "mHz" is not the offered "MHz"; the call returns
    // false and nothing changes.
    QTest::newRow("unit: not offered") << "frequency"
                                       << "mHz"
                                       << "1500" << false << "1 GHz";
    // A unit written in the text wins over the button: 2 GHz stays 2 GHz and does not become 2
    // MHz.
    QTest::newRow("unit: suffix converts") << "frequency"
                                           << "MHz"
                                           << "2 GHz" << true << "2 GHz";
    QTest::newRow("unit: kHz suffix for GHz") << "frequency"
                                              << "GHz"
                                              << "250 kHz" << true << "250 kHz";
    // With no number typed the old number is kept and takes the button's unit, so 1 GHz becomes 1
    // MHz.
    QTest::newRow("unit: empty number keeps the value") << "frequency"
                                                        << "MHz"
                                                        << "" << true << "1 MHz";
    QTest::newRow("unit: not a number") << "frequency"
                                        << "MHz"
                                        << "x1" << false << "1 GHz";
    QTest::newRow("unit: inf refused") << "frequency"
                                       << "MHz"
                                       << "inf" << false << "1 GHz";
    // Refused with the unit in the text, whereas the next row shows that the bare number is
    // accepted for the same button.
    QTest::newRow("unit: dB has no family") << "offset"
                                            << "dB"
                                            << "5 dB" << false << "0.00 dB";
    QTest::newRow("unit: dB without suffix") << "offset"
                                             << "dB"
                                             << "5" << true << "5.00 dB";
    // 5 min is 300 s and is clamped to the maximum of 5 s.
    QTest::newRow("unit: across families") << "window"
                                           << "ms"
                                           << "5 min" << true << "5 s";
    // The range of the written unit applies: 90000 MHz is cut to 40000 MHz, which is 40 GHz.
    QTest::newRow("text: suffix range") << "frequency"
                                        << "text"
                                        << "90000 MHz" << true << "40 GHz";
    // Counts in GHz, so it is 100 Hz; that is below 1e-6 GHz and is raised to 1 kHz.
    QTest::newRow("text: no suffix, current range") << "frequency"
                                                    << "text"
                                                    << "0.0000001" << true << "1 kHz";
    QTest::newRow("text: letters") << "frequency"
                                   << "text"
                                   << "GHz" << true << "1 GHz";
    QTest::newRow("text: nan") << "frequency"
                               << "text"
                               << "nan" << true << "1 GHz";
}

void TestTabletNumEdit::adapterRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, call);
    QFETCH(QString, text);
    QFETCH(bool, handled);
    QFETCH(QString, display);

    configure(m_edit, kind);
    // The frequency rows need 1 GHz as the value that refused texts fall back to; the other kinds
    // start at 0.
    m_edit->setValue(kind == "frequency" ? 1.0 : 0.0);
    Profile::INumProfileAdapter *adapter = m_edit->adapter();
    if (call == "text")
        adapter->setEditText(text);
    else
        QCOMPARE(adapter->setEditTextWithUnit(call, text), handled);
    QCOMPARE(adapter->displayText(), display);

    // Adds blanks at both ends, so fixup() has something to trim in each row.
    QString fixed = "  " + text + " ";
    adapter->fixup(fixed);
    double ignored;
    QString number;
    // Decides which result to expect: a text whose number part can be read is merely trimmed, as
    // with "1500", and another, such as "x1", is replaced by the current display text.
    Profile::NumRules::splitUnitSuffix(text, m_edit->units(), &number, nullptr);
    if (Profile::NumRules::parseNumber(number, &ignored))
        QCOMPARE(fixed, text.trimmed());
    else
        QCOMPARE(fixed, display);
}

void TestTabletNumEdit::setUnitTypedWithSuffix()
{
    // editText names the unit of the pending value.
    configure(m_edit, "frequency");
    m_edit->setValue(1.0);
    QString text;
    QString unit;
    m_edit->adapter()->editText(text, unit);
    QCOMPARE(text, QString("1 GHz"));
    QCOMPARE(unit, QString("GHz"));
    // 0.5 counts as GHz and is held as 500 MHz, so both the text and the unit that come back have
    // changed.
    m_edit->adapter()->setEditText("0.5");
    m_edit->adapter()->editText(text, unit);
    QCOMPARE(text, QString("500 MHz"));
    QCOMPARE(unit, QString("MHz"));
    // Reading the pending text does not apply it.
    QCOMPARE(m_edit->value(), 1.0);
}

void TestTabletNumEdit::deletedWhileKeypadOpen()
{
    // An owner may delete its edit with the keypad open on it (the graph
    // dialog deletes itself on close): the keypad lets go without touching it.
    configure(m_edit, "gate");
    open();
    // Leaves typed text that has not been applied, so the keypad has something it could still try
    // to hand to the deleted edit.
    type("42");
    delete m_edit;
    // cleanup() deletes this pointer again, which does nothing once it is null.
    m_edit = nullptr;
    QVERIFY(!keypad()->isVisible());
    // The keypad must forget the edit, not just hide, or the key presses below would reach a
    // deleted object.
    QCOMPARE(keypad()->source(), nullptr);
    // With no source the step and confirm keys have nothing to act on, and no signal may follow.
    press("btnUp");
    press("btnOk");
    QVERIFY(m_log.isEmpty());
}

// Makes the QApplication that these widget tests need and runs the private slots in the order of
// their declaration.
QTEST_MAIN(TestTabletNumEdit)
#include "tst_tabletnumedit.moc"
