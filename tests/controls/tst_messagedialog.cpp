/*
 * Asks modal questions with MessageDialog::confirm() and answers them from within, because
 * confirm() returns only when the question has ended. A test first gives ModalDriver::whenModal()
 * a callback, then calls confirm(); the callback inspects the open dialog and closes it. Findings
 * travel out through locals captured by reference and are checked after confirm() returns, along
 * with gaveUp. Each test has its own main window registered with GUIContext, while the icon and
 * style sheet tests build a MessageDialog directly and choose the theme themselves.
 */
#include "configdir.h"
#include "controlsresources.h"
#include "guicontext.h"
#include "messagedialog.h"
#include "modaldriver.h"
#include "thememanager.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using Utils::GUIContext;

namespace {

// Returns the first push button whose label matches exactly, or null if there is none. The close
// button of the title bar is a QToolButton and is never found this way.
QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QToolButton *ownCloseButton(QWidget *dialog)
{
    return dialog->findChild<QToolButton *>(QStringLiteral("messageDialogCloseButton"));
}

// Renders at the close button's own icon size and converts to one pixel format, so that comparing
// two images compares what is drawn and not how it is stored.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Goes through the same rendering as the button's icon, so scaling cannot make equal pictures
// differ.
QImage resourceImage(const QString &path)
{
    return iconImage(QIcon(path));
}

// Searches the content widget only, so a label elsewhere in the dialog is not mistaken for the
// question text.
QLabel *textLabel(Controls::Dialog *dialog)
{
    return dialog->contentWidget()->findChild<QLabel *>();
}

// Relies on the first item of the content layout being a layout itself, the one that carries the
// text's margins.
QMargins textLayoutMargins(Controls::Dialog *dialog)
{
    return dialog->contentWidget()->layout()->itemAt(0)->layout()->contentsMargins();
}

// Only the left margin depends on the rule: 50 when indented, otherwise 6 like the other three
// sides.
QMargins expectedMargins(bool indented)
{
    return indented ? QMargins(50, 6, 6, 6) : QMargins(6, 6, 6, 6);
}

// The advance the dialog measures: the text in its label's polished font.
int advanceInDialog(const QString &text)
{
    MessageDialog probe;
    QLabel *label = textLabel(&probe);
    // The probe is never shown, so its style sheet has not been applied yet. Without polishing,
    // font() could still be the default font and the width would be wrong.
    label->ensurePolished();
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

} // namespace

// Each test starts with a fresh main window. The theme is kept by a singleton and is not reset, so
// a test that depends on it must set it first.
class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void confirmAnswers_data();
    void confirmAnswers();
    void opensOverTheMainWindowWithTheBlocker();
    void parentDestroyedWhileOpenAnswersNo();
    void parentDestroyedAsTheQuestionOpensAnswersNo();
    void secondQuestionWaitsUntilTheFirstIsModal();
    void textMarginRule_data();
    void textMarginRule();
    void confirmIndentsShortTextsOnly_data();
    void confirmIndentsShortTextsOnly();
    void widthIsFixedAndLongTextsGrowTheHeight();
    void pressAtTheHeadersLeftEdgeDoesNotCancel();
    void closeIconFollowsHoverAndPress();
    void styleSheetFollowsTheTheme();

private:
    QTemporaryDir m_appDir;
    QMainWindow *m_mainWindow = nullptr;
};

void TestMessageDialog::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    setApplicationDirOverride(m_appDir.path());
    Controls::initResources();
    // Checked up front because the icon tests load their expected pictures from the same
    // resources.
    QVERIFY(!QIcon(QStringLiteral(":/App/Image/close_normal")).isNull());
}

void TestMessageDialog::init()
{
    m_mainWindow = new QMainWindow;
    m_mainWindow->setGeometry(50, 50, 700, 500);
    m_mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    // confirm() with a null parent depends on this registration.
    GUIContext::instance()->setMainWindow(m_mainWindow);
}

void TestMessageDialog::cleanup()
{
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
    // No event loop runs between tests, so objects released with deleteLater() would linger into
    // the next one unless their deletion is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMessageDialog::confirmAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("title-bar close button") << "close" << false;
    QTest::newRow("base close path") << "base" << false;
    // Escape is not an answer. The false comes from the Cancel click that follows it.
    QTest::newRow("Escape, then Cancel") << "escape" << false;
}

