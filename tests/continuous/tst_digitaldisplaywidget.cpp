// The digital read-out: its texts for dBm, watts and relative mode, the
// value label never showing a number beside another unit's name, readings it
// cannot show, its layout widths and its painted background.

#include "configdir.h"
#include "detectlabel.h"
#include "digitaldisplaywidget.h"
#include "powerformat.h"
#include "thememanager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QtTest>

#include <limits>

using Continuous::Internal::DigitalDisplayWidget;
using Profile::DetectLabel;

namespace {

// The read-out's labels, found by the object names the style sheets use.
struct Labels
{
    // Looks the labels up once by object name and keeps bare pointers. They belong to the display,
    // so a Labels object must not be used after its display is gone; the tests declare it right
    // after the display for that reason.
    explicit Labels(DigitalDisplayWidget &display)
    {
        auto find = [&display](const char *name) {
            auto *label = display.findChild<QLabel *>(QString::fromLatin1(name));
            // A renamed label ends the whole run here with its name, rather than letting a null
            // pointer crash some later comparison. Execution does not go on past qFatal.
            if (!label)
                qFatal("no label %s", name);
            return label;
        };
        // Taken as a DetectLabel because the tests drive detect() and updateUi() by hand and read
        // currentText(), none of which a plain QLabel has.
        value = qobject_cast<DetectLabel *>(find("valueLabel"));
        unit = find("unitLabel");
        status = find("statusLabel");
        offset = find("offsetLabel");
        window = find("avgCountLabel");
        peakName = find("pkLabel");
        peak = find("pkValueLabel");
        peakUnit = find("pkUnitLabel");
        averageName = find("avgPrefixLabel");
        average = find("avgValueLabel");
        averageUnit = find("avgUnitLabel");
        right = find("avgLabel");
        reference = find("refLabel");
        relative = find("relLabel");
    }

    DetectLabel *value;
    QLabel *unit;
    QLabel *status;
    QLabel *offset;
    // Shows the length of the measuring window, such as "Window: 1.5 s", although its object name
    // speaks of a count.
    QLabel *window;
    QLabel *peakName;
    QLabel *peak;
    QLabel *peakUnit;
    QLabel *averageName;
    QLabel *average;
    QLabel *averageUnit;
    // Serves two purposes: the peak-to-average ratio in absolute mode, and the reference level in
    // relative mode.
    QLabel *right;
    QLabel *reference;
    QLabel *relative;
};

// One detection window of the value label: condense, then show all three.
void runDetection(DetectLabel *label)
{
    // Calling the two steps directly stands in for the label's timers, so a test passes through a
    // whole window without waiting. Any text still buffered would surface within these steps.
    label->detect();
    for (int i = 0; i < 3; ++i)
        label->updateUi();
}

using TextPair = QPair<QString, QString>;

// The text expected wherever no number can be shown. It carries no padding, unlike the numbers in
// the peak and average fields, and is compared character by character.
const QString noReading = QStringLiteral("- - - -");
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
// What SCPI meters send for a reading that is not a number.
const double scpiNotANumber = 9.91e37;

} // namespace

// The test functions build a display of their own, so no reading, unit or mode carries over
// between them. What they do share is process-wide: the application folder set in initTestCase and
// the current theme.
class TestDigitalDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // A slot ending in "_data" fills the table for the slot of the same name without the ending,
    // which then runs once per row.
    void texts_data();
    void texts();
    void referenceAndInformationLine();
    void numberNeverStandsBesideAnotherUnit_data();
    void numberNeverStandsBesideAnotherUnit();
    void relativeSwitchShowsNoEarlierText();
    void newReferenceShowsNoEarlierText();
    void statusShowsAtOnceAndFlushes();
    void readingThatCannotBeShownLeavesNoNumber_data();
    void readingThatCannotBeShownLeavesNoNumber();
    void alternatingReadingsKeepTheLabelsPace_data();
    void alternatingReadingsKeepTheLabelsPace();
    void labelsFitTheirWidestTexts();
    void numbersFitTheirFields_data();
    void numbersFitTheirFields();
    void fieldsComeBackOnceTheNumbersFit_data();
    void fieldsComeBackOnceTheNumbersFit();
    void valueSitsAboutTheMiddle();
    void paintsTheThemeBackground();

private:
    // A member rather than a local, so the folder exists for as long as the test functions run; it
    // is deleted together with the test object.
    QTemporaryDir m_appDir;
};

void TestDigitalDisplayWidget::initTestCase()
{
    // No theme style sheet is found here, so the look is the widgets' own.
    QVERIFY(m_appDir.isValid());
    // Qt Test calls initTestCase before the other slots, so the override is in place before the
    // first read-out is built.
    setApplicationDirOverride(m_appDir.path());
}

