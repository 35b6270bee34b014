// The numeric keypad against a recording adapter: what it asks of the
// adapter, in which order, and how it opens, closes and places itself.

#include "baseprofile.h"
#include "guicontext.h"
#include "inumprofileadapter.h"
#include "keypaddriver.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using namespace KeypadDriver;

namespace {

// Opens the one shared keypad over a real window, works it through clicks, touches and window
// system events, and reads the outcome from the field, the adapter's call list and the count of
// closings. init() gives each case a new profile and adapter, while the window, its buttons and
// the keypad live on from case to case, so cleanup() has to end the use and undo what was changed
// on them. open() is the usual way in; cases that need another source, adapter or callback call
// showFor() themselves.
class TestProfile : public Profile::BaseProfile
{
public:
    using BaseProfile::BaseProfile;
    void reload() override { }
    QVariant value() const override { return {}; }
};

// Keeps the interface's default for unit buttons and writes down every call.
class RecordingAdapter : public Profile::INumProfileAdapter
{
public:
    void editText(QString &text, QString &unit) override
    {
        // Opening the keypad leaves this entry in the list, so cases that look only at a later
        // step clear the list after open().
        calls << "editText";
        text = display;
        unit = editUnit;
    }
    // Leaves no entry in calls, and neither does units(), so the expected lists hold only
    // editText, setEditText, fixup and the steps.
    QString displayText() override { return display; }
    QStringList units() override { return unitList; }
    void setEditText(const QString &text) override { calls << "setEditText " + text; }
    void stepUp() override
    {
        calls << "stepUp";
        // Changed before the signal goes out, so that whoever reads the adapter during the emit
        // already finds the new text.
        display = "up";
        if (profile)
            emit profile->profileChanged();
    }
    void stepDown() override
    {
        calls << "stepDown";
        display = "down";
        if (profile)
            emit profile->profileChanged();
    }
    void fixup(QString &text) override
    {
        // Recorded before the trimming: the list shows the text as the keypad passed it in, blanks
        // included.
        calls << "fixup " + text;
        text = text.trimmed();
    }

    QStringList calls;
    QString display = "1.5 GHz";
    QString editUnit;
    QStringList unitList;
    // Not owned. While it is null, as for the second adapter in secondSourceEndsFirstUse(), a step
    // changes the text without any signal.
    Profile::BaseProfile *profile = nullptr;
};

} // namespace

class TestNumKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void unitButtons_data();
    void unitButtons();
    void longKeyTextsKeepTheColumnsEqual_data();
    void longKeyTextsKeepTheColumnsEqual();
    void pointRules();
    void signKey();
    void digitsAndBackspace();
    void unitButtonFallsBackToTypedText();
    void confirmAndReturn();
    void stepsRefreshUntilTyped();
    void profileChangeAfterTypingKeepsText();
    void pressOnFieldOnlySelects();
    void outsidePressClosesAndReachesTarget();
    void outsideTouchCloses();
    void pressInsideKeepsOpen();
    void fieldContextMenuBelongsToTheKeypad_data();
    void fieldContextMenuBelongsToTheKeypad();
    void secondSourceEndsFirstUse();
    void escapeEndsUseOnce();
    void staysOnTopFollowsSource();
    void placement_data();
    void placement();
    void dragByTitle();
    void dragByTitleWithTouch();
    void keyPressWhileReportedPlaceIsStale();
    void dragWhileReportedPlaceIsStale_data();
    void dragWhileReportedPlaceIsStale();
    void deletedSourceIsLeftAlone();
    void deletedProfileIsLeftAlone();
    void plainWidgetSource();

private:
    void open(bool centred = false);
    QPoint reportStalePlace();

    std::unique_ptr<QMainWindow> m_window;
    // The central widget owns this button and m_target, so both stay valid as long as m_window
    // does.
    QPushButton *m_source = nullptr;
    QPushButton *m_target = nullptr;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<RecordingAdapter> m_adapter;
    // Raised by the callback that open() passes along, so it tells how often a use has reported
    // its end.
    int m_closed = 0;
};

