// The zone table of a frameless window, the resize rule and the caption test.

#include "windowzones.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using Platform::WindowZone;

// Lets the enum be stored as a value in the test data columns and fetched again. It has to stand
// at global scope and ahead of the first use as a column type.
Q_DECLARE_METATYPE(Platform::WindowZone)

class TestWindowZones : public QObject
{
    Q_OBJECT

private slots:
    void zones_data();
    void zones();
    void zoneEdgesAndCursors_data();
    void zoneEdgesAndCursors();
    void resized_data();
    void resized();
    void caption_data();
    void caption();
    void captionOfNoWindow();
};

// Each row gives a frame, a point and whether width and height may change, with the zone expected
// for a border of 5 pixels on all sides. Rows come in pairs around the borders, so an error of one
// pixel shows up.
void TestWindowZones::zones_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<WindowZone>("zone");

    // QRect counts its right and bottom as the last pixel inside, left + width - 1. With 5 pixel
    // borders the left zone is x 0 to 4, the right one 845 to 849, the top y 0 to 4 and the bottom
    // 575 to 579.
    const QRect f(0, 0, 850, 580); // right 849, bottom 579
    QTest::newRow("inside") << f << QPoint(400, 300) << true << true << WindowZone::Client;
    QTest::newRow("top") << f << QPoint(400, 0) << true << true << WindowZone::Top;
    QTest::newRow("top, last pixel") << f << QPoint(400, 4) << true << true << WindowZone::Top;
    QTest::newRow("below the top") << f << QPoint(400, 5) << true << true << WindowZone::Client;
    QTest::newRow("bottom") << f << QPoint(400, 579) << true << true << WindowZone::Bottom;
    QTest::newRow("bottom, first") << f << QPoint(400, 575) << true << true << WindowZone::Bottom;
    QTest::newRow("above the bottom")
        << f << QPoint(400, 574) << true << true << WindowZone::Client;
    QTest::newRow("left") << f << QPoint(0, 300) << true << true << WindowZone::Left;
    QTest::newRow("left, last") << f << QPoint(4, 300) << true << true << WindowZone::Left;
    QTest::newRow("right of left") << f << QPoint(5, 300) << true << true << WindowZone::Client;
    QTest::newRow("right") << f << QPoint(849, 300) << true << true << WindowZone::Right;
    QTest::newRow("right, first") << f << QPoint(845, 300) << true << true << WindowZone::Right;
    QTest::newRow("left of right") << f << QPoint(844, 300) << true << true << WindowZone::Client;
    QTest::newRow("top left") << f << QPoint(1, 1) << true << true << WindowZone::TopLeft;
    // Near two edges at once, 848 within the right border and 2 within the top one, so the corner
    // wins over either side.
    QTest::newRow("top right") << f << QPoint(848, 2) << true << true << WindowZone::TopRight;
    QTest::newRow("bottom left") << f << QPoint(2, 578) << true << true << WindowZone::BottomLeft;
    QTest::newRow("bottom right") << f << QPoint(849, 579) << true << true
                                  << WindowZone::BottomRight;
    // Comparing x with 845 alone would call this the right border; the point must also lie inside
    // the frame.
    QTest::newRow("outside") << f << QPoint(900, 300) << true << true << WindowZone::Client;
    QTest::newRow("outside above") << f << QPoint(400, -1) << true << true << WindowZone::Client;

    // A side needs its direction, a corner both.
    QTest::newRow("fixed width: left")
        << f << QPoint(0, 300) << false << true << WindowZone::Client;
    QTest::newRow("fixed width: top") << f << QPoint(400, 0) << false << true << WindowZone::Top;
    // The corner doesn't fall back to the top edge, although the height may still change: the
    // result is client area.
    QTest::newRow("fixed width: corner")
        << f << QPoint(1, 1) << false << true << WindowZone::Client;
    QTest::newRow("fixed height: top")
        << f << QPoint(400, 0) << true << false << WindowZone::Client;
    QTest::newRow("fixed height: right")
        << f << QPoint(849, 300) << true << false << WindowZone::Right;
    QTest::newRow("fixed height: corner")
        << f << QPoint(849, 579) << true << false << WindowZone::Client;
    QTest::newRow("fixed size: right")
        << f << QPoint(849, 300) << false << false << WindowZone::Client;

    // Screen coordinates work the same.
    const QRect placed(100, 50, 850, 580);
    QTest::newRow("placed: top left")
        << placed << QPoint(100, 50) << true << true << WindowZone::TopLeft;
    // The last column is 100 + 850 - 1 = 949. Code that forgot the frame's offset would take x =
    // 949 to be outside.
    QTest::newRow("placed: right")
        << placed << QPoint(949, 300) << true << true << WindowZone::Right;
    QTest::newRow("placed: inside")
        << placed << QPoint(500, 300) << true << true << WindowZone::Client;

    // Narrower than two borders: opposite sides at once are client area.
    QTest::newRow("tiny: middle") << QRect(0, 0, 8, 8) << QPoint(4, 4) << true << true
                                  << WindowZone::Client;
    // In a width of 8 the left border covers x 0 to 4 and the right one 3 to 7, so x = 4 is in
    // both. At y = 20 of 40 no top or bottom border is involved, which isolates the clash between
    // left and right.
    QTest::newRow("tiny: left and right")
        << QRect(0, 0, 8, 40) << QPoint(4, 20) << true << true << WindowZone::Client;
}