void TestDigitalDisplayWidget::texts_data()
{
    // The columns are filled by position, so values in a row must follow this order. Reference,
    // value, peak and average are levels in dBm whatever the unit column says; the conversion to
    // watts is the read-out's work.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("average");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("peakText");
    QTest::addColumn<QString>("peakUnitText");
    // Empty when the average group is hidden.
    QTest::addColumn<QString>("averageText");
    QTest::addColumn<QString>("averageUnitText");
    QTest::addColumn<QString>("rightText");

    // The ratio is the plain difference of the two dBm levels and stays in dB for all units: -3.2
    // minus -6.45 gives 3.25 in the first row.
    const QString crest = QStringLiteral(" dB Peak / Average");
    // The blanks matter, as texts are compared untrimmed. Peak, average and ratio are padded to 7
    // characters in dBm, while the large value text has no padding.
    QTest::newRow("dBm rounds to two decimals")
        << "dBm" << false << 0.0 << -12.345 << -3.2 << -6.45 << "-12.35"
        << "dBm"
        << "  -3.20"
        << "dBm"
        << "  -6.45"
        << "dBm"
        << "   3.25" + crest;
    // A unit name that is neither dBm nor watts only changes the name beside the value. Nothing is
    // converted, and peak and average go on saying dBm.
    QTest::newRow("other unit shown as it stands")
        << "dBuV" << false << 0.0 << 4.0 << 5.0 << 4.5 << "4.00"
        << "dBuV"
        << "   5.00"
        << "dBm"
        << "   4.50"
        << "dBm"
        << "   0.50" + crest;
    // Each number picks its own prefix: 20 dBm is 100 mW, -35 dBm is 316.23 nW and -25 dBm is 3.16
    // µW. Watt numbers are padded to 10 characters, the value included. The peak lies below the
    // average here, so the ratio keeps its minus sign.
    QTest::newRow("watts, prefixes side by side")
        << "Watt" << false << 0.0 << 20.0 << -35.0 << -25.0 << "    100.00"
        << "mW"
        << "    316.23"
        << "nW"
        << "      3.16"
        << "µW"
        << " -10.00" + crest;
    // 30 dBm is exactly 1 W and still reads as 1000.00 mW. At the other end -100 dBm is 100 fW and
    // -130 dBm is 100 aW, the smallest prefix used here.
    QTest::newRow("30 dBm has no plain watt, any letter case")
        << "watt" << false << 0.0 << 30.0 << -100.0 << -130.0 << "   1000.00"
        << "mW"
        << "    100.00"
        << "fW"
        << "    100.00"
        << "aW"
        << "  30.00" + crest;
    // Value and peak become distances from the reference: -7 minus -10 is +3.00 and -5 minus -10
    // is 5.00. Only the value carries a plus sign, and the peak is padded to 8 characters. The
    // average group is hidden, so its two texts are left empty.
    QTest::newRow("relative above the reference")
        << "dBm" << true << -10.0 << -7.0 << -5.0 << -8.0 << "+3.00"
        << "dB"
        << "    5.00"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    // The sign follows the difference before rounding: -10.004 lies 0.004 below the reference,
    // which rounds to zero but still reads "-0.00". The next row shows that an exact zero takes
    // the plus sign.
    QTest::newRow("relative just below the reference")
        << "dBm" << true << -10.0 << -10.004 << -10.0 << -10.0 << "-0.00"
        << "dB"
        << "    0.00"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    QTest::newRow("relative at the reference")
        << "dBm" << true << -10.0 << -10.0 << -22.5 << -10.0 << "+0.00"
        << "dB"
        << "  -12.50"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    // A difference of levels is a ratio, so it stays in dB with watts selected. Only the reference
    // itself is converted: 0 dBm is 1.00 mW.
    QTest::newRow("relative in watts keeps dB")
        << "Watt" << true << 0.0 << 3.0 << 6.0 << 1.0 << "+3.00"
        << "dB"
        << "    6.00"
        << "dB" << QString() << QString() << "Reference: 1.00 mW";
    QTest::newRow("relative reference in watts with a prefix")
        << "Watt" << true << -35.0 << -40.0 << -30.0 << -40.0 << "-5.00"
        << "dB"
        << "    5.00"
        << "dB" << QString() << QString() << "Reference: 316.23 nW";
}

void TestDigitalDisplayWidget::texts()
{
    QFETCH(QString, unit);
    QFETCH(bool, relative);
    QFETCH(double, reference);
    QFETCH(double, value);
    QFETCH(double, peak);
    QFETCH(double, average);
    QFETCH(QString, valueText);
    QFETCH(QString, unitText);
    QFETCH(QString, peakText);
    QFETCH(QString, peakUnitText);
    QFETCH(QString, averageText);
    QFETCH(QString, averageUnitText);
    QFETCH(QString, rightText);

    // Unit, reference and mode are set before the readings, so the row is checked as a display
    // already in that state. Changes of mode while readings are on show have tests of their own
    // below.
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(unit);
    display.setRelativeValue(reference);
    display.setRelativeMode(relative);
    display.setPeakValue(peak);
    display.setAverageValue(average);
    display.setValue(value);

    // currentText() is the newest text the label was given. text() may still show an older one,
    // because the label buffers what arrives between its refreshes.
    QCOMPARE(labels.value->currentText(), valueText);
    QCOMPARE(labels.unit->text(), unitText);
    QVERIFY(!labels.unit->isHidden());
    QCOMPARE(labels.peakName->text(), QStringLiteral("Peak:"));
    QCOMPARE(labels.peak->text(), peakText);
    QCOMPARE(labels.peakUnit->text(), peakUnitText);
    // An empty expected text stands for a hidden group. The contents of hidden labels are not
    // compared, as they may hold anything without the user seeing it.
    const bool averageShown = !averageText.isEmpty();
    QCOMPARE(!labels.averageName->isHidden(), averageShown);
    QCOMPARE(!labels.average->isHidden(), averageShown);
    QCOMPARE(!labels.averageUnit->isHidden(), averageShown);
    if (averageShown) {
        QCOMPARE(labels.averageName->text(), QStringLiteral("Average:"));
        QCOMPARE(labels.average->text(), averageText);
        QCOMPARE(labels.averageUnit->text(), averageUnitText);
    }
    QVERIFY(!labels.right->isHidden());
    QCOMPARE(labels.right->text(), rightText);
    // The form's reference and relative labels never show.
    QVERIFY(labels.reference->isHidden());
    QVERIFY(labels.relative->isHidden());
}