void TestNumKeyboard::initTestCase()
{
    m_window = std::make_unique<QMainWindow>();
    auto *central = new QWidget;
    m_window->setCentralWidget(central);
    m_source = new QPushButton("source", central);
    // Checkable, so that isChecked() shows whether the keypad marks its source as in use.
    // plainWidgetSource() covers a source that has no such state of its own.
    m_source->setCheckable(true);
    m_source->setGeometry(10, 10, 100, 40);
    m_target = new QPushButton("target", central);
    m_target->setGeometry(10, 300, 100, 40);
    // Frameless like the application's own, so its client area is its frame.
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->setGeometry(0, 0, 800, 600);
    // Has to be set before the first case opens the keypad: the positions placement() expects
    // follow from this window's geometry.
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestNumKeyboard::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_profile->setName("Level Offset");
    m_adapter = std::make_unique<RecordingAdapter>();
    m_adapter->profile = m_profile.get();
    m_closed = 0;
}

void TestNumKeyboard::cleanup()
{
    // A context menu left open by a failed check would go on taking the mouse input meant for the
    // next case.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Ends a use that is still open while its profile and adapter exist; the next init() replaces
    // both. The callback may raise m_closed here, which does no harm because init() sets it back
    // to zero.
    keypad()->hide();
    // An invalid QVariant removes a dynamic property altogether, so the next case starts without
    // it rather than with false.
    m_source->setProperty("keyboardStaysOnTop", QVariant());
    m_window->setGeometry(0, 0, 800, 600);
}

// Starts a use with the case's own profile and adapter and the shared source button. It may be
// called again while the keypad is open, which begins a new use. A failed check in here returns
// only from this helper; the calling case goes on, though it is marked as failed.
void TestNumKeyboard::open(bool centred)
{
    keypad()->showFor(m_profile.get(), m_adapter.get(), m_source, centred, [this] { ++m_closed; });
    QVERIFY(keypad()->isVisible());
}

