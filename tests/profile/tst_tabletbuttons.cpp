// The tablet combo box (menu and inline pop-up), switch and label buttons.

#include "tabletcombobox.h"
#include "tabletlabelbutton.h"
#include "tabletswitchbutton.h"
#include "textfit.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using Profile::TabletComboBox;
using Profile::TabletLabelButton;
using Profile::TabletSwitchButton;

namespace {

// Runs `action` on the menu once it is open; the click that opens it blocks.
// A menu the action leaves open (a failed check returns early) is closed, so
// a failing test ends instead of hanging in the menu's loop.
void whenMenuOpens(const std::function<void(QMenu *)> &action, int attemptsLeft = 2000)
{
    // The first try waits 0 ms, so it runs as soon as the menu's own event loop starts. Retries
    // are 10 ms apart, so 2000 of them give up after roughly 20 seconds.
    QTimer::singleShot(attemptsLeft == 2000 ? 0 : 10, [action, attemptsLeft] {
        // The result is null while no pop-up window is open or when the open one is not a QMenu;
        // both cases lead to another try.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            // The count goes down by one with each queued retry, and the lambda holds its own copy
            // of the action, so the caller's std::function may be gone by then.
            if (attemptsLeft > 0)
                whenMenuOpens(action, attemptsLeft - 1);
            else
                QFAIL("the menu never opened");
            // Reached after a retry has been queued; QFAIL records the failure and returns from
            // the lambda by itself.
            return;
        }
        // The action may end the menu, and the object may go with it. The QPointer then reads
        // null, so the check after the action does not use a dangling pointer.
        QPointer<QMenu> guard(menu);
        action(menu);
        if (guard && guard->isVisible())
            guard->close();
    });
}

// Collects the option buttons of an inline pop-up in child order. The tests rely on that order
// matching the item order: index 0 is "dBm" and index 1 is "Watt".
QList<QPushButton *> options(QFrame *popup)
{
    return popup->findChildren<QPushButton *>();
}

} // namespace

// Tests the three buttons through real widgets and simulated input. Qt Test calls init() and
// cleanup() around each data row, so a row starts with a fresh window and a combo box that holds
// "dBm" and "Watt" with "dBm" current. Whatever the combo box emits lands in m_log, and a test
// compares that list with the exact emissions it expects.
class TestTabletButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void forms_data();
    void forms();
    void fitTextToLines_data();
    void fitTextToLines();
    void longNamesWrapOrAreCut_data();
    void longNamesWrapOrAreCut();
    void menuChoice_data();
    void menuChoice();
    void menuDismissedEmitsNothing();
    void menuStartsOnCurrentItem();
    void setCurrentTextIsSilent();
    void inlineChoiceByClick();
    void inlineSecondClickCloses();
    void inlinePressElsewhereCloses();
    void inlineTouchChoosesOption_data();
    void inlineTouchChoosesOption();
    void inlineClosesWhenComboHides();
    void inlineWithoutItemsUsesMenu();
    void inlinePlacement_data();
    void inlinePlacement();
    void inlineLowComboGetsTallOptions();
    void inlineDestroyedComboClosesPopup();
    void switchEmitsOncePerClick();
    void switchSetStateIsSilent();
    void labelButtonNeverStaysChecked();

private:
    // Owns the combo box and the other widgets parented to it; resetting it ends them together.
    std::unique_ptr<QWidget> m_window;
    // Belongs to m_window as a child, so it is not deleted separately except by the test that
    // destroys it on purpose.
    TabletComboBox *m_combo = nullptr;
    // Texts emitted by currentTextChanged since init(), in order. An empty list means that no
    // choice was reported.
    QStringList m_log;
};