void TestDigitalDisplayWidget::referenceAndInformationLine()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.setOffset(-3.456);
    display.setWindowMs(1500);
    display.setValue(-20.0);
    display.setPeakValue(-15.0);
    display.setAverageValue(-20.0);
    QCOMPARE(labels.offset->text(), QStringLiteral("Level Offset: -3.46 dB"));
    QCOMPARE(labels.window->text(), QStringLiteral("Window: 1.5 s"));
    QCOMPARE(labels.value->currentText(), QStringLiteral("-20.00"));

    display.setRelativeValue(-25.0);
    // The reference is only stored until relative mode is switched on.
    QCOMPARE(labels.value->currentText(), QStringLiteral("-20.00")); // not relative yet
    display.setRelativeMode(true);
    // text() is read here and not currentText(): a mode switch must show at once instead of
    // waiting for the label's window. -20 minus -25 gives +5.00, and the peak -15 minus -25 gives
    // 10.00.
    QCOMPARE(labels.value->text(), QStringLiteral("+5.00"));
    QCOMPARE(labels.peak->text(), QStringLiteral("   10.00"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -25.00 dBm"));

    // A new reference moves every relative text at the next refresh.
    display.setRelativeValue(-18.5);
    // No reading has come since, so the read-out must have kept the levels in dBm and worked the
    // texts out anew: -20 minus -18.5 is -1.50, and -15 minus -18.5 is 3.50.
    QCOMPARE(labels.value->currentText(), QStringLiteral("-1.50"));
    QCOMPARE(labels.peak->text(), QStringLiteral("    3.50"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -18.50 dBm"));

    display.setRelativeMode(false);
    QCOMPARE(labels.value->text(), QStringLiteral("-20.00"));
    QCOMPARE(labels.unit->text(), QStringLiteral("dBm"));
    QCOMPARE(labels.right->text(), QStringLiteral("   5.00 dB Peak / Average"));

    display.setWindowMs(3);
    // The label need not repeat the number it was given: 3 ms reads as 5 ms. Half a second stays
    // in milliseconds, while the 1500 ms above turned into seconds.
    QCOMPARE(labels.window->text(), QStringLiteral("Window: 5 ms"));
    display.setWindowMs(500);
    QCOMPARE(labels.window->text(), QStringLiteral("Window: 500 ms"));
}

void TestDigitalDisplayWidget::numberNeverStandsBesideAnotherUnit_data()
{
    // Steps: a number is a reading in dBm, "dBm" and "Watt" switch the unit,
    // "detect" condenses the value label's window and "show" shows the next
    // text of it, as the label's two timers do.
    QTest::addColumn<QStringList>("steps");

    const QString detect = QStringLiteral("detect");
    const QString show = QStringLiteral("show");
    // The test starts in watts, so rows without a unit step stay there. 0 dBm is where the prefix
    // changes: -0.1 dBm is 977.24 µW and 0.1 dBm is 1.02 mW. "977.24" beside mW would be wrong a
    // thousandfold.
    QTest::newRow("readings across 0 dBm in one window")
        << QStringList {"-0.1", "0.1", "-0.2", "0.3",  detect, show, show,
                        show,   "0.2", "-0.1", detect, show,   show, show};
    // The same step one prefix lower: -30.1 dBm is 977.24 nW and -29.9 dBm is 1.02 µW. The second
    // window, with -30.3 and -30.4, holds nW only, so the mix of the first must not reach into it.
    QTest::newRow("readings across -30 dBm, then a window inside one prefix")
        << QStringList {"-30.1", "-29.9", "-30.2", detect, show,    "-30.3", "-30.4",
                        detect,  show,    show,    show,   "-29.8", detect,  show};
    // The reading of -59.9 dBm moves from pW to nW after one text of the window has been shown, so
    // the texts still to come would be pW numbers under a label that now says nW.
    QTest::newRow("prefix changes while a window is being shown")
        << QStringList {"-60.2", "-60.4", detect, show, "-59.9", show, show, detect, show};
    QTest::newRow("switch to watts with dBm readings waiting")
        << QStringList {"dBm", "-12.3", "-14.5", "-13.1", "Watt", detect, show, show, show};
    QTest::newRow("switch to dBm while watt readings are being shown")
        << QStringList {"-12.3", "-14.5", detect, show, "dBm", show, show, "-13.1", detect, show};
}

void TestDigitalDisplayWidget::numberNeverStandsBesideAnotherUnit()
{
    QFETCH(QStringList, steps);

    DigitalDisplayWidget display;
    Labels labels(display);
    // Captured by reference in the lambda below, so it has to be changed before expect() is called
    // for a reading in the new unit.
    QString unit = QStringLiteral("Watt");
    double latest = -60.5;
    display.setUnit(unit);
    display.setValue(latest);
    display.setStatus(QStringLiteral("MEASURING")); // shows the first reading at once

    // Every number the read-out was given, each with the unit it belongs to.
    QSet<TextPair> sound;
    // Pairs are added and not removed, since the label may rightly show an older reading as long
    // as the unit beside it is that reading's own. The number is stored with its padding, because
    // the comparison does not trim.
    auto expect = [&sound, &unit](double dbm) {
        if (unit == QLatin1String("Watt")) {
            const auto watt = Continuous::Internal::formatDbmAsWatt(dbm);
            sound.insert({watt.number, watt.unit});
        } else {
            sound.insert({QString::number(dbm, 'f', 2), unit});
        }
    };
    expect(latest);
    // Takes the index of the step just done, or -1 for the state before the first one, so that a
    // failure names the step that caused it.
    auto check = [&](int step) {
        const TextPair shown {labels.value->text(), labels.unit->text()};
        QVERIFY2(
            sound.contains(shown),
            qPrintable(QStringLiteral("after step %1 (%2): \"%3\" beside %4")
                           .arg(step)
                           .arg(step < 0 ? QString() : steps.at(step), shown.first, shown.second)));
    };
    check(-1);
    // A failed QVERIFY2 inside a lambda returns from the lambda only. The test function has to ask
    // for itself whether to go on, here and after the steps below.
    QVERIFY(!QTest::currentTestFailed());

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        bool isNumber = false;
        // Words do not parse as numbers, so isNumber tells readings from commands. What is neither
        // "detect", "show" nor a number is taken as a unit name.
        const double dbm = step.toDouble(&isNumber);
        if (step == QLatin1String("detect")) {
            labels.value->detect();
        } else if (step == QLatin1String("show")) {
            labels.value->updateUi();
        } else if (isNumber) {
            latest = dbm;
            // Entered before the display gets it, as the new reading may be shown at once.
            expect(latest);
            display.setValue(latest);
        } else {
            unit = step;
            // A unit switch shows the latest reading in the new unit, so that pair alone is added.
            // In the row that switches to watts this is -13.1 dBm, or 48.98 µW; the earlier -12.3
            // and -14.5 were entered in dBm only and would fail if they turned up in watts.
            expect(latest);
            display.setUnit(unit);
        }
        check(i);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDigitalDisplayWidget::relativeSwitchShowsNoEarlierText()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.setRelativeValue(-20.0);
    for (const double dbm : {-20.1, -20.2, -20.3})
        display.setValue(dbm);
    display.setRelativeMode(true);
    // The last of the three readings counts: -20.3 minus -20 is -0.30. It has to be on show right
    // after the switch.
    QCOMPARE(labels.value->text(), QStringLiteral("-0.30"));
    QCOMPARE(labels.unit->text(), QStringLiteral("dB"));
    // If the switch had left the dBm texts in the buffer, this pass would bring one of them back
    // beside "dB".
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), QStringLiteral("-0.30"));

    // And back: no dB text remains once dBm is shown again.
    display.setValue(-19.0);
    // In relative mode these two are buffered as +1.00 and +2.00, which must be gone once the unit
    // says dBm again.
    display.setValue(-18.0);
    display.setRelativeMode(false);
    QCOMPARE(labels.value->text(), QStringLiteral("-18.00"));
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), QStringLiteral("-18.00"));
}

