// Sensor zeroing behind the busy overlay, with a real device facade talking
// to the meter emulator: without a meter, with a meter that answers OK, FAIL
// or nothing, requests while busy, the one-shot answer, a page that goes
// away while the answer is on its way, and the overlay's texts readable over
// a page of any colour.

#include "pagetestsupport.h"

#include "colourcontrast.h"
#include "continuoussettingswidget.h"
#include "guicontext.h"
#include "spinnerwidget.h"
#include "tst_devicesupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace Continuous::Internal;

namespace {

// Tests compare whole log lines, level and category included, so a change to the prefix or the
// wording fails them even when the overlay itself still works.
const QString requested
    = QStringLiteral("[Information] [User Operation] Sensor zero operation requested.");

QString answered(const QString &result)
{
    return QStringLiteral("[Information] [User Operation] Sensor zero operation completed: ")
        + result;
}

// The styles are compared as exact strings with the label's style sheet. A different letter case
// or spacing fails a test even if the text looks the same on screen.
const QString busyStyle
    = QStringLiteral("color: #ffffff; font-size: 16pt; background: transparent;");
const QString okStyle = QStringLiteral("color: #00CE01; font-size: 16pt; background: transparent;");
const QString failStyle
    = QStringLiteral("color: #FF3C3C; font-size: 16pt; background: transparent;");

} // namespace

// One window and one log folder serve the whole run, while init() builds a new page for each test.
// A test then gives the page no device, a local device or the bench's device through startMeter().
// cleanup() waits until the overlay is gone, so that the next test starts without one.
class TestZeroOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void spinnerSpokes_data();
    void spinnerSpokes();
    void spinnerTurns();
    void withoutDevice();
    void deviceWithoutMeter();
    void meterAnswers_data();
    void meterAnswers();
    void silentMeterEndsInFailure();
    void requestsWhileBusy();
    void answerIsTakenOnce();
    void pageGoesWhileZeroing();
    void calibrationUsesTheSameOverlay();
    void textsReadOverAnyPage_data();
    void textsReadOverAnyPage();

private:
    void makePage();
    // Looked up again on every call and never cached, because the overlay deletes itself. A null
    // result is how the tests learn that it has gone. The search starts at the window, since the
    // overlay is a child of the window and not of the page.
    QWidget *overlay() const { return m_window->findChild<QWidget *>("zeroOverlay"); }
    // Null without an overlay. Tests use the result directly, so they call this only while the
    // overlay is known to be up.
    QLabel *overlayLabel() const { return overlay() ? overlay()->findChild<QLabel *>() : nullptr; }
    // Goes by C++ type and looks at direct children only, so the spinner needs no object name but
    // must not be nested deeper in the overlay.
    SpinnerWidget *spinner() const
    {
        QWidget *o = overlay();
        if (!o)
            return nullptr;
        for (QObject *child : o->children()) {
            if (auto *s = dynamic_cast<SpinnerWidget *>(child))
                return s;
        }
        return nullptr;
    }
    // The log lines written since the test began.
    QStringList newLogLines() const { return m_folder->logLines().mid(m_logStart); }
    // False if the bench does not start or its link does not open. Callers wrap it in QVERIFY,
    // which leaves the test before a missing meter is used.
    bool startMeter();

    std::unique_ptr<PageTestFolder> m_folder;
    std::unique_ptr<QMainWindow> m_window;
    // The central widget owns the page. The guarded pointer turns null when the page is deleted,
    // which pageGoesWhileZeroing() checks.
    QPointer<ContinuousWidget> m_page;
    std::unique_ptr<MeterBench> m_bench;
    int m_logStart = 0;
};

