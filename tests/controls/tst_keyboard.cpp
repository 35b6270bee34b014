// The on-screen keyboard typing into a real line edit through real presses
// on its keys: letters in both cases, Backspace and Space, where it sits,
// when it hides (for a press or a touch outside), and what happens when the
// field or its window goes away.

#include "configdir.h"
#include "controlsresources.h"
#include "guicontext.h"
#include "keyboard.h"
#include "touchevents.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>

using Controls::Keyboard;
using Utils::GUIContext;

namespace {

// Copies what matters from a key event, because the event object need not outlive its delivery
// while the tests compare the presses after the clicks are done.
struct KeySeen
{
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

// Records the key presses a widget receives.
class KeyRecorder : public QObject
{
public:
    // The recorder is not owned by the widget. It can live on a test's stack, because Qt drops an
    // event filter by itself once the filter object is destroyed.
    explicit KeyRecorder(QWidget *watched) { watched->installEventFilter(this); }
    QVector<KeySeen> presses;
    // Releases are merely counted. Comparing the count with the number of presses shows that no
    // key was left held down.
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            presses.append({key->key(), key->text(), key->modifiers()});
        } else if (event->type() == QEvent::KeyRelease) {
            ++releases;
        }
        // False lets the event travel on to the widget, so the field still takes the text while it
        // is being watched. Returning true would swallow the keys and leave the field empty.
        return false;
    }
};

// A widget that takes touches itself, as touch-aware widgets do: no mouse
// press is made up from a touch it has taken.
template<class Base> class TouchTaking : public Base
{
public:
    explicit TouchTaking(QWidget *parent)
        : Base(parent)
    {
        // Without this attribute Qt sends the widget no touch events and event() below would have
        // nothing to accept. The name needs this-> because it comes from a base that depends on
        // the template parameter.
        this->setAttribute(Qt::WA_AcceptTouchEvents);
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // An accepted TouchBegin makes this widget the receiver of the rest of the touch. Left
            // unaccepted, it would be offered to the parents and could then be turned into a mouse
            // press, which is what the touch test has to rule out.
            event->accept();
            return true;
        default:
            return Base::event(event);
        }
    }
};

} // namespace

// Keyboard::instance() is one object shared by all the tests, so its state passes from one to the
// next. Qt Test calls init() and cleanup() around each test function and each data row: init()
// builds a fresh window, and cleanup() detaches the keyboard and turns Caps Lock off, so the tests
// do not depend on their order.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formHasTheKeysOfAQwertyKeyboard();
    void typesIntoTheAttachedField();
    void capsLockSendsUpperCaseWithShift();
    void attachingToAnotherFieldMovesTheKeys();
    void sitsAtTheBottomCentreOfTheMainWindow();
    void pressOnTheFieldKeepsItPressElsewhereHidesIt();
    void touchOnTheFieldKeepsItTouchElsewhereHidesIt_data();
    void touchOnTheFieldKeepsItTouchElsewhereHidesIt();
    void keysGoToTheFocusWidgetOnceTheFieldIsGone();
    void destroyedWindowHidesTheKeyboard();
    void attachingToAnotherWindowLetsGoOfTheFirst();

private:
    void press(const char *keyName);

    QTemporaryDir m_appDir;
    QMainWindow *m_mainWindow = nullptr;
    // This field and the button below are owned by the window's central widget. They may be used
    // from init() until cleanup() deletes the window.
    QLineEdit *m_field = nullptr;
    QPushButton *m_elsewhere = nullptr;
};

// Runs once before the first init(), so the directory override and the resources are in place
// before a test first asks for the keyboard. If a check in here fails, Qt Test skips the test
// functions.
void TestKeyboard::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    setApplicationDirOverride(m_appDir.path());
    Controls::initResources();
}

void TestKeyboard::init()
{
    m_mainWindow = new QMainWindow;
    auto *central = new QWidget(m_mainWindow);
    auto *layout = new QVBoxLayout(central);
    m_field = new QLineEdit(central);
    m_elsewhere = new QPushButton(QStringLiteral("Elsewhere"), central);
    layout->addWidget(m_field);
    layout->addWidget(m_elsewhere);
    // The stretch takes up the spare height, which keeps the field and the button at the top of
    // the window, away from the keyboard at its bottom edge.
    layout->addStretch(1);
    m_mainWindow->setCentralWidget(central);
    m_mainWindow->setGeometry(0, 0, 900, 560);
    m_mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    // Set after the window is exposed, when its frame has a real place on the screen. The position
    // test measures the keyboard against this frame.
    GUIContext::instance()->setMainWindow(m_mainWindow);
}