void TestDigitalDisplayWidget::newReferenceShowsNoEarlierText()
{
    // Buffered numbers were taken against the old reference; beside the new
    // one they would be wrong by the step, -2.00 dB right after Set to Ref.
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.setRelativeValue(-10.0);
    display.setRelativeMode(true);
    // Against -10 dBm these are -2.00, -1.50, -2.50 and -2.00. Against the new reference of -12
    // dBm the last one is +0.00, the only number that may remain.
    for (const double dbm : {-12.0, -11.5, -12.5, -12.0})
        display.setValue(dbm);
    display.setRelativeValue(-12.0);
    QCOMPARE(labels.value->text(), QStringLiteral("+0.00"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -12.00 dBm"));
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), QStringLiteral("+0.00"));

    // In absolute mode the reference does not touch the numbers shown.
    display.setRelativeMode(false);
    display.setValue(-20.0);
    display.setValue(-21.0);
    display.setRelativeValue(-15.0);
    // The reading of -21 is still waiting in the label. Had the new reference restarted the label,
    // as it does in relative mode, "-21.00" would be on show already.
    QVERIFY(labels.value->text() != QStringLiteral("-21.00"));
}

void TestDigitalDisplayWidget::statusShowsAtOnceAndFlushes()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.setValue(-40.0);
    display.setValue(-41.0);
    // Makes sure the second reading really is waiting; otherwise the check after setStatus() would
    // pass without a flush having taken place.
    QVERIFY(labels.value->text() != QStringLiteral("-41.00"));
    display.setStatus(QStringLiteral("SIMULATION"));
    QCOMPARE(labels.status->text(), QStringLiteral("SIMULATION"));
    QCOMPARE(labels.value->text(), QStringLiteral("-41.00"));
    // The status stays through later refreshes.
    display.setValue(-42.0);
    QCOMPARE(labels.status->text(), QStringLiteral("SIMULATION"));
}