void TestZeroOverlay::initTestCase()
{
    m_folder = std::make_unique<PageTestFolder>();
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(900, 600);
    Utils::GUIContext::instance()->setMainWindow(m_window.get());
    // The window has to be shown: isVisible() on the overlay is true only if its parent window is
    // visible too.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestZeroOverlay::init()
{
    resetHub(false);
    // The log keeps growing over the run, so the test's own lines start here. The mark is taken
    // before the page is made: anything the page logged while being built would break the exact
    // comparisons.
    m_logStart = m_folder->logLines().size();
    makePage();
}

void TestZeroOverlay::cleanup()
{
    // takeCentralWidget() hands over ownership, so the page must be deleted here. After
    // pageGoesWhileZeroing() it returns null and the delete does nothing. The page goes before the
    // bench, whose device it may have been given.
    delete m_window->takeCentralWidget();
    m_bench.reset();
    QTRY_VERIFY(!overlay());
}

void TestZeroOverlay::makePage()
{
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    m_page = new ContinuousWidget;
    // The layout makes the page and its settings panel children of the central widget, so deleting
    // that one widget removes both.
    row->addWidget(m_page, 1);
    row->addWidget(m_page->settingsPanel());
    m_window->setCentralWidget(central);
}

bool TestZeroOverlay::startMeter()
{
    m_bench = std::make_unique<MeterBench>(MeterLink::Tcp);
    // Short, so that tests which only need the answer run fast. Those that look at the busy phase
    // raise it to 300 ms after this call.
    m_bench->emulator.updateState([](MeterState &s) { s.zeroDurationMs = 50; });
    if (!m_bench->start() || !m_bench->openAndSettle())
        return false;
    // The page gets the device only once the link is open and settled, so a click right after this
    // reaches a meter that is ready.
    m_page->setDevice(&m_bench->device);
    return true;
}

void TestZeroOverlay::spinnerSpokes_data()
{
    QTest::addColumn<int>("spoke");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("alpha");

    // The values fit 30 plus 21.25 per spoke, cut to a whole number and capped at 255: spoke 4 has
    // 115, spoke 10 has 242 from 242.5, and spoke 11 would have 263 and gets 255.
    const int alphas[12] = {30, 51, 72, 93, 115, 136, 157, 178, 200, 221, 242, 255};
    for (int m = 0; m < 12; ++m)
        QTest::addRow("spoke %d at 0", m) << m << 0 << alphas[m];
    // A step of 30 degrees shifts the pattern by one spoke. Spoke 10 counts as 11 and is
    // brightest, and spoke 11 wraps to 0 and is dimmest.
    QTest::newRow("spoke 10 at 30") << 10 << 30 << 255;
    QTest::newRow("spoke 11 at 30") << 11 << 30 << 30;
    // 330 degrees are 11 steps, so spoke 0 counts as 11. In the next row 180 degrees are 6 steps,
    // and 5 + 6 is 11 again.
    QTest::newRow("spoke 0 at 330") << 0 << 330 << 255;
    QTest::newRow("spoke 5 at 180") << 5 << 180 << 255;
}

void TestZeroOverlay::spinnerSpokes()
{
    QFETCH(int, spoke);
    QFETCH(int, angle);
    QFETCH(int, alpha);
    QCOMPARE(spinnerSpokeAlpha(spoke, angle), alpha);
}

void TestZeroOverlay::spinnerTurns()
{
    SpinnerWidget spinner;
    QCOMPARE(spinner.size(), QSize(60, 60));
    QVERIFY(spinner.isSpinning());
    QCOMPARE(spinner.angle(), 0);
    // No event loop runs between these calls, so the timer cannot add a step of its own and the
    // angles are exact.
    spinner.advance();
    QCOMPARE(spinner.angle(), 30);
    // Eleven more steps make 360 degrees, which has to come back as 0.
    for (int i = 0; i < 11; ++i)
        spinner.advance();
    QCOMPARE(spinner.angle(), 0);
    // The timer turns it on its own.
    QTRY_VERIFY(spinner.angle() != 0);
    // Stopped before drawing, so that the angle stays where the loop below puts it. advance()
    // still works on a stopped spinner.
    spinner.stop();
    QVERIFY(!spinner.isSpinning());

    // The brightest spoke is drawn where the table says.
    spinner.resize(60, 60);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // On black, the grey value of a pixel shows directly how opaque the spoke over it is.
    image.fill(Qt::black);
    while (spinner.angle() != 0)
        spinner.advance();
    // Empty render flags leave out the widget's background, which would otherwise cover the black.
    spinner.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // Spoke 11 sits at 12 o'clock, spoke 0 one step clockwise.
    const int top = qGray(image.pixel(30, 19));
    // The centre is at (30, 30). This pixel lies 5 right and 10 up, about 27 degrees clockwise
    // from the top, and so on spoke 0, whose alpha of 30 stays well under the limit of 60.
    const int next = qGray(image.pixel(35, 20));
    QVERIFY2(top > 200, qPrintable(QString::number(top)));
    QVERIFY2(next < 60, qPrintable(QString::number(next)));
}

void TestZeroOverlay::withoutDevice()
{
    m_page->onZeroClicked();
    // Without a device the failure shows at once: nothing here waits, and the overlay is already
    // in its result phase.
    QWidget *shown = overlay();
    QVERIFY(shown);
    QCOMPARE(shown->parentWidget(), m_window.get());
    QCOMPARE(shown->geometry(), m_window->rect());
    QVERIFY(shown->isVisible());
    QCOMPARE(overlayLabel()->text(), QString("Zero failed"));
    QCOMPARE(overlayLabel()->styleSheet(), failStyle);
    QVERIFY(spinner()->isHidden());
    QVERIFY(!m_page->settingsPanel()->isEnabled());

    QTRY_VERIFY(!overlay());
    QVERIFY(m_page->settingsPanel()->isEnabled());
    // Only the request is logged, because no device gave an answer.
    QCOMPARE(newLogLines(), QStringList({requested}));
}

void TestZeroOverlay::deviceWithoutMeter()
{
    // What the application has while no meter is connected: the device says
    // no, and its answer is logged.
    PowerMeterDevice device;
    QSignalSpy answers(&device, &PowerMeterDevice::zeroSensorFinished);
    m_page->setDevice(&device);
    m_page->onZeroClicked();
    QVERIFY(overlay());
    QVERIFY(!m_page->settingsPanel()->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Zero failed"), deviceWaitMs);
    QCOMPARE(overlayLabel()->styleSheet(), failStyle);
    QVERIFY(spinner()->isHidden());
    QCOMPARE(answers.count(), 1);
    QCOMPARE(newLogLines(), QStringList({requested, answered("Failed")}));
    QTRY_VERIFY(!overlay());
    QVERIFY(m_page->settingsPanel()->isEnabled());
}

void TestZeroOverlay::meterAnswers_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("result");

    QTest::newRow("OK") << false << "Zero complete" << okStyle << "Success";
    QTest::newRow("FAIL") << true << "Zero failed" << failStyle << "Failed";
}

void TestZeroOverlay::meterAnswers()
{
    QFETCH(bool, fails);
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, result);

    QVERIFY(startMeter());
    // Long enough to see the busy phase.
    m_bench->emulator.updateState([](MeterState &s) { s.zeroDurationMs = 300; });
    if (fails)
        m_bench->emulator.setFault("CAL:ZERO", MeterFault::fail());

    // The Zero button of the column.
    QTest::mouseClick(m_page->settingsPanel()->findChild<QWidget *>("zeroBtn"), Qt::LeftButton);
    // The click is delivered before mouseClick() returns, so the overlay must be up without any
    // waiting. The 300 ms leave time for the checks of the busy phase.
    QVERIFY(overlay());
    QCOMPARE(overlayLabel()->text(), QString("Zero in progress..."));
    QCOMPARE(overlayLabel()->styleSheet(), busyStyle);
    QVERIFY(spinner()->isSpinning());
    QVERIFY(!m_page->settingsPanel()->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), text, deviceWaitMs);
    QCOMPARE(overlayLabel()->styleSheet(), style);
    QVERIFY(!spinner()->isSpinning());
    QVERIFY(spinner()->isHidden());
    // The panel stays locked through the result phase as well and opens only when the overlay
    // goes.
    QVERIFY(!m_page->settingsPanel()->isEnabled());
    QCOMPARE(newLogLines(), QStringList({requested, answered(result)}));
    // A zeroing refused with FAIL does not count as a run in the emulator.
    QCOMPARE(m_bench->emulator.state().zeroRuns, fails ? 0 : 1);

    QTRY_VERIFY(!overlay());
    QVERIFY(m_page->settingsPanel()->isEnabled());
}

