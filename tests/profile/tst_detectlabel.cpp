// The detect label's condensing of reading bursts, and the widget drag tool.

#include "detectlabel.h"
#include "widgetmousemovetool.h"

#include <QMouseEvent>
#include <QtTest>

using Profile::DetectLabel;

namespace {

// What the label shows over `count` update intervals.
QStringList shownOver(DetectLabel &label, int count)
{
    // Calls updateUi() directly in place of the timer. No event loop runs meanwhile, so the
    // label's own timers can't step in and the sequence is exact.
    QStringList shown;
    for (int i = 0; i < count; ++i) {
        label.updateUi();
        shown << label.text();
    }
    return shown;
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, const QPoint &global)
{
    // Follows Qt's convention: a move names no causing button but reports the left one as held,
    // and a release names the left button but reports none as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestDetectLabel : public QObject
{
    Q_OBJECT

private slots:
    void condensesABurst_data();
    void condensesABurst();
    void keepsShowingWhileReadingsCome();
    void sameTextBufferedOnce();
    void textWithoutNumberWaitsForFlush();
    void flushDropsTheQueue();
    void parsesValues_data();
    void parsesValues();
    void rateSetsIntervals();
    void timersShowTheBurst();
    void dragToolMovesAndClicks_data();
    void dragToolMovesAndClicks();
    void dragToolClicksOnHide();
};

void TestDetectLabel::condensesABurst_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("shown");

    // A burst is reduced to three texts, shown in this order: the maximum -3.2, the minimum -10.5
    // and the most recent -7.0.
    QTest::newRow("max, min, last")
        << QStringList {"-10.5", "-3.2", "-7.0"} << QStringList {"-3.2", "-10.5", "-7.0"};
    // The maximum is the second entry; the last entry wins the tie for the
    // minimum.
    QTest::newRow("5 7 5") << QStringList {"5", "7", "5.0"} << QStringList {"7", "5.0", "5.0"};
    // "9.0" and "9" are equal as numbers. The earlier text is kept for the maximum, the reverse of
    // the rule for the minimum.
    QTest::newRow("first of equal maxima")
        << QStringList {"9.0", "9", "1"} << QStringList {"9.0", "1", "1"};
    // One reading is maximum, minimum and last at once, so it takes up all three updates, and the
    // text is shown with its unit as it was set.
    QTest::newRow("single text three times")
        << QStringList {"-42.17 dBm"} << QStringList {"-42.17 dBm", "-42.17 dBm", "-42.17 dBm"};
    QTest::newRow("long burst") << QStringList {"1", "2", "3", "-4", "5", "0.5"}
                                << QStringList {"5", "-4", "0.5"};
}

void TestDetectLabel::condensesABurst()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, shown);

    DetectLabel label;
    for (const QString &text : texts)
        label.setText(text);
    QCOMPARE(label.text(), QString()); // nothing shown before detection
    label.detect();
    // One update more than the three texts: with the queue used up, the last text stays on display
    // instead of being cleared.
    QCOMPARE(shownOver(label, 4), shown + QStringList {shown.last()});
}

void TestDetectLabel::keepsShowingWhileReadingsCome()
{
    DetectLabel label;
    label.setText("1");
    label.setText("3");
    label.detect();
    label.updateUi();
    // The maximum is shown; "1" and "3" are still queued as minimum and last. The next window must
    // discard them, or "1" would appear ahead of "-8".
    QCOMPARE(label.text(), QString("3"));
    // A new window replaces what is still queued.
    label.setText("-8");
    label.detect();
    QCOMPARE(shownOver(label, 3), (QStringList {"-8", "-8", "-8"}));
    // An empty window leaves the last text standing.
    label.detect();
    QCOMPARE(shownOver(label, 2), (QStringList {"-8", "-8"}));
}

void TestDetectLabel::sameTextBufferedOnce()
{
    DetectLabel label;
    label.setText("2");
    label.setText("2");
    label.setText("1");
    label.setText("1");
    label.detect();
    QCOMPARE(shownOver(label, 3), (QStringList {"2", "1", "1"}));
    QCOMPARE(label.currentText(), QString("1"));
}

void TestDetectLabel::textWithoutNumberWaitsForFlush()
{
    DetectLabel label;
    label.setText("- - - -");
    label.detect();
    // Text without a number can't be ranked, so detection has nothing to show and the label stays
    // empty. flush() bypasses the ranking and shows the latest text as it is.
    QCOMPARE(shownOver(label, 3), (QStringList {"", "", ""}));
    label.flush();
    QCOMPARE(label.text(), QString("- - - -"));
}

void TestDetectLabel::flushDropsTheQueue()
{
    DetectLabel label;
    label.setText("1");
    label.setText("9");
    label.detect();
    label.setText("4");
    // Shows the newest text at once, although it hasn't been through detection. Anything left of
    // the queue from "1" and "9" could still bring up an older reading afterwards.
    label.flush();
    QCOMPARE(label.text(), QString("4"));
    label.detect();
    QCOMPARE(shownOver(label, 2), (QStringList {"4", "4"}));
}