void TestTabletButtons::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_combo = new TabletComboBox(m_window.get());
    m_combo->setGeometry(20, 20, 140, 90);
    m_combo->setName("Power Unit");
    m_combo->setItems({"dBm", "Watt"});
    m_combo->setCurrentText("dBm");
    // The log is cleared and connected after the combo box has been filled, so nothing from the
    // setup can end up in it.
    m_log.clear();
    connect(m_combo, &TabletComboBox::currentTextChanged, this,
            [this](const QString &text) { m_log << text; });
    m_window->show();
    // Input and placement checks need a window that is really on screen. A failure here makes Qt
    // Test skip the test function for this row.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTabletButtons::cleanup()
{
    m_window.reset();
    // Objects released with deleteLater() would otherwise wait for an event loop and could reach
    // into the next test. The null receiver covers the pending deletions of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTabletButtons::forms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // empty: no value label

    QTest::newRow("combo") << "combo"
                           << "TabletComboBox"
                           << "Name"
                           << "Value";
    QTest::newRow("switch") << "switch"
                            << "TabletSwitchButton"
                            << "Name"
                            << "Off";
    QTest::newRow("label") << "label"
                           << "TabletLabelButton"
                           << "Action"
                           << "";
}

void TestTabletButtons::forms()
{
    QFETCH(QString, kind);
    QFETCH(QString, objectName);
    QFETCH(QString, name);
    QFETCH(QString, value);

    // Held through the common base, so one set of checks serves the three classes; QPushButton's
    // virtual destructor deletes the right type.
    std::unique_ptr<QPushButton> button;
    if (kind == "combo")
        button = std::make_unique<TabletComboBox>();
    else if (kind == "switch")
        button = std::make_unique<TabletSwitchButton>();
    else
        button = std::make_unique<TabletLabelButton>();

    QCOMPARE(button->objectName(), objectName);
    QVERIFY(button->isCheckable());
    // The buttons are neither shown nor placed in a layout here, so this is the size their
    // constructors leave them with.
    QCOMPARE(button->size(), QSize(140, 90));
    auto *layout = button->findChild<QLayout *>("verticalLayout");
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(3, 0, 3, 0));
    auto *nameLabel = button->findChild<QLabel *>("nameLabel");
    QVERIFY(nameLabel);
    QCOMPARE(nameLabel->text(), name);
    QCOMPARE(nameLabel->alignment(), Qt::AlignCenter);
    auto *valueLabel = button->findChild<QLabel *>("valueLabel");
    // Checks both directions: a row with a value needs the label, and the row with an empty value
    // must not have one at all.
    QCOMPARE(valueLabel != nullptr, !value.isEmpty());
    if (valueLabel)
        QCOMPARE(valueLabel->text(), value);
}

// The permitted width is given as a text to be measured, not as pixels, so the rows hold for
// whatever font the test runs with.
void TestTabletButtons::fitTextToLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest"); // the line width allowed: this text's
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("shortened");

    const QString unit = QString::fromUtf8("Единица мощности");
    QTest::newRow("fits on one line") << unit << unit << unit << false;
    QTest::newRow("wraps between words")
        << unit << QString::fromUtf8("мощности") << QString::fromUtf8("Единица\nмощности") << false;
    QTest::newRow("wraps between Chinese characters")
        << QString::fromUtf8("功率单位功率单位") << QString::fromUtf8("功率单位")
        << QString::fromUtf8("功率单位\n功率单位") << false;
    // In a shortened row the expected text is just the beginning. Here the first line must stay
    // whole and the cut must fall after the line break.
    QTest::newRow("more than two lines: the second is cut")
        << QString::fromUtf8("Единица мощности прибора") << QString::fromUtf8("мощности")
        << QString::fromUtf8("Единица\n") << true;
    // The empty beginning matches any result, so this row rests on the ellipsis, the line count
    // and the width checks.
    QTest::newRow("a word wider than a line is cut")
        << QString::fromUtf8("Калибровочныйкоэффициент") << QString::fromUtf8("Калибровочный")
        << QString() << true;
}

void TestTabletButtons::fitTextToLines()
{
    QFETCH(QString, text);
    QFETCH(QString, widest);
    QFETCH(QString, expected);
    QFETCH(bool, shortened);

    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    // Rounding up and adding one pixel keeps the measured text itself inside the limit: an advance
    // of 80.25 gives 82.
    const int width = int(std::ceil(metrics.horizontalAdvance(widest))) + 1;
    bool cut = false;
    const QString fitted = Profile::fitTextToLines(text, font, width, 2, &cut);
    QCOMPARE(cut, shortened);
    if (shortened) {
        QVERIFY2(fitted.startsWith(expected), qPrintable(fitted));
        // 0x2026 is the single ellipsis character, not three full stops.
        QVERIFY2(fitted.endsWith(QChar(0x2026)), qPrintable(fitted));
    } else {
        QCOMPARE(fitted, expected);
    }
    const QStringList lines = fitted.split(QLatin1Char('\n'));
    // These limits hold for wrapped and cut results alike, including the ellipsis, which must fit
    // into the width too.
    QVERIFY(lines.size() <= 2);
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
}