void TestKeyboard::cleanup()
{
    // Detaching comes before the window is deleted, so the next test starts with a hidden keyboard
    // that has no target.
    Keyboard::instance()->detach();
    // Caps Lock stays as the user left it; the tests start from off.
    if (Keyboard::instance()->key(QStringLiteral("button_caps_"))->isChecked())
        Keyboard::instance()->key(QStringLiteral("button_caps_"))->setChecked(false);
    // Cleared before the deletion, so the context is not left holding a pointer to a destroyed
    // window.
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
}

// Clicks a key by its object name with real mouse events, so the click also passes whatever
// watches for presses outside the keyboard. A failed check returns from this helper alone: the
// calling test is marked as failed but runs on.
void TestKeyboard::press(const char *keyName)
{
    QPushButton *key = Keyboard::instance()->key(QString::fromLatin1(keyName));
    QVERIFY2(key, keyName);
    QTest::mouseClick(key, Qt::LeftButton);
}

void TestKeyboard::formHasTheKeysOfAQwertyKeyboard()
{
    Keyboard *keyboard = Keyboard::instance();
    // Two calls must give the same object, since the other tests fetch the instance afresh and
    // expect to meet the same state.
    QCOMPARE(keyboard, Keyboard::instance());
    QVERIFY(keyboard->isHidden());
    QCOMPARE(keyboard->objectName(), QStringLiteral("KeyboardPanelForm"));
    QCOMPARE(keyboard->letterKeys().size(), 26);
    // The sum gives 49 buttons. A key that is added or taken away breaks this count even when the
    // 26 letters stay complete.
    QCOMPARE(keyboard->findChildren<QPushButton *>().size(), 12 + 12 + 10 + 10 + 5);
    for (const char *disabled : {"button_semicolon_", "button_slash_", "button_backslash_"})
        QVERIFY(!keyboard->key(QString::fromLatin1(disabled))->isEnabled());
    QCOMPARE(keyboard->key(QStringLiteral("button_backslash_"))->text(), QStringLiteral("\\"));
    QCOMPARE(keyboard->key(QStringLiteral("button_caps_"))->text(), QStringLiteral("Caps\nLock"));
    QVERIFY(keyboard->key(QStringLiteral("button_caps_"))->isCheckable());
    QCOMPARE(keyboard->key(QStringLiteral("button_space_"))->minimumSize(), QSize(300, 56));
    QCOMPARE(keyboard->key(QStringLiteral("button_minus_"))->property("keyValue"), QVariant(0));
    // A key that took the focus when clicked would pull it away from the field being typed into.
    for (QPushButton *key : keyboard->findChildren<QPushButton *>())
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
}

void TestKeyboard::typesIntoTheAttachedField()
{
    KeyRecorder recorder(m_field);
    Keyboard::instance()->attachTo(m_field);
    QVERIFY(Keyboard::instance()->isVisible());
    QCOMPARE(Keyboard::instance()->target(), m_field);

    for (const char *key : {"button_q_", "button_w_", "button_1_", "button_space_", "button_L_",
                            "button_dot_", "button_quote_", "button_minus_"})
        press(key);
    // Eight clicks make eight characters. button_L_ gives a small l, because Caps Lock is off and
    // the name of a key does not decide the case.
    QCOMPARE(m_field->text(), QStringLiteral("qw1 l.'-"));
    press("button_back_");
    press("button_back_");
    // Two Backspaces take off the minus and then the quote, the last two characters typed.
    QCOMPARE(m_field->text(), QStringLiteral("qw1 l."));

    // Characters carry no key code of their own; Backspace no text.
    QCOMPARE(recorder.presses.first().key, -1);
    QCOMPARE(recorder.presses.first().text, QStringLiteral("q"));
    QCOMPARE(recorder.presses.first().modifiers, Qt::NoModifier);
    QCOMPARE(recorder.presses.last().key, int(Qt::Key_Backspace));
    QCOMPARE(recorder.presses.last().text, QString());
    // Ten keys were clicked, eight characters and two Backspaces, so there must be ten releases as
    // well.
    QCOMPARE(recorder.releases, recorder.presses.size());
}