void TestNumKeyboard::form()
{
    open();
    Profile::NumKeyboard *k = keypad();
    QCOMPARE(k->objectName(), QString("NumKeyboard"));
    QCOMPARE(k->size(), QSize(340, 535));
    // Equal limits fix the size. The positions in placement_data() are worked out from these 340 x
    // 535 pixels.
    QCOMPARE(k->minimumSize(), k->maximumSize());
    QVERIFY(k->windowFlags().testFlag(Qt::Tool));
    QVERIFY(k->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    QVERIFY(k->testAttribute(Qt::WA_StyledBackground));

    auto *name = k->findChild<QLabel *>("nameLabel");
    QVERIFY(name);
    QCOMPARE(name->text(), QString("Level Offset"));
    QCOMPARE(name->cursor().shape(), Qt::SizeAllCursor);

    // The driver finds the keys by these object names and ends the whole run with qFatal() when
    // one is missing, so renaming a button affects nearly all cases here.
    const QStringList keys {"btn0",     "btn1",     "btn2",    "btn3",    "btn4",  "btn5",
                            "btn6",     "btn7",     "btn8",    "btn9",    "btnP",  "btnC",
                            "btnBack",  "btnEsc",   "btnUp",   "btnDown", "btnOk", "btnUnit1",
                            "btnUnit2", "btnUnit3", "btnUnit4"};
    for (const QString &name : keys) {
        QPushButton *button = key(name);
        // A key that took the focus when clicked would draw it away from the field, where the
        // Return key is handled.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(key("btnP")->text(), QString("."));
    QCOMPARE(key("btnC")->text(), QString("+/-"));
    QCOMPARE(key("btnBack")->text(), QString("\u2190"));
    QCOMPARE(key("btnDown")->text(), QString("\u25BC"));
    QCOMPARE(key("btnUp")->text(), QString("\u25B2"));
    QCOMPARE(key("btnEsc")->text(), QString("Esc"));
    QVERIFY(key("btnUnit2")->styleSheet().contains("max-height: 100px"));

    // The field opens on the adapter's text, all selected.
    QCOMPARE(field()->text(), QString("1.5 GHz"));
    QCOMPARE(field()->selectedText(), QString("1.5 GHz"));
    QVERIFY(field()->isFresh());
    QVERIFY(m_source->isChecked());
    QCOMPARE(m_source->property("checked").toBool(), true);
}

void TestNumKeyboard::longKeyTextsKeepTheColumnsEqual_data()
{
    QTest::addColumn<QStringList>("units");
    // With no unit list the confirm key shows the adapter's unit, so a long unit is the way to get
    // a long word onto btnOk.
    QTest::addColumn<QString>("editUnit");
    QTest::addColumn<QString>("longKey");
    QTest::addColumn<QString>("longText");

    // A long word on the confirm key, as a translation of "Confirm" gives.
    QTest::newRow("confirm key") << QStringList() << QString::fromUtf8("Подтвердить") << "btnOk"
                                 << QString::fromUtf8("Подтвердить");
    // Too long for the key at any size: cut, with the whole as tooltip.
    QTest::newRow("confirm key, one overlong word")
        << QStringList() << QString::fromUtf8("Калибровочныйкоэффициентмощности") << "btnOk"
        << QString::fromUtf8("Калибровочныйкоэффициентмощности");
    QTest::newRow("unit key") << QStringList({QString::fromUtf8("Миллисекунды"), "s"}) << QString()
                              << "btnUnit1" << QString::fromUtf8("Миллисекунды");
}

void TestNumKeyboard::longKeyTextsKeepTheColumnsEqual()
{
    QFETCH(QStringList, units);
    QFETCH(QString, editUnit);
    QFETCH(QString, longKey);
    QFETCH(QString, longText);
    m_adapter->unitList = units;
    m_adapter->editUnit = editUnit;
    // Keys sized by their texts, as the theme sizes them.
    keypad()->setStyleSheet("QPushButton { min-width: 0px; padding: 0px; font-size: 13pt; }");
    // The keypad is shared, so the style sheet would reach the later cases too. The guard takes it
    // off even when a check returns early.
    auto plainAgain = qScopeGuard([] { keypad()->setStyleSheet(QString()); });
    open();
    QPushButton *wide = key(longKey);
    QTRY_VERIFY(wide->isVisible());

    // Every column as wide as the digits' columns.
    const int digit = key("btn7")->width();
    // One pixel of difference is allowed because a width need not divide evenly: 100 pixels over
    // three columns give 33, 33 and 34.
    for (const char *name : {"btn8", "btn9", "btn0", "btnEsc", "btnUp"})
        QVERIFY2(qAbs(key(name)->width() - digit) <= 1, name);
    QVERIFY2(qAbs(wide->width() - digit) <= 1,
             qPrintable(QStringLiteral("%1 beside %2").arg(wide->width()).arg(digit)));

    // Its text stays inside the key: whole, or cut with the whole as tooltip.
    QVERIFY(wide->fontMetrics().horizontalAdvance(wide->text()) < wide->width());
    // Whether the word fits depends on the font at hand, so both outcomes pass as long as text and
    // tooltip agree.
    QCOMPARE(wide->toolTip(), wide->text() == longText ? QString() : longText);
    if (!units.isEmpty()) {
        // The unit chosen is the key's whole text, however it is shown.
        QTest::mouseClick(wide, Qt::LeftButton);
        // The field still holds "1.5 GHz". GHz is not among this row's units, so it counts as part
        // of the text and the chosen unit is simply added behind it.
        QVERIFY(m_adapter->calls.contains("setEditText 1.5 GHz" + longText));
    }
}

void TestNumKeyboard::unitButtons_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("editUnit");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("okText"); // empty: hidden

    QTest::newRow("no units") << QStringList() << "" << 0 << "Confirm";
    // The adapter's unit takes the place of the word "Confirm" on the key.
    QTest::newRow("no units, adapter unit") << QStringList() << "dB" << 0 << "dB";
    QTest::newRow("one unit") << QStringList {"ms"} << "ms" << 1 << "";
    QTest::newRow("two units") << QStringList {"MHz", "GHz"} << "GHz" << 2 << "";
    // There are only four unit buttons: the first four units appear in list order and "THz" gets
    // none.
    QTest::newRow("five units") << QStringList {"Hz", "kHz", "MHz", "GHz", "THz"} << "GHz" << 4
                                << "";
}

void TestNumKeyboard::unitButtons()
{
    QFETCH(QStringList, units);
    QFETCH(QString, editUnit);
    QFETCH(int, shown);
    QFETCH(QString, okText);

    m_adapter->unitList = units;
    m_adapter->editUnit = editUnit;
    open();
    for (int i = 0; i < 4; ++i) {
        QPushButton *button = key(QString("btnUnit%1").arg(i + 1));
        // isVisible() is true only while the keypad itself is shown too, so this check has to come
        // after open().
        QCOMPARE(button->isVisible(), i < shown);
        if (i < shown)
            QCOMPARE(button->text(), units.at(i));
    }
    QCOMPARE(key("btnOk")->isVisible(), !okText.isEmpty());
    if (!okText.isEmpty())
        QCOMPARE(key("btnOk")->text(), okText);
}

void TestNumKeyboard::pointRules()
{
    open();
    // The whole text is selected: a point would replace it.
    type(".");
    QCOMPARE(field()->text(), QString("1.5 GHz"));
    // Now nothing is selected and nothing is there: a point is refused without a digit before it.
    field()->clear();
    type(".");
    QCOMPARE(field()->text(), QString());
    type("1.");
    type(".");
    QCOMPARE(field()->text(), QString("1."));
    // The field holds "1." at this moment. The two digits are appended and the second point is
    // refused, which leaves "1.25".
    type("25.");
    QCOMPARE(field()->text(), QString("1.25"));
}

// The key puts a minus in front or takes it away, so "5" and "-5" turn into each other. Where
// there is no number to change, because the text is all selected or empty, a lone "-" is left for
// the digits to follow.
void TestNumKeyboard::signKey()
{
    open();
    type("-");
    QCOMPARE(field()->text(), QString("-")); // selected text becomes "-"
    type("5");
    QCOMPARE(field()->text(), QString("-5"));
    type("-");
    QCOMPARE(field()->text(), QString("5"));
    type("-");
    QCOMPARE(field()->text(), QString("-5"));
    field()->clear();
    type("-");
    QCOMPARE(field()->text(), QString("-"));
}

void TestNumKeyboard::digitsAndBackspace()
{
    open();
    // The first digit replaces the selected text and the others are appended. The leading zero
    // stays, since the field holds text and not a number.
    type("0123456789");
    QCOMPARE(field()->text(), QString("0123456789"));
    // Once the field is no longer fresh, a change of the profile leaves its text alone, as
    // profileChangeAfterTypingKeepsText() shows.
    QVERIFY(!field()->isFresh());
    type("<<<");
    QCOMPARE(field()->text(), QString("0123456"));
}

// RecordingAdapter leaves the interface's handling of unit buttons as it is. The keypad then joins
// number and unit itself, passes the result through fixup() and hands it over with setEditText().
void TestNumKeyboard::unitButtonFallsBackToTypedText()
{
    m_adapter->unitList = QStringList {"MHz", "GHz"};
    open();
    type("1500");
    m_adapter->calls.clear();
    QTest::mouseClick(unitButton("MHz"), Qt::LeftButton);
    QCOMPARE(m_adapter->calls, (QStringList {"fixup 1500MHz", "setEditText 1500MHz"}));
    QVERIFY(!keypad()->isVisible());
    QCOMPARE(m_closed, 1);

    // An existing unit suffix is replaced, ignoring case.
    open();
    // Set directly, because the keypad has no keys for letters.
    field()->setText("2.5 ghz");
    m_adapter->calls.clear();
    QTest::mouseClick(unitButton("MHz"), Qt::LeftButton);
    // "ghz" matches the unit "GHz" and goes together with the blank before it, which leaves "2.5"
    // for "MHz" to follow. The adapter records the text before trimming it, so the blank was
    // already gone when fixup() was called.
    QCOMPARE(m_adapter->calls, (QStringList {"fixup 2.5MHz", "setEditText 2.5MHz"}));
}

void TestNumKeyboard::confirmAndReturn()
{
    open();
    type("42");
    m_adapter->calls.clear();
    press("btnOk");
    // fixup() has to come first, as it may still change the text that setEditText() then receives.
    QCOMPARE(m_adapter->calls, (QStringList {"fixup 42", "setEditText 42"}));
    QCOMPARE(m_closed, 1);

    // Return works also when the confirm button is hidden behind units.
    m_adapter->unitList = QStringList {"ms"};
    open();
    QVERIFY(!key("btnOk")->isVisible());
    type("7");
    m_adapter->calls.clear();
    QTest::keyPress(field(), Qt::Key_Return);
    QVERIFY(keypad()->isVisible()); // on the release, not the press
    QTest::keyRelease(field(), Qt::Key_Return);
    // Return adds no unit, unlike a click on a unit button: the adapter gets "7" and not "7ms".
    QCOMPARE(m_adapter->calls, (QStringList {"fixup 7", "setEditText 7"}));
    QVERIFY(!keypad()->isVisible());
    QCOMPARE(m_closed, 2);
}

void TestNumKeyboard::stepsRefreshUntilTyped()
{
    open();
    type("12");
    press("btnUp");
    // The typed digits are not handed to the adapter: the step is its own.
    QCOMPARE(m_adapter->calls, (QStringList {"editText", "stepUp"}));
    // A step gives up the typed digits, where a mere profile change would have kept them. The new
    // text comes without a second editText call, and it is selected so that the next digit
    // replaces it.
    QCOMPARE(field()->text(), QString("up"));
    QCOMPARE(field()->selectedText(), QString("up"));
    press("btnDown");
    QCOMPARE(field()->text(), QString("down"));
    QVERIFY(keypad()->isVisible());
    QCOMPARE(m_closed, 0);
}

void TestNumKeyboard::profileChangeAfterTypingKeepsText()
{
    open();
    m_adapter->display = "2 GHz";
    emit m_profile->profileChanged(Profile::BaseProfile::ValueChanged);
    QCOMPARE(field()->text(), QString("2 GHz")); // still fresh: refreshed
    // Replaces the selected "2 GHz" and ends the fresh state, so the change that follows must not
    // reach the field.
    type("9");
    m_adapter->display = "3 GHz";
    emit m_profile->profileChanged();
    QCOMPARE(field()->text(), QString("9"));
}

void TestNumKeyboard::pressOnFieldOnlySelects()
{
    open();
    field()->deselect();
    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(field()->selectedText(), QString("1.5 GHz"));
    // The digit replaces the whole text and ends the fresh state, after which the same click no
    // longer selects anything.
    type("3");
    QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(field()->selectedText(), QString());
}

void TestNumKeyboard::outsidePressClosesAndReachesTarget()
{
    open();
    // Press and release are sent apart because the keypad has to be gone on the press already.
    // That press must still go on to the button: had the keypad swallowed it, isDown() would be
    // false.
    QTest::mousePress(m_target, Qt::LeftButton);
    QVERIFY(!keypad()->isVisible());
    QVERIFY(m_target->isDown());
    QTest::mouseRelease(m_target, Qt::LeftButton);
    QCOMPARE(m_closed, 1);
    QVERIFY(!m_source->isChecked());
    QCOMPARE(m_source->property("checked").toBool(), false);
}

void TestNumKeyboard::outsideTouchCloses()
{
    QTouchDevice *device = QTest::createTouchDevice();
    open();
    // Each temporary sends its event when it is destroyed at the end of the statement, so press
    // and release arrive one after the other. The point lies on m_target, well to the left of the
    // keypad, which opens at the window's right edge.
    QTest::touchEvent(m_window.get(), device).press(0, QPoint(50, 320), m_window.get());
    QTest::touchEvent(m_window.get(), device).release(0, QPoint(50, 320), m_window.get());
    QVERIFY(!keypad()->isVisible());
    QCOMPARE(m_closed, 1);
}

void TestNumKeyboard::pressInsideKeepsOpen()
{
    open();
    QTest::mouseClick(key("btn5"), Qt::LeftButton);
    QTest::mouseClick(keypad()->findChild<QLabel *>("nameLabel"), Qt::LeftButton);
    // A point at the left edge on the keypad's own background, beside the keys and the title.
    QTest::mouseClick(keypad(), Qt::LeftButton, {}, QPoint(2, 200));
    QVERIFY(keypad()->isVisible());
    QCOMPARE(m_closed, 0);
}

void TestNumKeyboard::fieldContextMenuBelongsToTheKeypad_data()
{
    // Where the press lands while the field's context menu is open; the
    // menu's window takes it either way, as its grab has it delivered.
    QTest::addColumn<bool>("onTheItem");
    QTest::newRow("on Select All: the keypad stays") << true;
    QTest::newRow("beside the menu, on the window: it closes") << false;
}

void TestNumKeyboard::fieldContextMenuBelongsToTheKeypad()
{
    QFETCH(bool, onTheItem);
    open();
    // Opening selects the whole text. It is deselected here so that the selection checked at the
    // end can only come from the menu's action.
    field()->deselect();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), field()->mapToGlobal({5, 5}));
    QApplication::sendEvent(field(), &request);
    QMenu *menu = nullptr;
    // The assignment is part of the condition, so every retry looks up the active popup again and
    // leaves it in menu once it is there.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *selectAll = nullptr;
    for (QAction *action : menu->actions()) {
        // Only the start is compared, since Qt's edit menus can append the shortcut to the text.
        if (action->text().startsWith(QLatin1String("Select All")))
            selectAll = action;
    }
    QVERIFY(selectAll);
    const QPoint global = onTheItem ? menu->mapToGlobal(menu->actionGeometry(selectAll).center())
                                    : m_target->mapToGlobal(m_target->rect().center());
    // Clicked as the window system delivers it: to the menu's own window
    // first, then to the menu.
    const QPoint local = menu->mapFromGlobal(global);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons passed are those held after the event: the left one after the press, none
        // after the release. The argument behind them names the button that changed in both cases.
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            menu->windowHandle(), local, global,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
    }
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(keypad()->isVisible(), onTheItem);
    if (onTheItem) {
        QCOMPARE(field()->selectedText(), QString("1.5 GHz"));
        QCOMPARE(m_closed, 0);
    } else {
        QCOMPARE(m_closed, 1);
    }
}

