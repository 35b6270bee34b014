// The digital read-out: its texts for dBm, watts and relative mode, the
// value label never showing a number beside another unit's name, its layout
// widths and its painted background.

#include "configdir.h"
#include "detectlabel.h"
#include "digitaldisplaywidget.h"
#include "powerformat.h"
#include "thememanager.h"

#include <QLabel>
#include <QSet>
#include <QtTest>

using Continuous::Internal::DigitalDisplayWidget;
using Profile::DetectLabel;

namespace {

// The read-out's labels, found by the object names the style sheets use.
struct Labels
{
    // Every pointer below is taken from the display's own children, so a Labels must be built
    // after its display and not be used once that display is gone.
    explicit Labels(DigitalDisplayWidget &display)
    {
        // qFatal ends the whole run, so a label renamed in the form stops the test with that name
        // instead of leaving a null pointer to crash in some later check.
        auto find = [&display](const char *name) {
            auto *label = display.findChild<QLabel *>(QString::fromLatin1(name));
            if (!label)
                qFatal("no label %s", name);
            return label;
        };
        // Needs the derived type, because the tests call detect(), updateUi() and currentText() on
        // this label; the others are only read as plain QLabels.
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
    QLabel *window;
    QLabel *peakName;
    QLabel *peak;
    QLabel *peakUnit;
    QLabel *averageName;
    QLabel *average;
    QLabel *averageUnit;
    QLabel *right;
    QLabel *reference;
    QLabel *relative;
};

// One detection window of the value label: condense, then show all three.
void runDetection(DetectLabel *label)
{
    // Called by hand instead of waiting for timers, so the result does not depend on timing. A
    // text still waiting from before a switch would surface in one of the three updates, which is
    // what the callers look for.
    label->detect();
    for (int i = 0; i < 3; ++i)
        label->updateUi();
}

using TextPair = QPair<QString, QString>;

} // namespace

// QtTest runs the private slots in the order declared, initTestCase first. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row. Each test builds
// its own display, so no reading or mode carries over from one to the next.
class TestDigitalDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void referenceAndInformationLine();
    void numberNeverStandsBesideAnotherUnit_data();
    void numberNeverStandsBesideAnotherUnit();
    void relativeSwitchShowsNoEarlierText();
    void newReferenceShowsNoEarlierText();
    void statusShowsAtOnceAndFlushes();
    void labelsFitTheirWidestTexts();
    void numbersFitTheirFields_data();
    void numbersFitTheirFields();
    void valueSitsAboutTheMiddle();
    void paintsTheThemeBackground();

private:
    // Removes its directory when the test object is destroyed, so the path given to the override
    // stays valid for the whole run.
    QTemporaryDir m_appDir;
};

void TestDigitalDisplayWidget::initTestCase()
{
    // No theme style sheet is found here, so the look is the widgets' own.
    QVERIFY(m_appDir.isValid());
    setApplicationDirOverride(m_appDir.path());
}