void TestKeyboard::capsLockSendsUpperCaseWithShift()
{
    KeyRecorder recorder(m_field);
    Keyboard::instance()->attachTo(m_field);
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_q_"))->text(), QStringLiteral("q"));
    press("button_caps_");
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_q_"))->text(), QStringLiteral("Q"));
    press("button_q_");
    // A digit has no upper case: with Caps Lock on it still arrives as 2.
    press("button_2_");
    QCOMPARE(m_field->text(), QStringLiteral("Q2"));
    // The first press recorded is the Q, although Caps Lock was clicked before it. So the Caps
    // Lock key changes the keyboard and sends nothing to the field.
    QCOMPARE(recorder.presses.first().text, QStringLiteral("Q"));
    QCOMPARE(recorder.presses.first().modifiers, Qt::ShiftModifier);
    press("button_caps_");
    press("button_q_");
    QCOMPARE(m_field->text(), QStringLiteral("Q2q"));
    QCOMPARE(recorder.presses.last().modifiers, Qt::NoModifier);

    // Caps Lock outlives an attachment; the next one shows the case again.
    press("button_caps_");
    // Caps Lock is left on here on purpose, and cleanup() turns it off for the next test.
    Keyboard::instance()->detach();
    Keyboard::instance()->attachTo(m_field);
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_m_"))->text(), QStringLiteral("M"));
}

void TestKeyboard::attachingToAnotherFieldMovesTheKeys()
{
    auto *second = new QLineEdit(m_mainWindow->centralWidget());
    m_mainWindow->centralWidget()->layout()->addWidget(second);
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    press("button_x_");
    // Shown already: the keyboard stays up for the next field.
    keyboard->attachTo(second);
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->target(), second);
    press("button_y_");
    // Each field holds just the letter typed while it was the target, so the first was let go when
    // the second was attached.
    QCOMPARE(m_field->text(), QStringLiteral("x"));
    QCOMPARE(second->text(), QStringLiteral("y"));
}

void TestKeyboard::sitsAtTheBottomCentreOfTheMainWindow()
{
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    // The position and the window handle are read below, so the keyboard must have reached the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));
    const QRect frame = m_mainWindow->frameGeometry();
    QCOMPARE(keyboard->x(), frame.center().x() - keyboard->width() / 2);
    // QRect::bottom() is the last row inside the rectangle, hence the minus one. A frame from y 0
    // with a height of 560 ends at row 559, and a keyboard 260 high must then start at 300, as 300
    // + 260 - 1 is 559.
    QCOMPARE(keyboard->y() + keyboard->height() - 1, frame.bottom());
    QVERIFY(keyboard->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(keyboard->windowFlags() & Qt::Tool);
    // The transient parent ties the keyboard to the main window for the window system, so it is
    // stacked with that window.
    QCOMPARE(keyboard->windowHandle()->transientParent(), m_mainWindow->windowHandle());
}

void TestKeyboard::pressOnTheFieldKeepsItPressElsewhereHidesIt()
{
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    QTest::mousePress(m_field, Qt::LeftButton);
    QTest::mouseRelease(m_field, Qt::LeftButton);
    QVERIFY(keyboard->isVisible());
    // A press on a key lies outside the field too, yet it must not count as a press elsewhere, or
    // the keyboard would vanish at the first letter.
    QTest::mouseClick(keyboard->key(QStringLiteral("button_a_")), Qt::LeftButton);
    QVERIFY(keyboard->isVisible());

    // hasFocus() is true only in the active window. Without this step the check further down that
    // the focus was lost could pass for the wrong reason.
    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow));
    m_field->setFocus();
    QVERIFY(m_field->hasFocus());
    QTest::mouseClick(m_elsewhere, Qt::LeftButton);
    QVERIFY(keyboard->isHidden());
    QVERIFY(!m_field->hasFocus());
    // The press elsewhere does more than hide the keyboard: it also ends the attachment.
    QCOMPARE(keyboard->target(), nullptr);
}

void TestKeyboard::touchOnTheFieldKeepsItTouchElsewhereHidesIt_data()
{
    QTest::addColumn<bool>("onTheField");
    QTest::newRow("on the field") << true;
    QTest::newRow("elsewhere") << false;
}