void TestZeroOverlay::silentMeterEndsInFailure()
{
    QVERIFY(startMeter());
    m_bench->emulator.setFault("CAL:ZERO", MeterFault::silent());
    m_page->onZeroClicked();
    // The command has to have reached the meter first. Otherwise the wait below could pass without
    // showing anything about a missing answer.
    QVERIFY(m_bench->emulator.waitForCommands(1, deviceWaitMs));
    // Well past a normal answer the overlay still turns.
    QTest::qWait(500);
    QVERIFY(overlay());
    QCOMPARE(overlayLabel()->text(), QString("Zero in progress..."));
    QVERIFY(spinner()->isSpinning());

    // The link's zeroing time-out ends it as a failure.
    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Zero failed"), 30000);
    // The time-out comes through as an ordinary failed answer, with the same text and log line as
    // a FAIL from the meter.
    QCOMPARE(newLogLines(), QStringList({requested, answered("Failed")}));
    QTRY_VERIFY(!overlay());
    QVERIFY(m_page->settingsPanel()->isEnabled());
}

void TestZeroOverlay::requestsWhileBusy()
{
    QVERIFY(startMeter());
    m_bench->emulator.updateState([](MeterState &s) { s.zeroDurationMs = 300; });
    QSignalSpy answers(&m_bench->device, &PowerMeterDevice::zeroSensorFinished);

    m_page->onZeroClicked();
    QWidget *first = overlay();
    m_page->onZeroClicked(); // the minibar's request
    // The second request must neither replace the overlay nor put another one on top, hence the
    // same pointer and a count of one.
    QCOMPARE(overlay(), first);
    QCOMPARE(m_window->findChildren<QWidget *>("zeroOverlay").size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Zero complete"), deviceWaitMs);
    // A request in the result phase starts nothing either.
    m_page->onZeroClicked();
    QTRY_VERIFY(!overlay());
    QVERIFY(m_bench->recorder.settle());
    QCOMPARE(answers.count(), 1);
    QCOMPARE(m_bench->emulator.state().zeroRuns, 1);
    // Every click is logged, even one that starts nothing: two before the answer and one in the
    // result phase, against a single answer and a single run.
    QCOMPARE(newLogLines(), QStringList({requested, requested, answered("Success"), requested}));
}

void TestZeroOverlay::answerIsTakenOnce()
{
    QVERIFY(startMeter());
    m_page->onZeroClicked();
    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Zero complete"), deviceWaitMs);
    // A second answer, here one the meter never sent, is not heard.
    emit m_bench->device.zeroSensorFinished(false);
    // The extra answer says failure on purpose: had it been taken, the text would differ. The log
    // check below would also show a second completion line.
    QCOMPARE(overlayLabel()->text(), QString("Zero complete"));
    QTRY_VERIFY(!overlay());
    emit m_bench->device.zeroSensorFinished(true);
    QCOMPARE(newLogLines(), QStringList({requested, answered("Success")}));

    // The next request is answered afresh.
    m_page->onZeroClicked();
    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Zero complete"), deviceWaitMs);
    // Two requests and two answers. The answers emitted by hand have left no line.
    QCOMPARE(newLogLines().size(), 4);
}

void TestZeroOverlay::pageGoesWhileZeroing()
{
    QVERIFY(startMeter());
    m_bench->emulator.updateState([](MeterState &s) { s.zeroDurationMs = 300; });
    QSignalSpy answers(&m_bench->device, &PowerMeterDevice::zeroSensorFinished);
    m_page->onZeroClicked();
    QVERIFY(overlay());

    delete m_window->takeCentralWidget();
    QVERIFY(!m_page);
    // The overlay goes with the page, not with the window.
    QVERIFY(!overlay());
    // The answer still comes from the device after the page is gone. The 300 ms set above keep it
    // from arriving before this wait begins.
    QVERIFY(answers.wait(deviceWaitMs));
    // Longer than a result is shown, so that anything left over from the page would act while the
    // test still watches.
    QTest::qWait(ContinuousWidget::busyResultMs + 100);
    QCOMPARE(newLogLines(), QStringList({requested}));
    QCOMPARE(m_window->findChildren<QWidget *>("zeroOverlay").size(), 0);
}

void TestZeroOverlay::calibrationUsesTheSameOverlay()
{
    QVERIFY(startMeter());
    m_bench->emulator.updateState([](MeterState &s) { s.calibrationDurationMs = 50; });
    m_page->onCalibrateClicked();
    QVERIFY(overlay());
    QTRY_COMPARE_WITH_TIMEOUT(overlayLabel()->text(), QString("Calibration complete"),
                              deviceWaitMs);
    QCOMPARE(m_bench->emulator.state().calibrationRuns, 1);
    QCOMPARE(newLogLines(),
             QStringList({"[Information] [User Operation] 0 dBm calibration requested.",
                          "[Information] [User Operation] 0 dBm calibration completed: Success"}));
    // While it shows, a zero request starts nothing.
    m_page->onZeroClicked();
    QTRY_VERIFY(!overlay());
    // Read once the overlay is gone, when a zeroing started by the click above would have had time
    // to run.
    QCOMPARE(m_bench->emulator.state().zeroRuns, 0);
}

void TestZeroOverlay::textsReadOverAnyPage_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QColor>("beneath");

    for (const bool busy : {true, false}) {
        // White and black are the extremes. The third colour is #FF3C3C, the very ink of the
        // failure text, which would vanish on it without a backdrop.
        for (const QColor &beneath : {QColor(Qt::white), QColor(Qt::black), QColor(255, 60, 60)})
            QTest::addRow("%s over %s", busy ? "busy" : "failed", qPrintable(beneath.name()))
                << busy << beneath;
    }
}

