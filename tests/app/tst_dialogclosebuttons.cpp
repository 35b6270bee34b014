// The title-bar close buttons of the About and Ethernet dialogs: their size,
// their image through hover and press in both themes, and closing; and the
// cross every dialog and toast of the program shows, and the title every
// dialog shows beside it, of one size everywhere.

#include "aboutdialog.h"
#include "contextwindow.h"
#include "dialog.h"
#include "ethconfigdialog.h"
#include "ethconnectdialog.h"
#include "guicontext.h"
#include "kvopenfiledlg.h"
#include "kvsavefiledlg.h"
#include "messagedialog.h"
#include "modaldriver.h"
#include "notificationmessage.h"
#include "shelltestsupport.h"
#include "updatedialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// One of the program's dialogs by the name the rows give it.
std::unique_ptr<Controls::Dialog> newDialog(const QString &kind, QWidget *parent)
{
    // Kinds are matched by exact text, so the names in the data tables must be spelled as they are
    // here. The caller owns the dialog through the returned pointer even when it has a parent; it
    // must therefore be destroyed before that parent.
    if (kind == QLatin1String("dialog base"))
        return std::make_unique<Controls::Dialog>(parent);
    if (kind == QLatin1String("question"))
        return std::make_unique<MessageDialog>(parent);
    if (kind == QLatin1String("about"))
        return std::make_unique<AboutDialog>(parent);
    if (kind == QLatin1String("eth connect"))
        return std::make_unique<EthConnectDialog>(parent);
    if (kind == QLatin1String("update"))
        return std::make_unique<Update::UpdateDialog>(nullptr, parent);
    if (kind == QLatin1String("open file"))
        return std::make_unique<Controls::KvOpenFileDlg>(parent);
    if (kind == QLatin1String("save file"))
        return std::make_unique<Controls::KvSaveFileDlg>(parent);
    // Reached by every name not matched above, not just "eth config". A new kind needs its own
    // branch, or its rows would test this dialog instead.
    return std::make_unique<EthConfigDialog>(true, true, parent);
}

// Looks only inside the header, so a tool button in the dialog's body is never taken for the close
// button. The base's own close button is a QPushButton and does not match either. Null when there
// is no header or no tool button in it.
QToolButton *titleBarButton(QWidget *dialog)
{
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    return header ? header->findChild<QToolButton *>() : nullptr;
}

// The label in a dialog's title bar that shows its window title.
QLabel *titleLabel(QWidget *dialog)
{
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    if (!header)
        return nullptr;
    // Found by its text, as no common object name is relied on. The window title must not be
    // empty, or any visible label without text would match; titleIsOneSizeEverywhere() sees to
    // that first.
    for (QLabel *label : header->findChildren<QLabel *>()) {
        if (label->isVisibleTo(dialog) && label->text() == dialog->windowTitle())
            return label;
    }
    return nullptr;
}

// Delivers the event before returning, so the icon can be compared on the next line, and does not
// depend on where the real pointer is.
void send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// The box of what a button draws on a transparent page: its cross, as the
// close buttons draw no background of their own.
QRect drawnBox(QWidget *button)
{
    const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts as a null rectangle, which the first union replaces. Solid pixels at (12, 12) and
    // (22, 22) alone would give a box 11 x 11 in size.
    QRect box;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // Pixels less than half opaque are left out, so the faint smoothed rim of the cross
            // does not widen the box.
            if (qAlpha(drawn.pixel(x, y)) >= 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    // Still null, with a width and height of 0, when nothing solid was drawn.
    return box;
}

} // namespace

class TestDialogCloseButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void imageFollowsPointer_data();
    void imageFollowsPointer();
    void clickClosesTheDialog_data();
    void clickClosesTheDialog();
    void crossIsOneSizeEverywhere_data();
    void crossIsOneSizeEverywhere();
    void titleIsOneSizeEverywhere_data();
    void titleIsOneSizeEverywhere();

private:
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestDialogCloseButtons::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
}

// Runs after each row, also after one that failed and returned early, so a light row cannot hand
// its theme to clickClosesTheDialog(), which sets none itself.
void TestDialogCloseButtons::cleanup()
{
    useTheme(false);
}

void TestDialogCloseButtons::imageFollowsPointer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("light");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("cursor");

    // Three dialogs in two themes make six rows. Size and cursor belong to the dialog and stay the
    // same across themes: 35 x 35 with an arrow for About, 20 x 20 with a pointing hand for the
    // two Ethernet dialogs.
    for (const bool light : {false, true}) {
        const char *theme = light ? "light" : "dark";
        QTest::addRow("about, %s", theme)
            << "about" << light << QSize(35, 35) << int(Qt::ArrowCursor);
        QTest::addRow("eth connect, %s", theme)
            << "eth connect" << light << QSize(20, 20) << int(Qt::PointingHandCursor);
        QTest::addRow("eth config, %s", theme)
            << "eth config" << light << QSize(20, 20) << int(Qt::PointingHandCursor);
    }
}