// TouchTaking widgets let no mouse press follow a touch, so the keyboard has to notice the touch
// itself. One flag picks the widget touched and is also the expected visibility and focus.
void TestKeyboard::touchOnTheFieldKeepsItTouchElsewhereHidesIt()
{
    QFETCH(bool, onTheField);
    // Above the keyboard, which covers the lower half of the window.
    auto *layout = static_cast<QBoxLayout *>(m_mainWindow->centralWidget()->layout());
    auto *field = new TouchTaking<QLineEdit>(m_mainWindow->centralWidget());
    auto *pad = new TouchTaking<QWidget>(m_mainWindow->centralWidget());
    // A plain QWidget has no size hint and could be laid out with no height, which would leave
    // nothing to touch.
    pad->setMinimumSize(200, 60);
    layout->insertWidget(0, field);
    layout->insertWidget(1, pad);
    // The layout places the new widgets from the event loop, so their size is waited for before a
    // point is taken from them.
    QTRY_VERIFY(field->isVisible() && pad->height() >= 60);
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(field);
    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow));
    field->setFocus();
    QVERIFY(field->hasFocus());

    // A real touch, through the window system.
    QWidget *touched = onTheField ? static_cast<QWidget *>(field) : pad;
    const QPoint at = touched->rect().center();
    // The touch point must not lie under the keyboard, or the touch would not be one on the field
    // or the pad.
    QVERIFY(!keyboard->frameGeometry().contains(touched->mapToGlobal(at)));
    // The sequence is sent when the temporary object is destroyed at the end of the statement.
    // Press and release on separate lines therefore arrive as two events. The point is in the
    // coordinates of the touched widget.
    QTest::touchEvent(m_mainWindow, testTouchScreen()).press(0, at, touched);
    QTest::touchEvent(m_mainWindow, testTouchScreen()).release(0, at, touched);
    QCOMPARE(keyboard->isVisible(), onTheField);
    QCOMPARE(field->hasFocus(), onTheField);
    QCOMPARE(keyboard->target(), onTheField ? field : nullptr);
}

void TestKeyboard::keysGoToTheFocusWidgetOnceTheFieldIsGone()
{
    auto *other = new QLineEdit(m_mainWindow->centralWidget());
    m_mainWindow->centralWidget()->layout()->addWidget(other);
    other->show();
    auto *gone = new QLineEdit(m_mainWindow->centralWidget());
    Keyboard::instance()->attachTo(gone);
    // The field goes while its window stays. The keyboard drops the target but remains visible,
    // unlike when the whole window is destroyed.
    delete gone;
    QCOMPARE(Keyboard::instance()->target(), nullptr);
    QVERIFY(Keyboard::instance()->isVisible());

    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow));
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);
    // With no target left, the key has to find the focus widget at the moment of the click.
    press("button_z_");
    QCOMPARE(other->text(), QStringLiteral("z"));
}

void TestKeyboard::destroyedWindowHidesTheKeyboard()
{
    // A window of its own, apart from m_mainWindow, so that it can be destroyed in the middle of
    // the test.
    auto *window = new QWidget;
    auto *field = new QLineEdit(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(field);
    QCOMPARE(keyboard->host(), window);
    QCOMPARE(keyboard->windowHandle()->transientParent(), window->windowHandle());

    // The checks below follow with no event loop in between, so the keyboard must react during the
    // destruction itself and not in a later event.
    delete window;
    QVERIFY(keyboard->isHidden());
    QCOMPARE(keyboard->host(), nullptr);
    QCOMPARE(keyboard->target(), nullptr);
    // A transient parent left in place would refer to the window that has just been destroyed.
    QCOMPARE(keyboard->windowHandle()->transientParent(), nullptr);
}

void TestKeyboard::attachingToAnotherWindowLetsGoOfTheFirst()
{
    auto *first = new QWidget;
    auto *firstField = new QLineEdit(first);
    // The second window is deleted when the function returns, before cleanup() detaches the
    // keyboard. The first is a plain pointer because the test deletes it itself.
    const auto second = std::make_unique<QWidget>();
    auto *secondField = new QLineEdit(second.get());
    first->show();
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QVERIFY(QTest::qWaitForWindowExposed(second.get()));
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(firstField);
    keyboard->attachTo(secondField);
    QCOMPARE(keyboard->host(), second.get());

    // The first window goes; the keyboard keeps serving the second.
    delete first;
    // Had the keyboard still been following the first window, its destruction would have hidden
    // the keyboard and cleared the target.
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->target(), secondField);
    QCOMPARE(keyboard->host(), second.get());
    QCOMPARE(keyboard->windowHandle()->transientParent(), second->windowHandle());
    press("button_k_");
    QCOMPARE(secondField->text(), QStringLiteral("k"));
}

// Builds a QApplication, which widgets need, and runs the slots. The include of the moc output
// below is needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