void TestMessageDialog::confirmAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, expected);
    // Counters rather than flags, so that a signal sent twice is noticed as well as one that is
    // missing.
    int oks = 0;
    int cancels = 0;
    bool stayedOpenOnEscape = true;
    bool gaveUp = false;
    // Must be set up before confirm(), which blocks. The references stay valid because this
    // function does not return until the question is over.
    ModalDriver::whenModal<MessageDialog>(
        [&](MessageDialog *dialog) {
            connect(dialog, &MessageDialog::okClicked, [&] { ++oks; });
            connect(dialog, &MessageDialog::cancelClicked, [&] { ++cancels; });
            if (answer == QLatin1String("ok")) {
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("OK")), Qt::LeftButton);
            } else if (answer == QLatin1String("cancel")) {
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
            } else if (answer == QLatin1String("close")) {
                QTest::mouseClick(ownCloseButton(dialog), Qt::LeftButton);
            } else if (answer == QLatin1String("base")) {
                // The base's close button, hidden by the question box, still
                // closes through the base path when a click reaches it.
                auto *base = dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"));
                // Made visible so that the click lands on a button that is really on screen.
                base->show();
                QTest::mouseClick(base, Qt::LeftButton);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
                // Read before the Cancel click, which closes the dialog in any case.
                stayedOpenOnEscape = dialog->isVisible();
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
            }
        },
        &gaveUp);
    const bool result
        = MessageDialog::confirm(m_mainWindow, QStringLiteral("Info"), QStringLiteral("Exit?"));
    QVERIFY(!gaveUp);
    QCOMPARE(result, expected);
    // Each answer is told once.
    QCOMPARE(oks, expected ? 1 : 0);
    // OK and Cancel exclude each other: every way of closing other than OK must report exactly one
    // cancel and no ok.
    QCOMPARE(cancels, expected ? 0 : 1);
    QVERIFY(stayedOpenOnEscape);
}

void TestMessageDialog::opensOverTheMainWindowWithTheBlocker()
{
    bool gaveUp = false;
    ModalDriver::whenModal<MessageDialog>(
        [&](MessageDialog *dialog) {
            QCOMPARE(dialog->parentWidget(), m_mainWindow);
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Info"));
            QCOMPARE(textLabel(dialog)->text(), QStringLiteral("Restart now?"));
            auto *blocker
                = m_mainWindow->findChild<QWidget *>(QStringLiteral("dialogModalBlocker"));
            QVERIFY(blocker && blocker->isVisible());
            // The blocker is a child of the main window, so its geometry is in the same
            // coordinates as rect() and must cover all of it.
            QCOMPARE(blocker->geometry(), m_mainWindow->rect());
            // Centred on the main window.
            QCOMPARE(dialog->geometry().center(), m_mainWindow->geometry().center());
            QTest::mouseClick(buttonWithText(dialog, QStringLiteral("OK")), Qt::LeftButton);
        },
        &gaveUp);
    // A null parent means the main window.
    QVERIFY(
        MessageDialog::confirm(nullptr, QStringLiteral("Info"), QStringLiteral("Restart now?")));
    QVERIFY(!gaveUp);
    // The blocker is gone only after pending deferred deletions have run, so they are run before
    // looking for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_mainWindow->findChild<QWidget *>(QStringLiteral("dialogModalBlocker")));
}

void TestMessageDialog::parentDestroyedWhileOpenAnswersNo()
{
    // A window that asks and then goes away (an update dialog closed by its
    // service) takes the open question with it.
    auto *asker = new QWidget(m_mainWindow, Qt::Window);
    asker->setGeometry(100, 100, 300, 200);
    asker->show();
    // Although it is a child of the main window, Qt::Window makes the asker a top-level window,
    // which has to be waited for separately.
    QVERIFY(QTest::qWaitForWindowExposed(asker));
    bool gaveUp = false;
    // A QPointer turns null when the dialog is destroyed, which is how the test learns that the
    // question went with its parent.
    QPointer<MessageDialog> seen;
    ModalDriver::whenModal<MessageDialog>(
        [&](MessageDialog *dialog) {
            seen = dialog;
            QCOMPARE(dialog->parentWidget(), asker);
            // Destroys the dialog as a child of the asker while confirm() is still running on it.
            // confirm() has to return false without using the dialog again.
            delete asker;
        },
        &gaveUp);
    const bool result
        = MessageDialog::confirm(asker, QStringLiteral("Update"), QStringLiteral("Install now?"));
    QVERIFY(!gaveUp);
    QVERIFY(!result);
    QVERIFY(seen.isNull());
}