void TestNumKeyboard::secondSourceEndsFirstUse()
{
    QPushButton second("second", m_window->centralWidget());
    second.setCheckable(true);
    RecordingAdapter secondAdapter;
    QStringList order;

    // The checks inside the callback fix the order of a handover: when the first use reports its
    // end, its source is already unchecked and forgotten, and the second one is not yet in place.
    keypad()->showFor(m_profile.get(), m_adapter.get(), m_source, false, [&] {
        order << "first closed";
        QCOMPARE(keypad()->source(), nullptr);
        QVERIFY(!m_source->isChecked());
    });
    QVERIFY(m_source->isChecked());
    keypad()->showFor(m_profile.get(), &secondAdapter, &second, false,
                      [&] { order << "second closed"; });
    order << "second open";
    QCOMPARE(keypad()->source(), &second);
    QVERIFY(second.isChecked());
    QCOMPARE(field()->text(), QString("1.5 GHz"));

    // Ends the second use while the button, the adapter and the list it refers to, all locals of
    // this case, still exist.
    press("btnEsc");
    QCOMPARE(order, (QStringList {"first closed", "second open", "second closed"}));
    QVERIFY(!second.isChecked());
}

void TestNumKeyboard::escapeEndsUseOnce()
{
    open();
    press("btnEsc");
    QVERIFY(!keypad()->isVisible());
    // Hiding a keypad that is already closed must not run the callback again; cleanup() makes the
    // same call after each case.
    keypad()->hide();
    QCOMPARE(m_closed, 1);
    QCOMPARE(keypad()->source(), nullptr);
    // Nothing was typed and nothing confirmed.
    QCOMPARE(m_adapter->calls, QStringList {"editText"});
}