void TestTabletButtons::longNamesWrapOrAreCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");

    QTest::newRow("short") << "Zero" << 1 << false;
    QTest::newRow("two long words") << QString::fromUtf8("Относительное измерение") << 2 << false;
    // A single word offers no place to wrap, so it stays on one line and loses its end.
    QTest::newRow("one overlong word")
        << QString::fromUtf8("Калибровочныйкоэффициентмощности") << 1 << true;
    QTest::newRow("more than two lines")
        << QString::fromUtf8("Относительное измерение мощности прибора") << 2 << true;
}

void TestTabletButtons::longNamesWrapOrAreCut()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(bool, cut);

    // Narrow, as in the settings column: room for the longest word of a
    // two-word name, whatever font the test runs with.
    auto *label = m_combo->findChild<QLabel *>("nameLabel");
    // Measured with the label's own font, because that is the font the name is fitted with.
    const int word = label->fontMetrics().horizontalAdvance(QString::fromUtf8("Относительное"));
    // The 16 extra pixels leave room around the word; the 3 px side margins that forms() checks
    // take 6 of them.
    m_combo->setFixedSize(word + 16, 75);
    m_combo->setName("Zero");
    m_combo->setName(name);
    // The new size reaches the label through the layout, which runs later. Waiting until the label
    // is wider than the word and narrower than the button shows that it has been applied.
    QTRY_VERIFY(label->width() > word && label->width() < m_combo->width());
    // Delivers layout requests that are still queued, so the label is measured in its final
    // geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QCOMPARE(m_combo->name(), name);
    const QStringList shown = label->text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), lines);
    for (const QString &line : shown)
        QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 in %2 px").arg(line).arg(label->width())));
    // Joining the lines with a space gives the full name back if it was merely wrapped; a
    // difference means that text was cut.
    QCOMPARE(shown.join(QLatin1Char(' ')) != name, cut);
    // The tooltip carries the full name just when the label cannot show it.
    QCOMPARE(m_combo->toolTip(), cut ? name : QString());
    // The label stays inside the button.
    QVERIFY(m_combo->rect().contains(label->geometry()));

    // A short name again takes the tooltip away.
    m_combo->setName("Zero");
    QCOMPARE(label->text(), QString("Zero"));
    QVERIFY(m_combo->toolTip().isEmpty());
}

// Choosing the current item again still counts as a choice, so the second row expects "dBm" to be
// emitted although the text does not change.
void TestTabletButtons::menuChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("another item") << 1 << "Watt";
    QTest::newRow("the current item again") << 0 << "dBm";
}