void TestMessageDialog::parentDestroyedAsTheQuestionOpensAnswersNo()
{
    // A window deleted by a timer that is already due when the question is
    // asked: the timer runs once the question is modal, not while it is
    // being shown, so the question goes with the window.
    auto *asker = new QWidget(m_mainWindow, Qt::Window);
    asker->setGeometry(100, 100, 300, 200);
    asker->show();
    QVERIFY(QTest::qWaitForWindowExposed(asker));
    QPointer<QWidget> askerGuard(asker);
    QString modalWhenDeleted;
    // The asker is the timer's context, so the timer would not fire if the asker were gone sooner.
    // It becomes due at once but needs an event loop, which first runs inside confirm().
    QTimer::singleShot(0, asker, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The title is taken before the delete, since the question disappears with its parent. The
        // word none would show that the timer ran before the question was modal.
        modalWhenDeleted = modal ? modal->windowTitle() : QStringLiteral("none");
        delete askerGuard.data();
    });
    // Ends a question that outlives its window, instead of hanging.
    QObject watchdog;
    // Ten seconds. The watchdog is a local, so leaving the test cancels the timer and it cannot
    // close a dialog of a later test.
    QTimer::singleShot(10000, &watchdog, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    const bool result
        = MessageDialog::confirm(asker, QStringLiteral("Update"), QStringLiteral("Install now?"));
    QVERIFY(!result);
    QVERIFY(askerGuard.isNull());
    // Proves the order: the question was already modal when its parent was deleted.
    QCOMPARE(modalWhenDeleted, QStringLiteral("Update"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageDialog::secondQuestionWaitsUntilTheFirstIsModal()
{
    // A second question asked by a timer already due when the first is
    // asked (an update found just then) opens over the first once that is
    // modal; it is answered first, then the first.
    QStringList asked;
    QString modalWhenAsked;
    bool second = false;
    bool gaveUp = false;
    // Runs inside the event loop of the first confirm(), so the captured locals are still alive
    // while the second question is asked and answered.
    QTimer::singleShot(0, [&] {
        // Read before the second confirm(), which would put its own dialog on top.
        QWidget *modal = QApplication::activeModalWidget();
        modalWhenAsked = modal ? modal->windowTitle() : QStringLiteral("none");
        // Answers the second question. It has to be in place before the nested confirm() blocks
        // this lambda.
        ModalDriver::whenModal<MessageDialog>(
            [&](MessageDialog *dialog) {
                asked << dialog->windowTitle();
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("OK")), Qt::LeftButton);
            },
            &gaveUp);
        second = MessageDialog::confirm(m_mainWindow, QStringLiteral("Update"),
                                        QStringLiteral("Install now?"));
        // Set up only after the second question has returned, so the modal dialog it finds is the
        // first one.
        ModalDriver::whenModal<MessageDialog>(
            [&](MessageDialog *dialog) {
                asked << dialog->windowTitle();
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
            },
            &gaveUp);
    });
    // Returns last: the nested question is answered with OK and gives true, then this one is
    // cancelled and gives false.
    const bool first
        = MessageDialog::confirm(m_mainWindow, QStringLiteral("Exit"), QStringLiteral("Exit?"));
    QVERIFY(!gaveUp);
    QCOMPARE(modalWhenAsked, QStringLiteral("Exit"));
    QCOMPARE(asked, QStringList({"Update", "Exit"}));
    QVERIFY(second);
    QVERIFY(!first);
}

void TestMessageDialog::textMarginRule_data()
{
    QTest::addColumn<int>("advance");
    QTest::addColumn<bool>("indented");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("just short") << 229 << true;
    // The limit itself belongs to the long texts: 229 still gives a left margin of 50, while 230
    // gives 6.
    QTest::newRow("exactly 230") << 230 << false;
    QTest::newRow("long") << 900 << false;
}

void TestMessageDialog::textMarginRule()
{
    QFETCH(int, advance);
    QFETCH(bool, indented);
    // Tests the rule on bare numbers, without a dialog or a font; confirmIndentsShortTextsOnly()
    // tests it with real text.
    QCOMPARE(MessageDialog::textMargins(advance), expectedMargins(indented));
}

// The rows are built from the measured font, because the number of letters that fills 230 pixels
// differs between systems. Qt Test calls this before init(), so no main window is registered while
// the probe dialogs are made.
void TestMessageDialog::confirmIndentsShortTextsOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("indented");
    QTest::newRow("one word") << "Exit?" << true;
    // The shortest run of the letter that reaches 230 pixels, and one less.
    QString reaching;
    // Grows by one letter a step, so the text without its last letter was measured below 230. With
    // letters 7 pixels wide the loop stops at 33 letters, 231 pixels, and the shorter row has 32
    // letters, 224 pixels.
    while (advanceInDialog(reaching) < 230)
        reaching += QLatin1Char('n');
    QTest::newRow("reaches 230 pixels") << reaching << false;
    QTest::newRow("just below 230 pixels") << reaching.left(reaching.size() - 1) << true;
    QTest::newRow("a sentence") << "The theme change needs to be restarted before it takes effect."
                                << false;
}

