// The on-screen keyboard typing into a real line edit through real presses
// on its keys: letters in both cases, Backspace and Space, where it sits,
// when it hides, and what happens when the field or its window goes away.

#include "configdir.h"
#include "controlsresources.h"
#include "guicontext.h"
#include "keyboard.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using Controls::Keyboard;
using Utils::GUIContext;

namespace {

// Plain copies of what a key event carried, because the event itself is gone once it has been
// delivered.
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
    // The filter does not own the widget. A recorder is a local of its test, so it goes first, and
    // Qt drops a destroyed filter by itself.
    explicit KeyRecorder(QWidget *watched) { watched->installEventFilter(this); }
    QVector<KeySeen> presses;
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // The cast is valid only because the event type was checked just before.
            auto *key = static_cast<QKeyEvent *>(event);
            presses.append({key->key(), key->text(), key->modifiers()});
        } else if (event->type() == QEvent::KeyRelease) {
            ++releases;
        }
        // False lets the event travel on to the field, so a test can check both the recorded event
        // and the text it produced.
        return false;
    }
};

} // namespace

// Each test gets a new main window, but the keyboard is a singleton shared by all of them. Its
// attachment and its Caps Lock state would leak from one test into the next if cleanup() did not
// reset them.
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
    void keysGoToTheFocusWidgetOnceTheFieldIsGone();
    void destroyedWindowHidesTheKeyboard();

private:
    void press(const char *keyName);

    // A member, so that the directory exists as long as the tests run; it is removed with the test
    // object.
    QTemporaryDir m_appDir;
    QMainWindow *m_mainWindow = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_elsewhere = nullptr;
};

void TestKeyboard::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    // Set before the first call of Keyboard::instance(), so that whatever the keyboard looks up
    // below the application directory is looked up here.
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
    // The stretch takes the spare height and keeps the field and the button at the top of the
    // window.
    layout->addStretch(1);
    m_mainWindow->setCentralWidget(central);
    m_mainWindow->setGeometry(0, 0, 900, 560);
    m_mainWindow->show();
    // The tests read frame geometry and native window handles, which are dependable only once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    GUIContext::instance()->setMainWindow(m_mainWindow);
}

void TestKeyboard::cleanup()
{
    // Detached while the field still exists, so the keyboard enters the next test with no target
    // and no host from this one.
    Keyboard::instance()->detach();
    // Caps Lock stays as the user left it; the tests start from off.
    if (Keyboard::instance()->key(QStringLiteral("button_caps_"))->isChecked())
        Keyboard::instance()->key(QStringLiteral("button_caps_"))->setChecked(false);
    // Unregistered before the delete, so the context never refers to a window that is being torn
    // down.
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
}

// Clicks a key by its object name, the way a user would, so the whole path from button to field is
// tested. On an unknown name QVERIFY2 records the failure and leaves only this helper; the calling
// test runs on.
void TestKeyboard::press(const char *keyName)
{
    QPushButton *key = Keyboard::instance()->key(QString::fromLatin1(keyName));
    QVERIFY2(key, keyName);
    QTest::mouseClick(key, Qt::LeftButton);
}

void TestKeyboard::formHasTheKeysOfAQwertyKeyboard()
{
    Keyboard *keyboard = Keyboard::instance();
    QCOMPARE(keyboard, Keyboard::instance());
    QVERIFY(keyboard->isHidden());
    QCOMPARE(keyboard->objectName(), QStringLiteral("KeyboardPanelForm"));
    QCOMPARE(keyboard->letterKeys().size(), 26);
    // Five groups add up to 49 buttons. The count covers every push button in the form, so an
    // added or lost key shows up here.
    QCOMPARE(keyboard->findChildren<QPushButton *>().size(), 12 + 12 + 10 + 10 + 5);
    for (const char *disabled : {"button_semicolon_", "button_slash_", "button_backslash_"})
        QVERIFY(!keyboard->key(QString::fromLatin1(disabled))->isEnabled());
    QCOMPARE(keyboard->key(QStringLiteral("button_backslash_"))->text(), QStringLiteral("\\"));
    QCOMPARE(keyboard->key(QStringLiteral("button_caps_"))->text(), QStringLiteral("Caps\nLock"));
    QVERIFY(keyboard->key(QStringLiteral("button_caps_"))->isCheckable());
    QCOMPARE(keyboard->key(QStringLiteral("button_space_"))->minimumSize(), QSize(300, 56));
    QCOMPARE(keyboard->key(QStringLiteral("button_minus_"))->property("keyValue"), QVariant(0));
    // A key that took the focus on a click would compete with the field it types for.
    for (QPushButton *key : keyboard->findChildren<QPushButton *>())
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
}