void TestDigitalDisplayWidget::texts_data()
{
    // The rows below are streamed in with <<, so their values must follow the order and types of
    // these columns.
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

    // The text on the right starts with peak minus average in dB, padded to seven characters. In
    // the first row that is -3.2 - (-6.45) = 3.25, hence three spaces before the number.
    const QString crest = QStringLiteral(" dB Peak / Average");
    // The large value is written without padding, while peak and average are padded on the left to
    // seven characters in dBm: "  -3.20" is two spaces and five characters.
    QTest::newRow("dBm rounds to two decimals")
        << "dBm" << false << 0.0 << -12.345 << -3.2 << -6.45 << "-12.35"
        << "dBm"
        << "  -3.20"
        << "dBm"
        << "  -6.45"
        << "dBm"
        << "   3.25" + crest;
    // A unit that is not watts leaves the numbers unconverted, so 4.0 reads 4.00. Only the main
    // unit label takes the given name here; the peak and average units read dBm.
    QTest::newRow("other unit shown as it stands")
        << "dBuV" << false << 0.0 << 4.0 << 5.0 << 4.5 << "4.00"
        << "dBuV"
        << "   5.00"
        << "dBm"
        << "   4.50"
        << "dBm"
        << "   0.50" + crest;
    // Each number picks its own prefix from 10^(dBm/10) mW: 20 dBm is 100 mW, -35 dBm is 316.23 nW
    // and -25 dBm is 3.16 µW. The fields are ten characters wide. The ratio on the right stays in
    // dB and may be negative: -35 - (-25) = -10.
    QTest::newRow("watts, prefixes side by side")
        << "Watt" << false << 0.0 << 20.0 << -35.0 << -25.0 << "    100.00"
        << "mW"
        << "    316.23"
        << "nW"
        << "      3.16"
        << "µW"
        << " -10.00" + crest;
    // 30 dBm equals 1 W but is written as 1000.00 mW. At the low end -100 dBm is 100 fW and -130
    // dBm is 100 aW. The lower-case unit name must select watts just as "Watt" does.
    QTest::newRow("30 dBm has no plain watt, any letter case")
        << "watt" << false << 0.0 << 30.0 << -100.0 << -130.0 << "   1000.00"
        << "mW"
        << "    100.00"
        << "fW"
        << "    100.00"
        << "aW"
        << "  30.00" + crest;
    // The value is the reading minus the reference, -7 - (-10) = 3, and carries an explicit plus
    // sign. The peak, -5 - (-10) = 5, has no plus and is padded to eight characters. The two null
    // strings tell texts() that the average group is hidden.
    QTest::newRow("relative above the reference")
        << "dBm" << true << -10.0 << -7.0 << -5.0 << -8.0 << "+3.00"
        << "dB"
        << "    5.00"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    // The difference is -0.004, which rounds to zero but keeps its minus sign.
    QTest::newRow("relative just below the reference")
        << "dBm" << true << -10.0 << -10.004 << -10.0 << -10.0 << "-0.00"
        << "dB"
        << "    0.00"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    // A difference of exactly zero counts as positive and gets the plus. The peak lies below the
    // reference: -22.5 - (-10) = -12.5.
    QTest::newRow("relative at the reference")
        << "dBm" << true << -10.0 << -10.0 << -22.5 << -10.0 << "+0.00"
        << "dB"
        << "  -12.50"
        << "dB" << QString() << QString() << "Reference: -10.00 dBm";
    // Differences remain in dB whatever the unit is; only the reference text is converted, 0 dBm
    // being 1 mW.
    QTest::newRow("relative in watts keeps dB")
        << "Watt" << true << 0.0 << 3.0 << 6.0 << 1.0 << "+3.00"
        << "dB"
        << "    6.00"
        << "dB" << QString() << QString() << "Reference: 1.00 mW";
    // The reference picks a prefix like any other watt number: -35 dBm is 316.23 nW. The
    // differences are taken between the dBm figures, -40 - (-35) = -5.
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

    DigitalDisplayWidget display;
    Labels labels(display);
    // Unit, reference and mode are set before the readings, and the value comes last, so the texts
    // are read after a refresh that had everything it needs.
    display.setUnit(unit);
    display.setRelativeValue(reference);
    display.setRelativeMode(relative);
    display.setPeakValue(peak);
    display.setAverageValue(average);
    display.setValue(value);

    // currentText() is the newest text given to the label; text() is the one on show and may lag
    // behind until the detection window is run through.
    QCOMPARE(labels.value->currentText(), valueText);
    QCOMPARE(labels.unit->text(), unitText);
    // isHidden() is used because the display itself is never shown: isVisible() would be false for
    // each child, whereas isHidden() tells only of a label hidden on its own account.
    QVERIFY(!labels.unit->isHidden());
    QCOMPARE(labels.peakName->text(), QStringLiteral("Peak:"));
    QCOMPARE(labels.peak->text(), peakText);
    QCOMPARE(labels.peakUnit->text(), peakUnitText);
    const bool averageShown = !averageText.isEmpty();
    QCOMPARE(!labels.averageName->isHidden(), averageShown);
    QCOMPARE(!labels.average->isHidden(), averageShown);
    QCOMPARE(!labels.averageUnit->isHidden(), averageShown);
    // With the group hidden its texts are of no interest, so they are compared only when it is
    // shown.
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
    // Two texts with a rounding or unit rule of their own: -3.456 is shown as -3.46 dB, and a
    // window of 1500 ms is shown in seconds as 1.5 s.
    display.setOffset(-3.456);
    display.setWindowMs(1500);
    display.setValue(-20.0);
    display.setPeakValue(-15.0);
    display.setAverageValue(-20.0);
    QCOMPARE(labels.offset->text(), QStringLiteral("Level Offset: -3.46 dB"));
    QCOMPARE(labels.window->text(), QStringLiteral("Window: 1.5 s"));
    QCOMPARE(labels.value->currentText(), QStringLiteral("-20.00"));

    // Storing a reference must not change the numbers while the mode is still absolute.
    display.setRelativeValue(-25.0);
    QCOMPARE(labels.value->currentText(), QStringLiteral("-20.00")); // not relative yet
    // The differences are -20 - (-25) = 5 and -15 - (-25) = 10. The value is read with text()
    // here, since a mode switch has to put the new number on show at once, without a detection
    // run.
    display.setRelativeMode(true);
    QCOMPARE(labels.value->text(), QStringLiteral("+5.00"));
    QCOMPARE(labels.peak->text(), QStringLiteral("   10.00"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -25.00 dBm"));

    // A new reference moves every relative text at the next refresh.
    display.setRelativeValue(-18.5);
    // No reading was sent since the reference changed, so these texts come from the stored ones:
    // -20 - (-18.5) = -1.5 and -15 - (-18.5) = 3.5.
    QCOMPARE(labels.value->currentText(), QStringLiteral("-1.50"));
    QCOMPARE(labels.peak->text(), QStringLiteral("    3.50"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -18.50 dBm"));

    // Going back to absolute mode brings back the stored reading, its unit and the ratio on the
    // right, -15 - (-20) = 5.
    display.setRelativeMode(false);
    QCOMPARE(labels.value->text(), QStringLiteral("-20.00"));
    QCOMPARE(labels.unit->text(), QStringLiteral("dBm"));
    QCOMPARE(labels.right->text(), QStringLiteral("   5.00 dB Peak / Average"));

    // A window of 3 ms is shown as 5 ms, and 500 ms stays in milliseconds, unlike the 1500 ms
    // above.
    display.setWindowMs(3);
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
    // In watts the prefix changes at 0 dBm: -0.1 dBm is 977.24 µW and 0.1 dBm is 1.02 mW. One
    // window holds both kinds, so a text shown late could end up as 977.24 beside mW.
    QTest::newRow("readings across 0 dBm in one window")
        << QStringList {"-0.1", "0.1", "-0.2", "0.3",  detect, show, show,
                        show,   "0.2", "-0.1", detect, show,   show, show};
    // The same at -30 dBm, between nW and µW. The second window holds only nW readings, and the
    // reading after it crosses back to µW before the next detection.
    QTest::newRow("readings across -30 dBm, then a window inside one prefix")
        << QStringList {"-30.1", "-29.9", "-30.2", detect, show,    "-30.3", "-30.4",
                        detect,  show,    show,    show,   "-29.8", detect,  show};
    // -60.2 and -60.4 dBm are in pW, -59.9 dBm is 1.02 nW. The new reading arrives when one of the
    // window's three texts has been shown and two are still to come.
    QTest::newRow("prefix changes while a window is being shown")
        << QStringList {"-60.2", "-60.4", detect, show, "-59.9", show, show, detect, show};
    // Three dBm texts are waiting when the unit changes, before any of them has been condensed or
    // shown.
    QTest::newRow("switch to watts with dBm readings waiting")
        << QStringList {"dBm", "-12.3", "-14.5", "-13.1", "Watt", detect, show, show, show};
    // The opposite moment: the window is already condensed and two of its texts are still due when
    // the unit changes.
    QTest::newRow("switch to dBm while watt readings are being shown")
        << QStringList {"-12.3", "-14.5", detect, show, "dBm", show, show, "-13.1", detect, show};
}

void TestDigitalDisplayWidget::numberNeverStandsBesideAnotherUnit()
{
    QFETCH(QStringList, steps);

    DigitalDisplayWidget display;
    Labels labels(display);
    QString unit = QStringLiteral("Watt");
    double latest = -60.5;
    display.setUnit(unit);
    display.setValue(latest);
    display.setStatus(QStringLiteral("MEASURING")); // shows the first reading at once

    // Every number the read-out was given, each with the unit it belongs to.
    QSet<TextPair> sound;
    // Captures unit by reference, so each call records the reading in the unit valid at that
    // moment. Pairs are never removed: an older number with its own unit is allowed, a number with
    // a foreign unit is not in the set.
    auto expect = [&sound, &unit](double dbm) {
        if (unit == QLatin1String("Watt")) {
            const auto watt = Continuous::Internal::formatDbmAsWatt(dbm);
            sound.insert({watt.number, watt.unit});
        } else {
            sound.insert({QString::number(dbm, 'f', 2), unit});
        }
    };
    expect(latest);
    // A failing QVERIFY2 returns from this lambda only, so whoever calls it has to ask
    // currentTestFailed() and leave the test itself. Step -1 stands for the state before the first
    // step.
    auto check = [&](int step) {
        const TextPair shown {labels.value->text(), labels.unit->text()};
        QVERIFY2(
            sound.contains(shown),
            qPrintable(QStringLiteral("after step %1 (%2): \"%3\" beside %4")
                           .arg(step)
                           .arg(step < 0 ? QString() : steps.at(step), shown.first, shown.second)));
    };
    check(-1);
    QVERIFY(!QTest::currentTestFailed());

    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        bool isNumber = false;
        const double dbm = step.toDouble(&isNumber);
        if (step == QLatin1String("detect")) {
            labels.value->detect();
        } else if (step == QLatin1String("show")) {
            labels.value->updateUi();
        } else if (isNumber) {
            latest = dbm;
            expect(latest);
            display.setValue(latest);
        } else {
            // Only the latest reading is added in the new unit. An older waiting reading that
            // turned up converted would fail, unless it had been given in that unit before.
            unit = step;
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
    // Three readings near the reference are waiting at the switch. Only the last one may be shown,
    // as -20.3 - (-20) = -0.30.
    display.setRelativeMode(true);
    QCOMPARE(labels.value->text(), QStringLiteral("-0.30"));
    QCOMPARE(labels.unit->text(), QStringLiteral("dB"));
    // A full detection run proves that the label's buffer was emptied as well: a leftover "-20.10"
    // would otherwise appear beside dB.
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), QStringLiteral("-0.30"));

    // And back: no dB text remains once dBm is shown again.
    display.setValue(-19.0);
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
    for (const double dbm : {-12.0, -11.5, -12.5, -12.0})
        display.setValue(dbm);
    // Against the old reference the buffered texts were -2.00, -1.50, -2.50 and -2.00. The last
    // reading, -12, now equals the reference and has to read +0.00 both at once and after a
    // detection run.
    display.setRelativeValue(-12.0);
    QCOMPARE(labels.value->text(), QStringLiteral("+0.00"));
    QCOMPARE(labels.right->text(), QStringLiteral("Reference: -12.00 dBm"));
    runDetection(labels.value);
    QCOMPARE(labels.value->text(), QStringLiteral("+0.00"));

    // In absolute mode the reference does not touch the numbers shown.
    display.setRelativeMode(false);
    display.setValue(-20.0);
    display.setValue(-21.0);
    // The label still lagging behind -21.00 shows that this call did not flush it. A flush here
    // would cut short a running detection window for no reason.
    display.setRelativeValue(-15.0);
    QVERIFY(labels.value->text() != QStringLiteral("-21.00"));
}

void TestDigitalDisplayWidget::statusShowsAtOnceAndFlushes()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    display.setUnit(QStringLiteral("dBm"));
    display.setValue(-40.0);
    display.setValue(-41.0);
    // The second reading is still waiting; without this check the comparison after setStatus()
    // would prove nothing about the flush.
    QVERIFY(labels.value->text() != QStringLiteral("-41.00"));
    display.setStatus(QStringLiteral("SIMULATION"));
    QCOMPARE(labels.status->text(), QStringLiteral("SIMULATION"));
    QCOMPARE(labels.value->text(), QStringLiteral("-41.00"));
    // The status stays through later refreshes.
    display.setValue(-42.0);
    QCOMPARE(labels.status->text(), QStringLiteral("SIMULATION"));
}

void TestDigitalDisplayWidget::labelsFitTheirWidestTexts()
{
    DigitalDisplayWidget display;
    Labels labels(display);
    // The unit names a label may have to hold: dBm, dB for relative mode, and the watt prefixes
    // from mW down to aW.
    const QStringList units = {"dBm", "dB", "mW", "µW", "nW", "pW", "fW", "aW"};
    // Compares the text's advance in the label's own font with the label's width, so the check
    // holds for whatever font the platform supplies.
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
    // Differences can be longer than the readings themselves: -140 - 30 = -170.00, and the peak
    // gives -120 - 30 = -150.00.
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
        // Trimmed first, because the padding on the left may be cut off without losing a digit.
        const int advance = label->fontMetrics().horizontalAdvance(text.trimmed());
        QVERIFY2(advance <= label->width(),
                 qPrintable(QStringLiteral("\"%1\" needs %2 px of %3")
                                .arg(text)
                                .arg(advance)
                                .arg(label->width())));
    };
    auto checkAll = [&] {
        fits(labels.value, labels.value->currentText());
        fits(labels.peak, labels.peak->text());
        // The average group is hidden in relative mode, so its width does not matter there.
        if (!relative)
            fits(labels.average, labels.average->text());
    };

    display.setUnit(unit);
    display.setRelativeValue(reference);
    display.setRelativeMode(relative);
    // Hands over all three readings in one call; the single setters below have to reach the same
    // fit by their own way.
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
    // Picks a unit that differs from the one on show: dBm after watts or after the dB of relative
    // mode, watts after plain dBm.
    const QString other
        = relative || unit != QLatin1String("dBm") ? QStringLiteral("dBm") : QStringLiteral("Watt");
    plain.setUnit(other);
    display.setRelativeMode(false);
    display.setUnit(other);
    // Short numbers in the new unit must leave the value field as wide as on a display that never
    // saw a long one. Width kept from the earlier readings would show up as a difference to plain.
    display.setReadings(-20.0, -10.0, -15.0);
    QCOMPARE(labels.value->width(), plainLabels.value->width());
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
    // QRect::right() is the last column inside the rectangle, so 1 is added to get past it and
    // then 2 for the gap.
    QCOMPARE(labels.unit->x(), labels.value->geometry().right() + 1 + 2);

    display.resize(1200, 320);
    // block is reused, since a wider window moves the two labels but must not resize them.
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
        // Points at the test's own counter, so it has to be set before the filter is installed and
        // receives its first paint event.
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            // Returning false passes the event on, so the display is still painted while being
            // counted.
            return false;
        }
    } counter;
    counter.count = &paints;
    display.installEventFilter(&counter);

    for (const Look &look : looks) {
        // Starts from zero for each theme, so only paints that follow this theme change count.
        paints = 0;
        ThemeManager::instance()->setTheme(look.theme);
        QTRY_VERIFY(paints > 0); // the theme change repaints
        const QImage image = display.grab().toImage();
        // The top and bottom rows carry the edge colour. Three pixels down, and two pixels in from
        // the left at half height, the plain background must already show.
        QCOMPARE(image.pixelColor(300, 0), look.edge);
        QCOMPARE(image.pixelColor(300, image.height() - 1), look.edge);
        QCOMPARE(image.pixelColor(300, 3), look.background);
        QCOMPARE(image.pixelColor(2, image.height() / 2), look.background);
    }
}

// Supplies main() with a QApplication. The include after it brings in the moc output, needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDigitalDisplayWidget)
#include "tst_digitaldisplaywidget.moc"