// Legends, scales and markers lie where the overlay puts its spinner and
// text; whatever colour the page has there, what the overlay says stands out
// from what is drawn right around it.
void TestZeroOverlay::textsReadOverAnyPage()
{
    QFETCH(bool, busy);
    QFETCH(QColor, beneath);

    QWidget page(m_window.get());
    // A plain child widget paints its palette's window colour only with this set; without it the
    // page below would show through.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, beneath);
    page.setPalette(palette);
    page.setGeometry(m_window->rect());
    page.show();
    // Covers the real page. The overlay is created later and so is stacked above this one.
    page.raise();

    // A device without a meter answers no, but only after the event loop
    // has run: until then the overlay is busy.
    PowerMeterDevice device;
    if (busy)
        m_page->setDevice(&device);
    m_page->onZeroClicked();
    QVERIFY(overlay());
    QCOMPARE(spinner()->isVisible(), busy);

    // Grabbing paints the window without running the event loop, so in the busy rows the device's
    // answer cannot end the busy phase before the picture is taken.
    const QImage shot = m_window->grab().toImage();
    struct Shown
    {
        QWidget *widget;
        QColor ink;
    };
    const QColor labelInk = overlayLabel()->palette().color(QPalette::WindowText);
    // Makes sure that the palette carries the colour from the style sheet, since the contrast
    // below is computed from it.
    QCOMPARE(labelInk, QColor(busy ? "#ffffff" : "#FF3C3C"));
    for (const Shown &shown : {Shown {overlayLabel(), labelInk}, Shown {spinner(), Qt::white}}) {
        // The spinner is hidden in the failure rows, so only the text is measured there.
        if (!shown.widget->isVisible())
            continue;
        // Just outside the widget's corners: the glyphs and spokes keep
        // clear of them.
        const QRect around
            = QRect(shown.widget->mapTo(m_window.get(), QPoint(0, 0)), shown.widget->size())
                  .adjusted(-2, -2, 1, 1);
        for (const QPoint &at :
             {around.topLeft(), around.topRight(), around.bottomLeft(), around.bottomRight()}) {
            const QColor backdrop = shot.pixelColor(at);
            const double ratio = contrastRatio(shown.ink, backdrop);
            // White ink straight on the white page would have no contrast at all, so that row
            // passes only if the overlay darkens what lies beneath.
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2 at (%3, %4): contrast %5")
                                    .arg(shown.ink.name(), backdrop.name())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }
    // Waits while the device and the covering page still exist, as both are locals that end with
    // this function.
    QTRY_VERIFY_WITH_TIMEOUT(!overlay(), deviceWaitMs);
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestZeroOverlay)
#include "tst_zerooverlay.moc"