void TestDigitalDisplayWidget::readingThatCannotBeShownLeavesNoNumber_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("average");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("peakText");
    QTest::addColumn<QString>("peakUnitText");
    // Empty when the average group is hidden.
    QTest::addColumn<QString>("averageText");
    QTest::addColumn<QString>("averageUnitText");
    QTest::addColumn<QString>("rightText");
    // The value text of a reading of -22 dBm that follows.
    QTest::addColumn<QString>("nextText");

    const QString crest = QStringLiteral(" dB Peak / Average");
    // The average is an eleventh of the marker, about 9.0e36. It no longer equals 9.91e37, so
    // recognising the exact marker would not be enough: a level of that size has to be turned away
    // as well.
    QTest::newRow("SCPI not-a-number in dBm")
        << "dBm" << false << 0.0 << scpiNotANumber << scpiNotANumber << scpiNotANumber / 11
        << noReading << "dBm" << noReading << "dBm" << noReading << "dBm" << noReading + crest
        << "-22.00";
    // The three readings are judged one by one. Peak and average are sound here, so they keep
    // their numbers and so does the ratio: -19 minus -21 is 2.00.
    QTest::newRow("not a number in dBm")
        << "dBm" << false << 0.0 << notANumber << -19.0 << -21.0 << noReading << "dBm"
        << " -19.00"
        << "dBm"
        << " -21.00"
        << "dBm"
        << "   2.00" + crest << "-22.00";
    // One missing side is enough to leave the ratio without a number, although the average alone
    // can be shown.
    QTest::newRow("infinity in dBm") << "dBm" << false << 0.0 << infinity << infinity << -21.0
                                     << noReading << "dBm" << noReading << "dBm"
                                     << " -21.00"
                                     << "dBm" << noReading + crest << "-22.00";
    // -inf dBm would be 0.00 aW; a meter that sends it has no reading.
    QTest::newRow("minus infinity in watts")
        << "Watt" << false << 0.0 << -infinity << -19.0 << -infinity << noReading << "W"
        << "     12.59"
        << "µW" << noReading << "W" << noReading + crest << "      6.31";
    // In watts the number is beyond what a double holds.
    QTest::newRow("SCPI not-a-number in watts")
        << "Watt" << false << 0.0 << scpiNotANumber << scpiNotANumber << scpiNotANumber / 11
        << noReading << "W" << noReading << "W" << noReading << "W" << noReading + crest
        << "      6.31";
    // 200 dBm is 1e20 mW, which a double holds but the read-out has no room for. The ratio is
    // worked out from the dBm levels, so 200 minus 200 still reads 0.00. Without a number the unit
    // falls back to a plain W.
    QTest::newRow("more digits than a read-out has, in watts")
        << "Watt" << false << 0.0 << 200.0 << 200.0 << 200.0 << noReading << "W" << noReading << "W"
        << noReading << "W"
        << "   0.00" + crest << "      6.31";
    QTest::newRow("relative, SCPI not-a-number")
        << "dBm" << true << -10.0 << scpiNotANumber << scpiNotANumber << scpiNotANumber / 11
        << noReading << "dB" << noReading << "dB" << QString() << QString()
        << "Reference: -10.00 dBm"
        << "-12.00";
    // With no usable reference there is no difference to show even for ordinary readings, so the
    // -22 dBm that follows stays without a number too.
    QTest::newRow("relative in watts to a reference that is no number")
        << "Watt" << true << scpiNotANumber << -20.0 << -19.0 << -21.0 << noReading << "dB"
        << noReading << "dB" << QString() << QString() << "Reference: " + noReading << noReading;
}

void TestDigitalDisplayWidget::readingThatCannotBeShownLeavesNoNumber()
{
    QFETCH(QString, unit);
    QFETCH(bool, relative);
    QFETCH(double, reference);
    QFETCH(double, value);
    QFETCH(double, peak);
    QFETCH(double, average);
    QFETCH(QString, valueText);
    QFETCH(QString, unitText);
    QFETCH(QString, peakText);
    QFETCH(QString, peakUnitText);
    QFETCH(QString, averageText);
    QFETCH(QString, averageUnitText);
    QFETCH(QString, rightText);
    QFETCH(QString, nextText);

    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(unit);
    display.setRelativeValue(reference);
    display.setRelativeMode(relative);
    // The three arguments are value, peak and average, in this order. The status that follows
    // makes the label show -20 at once, so the next reading has something to wait behind.
    display.setReadings(-20.0, -19.0, -21.0);
    display.setStatus(QStringLiteral("MEASURING"));
    // Buffered: the label has a number of its own still to show.
    display.setReadings(-20.5, -19.0, -21.0);

    // The value label cannot show the text of such a reading; it would go
    // on showing the numbers it holds, beside the unit, as if they were news.
    display.setReadings(value, peak, average);
    // Runs once right after the bad reading and once after a full window, with the same
    // expectations both times, so that a number held back in the label cannot return later.
    auto checkShown = [&](const char *when) {
        const QString at = QString::fromLatin1(when);
        QVERIFY2(labels.value->text() == valueText,
                 qPrintable(at + QStringLiteral(": ") + labels.value->text()));
        QCOMPARE(labels.unit->text(), unitText);
        QVERIFY(!labels.unit->isHidden());
        QCOMPARE(labels.peak->text(), peakText);
        QCOMPARE(labels.peakUnit->text(), peakUnitText);
        QCOMPARE(!labels.average->isHidden(), !averageText.isEmpty());
        if (!averageText.isEmpty()) {
            QCOMPARE(labels.average->text(), averageText);
            QCOMPARE(labels.averageUnit->text(), averageUnitText);
        }
        QCOMPARE(labels.right->text(), rightText);
    };
    checkShown("at once");
    if (QTest::currentTestFailed())
        return;
    // The buffered -20.5 would come up here if the bad reading had not cleared it.
    runDetection(labels.value);
    checkShown("after the label's next window");
    if (QTest::currentTestFailed())
        return;

    // The next reading that can be shown does not wait for the label's
    // window either.
    display.setReadings(-22.0, -19.0, -21.0);
    QCOMPARE(labels.value->text(), nextText);
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), nextText);
}