void TestDetectLabel::parsesValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unitType");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "-42.5" << 0 << true << -42.5;
    // Type 0 takes the number and leaves the unit alone, so "3 MHz" is 3. The rows for types 1, 3
    // and 4 scale by the prefix to hertz, seconds and watts: "2.5 GHz" becomes 2.5e9.
    QTest::newRow("unit ignored for type 0") << "3 MHz" << 0 << true << 3.0;
    QTest::newRow("signed") << "+1.25 dB" << 0 << true << 1.25;
    QTest::newRow("exponent") << "1.5e-3" << 0 << true << 0.0015;
    QTest::newRow("frequency GHz") << "2.5 GHz" << 1 << true << 2.5e9;
    // The lower case spelling has to be recognised as well as "GHz" above.
    QTest::newRow("frequency khz") << "4 khz" << 1 << true << 4000.0;
    QTest::newRow("frequency Hz") << "7 Hz" << 1 << true << 7.0;
    QTest::newRow("time ms") << "5 ms" << 3 << true << 0.005;
    QTest::newRow("time µs") << "2 µs" << 3 << true << 2e-6;
    QTest::newRow("power nW") << "3 nW" << 4 << true << 3e-9;
    QTest::newRow("power pW") << "3 pW" << 4 << true << 3e-12;
    QTest::newRow("no digits") << "- - - -" << 0 << false << 0.0;
    QTest::newRow("empty") << "" << 0 << false << 0.0;
    QTest::newRow("not a number") << "a.b" << 0 << false << 0.0;
}

void TestDetectLabel::parsesValues()
{
    QFETCH(QString, text);
    QFETCH(int, unitType);
    QFETCH(bool, parses);
    QFETCH(double, value);
    double parsed = 0.0;
    QCOMPARE(DetectLabel::parseValue(text, unitType, &parsed), parses);
    // The value is compared only after a successful parse. For doubles QCOMPARE allows a small
    // relative error, which absorbs rounding from the scaling.
    if (parses)
        QCOMPARE(parsed, value);
}

void TestDetectLabel::rateSetsIntervals()
{
    DetectLabel label;
    QList<QTimer *> timers = label.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 2);
    // The timers are told apart by nothing but their intervals, so the list is sorted and the
    // checks don't depend on the order in which they were created.
    auto intervals = [&timers] {
        QList<int> list {timers.at(0)->interval(), timers.at(1)->interval()};
        std::sort(list.begin(), list.end());
        return list;
    };
    QCOMPARE(intervals(), (QList<int> {166, 498}));
    QVERIFY(timers.at(0)->isActive() && timers.at(1)->isActive());
    label.setRate(4);
    // The rate is in updates per second: 1000 / 4 = 250 ms, and the longer interval is three times
    // that, enough for maximum, minimum and last.
    QCOMPARE(intervals(), (QList<int> {250, 750}));
}

void TestDetectLabel::timersShowTheBurst()
{
    // The label's own timers take a burst to the screen.
    DetectLabel label;
    // Gives intervals of 20 and 60 ms, which keeps the wait short. "-19.9" is both maximum and
    // last, so it is also the text that remains.
    label.setRate(50);
    label.setText("-20.1");
    label.setText("-19.9");
    QTRY_COMPARE_WITH_TIMEOUT(label.text(), QString("-19.9"), 10000);
}

void TestDetectLabel::dragToolMovesAndClicks_data()
{
    QTest::addColumn<QPoint>("releaseOffset");
    QTest::addColumn<bool>("clicked");

    QTest::newRow("in place") << QPoint(0, 0) << true;
    QTest::newRow("3 left") << QPoint(-3, 0) << true;
    // The limit of 5 pixels applies to each direction separately: (4, 4) is still a click, though
    // the two add up to 8.
    QTest::newRow("4 right 4 down") << QPoint(4, 4) << true;
    QTest::newRow("5 left") << QPoint(-5, 0) << false;
    QTest::newRow("5 right") << QPoint(5, 0) << false;
    QTest::newRow("5 down") << QPoint(0, 5) << false;
    QTest::newRow("5 up") << QPoint(0, -5) << false;
}

void TestDetectLabel::dragToolMovesAndClicks()
{
    QFETCH(QPoint, releaseOffset);
    QFETCH(bool, clicked);

    QWidget parent;
    parent.resize(400, 300);
    // Declared after its parent and so destroyed before it. The other way round, the parent would
    // try to delete an object on the stack.
    QWidget widget(&parent);
    widget.setGeometry(50, 60, 100, 80);
    auto *tool = new Profile::WidgetMouseMoveTool(&widget);
    QCOMPARE(tool->parent(), &widget);
    QSignalSpy spy(tool, &Profile::WidgetMouseMoveTool::clicked);
    parent.show();

    const QPoint local(10, 10);
    const QPoint global(500, 400);
    sendMouse(&widget, QEvent::MouseButtonPress, local, global);
    // The local position is unchanged, so the movement must come from the global one: (50, 60) +
    // (25, -15) = (75, 45).
    sendMouse(&widget, QEvent::MouseMove, local, global + QPoint(25, -15));
    QCOMPARE(widget.pos(), QPoint(75, 45));
    // The click is judged by the local distance between press and release; the drag in between
    // doesn't prevent it.
    sendMouse(&widget, QEvent::MouseButtonRelease, local + releaseOffset, global);
    QCOMPARE(spy.count(), clicked ? 1 : 0);

    // After the release, moves no longer drag.
    sendMouse(&widget, QEvent::MouseMove, local, global + QPoint(100, 100));
    QCOMPARE(widget.pos(), QPoint(75, 45));
}

void TestDetectLabel::dragToolClicksOnHide()
{
    QWidget widget;
    auto *tool = new Profile::WidgetMouseMoveTool(&widget);
    QSignalSpy spy(tool, &Profile::WidgetMouseMoveTool::clicked);
    widget.show();
    // Hiding counts as a click even without a press. The widget must be visible first, or no hide
    // event would be sent.
    widget.hide();
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestDetectLabel)
#include "tst_detectlabel.moc"