void TestMessageDialog::confirmIndentsShortTextsOnly()
{
    QFETCH(QString, text);
    QFETCH(bool, indented);
    QMargins margins;
    qreal fontPoints = 0;
    bool gaveUp = false;
    ModalDriver::whenModal<MessageDialog>(
        [&](MessageDialog *dialog) {
            // Copied out, as the dialog is no longer available after confirm() has returned.
            margins = textLayoutMargins(dialog);
            fontPoints = textLabel(dialog)->font().pointSizeF();
            // Just ends the question; this test does not look at the answer.
            dialog->reject();
        },
        &gaveUp);
    MessageDialog::confirm(m_mainWindow, QStringLiteral("Info"), text);
    QVERIFY(!gaveUp);
    QCOMPARE(margins, expectedMargins(indented));
    // Measured in the font the sheet gives the text.
    QCOMPARE(fontPoints, 12.0);
}

void TestMessageDialog::widthIsFixedAndLongTextsGrowTheHeight()
{
    QSize shortSize;
    QSize longSize;
    bool onlyOwnCloseButton = false;
    bool gaveUp = false;
    // Builds a callback that stores the dialog's size in the given variable, so both questions are
    // measured alike. The pointer is captured by value because the parameter is gone when the
    // callback runs; the other locals are captured by reference.
    const auto measure = [&](QSize *size) {
        return [&, size](MessageDialog *dialog) {
            *size = dialog->size();
            QPushButton *base = dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"));
            // The base's close button must exist but stay hidden, and the dialog's own must be the
            // one on view.
            onlyOwnCloseButton = base && !base->isVisible() && ownCloseButton(dialog)->isVisible();
            dialog->reject();
        };
    };
    ModalDriver::whenModal<MessageDialog>(measure(&shortSize), &gaveUp);
    MessageDialog::confirm(m_mainWindow, QStringLiteral("Info"), QStringLiteral("Exit?"));
    QVERIFY(onlyOwnCloseButton);
    // Reset so that the second question has to prove it again and cannot pass on the first result.
    onlyOwnCloseButton = false;
    ModalDriver::whenModal<MessageDialog>(measure(&longSize), &gaveUp);
    MessageDialog::confirm(m_mainWindow, QStringLiteral("Info"),
                           QStringLiteral("A long question. ").repeated(30));
    // The long text is 17 characters repeated 30 times, 510 in all, which cannot fit on one line
    // of a dialog 520 pixels wide at this font size.
    QVERIFY(!gaveUp);
    QVERIFY(onlyOwnCloseButton);
    // The short question has the smallest height expected here, 180; the long one may differ from
    // it only by being taller.
    QCOMPARE(shortSize, QSize(520, 180));
    QCOMPARE(longSize.width(), 520);
    QVERIFY2(longSize.height() > 180, qPrintable(QString::number(longSize.height())));
}