void TestKeyboard::typesIntoTheAttachedField()
{
    // Installed before the first press, since first() below must be the letter q.
    KeyRecorder recorder(m_field);
    Keyboard::instance()->attachTo(m_field);
    QVERIFY(Keyboard::instance()->isVisible());
    QCOMPARE(Keyboard::instance()->target(), m_field);

    // Eight presses, one character each. The capital in button_L_ is only part of the name: with
    // Caps Lock off it types a small l.
    for (const char *key : {"button_q_", "button_w_", "button_1_", "button_space_", "button_L_",
                            "button_dot_", "button_quote_", "button_minus_"})
        press(key);
    QCOMPARE(m_field->text(), QStringLiteral("qw1 l.'-"));
    // Two Backspaces remove the minus and then the quote, which leaves six of the eight
    // characters.
    press("button_back_");
    press("button_back_");
    QCOMPARE(m_field->text(), QStringLiteral("qw1 l."));

    // Characters carry no key code of their own; Backspace no text.
    QCOMPARE(recorder.presses.first().key, -1);
    QCOMPARE(recorder.presses.first().text, QStringLiteral("q"));
    QCOMPARE(recorder.presses.first().modifiers, Qt::NoModifier);
    QCOMPARE(recorder.presses.last().key, int(Qt::Key_Backspace));
    QCOMPARE(recorder.presses.last().text, QString());
    // Ten presses in all, eight characters and two Backspaces, and each must be followed by its
    // release.
    QCOMPARE(recorder.releases, recorder.presses.size());
}

void TestKeyboard::capsLockSendsUpperCaseWithShift()
{
    KeyRecorder recorder(m_field);
    Keyboard::instance()->attachTo(m_field);
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_q_"))->text(), QStringLiteral("q"));
    // The key is checkable, so a click toggles it and it stays down until the next click. The
    // letter keys change their labels at once.
    press("button_caps_");
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_q_"))->text(), QStringLiteral("Q"));
    press("button_q_");
    // Caps Lock changes letters only; the digit still arrives as 2.
    press("button_2_");
    QCOMPARE(m_field->text(), QStringLiteral("Q2"));
    QCOMPARE(recorder.presses.first().text, QStringLiteral("Q"));
    QCOMPARE(recorder.presses.first().modifiers, Qt::ShiftModifier);
    press("button_caps_");
    press("button_q_");
    QCOMPARE(m_field->text(), QStringLiteral("Q2q"));
    // With Caps Lock off again, Shift must be gone from the event as well as the capital from the
    // text.
    QCOMPARE(recorder.presses.last().modifiers, Qt::NoModifier);

    // Caps Lock outlives an attachment; the next one shows the case again.
    press("button_caps_");
    // This was the third click on Caps Lock, so it is on when the keyboard is detached. cleanup()
    // switches it off for the next test.
    Keyboard::instance()->detach();
    Keyboard::instance()->attachTo(m_field);
    QCOMPARE(Keyboard::instance()->key(QStringLiteral("button_m_"))->text(), QStringLiteral("M"));
}

void TestKeyboard::attachingToAnotherFieldMovesTheKeys()
{
    // Owned by the central widget, so it is deleted together with the main window in cleanup().
    auto *second = new QLineEdit(m_mainWindow->centralWidget());
    m_mainWindow->centralWidget()->layout()->addWidget(second);
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    press("button_x_");
    // Shown already: the keyboard stays up for the next field.
    keyboard->attachTo(second);
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->target(), second);
    // The first field must keep its x and get nothing more: only the latest attachment receives
    // keys.
    press("button_y_");
    QCOMPARE(m_field->text(), QStringLiteral("x"));
    QCOMPARE(second->text(), QStringLiteral("y"));
}