void TestDigitalDisplayWidget::alternatingReadingsKeepTheLabelsPace_data()
{
    QTest::addColumn<QString>("unit");
    // Two readings of different kinds, each with the value and unit texts
    // that show it.
    QTest::addColumn<double>("first");
    // The texts are given without padding, as the test trims what it reads from the label.
    QTest::addColumn<TextPair>("firstShown");
    QTest::addColumn<double>("second");
    QTest::addColumn<TextPair>("secondShown");

    QTest::newRow("a number and none, in dBm") << "dBm" << -20.0 << TextPair("-20.00", "dBm")
                                               << scpiNotANumber << TextPair(noReading, "dBm");
    QTest::newRow("a number and none, in watts")
        << "Watt" << -20.0 << TextPair("10.00", "µW") << scpiNotANumber << TextPair(noReading, "W");
    // -0.01 dBm is 997.70 µW and 0.01 dBm is 1.00 mW, so a level that barely moves changes its
    // unit with each reading.
    QTest::newRow("either side of a milliwatt")
        << "Watt" << -0.01 << TextPair("997.70", "µW") << 0.01 << TextPair("1.00", "mW");
}

void TestDigitalDisplayWidget::alternatingReadingsKeepTheLabelsPace()
{
    QFETCH(QString, unit);
    QFETCH(double, first);
    // The alias is needed and not only short: the comma in QPair<QString, QString> would split the
    // argument of the QFETCH macro.
    QFETCH(TextPair, firstShown);
    QFETCH(double, second);
    QFETCH(TextPair, secondShown);

    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(unit);
    display.setReadings(first, -19.0, -21.0);
    display.setStatus(QStringLiteral("MEASURING"));
    auto shown = [&labels] {
        return TextPair(labels.value->text().trimmed(), labels.unit->text());
    };
    QCOMPARE(shown(), firstShown);

    // A meter at 1 kHz whose readings change kind every time: each one would
    // start the value label afresh and show at once, flickering faster than
    // anyone can read. What shows changes at the label's pace, and every
    // number stands beside its own unit.
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    TextPair before = shown();
    for (int i = 0; i < 200; ++i) {
        // Starts with the second kind, since the first is already on show, so all 200 readings
        // differ in kind from the one before.
        display.setReadings(i % 2 == 0 ? second : first, -19.0, -21.0);
        const TextPair now = shown();
        QVERIFY2(now == firstShown || now == secondShown,
                 qPrintable(QStringLiteral("%1 %2").arg(now.first, now.second)));
        if (now != before)
            ++changes;
        before = now;
    }
    // A few at once, then one per interval.
    const qint64 paced = 3 + clock.elapsed() / labels.value->updateInterval();
    QVERIFY2(changes <= paced, qPrintable(QStringLiteral("%1 changes").arg(changes)));

    // The latest reading is shown once the pace allows, whichever it is.
    display.setReadings(second, -19.0, -21.0);
    // Runs the event loop while it waits, so the label's timers get their turn. Both kinds are
    // tried, because a held-back reading must not get lost whichever way the change goes.
    QTRY_COMPARE(shown(), secondShown);
    display.setReadings(first, -19.0, -21.0);
    QTRY_COMPARE(shown(), firstShown);
}

void TestDigitalDisplayWidget::labelsFitTheirWidestTexts()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    const QStringList units = {"dBm", "dB", "mW", "µW", "nW", "pW", "fW", "aW"};
    // Compares the drawn width in the label's own font with its field, so the check holds for
    // whatever font the system supplies.
    auto fits = [](QLabel *label, const QString &text) {
        return label->fontMetrics().horizontalAdvance(text) <= label->width();
    };
    for (const QString &text : {QStringLiteral("-999.99"), QStringLiteral("1000.00")})
        QVERIFY2(fits(labels.value, text), qPrintable(text));
    for (const QString &unit : units) {
        QVERIFY2(fits(labels.unit, unit), qPrintable(unit));
        QVERIFY2(fits(labels.peakUnit, unit), qPrintable(unit));
        QVERIFY2(fits(labels.averageUnit, unit), qPrintable(unit));
    }
    QVERIFY(fits(labels.peak, QStringLiteral("-99.99")));

    // Watt numbers need the wide fields, dBm numbers do not.
    const int narrow = labels.peak->width();
    display.setUnit(QStringLiteral("Watt"));
    QVERIFY(labels.peak->width() > narrow);
    QCOMPARE(labels.average->width(), labels.peak->width());
    QVERIFY(fits(labels.peak, QStringLiteral("1000.00")));
    QVERIFY(fits(labels.average, QStringLiteral("1000.00")));
    display.setUnit(QStringLiteral("dBm"));
    QCOMPARE(labels.peak->width(), narrow);
}