void TestNumKeyboard::staysOnTopFollowsSource()
{
    open();
    QVERIFY(!keypad()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    m_source->setProperty("keyboardStaysOnTop", true);
    open();
    QVERIFY(keypad()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the one hint must leave the other window flags as they were.
    QVERIFY(keypad()->windowFlags().testFlag(Qt::Tool));
    // An explicit false has to act like the missing property at the start, and the hint from the
    // use before must not linger.
    m_source->setProperty("keyboardStaysOnTop", false);
    open();
    QVERIFY(!keypad()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestNumKeyboard::placement_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("expected");

    // At the right x is 1280 - 340 = 940, centred it is 940 / 2 = 470. In both rows y is (800 -
    // 535) / 2 = 132.5, cut to 132.
    QTest::newRow("1280 x 800 right") << QRect(0, 0, 1280, 800) << false << QPoint(940, 132);
    QTest::newRow("1280 x 800 centred") << QRect(0, 0, 1280, 800) << true << QPoint(470, 132);
    // The window's own corner is added: x is 100 + 800 - 340 = 560, and y is 50 + 32, the half of
    // 65 cut to a whole number.
    QTest::newRow("offset window right") << QRect(100, 50, 800, 600) << false << QPoint(560, 82);
    // Here the width leaves the odd rest: 801 - 340 = 461 gives 230, while 601 - 535 = 66 halves
    // evenly to 33.
    QTest::newRow("odd width centred") << QRect(0, 0, 801, 601) << true << QPoint(230, 33);
}

void TestNumKeyboard::placement()
{
    QFETCH(QRect, window);
    QFETCH(bool, centred);
    QFETCH(QPoint, expected);

    m_window->setGeometry(window);
    QTRY_COMPARE(m_window->geometry(), window);
    // Makes sure that no frame shifts the client area, as the expected positions count from the
    // window's top left corner.
    QCOMPARE(m_window->mapToGlobal(QPoint(0, 0)), window.topLeft());
    open(centred);
    QCOMPARE(keypad()->pos(), expected);
}

void TestNumKeyboard::dragByTitle()
{
    open();
    auto *name = keypad()->findChild<QLabel *>("nameLabel");
    const QPoint start = keypad()->pos();
    const QPoint local(20, 10);
    const QPoint global = name->mapToGlobal(local);

    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(name, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPoint(-30, 25), global + QPoint(-30, 25),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(name, &move);
    QCOMPARE(keypad()->pos(), start + QPoint(-30, 25));
    QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPoint(-30, 25), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(name, &release);
    // A move after the release, with no button held, must leave the keypad where the drag put it.
    QMouseEvent after(QEvent::MouseMove, local, global + QPoint(50, 50), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(name, &after);
    QCOMPARE(keypad()->pos(), start + QPoint(-30, 25));
    QVERIFY(keypad()->isVisible());
}

void TestNumKeyboard::dragByTitleWithTouch()
{
    QTouchDevice *device = QTest::createTouchDevice();
    open();
    auto *name = keypad()->findChild<QLabel *>("nameLabel");
    const QPoint start = keypad()->pos();
    // The touch points below are relative to the keypad, so the spot on the title is mapped to it
    // first.
    const QPoint at = name->mapTo(keypad(), QPoint(30, 10));

    QTest::touchEvent(keypad(), device).press(0, at, keypad());
    QTest::touchEvent(keypad(), device).move(0, at + QPoint(-40, 12), keypad());
    QTRY_COMPARE(keypad()->pos(), start + QPoint(-40, 12));
    QTest::touchEvent(keypad(), device).release(0, at + QPoint(-40, 12), keypad());
    QVERIFY(keypad()->isVisible()); // a touch on the keypad itself keeps it open
    QCOMPARE(m_closed, 0);
}

// What a reparenting window manager can leave Qt with just after the keypad
// is shown: a last report that puts it at the screen's corner while it
// stays where it was shown. Returns where it really is.
QPoint TestNumKeyboard::reportStalePlace()
{
    // Has to be read before the report is sent, because pos() returns the reported place
    // afterwards.
    const QPoint real = keypad()->pos();
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        keypad()->windowHandle(), QRect(QPoint(0, 0), keypad()->size()));
    // QVERIFY contains a plain return and cannot stand in a function that returns a value. Ending
    // the run is right here, since the cases that call this prove nothing unless the report has
    // arrived.
    if (keypad()->pos() != QPoint(0, 0))
        qFatal("the stale report did not reach the keypad");
    return real;
}

namespace {

// A pointer event as the window system delivers it: at `local` in the
// keypad's window, and at the screen position where that point really is.
void sendToKeypad(QEvent::Type type, const QPoint &local, const QPoint &global,
                  Qt::MouseButtons buttons)
{
    // Synchronous delivery handles the event before the call returns, so the callers can check the
    // result at once.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        keypad()->windowHandle(), local, global, buttons, Qt::LeftButton, type);
}

} // namespace

void TestNumKeyboard::keyPressWhileReportedPlaceIsStale()
{
    open();
    const QPoint real = reportStalePlace();
    QPushButton *seven = key("btn7");
    const QPoint local = seven->mapTo(keypad(), seven->rect().center());
    // The keypad really is at (460, 32), but Qt has it at (0, 0) and 340 pixels wide. The screen x
    // of this press is 460 or more, so a comparison with the reported rectangle would take it for
    // a press outside and close the keypad.
    sendToKeypad(QEvent::MouseButtonPress, local, real + local, Qt::LeftButton);
    sendToKeypad(QEvent::MouseButtonRelease, local, real + local, Qt::NoButton);
    QVERIFY(keypad()->isVisible());
    QCOMPARE(field()->text(), QString("7"));
    QCOMPARE(m_closed, 0);
}

void TestNumKeyboard::dragWhileReportedPlaceIsStale_data()
{
    QTest::addColumn<QString>("handle");
    QTest::newRow("title") << QString("nameLabel");
    // An empty name stands for the keypad's own background instead of a child widget.
    QTest::newRow("background") << QString();
}

void TestNumKeyboard::dragWhileReportedPlaceIsStale()
{
    QFETCH(QString, handle);
    open();
    const QPoint real = reportStalePlace();
    const QPoint local = handle.isEmpty()
        ? QPoint(2, 200)
        : keypad()->findChild<QWidget *>(handle)->mapTo(keypad(), QPoint(20, 10));
    // From the real place (460, 32) the drag has to end at (430, 57). Reckoned from the reported
    // (0, 0) it would end at (-30, 25).
    const QPoint delta(-30, 25);
    sendToKeypad(QEvent::MouseButtonPress, local, real + local, Qt::LeftButton);
    sendToKeypad(QEvent::MouseMove, local + delta, real + local + delta, Qt::LeftButton);
    // Moved from where it is, not from where the stale report put it.
    QTRY_COMPARE(keypad()->pos(), real + delta);
    sendToKeypad(QEvent::MouseButtonRelease, local + delta, real + local + delta, Qt::NoButton);
    QVERIFY(keypad()->isVisible());
}

void TestNumKeyboard::deletedSourceIsLeftAlone()
{
    // A button of its own, because the shared m_source has to outlive this case.
    auto *source = new QPushButton("temporary", m_window->centralWidget());
    source->setCheckable(true);
    keypad()->showFor(m_profile.get(), m_adapter.get(), source, true, [this] { ++m_closed; });
    QVERIFY(source->isChecked());
    delete source;

    // The use ends without reaching the source, its callback or the adapter.
    QVERIFY(!keypad()->isVisible());
    QCOMPARE(keypad()->source(), nullptr);
    QCOMPARE(m_closed, 0);
    m_adapter->calls.clear();
    // The keys are clicked although the keypad is hidden, to see that it has let go of the adapter
    // and not merely left the screen.
    press("btnUp");
    press("btnOk");
    QVERIFY(m_adapter->calls.isEmpty());
}

void TestNumKeyboard::deletedProfileIsLeftAlone()
{
    open();
    m_profile.reset();
    QVERIFY(!keypad()->isVisible());
    // Losing the profile ends the use without a report: the callback does not run, as it does
    // after Esc or a press outside.
    QCOMPARE(m_closed, 0);
    QVERIFY(!m_source->isChecked()); // the source itself is still there
    m_adapter->calls.clear();
    press("btnDown");
    QVERIFY(m_adapter->calls.isEmpty());
}

void TestNumKeyboard::plainWidgetSource()
{
    QWidget card(m_window->centralWidget());
    keypad()->showFor(m_profile.get(), m_adapter.get(), &card, true, [this] { ++m_closed; });
    // A plain QWidget has no property of this name, so the keypad's mark is a dynamic one here. On
    // a button the same name reaches the real checked state.
    QCOMPARE(card.property("checked").toBool(), true);
    press("btnEsc");
    QCOMPARE(card.property("checked").toBool(), false);
    QCOMPARE(m_closed, 1);
}

QTEST_MAIN(TestNumKeyboard)
#include "tst_numkeyboard.moc"