void TestKeyboard::sitsAtTheBottomCentreOfTheMainWindow()
{
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    // Position, size and the native window handle are read below, so the keyboard has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(keyboard));
    const QRect frame = m_mainWindow->frameGeometry();
    QCOMPARE(keyboard->x(), frame.center().x() - keyboard->width() / 2);
    // QRect::bottom() is top + height - 1, hence the 1. With a frame from 0 to 559, a keyboard 200
    // high must start at y 360, as 360 + 200 - 1 = 559.
    QCOMPARE(keyboard->y() + keyboard->height() - 1, frame.bottom());
    QVERIFY(keyboard->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(keyboard->windowFlags() & Qt::Tool);
    // The transient parent ties the keyboard to the main window for the window system, although it
    // is a window of its own.
    QCOMPARE(keyboard->windowHandle()->transientParent(), m_mainWindow->windowHandle());
}

void TestKeyboard::pressOnTheFieldKeepsItPressElsewhereHidesIt()
{
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(m_field);
    // A press on the attached field itself must not count as a press elsewhere.
    QTest::mousePress(m_field, Qt::LeftButton);
    QTest::mouseRelease(m_field, Qt::LeftButton);
    QVERIFY(keyboard->isVisible());
    QTest::mouseClick(keyboard->key(QStringLiteral("button_a_")), Qt::LeftButton);
    QVERIFY(keyboard->isVisible());

    // A widget has the focus only while its window is active. Without this step the later check
    // that the field lost its focus would prove nothing.
    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow));
    m_field->setFocus();
    QVERIFY(m_field->hasFocus());
    // One press elsewhere has three effects: the keyboard hides, the field loses the focus and the
    // target is cleared.
    QTest::mouseClick(m_elsewhere, Qt::LeftButton);
    QVERIFY(keyboard->isHidden());
    QVERIFY(!m_field->hasFocus());
    QCOMPARE(keyboard->target(), nullptr);
}

void TestKeyboard::keysGoToTheFocusWidgetOnceTheFieldIsGone()
{
    auto *other = new QLineEdit(m_mainWindow->centralWidget());
    m_mainWindow->centralWidget()->layout()->addWidget(other);
    // A child made under a visible parent starts out hidden, and a hidden widget cannot take the
    // focus.
    other->show();
    auto *gone = new QLineEdit(m_mainWindow->centralWidget());
    Keyboard::instance()->attachTo(gone);
    // Only the field goes, its window stays. The keyboard therefore forgets the target but remains
    // open, unlike when the window is destroyed.
    delete gone;
    QCOMPARE(Keyboard::instance()->target(), nullptr);
    QVERIFY(Keyboard::instance()->isVisible());

    m_mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_mainWindow));
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);
    // With no target left, the key goes to the application's focus widget, which was checked just
    // before.
    press("button_z_");
    QCOMPARE(other->text(), QStringLiteral("z"));
}

void TestKeyboard::destroyedWindowHidesTheKeyboard()
{
    // A window other than the registered main window: the host follows the field's own window.
    auto *window = new QWidget;
    auto *field = new QLineEdit(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Keyboard *keyboard = Keyboard::instance();
    keyboard->attachTo(field);
    QCOMPARE(keyboard->host(), window);
    QCOMPARE(keyboard->windowHandle()->transientParent(), window->windowHandle());

    // Deletes the field too, as its child, so host and target vanish in one step while the
    // keyboard is attached and visible.
    delete window;
    QVERIFY(keyboard->isHidden());
    QCOMPARE(keyboard->host(), nullptr);
    QCOMPARE(keyboard->target(), nullptr);
    // The keyboard's native window outlives the host, so it must not keep pointing at the host's
    // window.
    QCOMPARE(keyboard->windowHandle()->transientParent(), nullptr);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