void TestDigitalDisplayWidget::numbersFitTheirFields_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("average");

    // A level offset of up to 100 dB takes readings far past the sensor's
    // own range; in watts there is no prefix above mW.
    QTest::newRow("50 dBm in watts") << "Watt" << false << 0.0 << 50.2 << 51.3 << 49.8;
    QTest::newRow("70 dBm in watts") << "Watt" << false << 0.0 << 70.0 << 72.5 << 69.9;
    QTest::newRow("below -100 dBm") << "dBm" << false << 0.0 << -110.2 << -105.3 << -112.8;
    // The differences are what has to fit: -140 minus 30 is -170.00 and -120 minus 30 is -150.00,
    // both longer than "-99.99".
    QTest::newRow("relative, far from the reference")
        << "dBm" << true << 30.0 << -140.0 << -120.0 << -130.0;
}

void TestDigitalDisplayWidget::numbersFitTheirFields()
{
    QFETCH(QString, unit);
    QFETCH(bool, relative);
    QFETCH(double, reference);
    QFETCH(double, value);
    QFETCH(double, peak);
    QFETCH(double, average);

    DigitalDisplayWidget display;
    Labels labels(display);
    // A number wider than its right-aligned field loses its leading digits
    // to the field's left edge: 104712.85 mW would read as 04712.85 mW.
    auto fits = [](QLabel *label, const QString &text) {
        // The leading blanks are only padding and may run out of the field without harm, so the
        // digits alone are measured.
        const int advance = label->fontMetrics().horizontalAdvance(text.trimmed());
        QVERIFY2(advance <= label->width(),
                 qPrintable(QStringLiteral("\"%1\" needs %2 px of %3")
                                .arg(text)
                                .arg(advance)
                                .arg(label->width())));
    };
    auto checkAll = [&] {
        // Measures the newest text even if it is not on show yet, because the field has to be wide
        // enough by the time it appears.
        fits(labels.value, labels.value->currentText());
        fits(labels.peak, labels.peak->text());
        // The average group is hidden in relative mode, so its field has nothing to hold.
        if (!relative)
            fits(labels.average, labels.average->text());
    };

    display.setUnit(unit);
    display.setRelativeValue(reference);
    display.setRelativeMode(relative);
    display.setReadings(value, peak, average);
    checkAll();
    if (QTest::currentTestFailed())
        return;
    // The same when the values come one at a time, and with the field
    // already grown once.
    display.setValue(value + 1.0);
    display.setPeakValue(peak + 1.0);
    display.setAverageValue(average + 1.0);
    checkAll();
    if (QTest::currentTestFailed())
        return;

    // The value field keeps its width while the unit stays, so the number
    // does not shift with every reading, and starts afresh with another.
    DigitalDisplayWidget plain;
    Labels plainLabels(plain);
    // Picks a unit whose name differs from the one now beside the value. The watt rows go to dBm
    // and the plain dBm row goes to watts. The relative row goes to dBm, where leaving relative
    // mode turns "dB" into "dBm".
    const QString other
        = relative || unit != QLatin1String("dBm") ? QStringLiteral("dBm") : QStringLiteral("Watt");
    plain.setUnit(other);
    display.setRelativeMode(false);
    display.setUnit(other);
    display.setReadings(-20.0, -10.0, -15.0);
    // The second display was never given a reading, so its width is the starting width for this
    // unit. A field still grown from the long numbers would be wider.
    QCOMPARE(labels.value->width(), plainLabels.value->width());
}

void TestDigitalDisplayWidget::fieldsComeBackOnceTheNumbersFit_data()
{
    QTest::addColumn<QString>("unit");
    // One reading of this level; peak and average hold it while the
    // meter's averaging window does.
    QTest::addColumn<double>("longReading");

    // The levels reach the fields in different ways: the marker gives no number at all, 60 dBm is
    // 1000000.00 mW, and -1000.25 is a dBm text one character longer than "-999.99".
    QTest::newRow("SCPI not-a-number in dBm") << "dBm" << scpiNotANumber;
    QTest::newRow("SCPI not-a-number in watts") << "Watt" << scpiNotANumber;
    QTest::newRow("60 dBm in watts") << "Watt" << 60.0;
    QTest::newRow("-1000 dBm") << "dBm" << -1000.25;
}