void TestMessageDialog::pressAtTheHeadersLeftEdgeDoesNotCancel()
{
    bool stayedOpen = false;
    int cancels = 0;
    bool gaveUp = false;
    ModalDriver::whenModal<MessageDialog>(
        [&](MessageDialog *dialog) {
            connect(dialog, &MessageDialog::cancelClicked, [&] { ++cancels; });
            auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
            const QPoint start(10, 10);
            // Simulated presses do not move the real pointer, so it is placed at the same point
            // for code that asks QCursor for the position.
            QCursor::setPos(header->mapToGlobal(start));
            QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, start);
            QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, start);
            // Noted before the OK click, which closes the dialog whatever the press did.
            stayedOpen = dialog->isVisible();
            QTest::mouseClick(buttonWithText(dialog, QStringLiteral("OK")), Qt::LeftButton);
        },
        &gaveUp);
    QVERIFY(MessageDialog::confirm(m_mainWindow, QStringLiteral("Info"), QStringLiteral("Go?")));
    QVERIFY(!gaveUp);
    QVERIFY(stayedOpen);
    // The question ended with OK, so a cancel could only have come from the press on the header.
    QCOMPARE(cancels, 0);
}

void TestMessageDialog::closeIconFollowsHoverAndPress()
{
    // The idle image depends on the theme, so it is set before the dialog is built.
    ThemeManager::instance()->setTheme(ThemeManager::Light);
    MessageDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QToolButton *close = ownCloseButton(&dialog);
    QVERIFY(close);
    QCOMPARE(close->iconSize(), QSize(20, 20));
    const QImage idle = resourceImage(QStringLiteral(":/App/Image/close_normal_light"));
    const QImage hover = resourceImage(QStringLiteral(":/App/Image/close_hover"));
    const QImage pressed = resourceImage(QStringLiteral(":/App/Image/close_pressed"));
    // If two of the pictures were equal, the comparisons below could not tell the states apart.
    QVERIFY(idle != hover && hover != pressed && idle != pressed);

    QCOMPARE(iconImage(close->icon()), idle);
    // Sent by hand, so the result does not depend on where the real pointer happens to be.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(close, &enter);
    QCOMPARE(iconImage(close->icon()), hover);
    QTest::mousePress(close, Qt::LeftButton);
    QCOMPARE(iconImage(close->icon()), pressed);
    // Released outside the button: nothing is clicked, the hover image
    // returns while the pointer is still counted as over it.
    QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    QCOMPARE(iconImage(close->icon()), hover);
    // A release outside is no click, so the dialog must still be open.
    QVERIFY(dialog.isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    QCOMPARE(iconImage(close->icon()), idle);

    // The light dialog is still open; the check is made on a new one, built after the change.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    MessageDialog dark;
    QCOMPARE(iconImage(ownCloseButton(&dark)->icon()),
             resourceImage(QStringLiteral(":/App/Image/close_normal")));
}

void TestMessageDialog::styleSheetFollowsTheTheme()
{
    ThemeManager::instance()->setTheme(ThemeManager::Light);
    {
        // The inner scope destroys the light dialog before the theme changes, so the dark checks
        // look only at a dialog built afterwards.
        MessageDialog dialog;
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("#e2ddd7")));
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("rgba(99, 172, 246, 100)")));
        QVERIFY(!dialog.styleSheet().contains(QStringLiteral("#1C2127")));
    }
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    MessageDialog dialog;
    const QString sheet = dialog.styleSheet();
    for (const char *colour :
         {"#1C2127", "#454B50", "#F0F0F0", "#323232", "rgba(29, 109, 159, 100)"})
        QVERIFY2(sheet.contains(QLatin1String(colour)), colour);
    // No place marker such as %1 may be left unfilled in the finished sheet.
    QVERIFY(!sheet.contains(QLatin1Char('%')));
    // Style sheets write the :: of a namespace as two dashes, so this selector means
    // Controls::Dialog.
    QVERIFY(
        sheet.contains(QStringLiteral("Controls--Dialog#MessageDialog QWidget#m_pHeaderWidget")));

    // The sheet reaches the widgets: the header is 35 pixels high.
    dialog.show();
    // Layout and style settle when the dialog is shown, so the height is read only after that. A
    // selector that matched nothing would leave the text checks above passing but fail here.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"))->height(), 35);
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