void TestDialogCloseButtons::imageFollowsPointer()
{
    QFETCH(QString, kind);
    QFETCH(bool, light);
    QFETCH(QSize, size);
    QFETCH(int, cursor);

    useTheme(light);
    const auto dialog = newDialog(kind, nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // The base's button makes way for the dialog's own.
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"))
                 ->isVisibleTo(dialog.get()));
    QToolButton *button = titleBarButton(dialog.get());
    QVERIFY(button);
    QVERIFY(button->isVisibleTo(dialog.get()));
    QCOMPARE(button->size(), size);
    QCOMPARE(int(button->cursor().shape()), cursor);
    // The button must not take the keyboard focus from the dialog's own controls.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    // Only the idle image depends on the theme; hover and pressed are shared by both.
    const QImage normal = resourceImage(light ? QStringLiteral(":/App/Image/close_normal_light")
                                              : QStringLiteral(":/App/Image/close_normal"));
    const QImage hover = resourceImage(QStringLiteral(":/App/Image/close_hover"));
    const QImage pressed = resourceImage(QStringLiteral(":/App/Image/close_pressed"));
    // Without this the steps below could pass for nothing: images that failed to load would all be
    // equal, and an icon that never changed would match each of them.
    QVERIFY(normal != hover && hover != pressed && normal != pressed);

    // Icons are compared as pixels, both sides rendered at 20 x 20 in the same format by
    // iconImage(). The steps from here on build on each other, so their order must stay.
    QCOMPARE(iconImage(button->icon()), normal);
    send(button, QEvent::Enter);
    QCOMPARE(iconImage(button->icon()), hover);
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(iconImage(button->icon()), pressed);
    // Leaving with the button held: back to the theme's idle image, and a
    // return of the pointer shows hover, not press.
    send(button, QEvent::Leave);
    QCOMPARE(iconImage(button->icon()), normal);
    // No release has been sent yet, so the button is still held when the pointer comes back.
    send(button, QEvent::Enter);
    QCOMPARE(iconImage(button->icon()), hover);
    // Released outside the button, which therefore counts as no click: the dialog has to stay
    // open. No Leave was sent, so the image remains the hover one.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    QCOMPARE(iconImage(button->icon()), hover);
    QVERIFY(dialog->isVisible());
}

void TestDialogCloseButtons::clickClosesTheDialog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("about") << "about";
    QTest::newRow("eth connect") << "eth connect";
    QTest::newRow("eth config") << "eth config";
}

void TestDialogCloseButtons::clickClosesTheDialog()
{
    QFETCH(QString, kind);

    QMainWindow window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto dialog = newDialog(kind, &window);
    // Null for every kind but "eth connect"; the spy is then never made and the last check is
    // skipped.
    auto *connect = qobject_cast<EthConnectDialog *>(dialog.get());
    std::unique_ptr<QSignalSpy> requests;
    if (connect)
        requests = std::make_unique<QSignalSpy>(connect, &EthConnectDialog::connectRequested);

    bool clicked = false;
    bool gaveUp = false;
    // Set up before the dialog runs, because execWithBlocker() does not return until the dialog
    // closes. The click has to come from inside that modal loop.
    ModalDriver::whenModal<Controls::Dialog>(
        [&](Controls::Dialog *shown) {
            QToolButton *button = titleBarButton(shown);
            // A failure here leaves only the lambda, not the test function, so "clicked" tells the
            // code below whether the click was really made.
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            clicked = true;
        },
        &gaveUp);
    // Closing by the cross must give the same result as cancelling.
    QCOMPARE(dialog->execWithBlocker(), int(QDialog::Rejected));
    QVERIFY(!gaveUp);
    QVERIFY(clicked);
    QVERIFY(!dialog->isVisible());
    // The blocker may be gone or merely hidden; either way it no longer covers the window.
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("dialogModalBlocker"))
            || !window.findChild<QWidget *>(QStringLiteral("dialogModalBlocker"))->isVisible());
    // Closing the connect dialog must not send a connection request.
    if (requests)
        QCOMPARE(requests->size(), 0);
}

void TestDialogCloseButtons::crossIsOneSizeEverywhere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("light");
    // Ten kinds in two themes, 20 rows. The two toast kinds are no dialogs and take a path of
    // their own in the test.
    for (const bool light : {false, true}) {
        for (const char *kind : {"dialog base", "question", "about", "eth connect", "eth config",
                                 "update", "open file", "save file", "toast", "toast with title"})
            QTest::addRow("%s, %s", kind, light ? "light" : "dark") << kind << light;
    }
}