void TestTabletButtons::menuChoice()
{
    QFETCH(int, index);
    QFETCH(QString, chosen);

    // Starts as false, so the check below also fails if the menu action did not run.
    bool checkedWhileOpen = false;
    // Queued before the click, because the click does not return until the menu has closed. The
    // locals captured by reference therefore outlive the action.
    whenMenuOpens([&](QMenu *menu) {
        checkedWhileOpen = m_combo->isChecked();
        QCOMPARE(menu->actions().size(), 2);
        // Makes the item the highlighted one, so that Return triggers it without depending on the
        // menu's position on screen.
        menu->setActiveAction(menu->actions().at(index));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(m_combo, Qt::LeftButton);

    QVERIFY(checkedWhileOpen);
    QVERIFY(!m_combo->isChecked());
    // Compares the whole list, so a second emission for the same choice would fail as well.
    QCOMPARE(m_log, QStringList {chosen});
    QCOMPARE(m_combo->currentText(), chosen);
    QCOMPARE(m_combo->findChild<QLabel *>("valueLabel")->text(), chosen);
}

void TestTabletButtons::menuDismissedEmitsNothing()
{
    // Escape closes the menu with no item triggered, so neither the text nor the log may change.
    whenMenuOpens([](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(m_log.isEmpty());
    QVERIFY(!m_combo->isChecked());
    QCOMPARE(m_combo->currentText(), QString("dBm"));
}

void TestTabletButtons::menuStartsOnCurrentItem()
{
    m_combo->setCurrentText("Watt");
    QString active;
    QPoint shownAt;
    whenMenuOpens([&](QMenu *menu) {
        // With no highlighted item the text stays empty, and the comparison below fails without a
        // null pointer being used.
        active = menu->activeAction() ? menu->activeAction()->text() : QString();
        // Taken while the menu is open, and compared afterwards with the combo box's bottom left
        // corner in global coordinates.
        shownAt = menu->pos();
        menu->close();
    });
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QCOMPARE(active, QString("Watt"));
    QCOMPARE(shownAt, m_combo->mapToGlobal(QPoint(0, m_combo->height())));
}

// The connection made in init() is active here, so an emission from the setter would show in the
// log.
void TestTabletButtons::setCurrentTextIsSilent()
{
    m_combo->setCurrentText("Watt");
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_combo->findChild<QLabel *>("valueLabel")->text(), QString("Watt"));
}

void TestTabletButtons::inlineChoiceByClick()
{
    // This dynamic property switches the combo box from the menu to the inline pop-up. The click
    // then returns at once, with the pop-up still open.
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QFrame *popup = m_combo->inlinePopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    // The pop-up is an ordinary child of the window, not a pop-up window of its own, which is why
    // activePopupWidget() stays null.
    QCOMPARE(popup->parentWidget(), m_window.get());
    QCOMPARE(popup->objectName(), QString("tabletComboBoxInlinePopup"));
    QCOMPARE(popup->property("minibarInputMask").toBool(), true);
    QVERIFY(m_combo->isChecked());
    QVERIFY(!QApplication::activePopupWidget()); // no menu

    const QList<QPushButton *> buttons = options(popup);
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QString("dBm"));
    // The option that matches the current text is the checked one when the pop-up opens.
    QVERIFY(buttons.at(0)->isChecked());
    QVERIFY(!buttons.at(1)->isChecked());
    QCOMPARE(popup->width(), m_combo->width());

    // Watches the object itself, because inlinePopup() turning null does not yet show that the
    // frame has been deleted.
    QPointer<QFrame> guard(popup);
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    QCOMPARE(m_log, QStringList {"Watt"});
    QCOMPARE(m_combo->currentText(), QString("Watt"));
    QVERIFY(!m_combo->inlinePopup());
    QVERIFY(!m_combo->isChecked());
    // The combo box lets go of the pop-up during the click; the frame must be gone once the
    // deferred deletions have been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
}

void TestTabletButtons::inlineSecondClickCloses()
{
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(m_combo->inlinePopup());
    // A click on the combo box is also a press outside the pop-up. If the press closed it and the
    // release opened it again, the next check would find a pop-up.
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(!m_combo->inlinePopup());
    QVERIFY(!m_combo->isChecked());
    QVERIFY(m_log.isEmpty());
    QVERIFY(!QApplication::activePopupWidget());
}

void TestTabletButtons::inlinePressElsewhereCloses()
{
    // Destroyed at the end of the function, before the window, and removes itself from its parent
    // then.
    QPushButton other("other", m_window.get());
    other.setGeometry(400, 300, 80, 30);
    other.show();
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(m_combo->inlinePopup());

    // The press alone has to close the pop-up, before there is a release or a click.
    QTest::mousePress(&other, Qt::LeftButton);
    QVERIFY(!m_combo->inlinePopup());
    QVERIFY(other.isDown()); // the press still reaches its target
    QTest::mouseRelease(&other, Qt::LeftButton);
    QVERIFY(!m_combo->isChecked());
    QVERIFY(m_log.isEmpty());
}

void TestTabletButtons::inlineTouchChoosesOption_data()
{
    QTest::addColumn<bool>("slideOff");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("tap on an option") << false << QStringList {"Watt"};
    QTest::newRow("touch slid off the pop-up") << true << QStringList();
}

void TestTabletButtons::inlineTouchChoosesOption()
{
    QFETCH(bool, slideOff);
    QFETCH(QStringList, chosen);
    QTouchDevice *device = QTest::createTouchDevice();
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QFrame *popup = m_combo->inlinePopup();
    QVERIFY(popup);
    QPushButton *watt = options(popup).at(1);
    const QPoint at = watt->mapTo(m_window.get(), watt->rect().center());
    // The combo box and its pop-up cover x from 20 to 159, so x = 300 at the same height is
    // clearly outside.
    const QPoint end = slideOff ? QPoint(300, at.y()) : at;

    // The touch goes to the window, hence the mapped coordinates. The temporary sequence sends its
    // event when it is destroyed, so press, move and release arrive as three separate events.
    QTest::touchEvent(m_window.get(), device).press(0, at, m_window.get());
    QVERIFY(m_combo->inlinePopup()); // a touch inside keeps it open
    QTest::touchEvent(m_window.get(), device).move(0, end, m_window.get());
    QTest::touchEvent(m_window.get(), device).release(0, end, m_window.get());
    QCOMPARE(m_log, chosen);
    // A tap closes the pop-up with a choice, while a touch that slid off leaves it open without
    // one.
    QCOMPARE(!m_combo->inlinePopup(), !slideOff);

    // The touch leaves no mouse button held: the next click through the
    // window system is a click, not a drag of a button still down.
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    QPushButton other("other", m_window.get());
    other.setGeometry(400, 300, 80, 30);
    other.show();
    QSignalSpy clicks(&other, &QPushButton::clicked);
    // Clicks through the QWindow, so the event takes the window system's path and meets the mouse
    // state the touch left behind; a click sent straight to the widget would bypass that.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      other.geometry().center());
    QCOMPARE(clicks.count(), 1);
    // In the slide-off row the pop-up was still open, and this press elsewhere closes it without
    // choosing anything.
    QVERIFY(!m_combo->inlinePopup());
    QCOMPARE(m_log, chosen);
}

void TestTabletButtons::inlineClosesWhenComboHides()
{
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(m_combo->inlinePopup());
    // The pop-up is a child of the window, so hiding the combo box does not hide it by itself; the
    // combo box has to close it.
    m_combo->hide();
    QVERIFY(!m_combo->inlinePopup());
    QVERIFY(m_log.isEmpty());
}

void TestTabletButtons::inlineWithoutItemsUsesMenu()
{
    // With no items there is nothing to offer inline, so the click falls back to the menu although
    // the property is set.
    m_combo->setItems({});
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    bool menuShown = false;
    whenMenuOpens([&](QMenu *menu) {
        menuShown = true;
        menu->close();
    });
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QVERIFY(menuShown);
    QVERIFY(!m_combo->isChecked());
}

// Positions are in window coordinates, and the expected point is the pop-up's top left corner. The
// preferred place is directly below the combo box, then directly above it.
void TestTabletButtons::inlinePlacement_data()
{
    QTest::addColumn<QRect>("combo");
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    const QSize window(600, 400);
    QTest::newRow("below") << QRect(20, 20, 140, 90) << QSize(140, 180) << window
                           << QPoint(20, 110);
    // Below, it would end at 390 + 180 = 570 in a window 400 high, so it goes above: 300 - 180 =
    // 120.
    QTest::newRow("above near the bottom")
        << QRect(20, 300, 140, 90) << QSize(140, 180) << window << QPoint(20, 120);
    // 130 + 90 + 180 = 400 equals the window height, which still counts as fitting.
    QTest::newRow("exactly fits below")
        << QRect(20, 130, 140, 90) << QSize(140, 180) << window << QPoint(20, 220);
    // 500 + 140 = 640 passes the right edge at 600, so x moves back to 600 - 140 = 460.
    QTest::newRow("shifted left near the right edge")
        << QRect(500, 20, 140, 90) << QSize(140, 180) << window << QPoint(460, 110);
    // Below ends at 240 + 380 = 620 and above starts at 150 - 380 = -230. Neither fits, so y stops
    // at 0.
    QTest::newRow("too tall both ways starts at the top")
        << QRect(20, 150, 140, 90) << QSize(140, 380) << window << QPoint(20, 0);
    // Aligning with the right edge would give 600 - 700 = -100, so x stops at 0 and the left part
    // stays visible.
    QTest::newRow("wider than the window starts at the left")
        << QRect(20, 20, 700, 90) << QSize(700, 100) << window << QPoint(0, 110);
}

void TestTabletButtons::inlinePlacement()
{
    QFETCH(QRect, combo);
    QFETCH(QSize, popup);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    QCOMPARE(TabletComboBox::inlinePopupPosition(combo, popup, window), expected);
}

void TestTabletButtons::inlineLowComboGetsTallOptions()
{
    // A real pop-up near the bottom right of its window, from a low combo box.
    m_combo->setGeometry(540, 370, 100, 24);
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QFrame *popup = m_combo->inlinePopup();
    QVERIFY(popup);
    // The combo box is 24 pixels high, yet an option must stay at least 36 high to be easy to hit.
    for (QPushButton *option : options(popup))
        QVERIFY(option->height() >= 36);
    QCOMPARE(popup->width(), 100);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the edge, which must
    // meet the combo box's top at 370.
    QCOMPARE(popup->geometry().bottom() + 1, 370); // opened upward
    // The combo box reaches from 540 to 640, past the 600 wide window, so a pop-up 100 wide is
    // moved to 500.
    QCOMPARE(popup->x(), 500); // kept inside the right edge
}

void TestTabletButtons::inlineDestroyedComboClosesPopup()
{
    m_combo->setProperty("tabletComboBoxInlinePopup", true);
    QTest::mouseClick(m_combo, Qt::LeftButton);
    QPointer<QFrame> popup = m_combo->inlinePopup();
    QVERIFY(popup);
    // The pop-up belongs to the window and would survive this unless the combo box takes it along.
    // The pointer dangles until the next init(); cleanup() does not use it.
    delete m_combo;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!popup);
    // The application filter is gone with it: presses still work.
    QPushButton other("other", m_window.get());
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
}

void TestTabletButtons::switchEmitsOncePerClick()
{
    // Declared on the stack with the window as parent: it is destroyed first and leaves the
    // window's child list.
    TabletSwitchButton button(m_window.get());
    button.show();
    QSignalSpy spy(&button, &TabletSwitchButton::toggled);
    auto *value = button.findChild<QLabel *>("valueLabel");

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(button.isChecked());
    QVERIFY(button.state());
    QCOMPARE(value->text(), QString("On"));

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(!button.isChecked());
    QCOMPARE(value->text(), QString("Off"));

    // A connection by name finds the switch's own signal, not the base's.
    QSignalSpy byName(&button, SIGNAL(toggled(bool)));
    // Changes the base button's state without a click. If the name led to the base signal, this
    // would already count one.
    button.setState(true);
    QCOMPARE(byName.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(byName.count(), 1);
    // Three clicks give three emissions; the setState() call in between added none.
    QCOMPARE(spy.count(), 3);
}

void TestTabletButtons::switchSetStateIsSilent()
{
    TabletSwitchButton button;
    QSignalSpy own(&button, &TabletSwitchButton::toggled);
    button.setState(true);
    QVERIFY(button.isChecked());
    QCOMPARE(button.findChild<QLabel *>("valueLabel")->text(), QString("On"));
    button.setState(false);
    // Covers both calls above, one switching on and one switching off.
    QCOMPARE(own.count(), 0);
    // The base button's own signal follows the checked state; that is why
    // owners connect to the switch's signal.
    QSignalSpy base(static_cast<QAbstractButton *>(&button), &QAbstractButton::toggled);
    // The state was off before this, so the call is a real change and the base signal has a reason
    // to fire.
    button.setState(true);
    QCOMPARE(base.count(), 1);
    QCOMPARE(own.count(), 0);
}

void TestTabletButtons::labelButtonNeverStaysChecked()
{
    TabletLabelButton button(m_window.get());
    button.setName("Zero");
    button.show();
    // Starts as true, so the check below fails if the slot is not called.
    bool checkedInSlot = true;
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&] {
        ++clicks;
        // Read inside the slot: a checkable button would be checked after its first click, so the
        // check has to be taken back before this receiver runs.
        checkedInSlot = button.isChecked();
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    // A second click would act differently from the first if the checked state had remained.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QVERIFY(!checkedInSlot);
    QVERIFY(!button.isChecked());
    QCOMPARE(button.findChild<QLabel *>("nameLabel")->text(), QString("Zero"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestTabletButtons)
#include "tst_tabletbuttons.moc"