void TestWindowZones::zones()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, pos);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(WindowZone, zone);
    // The margins are the same for all rows; the expected pixels in the data depend on this 5.
    QCOMPARE(Platform::resizeZoneAt(frame, pos, QMargins(5, 5, 5, 5), horizontal, vertical), zone);
}

// Edges and cursors are kept as int, so that flag combinations and enum values fit plain columns
// and print as numbers on failure.
void TestWindowZones::zoneEdgesAndCursors_data()
{
    QTest::addColumn<WindowZone>("zone");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("cursor");

    // Zero edges mean that there is nothing to resize; client area and caption share this and the
    // arrow.
    QTest::newRow("client") << WindowZone::Client << 0 << int(Qt::ArrowCursor);
    QTest::newRow("caption") << WindowZone::Caption << 0 << int(Qt::ArrowCursor);
    QTest::newRow("left") << WindowZone::Left << int(Qt::LeftEdge) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << WindowZone::Right << int(Qt::RightEdge) << int(Qt::SizeHorCursor);
    QTest::newRow("top") << WindowZone::Top << int(Qt::TopEdge) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << WindowZone::Bottom << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
    // Opposite corners share a shape, because the pointer moves along the same diagonal: top left
    // with bottom right, top right with bottom left.
    QTest::newRow("top left") << WindowZone::TopLeft << int(Qt::TopEdge | Qt::LeftEdge)
                              << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom right") << WindowZone::BottomRight << int(Qt::BottomEdge | Qt::RightEdge)
                                  << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right") << WindowZone::TopRight << int(Qt::TopEdge | Qt::RightEdge)
                               << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom left") << WindowZone::BottomLeft << int(Qt::BottomEdge | Qt::LeftEdge)
                                 << int(Qt::SizeBDiagCursor);
}

void TestWindowZones::zoneEdgesAndCursors()
{
    QFETCH(WindowZone, zone);
    QFETCH(int, edges);
    QFETCH(int, cursor);
    QCOMPARE(int(Platform::edgesOfZone(zone)), edges);
    QCOMPARE(int(Platform::cursorOfZone(zone)), cursor);
}

