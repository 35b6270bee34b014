// The title-bar close buttons of the About and Ethernet dialogs: their size,
// their image through hover and press in both themes, and closing.

#include "aboutdialog.h"
#include "ethconfigdialog.h"
#include "ethconnectdialog.h"
#include "modaldriver.h"
#include "shelltestsupport.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// A kind other than the first two gives the configuration dialog. The caller owns the result even
// when it has a parent, so it must be destroyed before that parent.
std::unique_ptr<Controls::Dialog> newDialog(const QString &kind, QWidget *parent)
{
    if (kind == QLatin1String("about"))
        return std::make_unique<AboutDialog>(parent);
    if (kind == QLatin1String("eth connect"))
        return std::make_unique<EthConnectDialog>(parent);
    return std::make_unique<EthConfigDialog>(true, true, parent);
}

// Searches the header only, and by type: the base's m_pCloseButton is a QPushButton and cannot
// match. Null when the header or a tool button in it is missing.
QToolButton *titleBarButton(QWidget *dialog)
{
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    return header ? header->findChild<QToolButton *>() : nullptr;
}

// Delivered before the call returns and without moving the real pointer, so the caller can check
// the image on the next line.
void send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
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

private:
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestDialogCloseButtons::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
}

// Runs even after a failed check has left a test early, so a light row cannot pass its theme on to
// clickClosesTheDialog(), which sets none.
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

    // Two themes by three dialogs give six rows, named like "about, dark".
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
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    // Only the idle image depends on the theme; hover and press share one image in both.
    const QImage normal = resourceImage(light ? QStringLiteral(":/App/Image/close_normal_light")
                                              : QStringLiteral(":/App/Image/close_normal"));
    const QImage hover = resourceImage(QStringLiteral(":/App/Image/close_hover"));
    const QImage pressed = resourceImage(QStringLiteral(":/App/Image/close_pressed"));
    // The checks below prove something only if the three pictures differ. Two missing resources
    // would both give null images and fail here.
    QVERIFY(normal != hover && hover != pressed && normal != pressed);

    // Both sides are rendered at 20 by 20 and compared by pixels, whatever the button's own size,
    // because two QIcon objects cannot be compared directly.
    QCOMPARE(iconImage(button->icon()), normal);
    send(button, QEvent::Enter);
    QCOMPARE(iconImage(button->icon()), hover);
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(iconImage(button->icon()), pressed);
    // Leaving with the button held: back to the theme's idle image, and a
    // return of the pointer shows hover, not press.
    send(button, QEvent::Leave);
    QCOMPARE(iconImage(button->icon()), normal);
    send(button, QEvent::Enter);
    QCOMPARE(iconImage(button->icon()), hover);
    // Released outside the button, so this is no click and the dialog must stay open. No Leave was
    // sent, so the image remains the hover one.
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
    // Declared after the window and so destroyed before it, which takes the dialog out of the
    // window's children and avoids a second deletion.
    const auto dialog = newDialog(kind, &window);
    auto *connect = qobject_cast<EthConnectDialog *>(dialog.get());
    std::unique_ptr<QSignalSpy> requests;
    // Only the connect dialog has this signal; for the other two kinds the cast gives null and no
    // spy is made.
    if (connect)
        requests = std::make_unique<QSignalSpy>(connect, &EthConnectDialog::connectRequested);

    bool clicked = false;
    bool gaveUp = false;
    // Set up before execWithBlocker(), which does not return until the dialog closes; the click
    // has to come from inside that loop.
    ModalDriver::whenModal<Controls::Dialog>(
        [&](Controls::Dialog *shown) {
            QToolButton *button = titleBarButton(shown);
            // A failure here leaves only the lambda, not the test, which is why clicked is checked
            // again after the loop.
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            clicked = true;
        },
        &gaveUp);
    QCOMPARE(dialog->execWithBlocker(), int(QDialog::Rejected));
    QVERIFY(!gaveUp);
    QVERIFY(clicked);
    QVERIFY(!dialog->isVisible());
    // The blocker may be gone or merely hidden once the dialog has closed; either passes.
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("dialogModalBlocker"))
            || !window.findChild<QWidget *>(QStringLiteral("dialogModalBlocker"))->isVisible());
    // Closing from the title bar must not ask for a connection.
    if (requests)
        QCOMPARE(requests->size(), 0);
}

QTEST_MAIN(TestDialogCloseButtons)
#include "tst_dialogclosebuttons.moc"