// Whatever size a dialog or a toast gives its close button and its icon,
// the cross in it is the one of the question box.
void TestDialogCloseButtons::crossIsOneSizeEverywhere()
{
    QFETCH(QString, kind);
    QFETCH(bool, light);
    useTheme(light);
    ContextWindow context;
    QMainWindow &window = context.window;
    QVERIFY(context.waitForExposed());

    // The reference is measured anew in each row, under the same theme and parent window as the
    // button it is compared with.
    MessageDialog question(&window);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    auto *questionButton
        = question.findChild<QToolButton *>(QStringLiteral("messageDialogCloseButton"));
    QVERIFY(questionButton);
    const QRect cross = drawnBox(questionButton);
    // Guards the reference: two buttons that drew nothing would both give 0 x 0 and seem to agree.
    QVERIFY2(cross.width() >= 8 && cross.height() >= 8, qPrintable(QString::number(cross.width())));

    // Declared outside the branch so that the dialog lives until its button has been drawn and
    // measured. Stays null for a toast, which is found through the window instead.
    std::unique_ptr<Controls::Dialog> shown;
    QWidget *button = nullptr;
    if (kind.startsWith(QLatin1String("toast"))) {
        const QString message = kind == QLatin1String("toast")
            ? QStringLiteral("Insufficient Disk Capacity!")
            : QStringLiteral("Screenshot completed.;;;Local/20240315_141502.png");
        Controls::NotificationMessage::show(message, 4, &window, QString());
        // Retries while events are processed, since the toast's button need not exist as soon as
        // show() returns.
        QTRY_VERIFY(window.findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification")));
        button = window.findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification"));
    } else {
        shown = newDialog(kind, &window);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // The base's button where the dialog keeps it, else the one the
        // dialog puts in its place.
        auto *base = shown->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"));
        // Testing for existence is not enough: a dialog with its own button still has the base's
        // one, only hidden.
        if (base && base->isVisibleTo(shown.get()))
            button = base;
        else
            button = titleBarButton(shown.get());
    }
    QVERIFY(button);
    QVERIFY(button->isVisible());
    const QRect drawn = drawnBox(button);
    // One pixel of rounding is allowed each way, so beside a cross of 11 x 11 a side of 10 to 12
    // passes. Only the size counts; where the cross sits in its button is not compared.
    QVERIFY2(qAbs(drawn.width() - cross.width()) <= 1 && qAbs(drawn.height() - cross.height()) <= 1,
             qPrintable(QStringLiteral("a cross of %1 x %2 pixels, the question box's is %3 x %4")
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(cross.width())
                            .arg(cross.height())));
}

void TestDialogCloseButtons::titleIsOneSizeEverywhere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("light");
    // Seven kinds in two themes, 14 rows. The question box has no row because it is the reference.
    for (const bool light : {false, true}) {
        for (const char *kind : {"dialog base", "about", "eth connect", "eth config", "update",
                                 "open file", "save file"})
            QTest::addRow("%s, %s", kind, light ? "light" : "dark") << kind << light;
    }
}

// The question box and the About dialog name themselves in a title of their
// own size; every other dialog's title is of that size too.
void TestDialogCloseButtons::titleIsOneSizeEverywhere()
{
    QFETCH(QString, kind);
    QFETCH(bool, light);
    useTheme(light);
    ContextWindow context;
    QMainWindow &window = context.window;
    QVERIFY(context.waitForExposed());

    MessageDialog question(&window);
    // Gives titleLabel() a text to search for.
    question.setWindowTitle(QStringLiteral("Info"));
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    QLabel *questionTitle = titleLabel(&question);
    QVERIFY(questionTitle);
    // QFontInfo tells the size of the font in use. QFont itself answers -1 for a font set in
    // pixels, so two different pixel sizes would compare as equal.
    const qreal size = QFontInfo(questionTitle->font()).pointSizeF();

    const std::unique_ptr<Controls::Dialog> shown = newDialog(kind, &window);
    // A title the dialog sets itself is kept; only an empty one is filled, before showing, so that
    // titleLabel() can tell the title from other labels.
    if (shown->windowTitle().isEmpty())
        shown->setWindowTitle(QStringLiteral("Save State"));
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QLabel *title = titleLabel(shown.get());
    QVERIFY(title);
    // Unlike the cross, the title gets no tolerance beyond the floating point rounding QCOMPARE
    // allows.
    QCOMPARE(QFontInfo(title->font()).pointSizeF(), size);
}

QTEST_MAIN(TestDialogCloseButtons)
#include "tst_dialogclosebuttons.moc"