void TestDigitalDisplayWidget::fieldsComeBackOnceTheNumbersFit()
{
    QFETCH(QString, unit);
    QFETCH(double, longReading);

    // The page's width for the read-out at the main window's default size.
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(unit);
    display.resize(842, 240);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    display.setReadings(-20.0, -19.0, -21.0);
    display.setStatus(QStringLiteral("MEASURING"));
    // The widths to come back to. They are taken after the unit is set, since watts use wider
    // fields, and before the first long reading can stretch anything.
    const int minimumWidth = display.minimumSizeHint().width();
    const int valueWidth = labels.value->width();
    const int peakWidth = labels.peak->width();

    // After every step, what each field shows fits it.
    auto checkFits = [&](const QString &step) {
        // The cast gives the list one element type; with DetectLabel and QLabel pointers mixed the
        // loop would not compile.
        for (QLabel *label : {static_cast<QLabel *>(labels.value), labels.peak, labels.average}) {
            // Reads what is on the screen, not the newest text: a field that shrinks too early
            // would cut an older long number still being shown.
            const QString shown = label->text().trimmed();
            const int advance = label->fontMetrics().horizontalAdvance(shown);
            QVERIFY2(advance <= label->width(),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 px of %4")
                                    .arg(step, shown)
                                    .arg(advance)
                                    .arg(label->width())));
        }
    };
    // Does the same as runDetection() but checks the fit after each step, because the field may
    // change its width at any of them.
    auto detect = [&](const QString &step) {
        labels.value->detect();
        checkFits(step + QStringLiteral(", condensed"));
        for (int i = 0; i < 3; ++i) {
            labels.value->updateUi();
            checkFits(step + QStringLiteral(", shown"));
        }
    };

    display.setReadings(longReading, longReading, longReading / 11);
    checkFits(QStringLiteral("the long reading"));
    // Ten ordinary readings while the meter's window still holds the long
    // one, then ten more after it.
    for (int i = 0; i < 10; ++i) {
        // The value is ordinary again, from -20.00 down to -20.09, while peak and average still
        // hold the long reading, so the fields have to be judged separately.
        display.setReadings(-20.0 - 0.01 * i, longReading, longReading / 11);
        checkFits(QStringLiteral("reading %1").arg(i));
    }
    detect(QStringLiteral("first window"));
    for (int i = 10; i < 20; ++i) {
        display.setReadings(-20.0 - 0.01 * i, -19.0, -21.0);
        checkFits(QStringLiteral("reading %1").arg(i));
    }
    detect(QStringLiteral("second window"));
    display.setReadings(-20.5, -19.0, -21.0);
    checkFits(QStringLiteral("last reading"));
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(labels.value->width(), valueWidth);
    QCOMPARE(labels.peak->width(), peakWidth);
    QCOMPARE(labels.average->width(), peakWidth);
    // The least width has to come back as well; otherwise a single long reading would keep the
    // window from being made as narrow as before.
    QCOMPARE(display.minimumSizeHint().width(), minimumWidth);
    // And the number stands inside the display, beside its unit.
    QTRY_VERIFY(labels.value->geometry().right() < labels.unit->x());
    QVERIFY(labels.value->x() >= 0);
    QVERIFY(labels.unit->geometry().right() < display.width());
}

void TestDigitalDisplayWidget::valueSitsAboutTheMiddle()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.resize(1000, 320);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    QTRY_COMPARE(display.width(), 1000);
    // The value and its unit together start 20 px left of where they would
    // be centred.
    const int block = labels.value->width() + 2 + labels.unit->width();
    QTRY_COMPARE(labels.value->x(), (1000 - block) / 2 - 20);
    // QRect::right() is the last pixel inside the label, so 1 leads to the first pixel past it and
    // 2 more are the gap.
    QCOMPARE(labels.unit->x(), labels.value->geometry().right() + 1 + 2);

    display.resize(1200, 320);
    // The block measured before still applies: a wider display moves the two labels and does not
    // stretch them.
    QTRY_COMPARE(labels.value->x(), (1200 - block) / 2 - 20);
}

void TestDigitalDisplayWidget::paintsTheThemeBackground()
{
    struct Look
    {
        ThemeManager::Theme theme;
        QColor background;
        QColor edge;
    };
    const Look looks[] = {
        {ThemeManager::Light, QColor(0xF4, 0xF4, 0xF4), QColor(0xba, 0xb4, 0xaf)},
        {ThemeManager::Dark, QColor(0, 0, 0), QColor(0x3E, 0x43, 0x49)},
    };

    DigitalDisplayWidget display;
    display.resize(600, 300);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    int paints = 0;
    struct PaintCounter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            // False lets the event go on to the display. Returning true would swallow the paint,
            // and nothing would be drawn.
            return false;
        }
    } counter;
    // Has to be set before the filter is installed, as the pointer has no value until then and the
    // first paint event writes through it.
    counter.count = &paints;
    display.installEventFilter(&counter);

    for (const Look &look : looks) {
        // Counting starts afresh, so paints from showing the window or from the previous theme,
        // its grab() included, cannot satisfy the wait below.
        paints = 0;
        ThemeManager::instance()->setTheme(look.theme);
        QTRY_VERIFY(paints > 0); // the theme change repaints
        const QImage image = display.grab().toImage();
        // Column 300 is the middle of the 600 px width. The edge colour is expected in the top and
        // bottom rows, and three rows further in the background has taken over. The last check, 2
        // px from the left side, finds background there too.
        QCOMPARE(image.pixelColor(300, 0), look.edge);
        QCOMPARE(image.pixelColor(300, image.height() - 1), look.edge);
        QCOMPARE(image.pixelColor(300, 3), look.background);
        QCOMPARE(image.pixelColor(2, image.height() / 2), look.background);
    }
}

// Creates a full QApplication, which widgets need, where a test without widgets could do with
// less.
QTEST_MAIN(TestDigitalDisplayWidget)
#include "tst_digitaldisplaywidget.moc"