void TestWindowZones::resized_data()
{
    QTest::addColumn<int>("edges");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QRect>("expected");

    // Start 400 x 300 at (100, 100), right 499, bottom 399; minimum 300 x 200.
    const QSize none(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The 7 pixels downwards are ignored, since the bottom edge is not part of the drag.
    QTest::newRow("right wider") << int(Qt::RightEdge) << QPoint(50, 7) << none
                                 << QRect(100, 100, 450, 300);
    // 400 - 500 would be negative; the width stops at 300 and x stays at 100.
    QTest::newRow("right past the minimum")
        << int(Qt::RightEdge) << QPoint(-500, 0) << none << QRect(100, 100, 300, 300);
    // 400 + 200 = 600 is cut to the maximum of 450. The height has no limit here.
    QTest::newRow("right up to the maximum")
        << int(Qt::RightEdge) << QPoint(200, 0) << QSize(450, QWIDGETSIZE_MAX)
        << QRect(100, 100, 450, 300);
    // Position and width change together: x goes to 70 and the width to 430, so the right edge
    // remains at 499.
    QTest::newRow("left wider keeps the right edge")
        << int(Qt::LeftEdge) << QPoint(-30, 0) << none << QRect(70, 100, 430, 300);
    // Moving x by the full 500 would shift the window away. The width is limited to 300 first, and
    // x follows from the unmoved right side: 500 - 300 = 200.
    QTest::newRow("left past the minimum keeps the right edge")
        << int(Qt::LeftEdge) << QPoint(500, 0) << none << QRect(200, 100, 300, 300);
    QTest::newRow("top past the minimum keeps the bottom edge")
        << int(Qt::TopEdge) << QPoint(0, 500) << none << QRect(100, 200, 400, 200);
    // 300 + 1000 = 1300 is cut to the maximum height of 500, while y stays at 100.
    QTest::newRow("bottom up to the maximum")
        << int(Qt::BottomEdge) << QPoint(0, 1000) << QSize(QWIDGETSIZE_MAX, 500)
        << QRect(100, 100, 400, 500);
    QTest::newRow("bottom right") << int(Qt::BottomEdge | Qt::RightEdge) << QPoint(20, 30) << none
                                  << QRect(100, 100, 420, 330);
    QTest::newRow("top left") << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(-10, -10) << none
                              << QRect(90, 90, 410, 310);
    // Each direction is limited on its own: the width stops at 300 and the height at 200, which
    // puts the corner at (500 - 300, 400 - 200).
    QTest::newRow("top left past the minimum")
        << int(Qt::TopEdge | Qt::LeftEdge) << QPoint(300, 300) << none << QRect(200, 200, 300, 200);
    // Without an edge the movement has no effect: this is a resize rule and doesn't move the
    // window.
    QTest::newRow("no edge") << 0 << QPoint(40, 40) << none << QRect(100, 100, 400, 300);
}

void TestWindowZones::resized()
{
    QFETCH(int, edges);
    QFETCH(QPoint, delta);
    QFETCH(QSize, maximum);
    QFETCH(QRect, expected);
    // The start geometry and the minimum are constants here; the rows' expected values are worked
    // out from them.
    QCOMPARE(Platform::resizedGeometry(QRect(100, 100, 400, 300), Qt::Edges(edges), delta,
                                       QSize(300, 200), maximum),
             expected);
}

void TestWindowZones::caption_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("titleBarRegistered");
    QTest::addColumn<bool>("caption");

    // Title bar (0,0 360x40) with an unregistered logo (0..99), a registered
    // container (150..249) holding a label, and a registered button
    // (300..339); the window shows through at x >= 360.
    QTest::newRow("window itself in the band") << QPoint(380, 10) << 40 << false << true;
    QTest::newRow("window itself below the band") << QPoint(380, 100) << 40 << false << false;
    // A band of 40 covers rows 0 to 39, so y = 39 is the last hit and y = 40 the first miss.
    QTest::newRow("last row of the band") << QPoint(380, 39) << 40 << false << true;
    QTest::newRow("first row below the band") << QPoint(380, 40) << 40 << false << false;
    // A height of 0 switches the caption off altogether, even for a point that would otherwise hit
    // the window itself.
    QTest::newRow("no band") << QPoint(380, 10) << 0 << false << false;
    QTest::newRow("title bar background") << QPoint(120, 10) << 40 << false << true;
    // A child widget doesn't block the caption by itself; it has to be registered, or lie within a
    // registered one.
    QTest::newRow("unregistered logo") << QPoint(50, 10) << 40 << false << true;
    QTest::newRow("registered button") << QPoint(310, 10) << 40 << false << false;
    // The label itself isn't registered, its container is. The test therefore has to look at the
    // parents of the widget under the point too.
    QTest::newRow("label in a registered container") << QPoint(160, 10) << 40 << false << false;
    // As the main window registers it: the whole title bar is client area.
    QTest::newRow("registered title bar") << QPoint(120, 10) << 40 << true << false;
    QTest::newRow("logo in a registered title bar") << QPoint(50, 10) << 40 << true << false;
    // Registering the title bar affects the bar and its children, not the part of the band where
    // the window shows through.
    QTest::newRow("beside a registered title bar") << QPoint(380, 10) << 40 << true << true;
}

void TestWindowZones::caption()
{
    QFETCH(QPoint, pos);
    QFETCH(int, band);
    QFETCH(bool, titleBarRegistered);
    QFETCH(bool, caption);

    QWidget window;
    window.resize(400, 200);
    // The widgets are created before the window is shown, so they become visible with it; children
    // added later would stay hidden. The window deletes them when it goes out of scope.
    auto *titleBar = new QWidget(&window);
    titleBar->setGeometry(0, 0, 360, 40);
    auto *logo = new QLabel(QStringLiteral("logo"), titleBar);
    logo->setGeometry(0, 0, 100, 40);
    auto *container = new QWidget(titleBar);
    container->setGeometry(150, 0, 100, 40);
    auto *inner = new QLabel(QStringLiteral("inner"), container);
    inner->setGeometry(0, 0, 50, 40);
    auto *button = new QPushButton(QStringLiteral("x"), titleBar);
    button->setGeometry(300, 0, 40, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The logo and the inner label are left out on purpose, as the rows probe how unregistered
    // widgets are treated.
    QSet<const QWidget *> clients {container, button};
    if (titleBarRegistered)
        clients.insert(titleBar);
    QCOMPARE(Platform::isCaptionAt(&window, pos, band, clients), caption);
}

void TestWindowZones::captionOfNoWindow()
{
    // The point lies inside the band, so the missing window alone must give false, without being
    // dereferenced.
    QVERIFY(!Platform::isCaptionAt(nullptr, QPoint(1, 1), 40, {}));
}

QTEST_MAIN(TestWindowZones)
#include "tst_windowzones.moc"
