// The device worker on its real thread, driven through the facade, against
// the meter emulator over TCP and a pseudo-terminal.

#include "tst_devicesupport.h"

#include <algorithm>
#include <climits>
#include <functional>

using Setting = std::function<void(PowerMeterDevice &)>;
// Setting travels through a test data column, which stores its values as QVariant, so the type has
// to be known to the meta-type system.
Q_DECLARE_METATYPE(Setting)

namespace {

// The eleven queries sent after an open, in the order they must reach the meter: five current
// values, then six limits. The tests compare whole lists, so a change of order here or in the
// worker makes them fail.
const QStringList informationQueries = {
    "*IDN?",     "FREQ?",     "OFFS?",     "AVER:COUN?",     "REL?",           "FREQ? MIN",
    "FREQ? MAX", "OFFS? MIN", "OFFS? MAX", "AVER:COUN? MIN", "AVER:COUN? MAX",
};

// Turns raw commands into strings, so they can be compared with informationQueries and a failed
// comparison prints readable text. Latin-1 maps each byte to one character, so nothing is lost.
QStringList asText(const QList<QByteArray> &commands)
{
    QStringList text;
    for (const QByteArray &command : commands)
        text.append(QString::fromLatin1(command));
    return text;
}

// Checks each triple against a plain recomputation: pk and avg over the last
// `count` powers, counted from the latest window start at or before it.
// windowStarts holds (index of the first reading of a window, its count).
void verifyWindows(const QVector<Triple> &received, const QVector<QPair<int, int>> &windowStarts)
{
    for (int i = 0; i < received.size(); ++i) {
        // These values hold for readings before the first window start, or when no start is given:
        // a window of one, in which pk and avg equal the power itself.
        int start = 0;
        int count = 1;
        // The last matching entry wins, so windowStarts must be in ascending order of index.
        for (const auto &window : windowStarts) {
            if (window.first <= i) {
                start = window.first;
                count = window.second;
            }
        }
        // The window is cut at its start while it fills. With a start of 4 and a count of 3,
        // reading 5 covers 4 to 5, because max(4, 3) is 4, and reading 7 covers 5 to 7.
        const int first = std::max(start, i - count + 1);
        double pk = received.at(first).power;
        double sum = 0.0;
        for (int k = first; k <= i; ++k) {
            pk = std::max(pk, received.at(k).power);
            sum += received.at(k).power;
        }
        const double avg = sum / (i - first + 1);
        // A relative comparison, because the worker may add up the powers in another order and
        // differ in the last digits.
        if (!qFuzzyCompare(received.at(i).pk, pk) || !qFuzzyCompare(received.at(i).avg, avg)) {
            // QFAIL leaves this helper only. The calling test is marked as failed but goes on,
            // unless it asks QTest::currentTestFailed() as measurementTriple() does.
            QFAIL(qPrintable(QStringLiteral("reading %1: got pk %2 avg %3, expected pk %4 avg %5")
                                 .arg(i)
                                 .arg(received.at(i).pk)
                                 .arg(received.at(i).avg)
                                 .arg(pk)
                                 .arg(avg)));
        }
    }
}

// Every "READ?" must follow an acknowledged "UNIT:POW DBM" of the same poll.
void verifyReadsFollowUnit(const QList<QByteArray> &commands)
{
    for (int i = 0; i < commands.size(); ++i) {
        if (commands.at(i) == "READ?") {
            // The check looks at the entry directly before, so a setting slipped in between the
            // pair would fail it. Testing i first keeps a READ? at the very start from indexing
            // below zero.
            QVERIFY2(
                i > 0 && commands.at(i - 1) == "UNIT:POW DBM",
                qPrintable(QStringLiteral("READ? at %1 without UNIT:POW DBM before it").arg(i)));
        }
    }
}

} // namespace

// Most tests here take the same path: a fresh MeterBench is started and opened, the device is told
// to do something, settle() waits until the device thread has done it, and then the recorded
// signals and the commands seen by the meter are compared. Calls on the device run on its own
// thread, so a result may be checked only after such a wait. The bench belongs to one data row, so
// rows share no state.
class TestDeviceWorker : public QObject
{
    Q_OBJECT

private slots:
    void informationAfterOpen_data();
    void informationAfterOpen();
    void partialInformation_data();
    void partialInformation();

    void measurementTriple_data();
    void measurementTriple();
    void countIsClampedAndAlwaysSent_data();
    void countIsClampedAndAlwaysSent();
    void countChangeEmptiesWindow_data();
    void countChangeEmptiesWindow();
    void gateIsClampedAndSentOnce_data();
    void gateIsClampedAndSentOnce();
    void gateFallback_data();
    void gateFallback();
    void eachNewLinkIsGivenTheGate_data();
    void eachNewLinkIsGivenTheGate();
    void gateSetsThePollPeriod_data();
    void gateSetsThePollPeriod();
    void startEmptiesTheWindow_data();
    void startEmptiesTheWindow();
    void refusedSettingIsReported_data();
    void refusedSettingIsReported();
    void serialPortOpens8N1AtTheBaudRateAsked_data();
    void serialPortOpens8N1AtTheBaudRateAsked();
    void failingReadingKeepsPolling_data();
    void failingReadingKeepsPolling();
    void pulledCableStopsOnClose_data();
    void pulledCableStopsOnClose();

    void withoutConnection();
    void openEthArguments_data();
    void openEthArguments();

    void zeroingAndCalibration_data();
    void zeroingAndCalibration();
    void lanQuery_data();
    void lanQuery();
    void lanConfiguration_data();
    void lanConfiguration();
    void lanConfigurationValidation_data();
    void lanConfigurationValidation();
};

void TestDeviceWorker::informationAfterOpen_data()
{
    addLinkRows();
}

void TestDeviceWorker::informationAfterOpen()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    // Values unlike the meter's usual ones, which partialInformation() lists, so the settings
    // reported below can only have come from its answers.
    bench.emulator.updateState([](MeterState &s) {
        s.frequencyHz = 2.4e9;
        s.offsetDb = -1.5;
        s.avgCount = 16;
        s.relative = true;
    });

    // openAndSettle() would clear the very signals and commands this test compares, so the link is
    // opened by hand.
    bench.requestOpen();
    // This signal is the last of the information. settle() then catches anything that might still
    // follow it.
    QVERIFY(bench.recorder.waitFor("averageCountRangeReady"));
    QVERIFY(bench.recorder.settle());

    // connected comes first, then what was read, in the order it was read.
    const QStringList expected = {
        "connected",
        "deviceIdnReady(KESTRIN,Meter Emulator,EMU000001,1.0.0)",
        "deviceSettingsReady(2400000000,-1.5,16,true)",
        "frequencyRangeReady(10000000,18000000000)",
        "offsetRangeReady(-100,100)",
        "averageCountRangeReady(1,1024)",
    };
    // Comparing the whole list fixes the order and also shows that nothing came twice and that no
    // error was reported.
    QCOMPARE(bench.recorder.entries(), expected);
    QVERIFY(bench.device.isConnected());

    // The open's own acknowledgement, then every query once, in order; the
    // gate is not asked for and nothing is set.
    QCOMPARE(asText(bench.emulator.receivedCommands()),
             QStringList {"UNIT:POW DBM"} + informationQueries);
}

// A row spoils one answer and says what that does to the signals: entries of missing are left out,
// and replaced turns into replacement. An empty replaced means that there is no substitution.
void TestDeviceWorker::partialInformation_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("replacement");

    const QString idn = QStringLiteral("deviceIdnReady(KESTRIN,Meter Emulator,EMU000001,1.0.0)");
    const QString settings = QStringLiteral("deviceSettingsReady(1000000000,0,1,false)");
    const QString frequency = QStringLiteral("frequencyRangeReady(10000000,18000000000)");
    const QString offset = QStringLiteral("offsetRangeReady(-100,100)");
    const QString counts = QStringLiteral("averageCountRangeReady(1,1024)");
    // The two lengths lie on either side of what is accepted: an identification of 255 characters
    // is reported whole, one of 300 not at all rather than cut short.
    const QByteArray longIdn(300, 'X');
    const QByteArray fittingIdn(255, 'Y');

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s idn silent", name) << link << QByteArray("*IDN?") << MeterFault::silent()
                                             << QStringList {idn} << QString() << QString();
        // A reply of nothing but blanks counts as no identification, so the signal is left out
        // instead of carrying an empty text.
        QTest::addRow("%s idn empty", name)
            << link << QByteArray("*IDN?") << MeterFault::reply("   ") << QStringList {idn}
            << QString() << QString();
        QTest::addRow("%s idn of 300 characters", name)
            << link << QByteArray("*IDN?") << MeterFault::reply(longIdn) << QStringList {idn}
            << QString() << QString();
        QTest::addRow("%s idn of 255 characters", name)
            << link << QByteArray("*IDN?") << MeterFault::reply(fittingIdn) << QStringList() << idn
            << QStringLiteral("deviceIdnReady(%1)").arg(QString::fromLatin1(fittingIdn));
        // REL? is not answered with a number, so "1" does not parse. Frequency, offset, count and
        // relative travel in one signal, so one unreadable value holds back all four.
        QTest::addRow("%s rel answered with a number", name)
            << link << QByteArray("REL?") << MeterFault::reply("1") << QStringList {settings}
            << QString() << QString();
        QTest::addRow("%s frequency failing", name)
            << link << QByteArray("FREQ?") << MeterFault::fail() << QStringList {settings}
            << QString() << QString();
        // A lower limit of 0 reads well as a number but gives no usable range, so the whole range
        // is left out.
        QTest::addRow("%s frequency minimum 0", name)
            << link << QByteArray("FREQ? MIN") << MeterFault::reply("0 GHz")
            << QStringList {frequency} << QString() << QString();
        // 20 GHz lies above the meter's maximum of 18 GHz. Both answers are readable; it is the
        // pair that is refused.
        QTest::addRow("%s frequency minimum above maximum", name)
            << link << QByteArray("FREQ? MIN") << MeterFault::reply("20 GHz")
            << QStringList {frequency} << QString() << QString();
        // The same check from the other end: a maximum of -200 lies below the minimum of -100.
        QTest::addRow("%s offset maximum below minimum", name)
            << link << QByteArray("OFFS? MAX") << MeterFault::reply("-200") << QStringList {offset}
            << QString() << QString();
        QTest::addRow("%s offset minimum silent", name)
            << link << QByteArray("OFFS? MIN") << MeterFault::silent() << QStringList {offset}
            << QString() << QString();
        QTest::addRow("%s count maximum garbage", name)
            << link << QByteArray("AVER:COUN? MAX") << MeterFault::garbage() << QStringList {counts}
            << QString() << QString();
        // 2048 lies above the maximum of 1024, so this range is dropped as well.
        QTest::addRow("%s count minimum above maximum", name)
            << link << QByteArray("AVER:COUN? MIN") << MeterFault::reply("2048")
            << QStringList {counts} << QString() << QString();
        // A limit beyond what an int holds still gives a range, at the largest int.
        QTest::addRow("%s count maximum beyond int", name)
            << link << QByteArray("AVER:COUN? MAX") << MeterFault::reply("4294967295")
            << QStringList() << counts
            << QStringLiteral("averageCountRangeReady(1,%1)").arg(INT_MAX);
    }
}

void TestDeviceWorker::partialInformation()
{
    QFETCH(MeterLink, link);
    QFETCH(QByteArray, query);
    QFETCH(MeterFault, fault);
    QFETCH(QStringList, missing);
    QFETCH(QString, replaced);
    QFETCH(QString, replacement);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    // The fault is set before the open, because the queries go out as soon as the link is up.
    bench.emulator.setFault(query, fault, 1);

    bench.requestOpen();
    // The wait is for connected and not for the last range signal, which in some rows is the one
    // that is missing. settle() covers the rest of the queries.
    QVERIFY(bench.recorder.waitFor("connected"));
    QVERIFY(bench.recorder.settle());

    // Still connected, without errors; only what could not be read is missing.
    QStringList expected = {
        "connected",
        "deviceIdnReady(KESTRIN,Meter Emulator,EMU000001,1.0.0)",
        "deviceSettingsReady(1000000000,0,1,false)",
        "frequencyRangeReady(10000000,18000000000)",
        "offsetRangeReady(-100,100)",
        "averageCountRangeReady(1,1024)",
    };
    // The full list is written out and then reduced, so a row names just what differs from a
    // healthy meter.
    for (const QString &entry : missing)
        expected.removeAll(entry);
    // The entry is swapped in place, so the order is still checked. The text must be in the list,
    // as indexOf() would otherwise give -1, which is no valid position.
    if (!replaced.isEmpty())
        expected.replace(expected.indexOf(replaced), replacement);
    QCOMPARE(bench.recorder.entries(), expected);
    QVERIFY(bench.device.isConnected());

    // Every query was still asked.
    QCOMPARE(asText(bench.emulator.receivedCommands()),
             QStringList {"UNIT:POW DBM"} + informationQueries);
}

void TestDeviceWorker::measurementTriple_data()
{
    addLinkRows();
}

void TestDeviceWorker::measurementTriple()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    // Four falling powers: the highest of any window is its oldest, so a reading that stays too
    // long shows up in pk at once.
    bench.emulator.setReadings({-10, -20, -30, -40});

    // The count goes first, so the window has its full length from the first reading on.
    bench.device.setAvgCount(3);
    bench.device.startMeasurement();
    // Six readings are two more than the script holds, so the window is also checked beyond it.
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 6, deviceWaitMs);
    // Measuring is stopped and settled before the results are read, so the number of readings and
    // the command log no longer change.
    QVERIFY(bench.stopMeasuringAndSettle());

    const QVector<Triple> received = triples(bench.readings);
    // With a count of 3 the fourth reading covers -20, -30 and -40: the peak is -20 and the mean
    // -30. The -10 has left the window; the first three readings still include it.
    const QVector<Triple> expected
        = {{-10, -10, -10}, {-20, -10, -15}, {-30, -10, -20}, {-40, -20, -30}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(received.at(i).power, expected.at(i).power);
        QCOMPARE(received.at(i).pk, expected.at(i).pk);
        QCOMPARE(received.at(i).avg, expected.at(i).avg);
    }
    // Past the script the window goes on sliding over the meter's own signal.
    verifyWindows(received, {{0, 3}});
    // A failure inside verifyWindows() does not end this function, so it is asked for here.
    if (QTest::currentTestFailed())
        return;

    const QList<QByteArray> commands = bench.emulator.receivedCommands();
    // openAndSettle() has cleared the traffic of the open, so the count is the first command left.
    QCOMPARE(commands.first(), QByteArray("AVER:COUN 3"));
    verifyReadsFollowUnit(commands);
    // One reading per READ?, so none was lost on the way and none was reported twice.
    QCOMPARE(countOf(commands, "READ?"), received.size());
    // The recorder does not take measurementReady, so an empty list means that there were no
    // errors or other signals during the run.
    QVERIFY(bench.recorder.entries().isEmpty());
}

// count is what is asked for; window is what must reach the meter and also be used for pk and avg.
void TestDeviceWorker::countIsClampedAndAlwaysSent_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("window");

    for (MeterLink link : allLinks()) {
        // Counts below 1 are raised to 1: both 0 and -5 end as "AVER:COUN 1".
        QTest::addRow("%s zero", linkName(link)) << link << 0 << 1;
        QTest::addRow("%s negative", linkName(link)) << link << -5 << 1;
        // The worker starts at 1: unchanged, but still sent.
        QTest::addRow("%s unchanged one", linkName(link)) << link << 1 << 1;
        QTest::addRow("%s two", linkName(link)) << link << 2 << 2;
        QTest::addRow("%s five", linkName(link)) << link << 5 << 5;
    }
}

void TestDeviceWorker::countIsClampedAndAlwaysSent()
{
    QFETCH(MeterLink, link);
    QFETCH(int, count);
    QFETCH(int, window);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    // The powers go up and down, so a window that is one reading too long or too short gives
    // another peak or mean.
    bench.emulator.setReadings({-1, -7, -3, -9, -2, -8, -4}, true);

    bench.device.setAvgCount(count);
    // The command is checked before measuring starts, since polls would mix with it. The marker
    // sent by commandsBeforeMarker() also proves that the list is complete.
    QCOMPARE(bench.commandsBeforeMarker(),
             QList<QByteArray> {QByteArray("AVER:COUN ") + QByteArray::number(window)});

    bench.device.startMeasurement();
    // Twelve readings are more than twice the largest window of five, so the window fills and then
    // slides.
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 12, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());
    verifyWindows(triples(bench.readings), {{0, window}});
    QVERIFY(bench.recorder.entries().isEmpty());
}

void TestDeviceWorker::countChangeEmptiesWindow_data()
{
    addLinkRows();
}

void TestDeviceWorker::countChangeEmptiesWindow()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    bench.emulator.setReadings({-1, -7, -3, -9, -2, -8, -4}, true);

    // The counts are changed while readings flow; where each change fell is
    // read back from the meter's log, which shows it between two reads.
    bench.device.setAvgCount(3);
    bench.device.startMeasurement();
    // The repeated 3 and 5 must not start a new window, and the final 0 is raised to 1.
    const QList<int> counts = {3, 5, 5, 2, 0};
    for (int count : counts) {
        // Six further readings under each count are more than the largest window of five, so each
        // window fills and slides before the next change.
        const int target = bench.readings.size() + 6;
        QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= target, deviceWaitMs);
        bench.device.setAvgCount(count);
    }
    const int target = bench.readings.size() + 6;
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= target, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());

    // Rebuilds the window starts from the meter's log. The number of reads seen so far is the
    // index of the next reading: a new count after eight reads gives a window that starts at
    // reading 8. The first count comes before any read and gives (0, 3).
    QVector<QPair<int, int>> windowStarts;
    int reads = 0;
    // The worker starts with a count of 1, so the first "AVER:COUN 3" counts as a change.
    int current = 1;
    for (const QByteArray &command : bench.emulator.receivedCommands()) {
        if (command == "READ?") {
            ++reads;
        } else if (command.startsWith("AVER:COUN ")) {
            // "AVER:COUN " has ten characters, so the number begins at position 10.
            const int count = command.mid(10).toInt();
            // Only a different count starts a new window.
            if (count != current)
                windowStarts.append({reads, count});
            current = count;
        }
    }
    QCOMPARE(windowStarts.size(), 4); // 1 -> 3, 3 -> 5, 5 -> 2, 2 -> 1
    // Reads stand for reading indexes only if none of them failed. With this check the starts
    // found in the log fit the list of readings.
    QCOMPARE(reads, bench.readings.size());
    verifyWindows(triples(bench.readings), windowStarts);
}

// gates are set one after the other, and sent is what may reach the meter for them. A gate equal
// to the one last sent on this link must send nothing.
void TestDeviceWorker::gateIsClampedAndSentOnce_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QList<int>>("gates");
    QTest::addColumn<QList<QByteArray>>("sent");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        // 0 and -3 are both raised to 1, so the three calls ask for the same gate and a single
        // command goes out.
        QTest::addRow("%s zero and below become 1 ms", name)
            << link << QList<int> {0, 1, -3} << QList<QByteArray> {"GATE 1mS"};
        QTest::addRow("%s the same gate twice", name)
            << link << QList<int> {7, 7} << QList<QByteArray> {"GATE 7mS"};
        // A new link runs the meter's own gate, whatever the worker had.
        QTest::addRow("%s the gate in force", name)
            << link << QList<int> {5, 5} << QList<QByteArray> {"GATE 5mS"};
        // The 0 becomes 1, which is already in force, so four calls give three commands.
        QTest::addRow("%s down to 1 ms and back", name)
            << link << QList<int> {2, 1, 0, 2}
            << QList<QByteArray> {"GATE 2mS", "GATE 1mS", "GATE 2mS"};
    }
}

void TestDeviceWorker::gateIsClampedAndSentOnce()
{
    QFETCH(MeterLink, link);
    QFETCH(QList<int>, gates);
    QFETCH(QList<QByteArray>, sent);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());

    for (int gate : gates)
        bench.device.setGate(gate);
    // The marker goes out behind the gates, so a command that should not have been sent would be
    // seen here without waiting for a time-out.
    QCOMPARE(bench.commandsBeforeMarker(), sent);

    // Polling runs at the last gate, down to 1 ms.
    bench.device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 20, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());
    QVERIFY(bench.recorder.entries().isEmpty());
}

// inForce is the gate that must be reported after a refusal: the meter's own if it can be read,
// otherwise the one the worker had stored.
void TestDeviceWorker::gateFallback_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<bool>("gateQueryFault");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<int>("inForce");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        // The meter runs 10 ms by then; "GATE 5000mS" is beyond its limit.
        QTest::addRow("%s the meter's gate is read back", name)
            << link << false << MeterFault() << 10;
        QTest::addRow("%s gate query failing keeps the previous", name)
            << link << true << MeterFault::fail() << 7;
        QTest::addRow("%s gate query silent keeps the previous", name)
            << link << true << MeterFault::silent() << 7;
        // A gate of 0 can be read but is not accepted, so the stored 7 stands.
        QTest::addRow("%s gate query zero keeps the previous", name)
            << link << true << MeterFault::reply("0") << 7;
        // 4294967295 does not fit an int. Unlike the upper limit of the count, which is cut to the
        // largest int, it is thrown away.
        QTest::addRow("%s gate query beyond int keeps the previous", name)
            << link << true << MeterFault::reply("4294967295") << 7;
    }
}

void TestDeviceWorker::gateFallback()
{
    QFETCH(MeterLink, link);
    QFETCH(bool, gateQueryFault);
    QFETCH(MeterFault, fault);
    QFETCH(int, inForce);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    bench.device.setGate(7);
    // The 7 must have reached the meter before its state is changed below. Otherwise the command
    // could arrive later and overwrite the 10.
    QVERIFY(bench.recorder.settle());
    // Changed at the meter itself meanwhile.
    bench.emulator.updateState([](MeterState &s) { s.gateMs = 10; });
    if (gateQueryFault)
        bench.emulator.setFault("GATE?", fault, 1);

    // The meter refuses 5000, so the worker asks "GATE?". Read back, the answer is 10; in the rows
    // with a faulty query the 7 from before is reported instead.
    bench.device.setGate(5000);
    QVERIFY(bench.recorder.waitFor("gateReady"));
    QVERIFY(bench.recorder.settle());
    // A refused gate is no error of its own: the gate in force is reported.
    QCOMPARE(bench.recorder.entries(), QStringList {QStringLiteral("gateReady(%1)").arg(inForce)});

    // The gate in force is the one now stored: asking for it sends nothing.
    bench.device.setGate(inForce);
    // Three commands and no fourth: the setGate(inForce) just above found its value already
    // stored. Had the worker kept 5000, another GATE command would be in the list.
    QCOMPARE(bench.commandsBeforeMarker(),
             (QList<QByteArray> {"GATE 7mS", "GATE 5000mS", "GATE?"}));
}

// A gate can equal the worker's stored value and still be unknown to the meter. One row uses the
// initial 5, the other a value set while there was no link.
void TestDeviceWorker::eachNewLinkIsGivenTheGate_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<int>("gateBefore");
    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s the gate the worker starts with", name) << link << 5;
        QTest::addRow("%s a gate set before connecting", name) << link << 40;
    }
}

void TestDeviceWorker::eachNewLinkIsGivenTheGate()
{
    QFETCH(MeterLink, link);
    QFETCH(int, gateBefore);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    // The meter comes with a gate of its own; without a link nothing goes.
    bench.emulator.updateState([](MeterState &s) { s.gateMs = 20; });
    // Without a link the value is stored in the worker and nothing is sent.
    bench.device.setGate(gateBefore);
    const QByteArray command = QByteArray("GATE ") + QByteArray::number(gateBefore) + "mS";

    // The second round repeats the check after a reopen, when the same worker has already sent
    // this gate over the link before.
    for (int round = 0; round < 2; ++round) {
        // Every open closes the link before, and the meter keeps its gate.
        QVERIFY(bench.openAndSettle());
        bench.device.setGate(gateBefore);
        // The first call sends although the worker holds the same value, because this link has not
        // been given it. The second sends nothing, so one command is expected.
        bench.device.setGate(gateBefore);
        QCOMPARE(bench.commandsBeforeMarker(), QList<QByteArray> {command});
        QCOMPARE(bench.emulator.state().gateMs, quint32(gateBefore));
        // The meter goes back to 20, so the second round cannot pass on the value left by the
        // first.
        bench.emulator.updateState([](MeterState &s) { s.gateMs = 20; });
    }
}

// The three ways a gate can come to rule the poll timer: set during polling, stored before the
// link exists, or read back from the meter after a refusal.
enum class GateChange { WhileMeasuring, BeforeConnecting, RefusedByTheMeter };
Q_DECLARE_METATYPE(GateChange)

void TestDeviceWorker::gateSetsThePollPeriod_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<GateChange>("change");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s while measuring", name) << link << GateChange::WhileMeasuring;
        QTest::addRow("%s before connecting", name) << link << GateChange::BeforeConnecting;
        QTest::addRow("%s refused, the meter's own in force", name)
            << link << GateChange::RefusedByTheMeter;
    }
}

void TestDeviceWorker::gateSetsThePollPeriod()
{
    QFETCH(MeterLink, link);
    QFETCH(GateChange, change);

    // Far above the 5 ms the worker starts with; a poll is the pair
    // "UNIT:POW DBM", "READ?".
    const int gateMs = 60;
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    // Set before the open, so the gate is only stored and the polls have to take it from there.
    if (change == GateChange::BeforeConnecting)
        bench.device.setGate(gateMs);
    QVERIFY(bench.openAndSettle());

    if (change == GateChange::BeforeConnecting) {
        bench.device.startMeasurement();
    } else {
        bench.device.startMeasurement();
        // Polling must already run at the old period, so that the change acts on a running timer.
        QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 5, deviceWaitMs);
        if (change == GateChange::RefusedByTheMeter) {
            // Beyond the meter's limit; it reports the gate it runs with.
            bench.emulator.updateState([](MeterState &s) { s.gateMs = gateMs; });
            bench.device.setGate(5000);
        } else {
            bench.device.setGate(gateMs);
        }
    }
    // Matches the setting and the query alike, as both begin with GATE.
    const auto isGateCommand = [](const ReceivedCommand &c) {
        return c.line.startsWith("GATE");
    };
    // The wait counts polls in the meter's log, because readings alone do not tell on which side
    // of the change they fell. Until a GATE command has arrived the search starts at the end of
    // the log, so the count is 0 and the wait goes on.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QVector<ReceivedCommand> log = bench.emulator.commandLog();
            const auto from = change == GateChange::BeforeConnecting
                ? log.cbegin()
                : std::find_if(log.cbegin(), log.cend(), isGateCommand);
            return std::count_if(from, log.cend(),
                                 [](const ReceivedCommand &c) { return c.line == "UNIT:POW DBM"; })
                >= 5;
        }(),
        deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());

    // From the change on, polls are a gate apart (the timer may fire a few
    // percent early).
    const QVector<ReceivedCommand> log = bench.emulator.commandLog();
    auto at = std::find_if(log.cbegin(), log.cend(), isGateCommand);
    if (change == GateChange::BeforeConnecting) {
        // Neither the open nor the start may send the stored gate, so no GATE command is in the
        // log. The first poll then serves as the starting point.
        QVERIFY(at == log.cend());
        at = std::find_if(log.cbegin(), log.cend(),
                          [](const ReceivedCommand &c) { return c.line == "UNIT:POW DBM"; });
    } else {
        QVERIFY(at != log.cend());
        // The gate query of a refused gate belongs to the change.
        if ((at + 1) != log.cend() && (at + 1)->line == "GATE?")
            ++at;
    }
    QStringList gaps;
    bool tooShort = false;
    // Gaps are measured from here by the meter's own clock, so delays on the way to this thread do
    // not matter.
    qint64 last = at->atMs;
    for (auto it = at + 1; it != log.cend(); ++it) {
        // Only the first command of a poll is timed; the READ? behind it belongs to the same poll.
        if (it->line != "UNIT:POW DBM")
            continue;
        gaps << QString::number(it->atMs - last);
        // The bound is 60 * 85 / 100, which is 51 ms: a gap of 51 passes and one of 50 fails.
        // There is no upper bound, since a busy machine may delay a poll.
        tooShort = tooShort || it->atMs - last < gateMs * 85 / 100;
        last = it->atMs;
    }
    // Five polls counted from the first of them leave four gaps, hence the minimum of four. The
    // message lists the gaps, so a failure shows where the timer ran too fast.
    QVERIFY2(gaps.size() >= 4 && !tooShort, qPrintable(gaps.join(" ms, ") + " ms"));
}

void TestDeviceWorker::startEmptiesTheWindow_data()
{
    addLinkRows();
}

void TestDeviceWorker::startEmptiesTheWindow()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    bench.emulator.setReadings({-1, -7, -3, -9, -2, -8, -4}, true);
    bench.device.setAvgCount(4);

    bench.device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 6, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());
    // The first run has settled, so no late reading of it can arrive and this size is the index of
    // the first reading of the second run.
    const int firstRun = bench.readings.size();

    // A new measurement does not average over the previous one's readings.
    bench.device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= firstRun + 6, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());
    const QVector<Triple> received = triples(bench.readings);
    // A window that has just been emptied holds one reading, so its peak and mean are that
    // reading.
    QCOMPARE(received.at(firstRun).pk, received.at(firstRun).power);
    QCOMPARE(received.at(firstRun).avg, received.at(firstRun).power);
    // The count stays at 4 and still a second window begins, so here it is the start that empties
    // the window and not a change of count.
    verifyWindows(received, {{0, 4}, {firstRun, 4}});
}

// A row holds a call on the device, the exact command it must send, the fault the meter answers
// with and the error that must come of it.
void TestDeviceWorker::refusedSettingIsReported_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<int>("code");

    const Setting count = [](PowerMeterDevice &d) {
        d.setAvgCount(8);
    };
    const Setting offset = [](PowerMeterDevice &d) {
        d.setOffset(-2.5);
    };
    const Setting relative = [](PowerMeterDevice &d) {
        d.setRelative(true);
    };
    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        // A failure reply gives STATUS_ERROR_DEVICE, while an answer that is neither a failure nor
        // an acknowledgement gives STATUS_ERROR_PARSE, as the next row shows.
        QTest::addRow("%s count refused", name) << link << count << QByteArray("AVER:COUN 8")
                                                << MeterFault::fail() << STATUS_ERROR_DEVICE;
        QTest::addRow("%s count not acknowledged", name)
            << link << count << QByteArray("AVER:COUN 8") << MeterFault::notAck()
            << STATUS_ERROR_PARSE;
        QTest::addRow("%s offset refused", name) << link << offset << QByteArray("OFFS -2.5")
                                                 << MeterFault::fail() << STATUS_ERROR_DEVICE;
        // A reply of blanks counts as none, without waiting for the time-out.
        QTest::addRow("%s offset answered with blanks", name)
            << link << offset << QByteArray("OFFS -2.5") << MeterFault::reply("  ")
            << STATUS_ERROR_TIMEOUT;
        QTest::addRow("%s relative refused", name) << link << relative << QByteArray("REL ON")
                                                   << MeterFault::fail() << STATUS_ERROR_DEVICE;
        QTest::addRow("%s relative garbage", name) << link << relative << QByteArray("REL ON")
                                                   << MeterFault::garbage() << STATUS_ERROR_PARSE;
    }
}

void TestDeviceWorker::refusedSettingIsReported()
{
    QFETCH(MeterLink, link);
    QFETCH(Setting, setting);
    QFETCH(QByteArray, command);
    QFETCH(MeterFault, fault);
    QFETCH(int, code);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    // Set after openAndSettle(), so the fault can only meet the setting under test.
    bench.emulator.setFault(command, fault, 1);

    // The call returns nothing about the outcome: a refusal comes back later as a signal, which is
    // why it is waited for.
    setting(bench.device);
    QVERIFY(bench.recorder.waitFor("errorOccurred"));
    QVERIFY(bench.recorder.settle());
    // Exactly one error carrying both the number and its name, and no other signal.
    QCOMPARE(bench.recorder.entries(),
             QStringList {QStringLiteral("errorOccurred(%1,%2)")
                              .arg(code)
                              .arg(QString::fromUtf8(meterStatusName(code)))});
    // The refused command appears once, so the worker does not try it again.
    QCOMPARE(bench.emulator.receivedCommands(), QList<QByteArray> {command});
    // A refused setting is no lost link, so the device stays open.
    QVERIFY(bench.device.isConnected());
}

void TestDeviceWorker::serialPortOpens8N1AtTheBaudRateAsked_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("baudRate");

    QTest::newRow("0 means 115200") << 0 << 115200;
    QTest::newRow("9600") << 9600 << 9600;
    QTest::newRow("19200") << 19200 << 19200;
    QTest::newRow("57600") << 57600 << 57600;
    QTest::newRow("115200") << 115200 << 115200;
    QTest::newRow("460800") << 460800 << 460800;
}

// Runs over the pseudo-terminal alone, as a TCP link has no line settings to look at.
void TestDeviceWorker::serialPortOpens8N1AtTheBaudRateAsked()
{
    QFETCH(int, asked);
    QFETCH(int, baudRate);

    MeterBench bench(MeterLink::Pty);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    // requestOpen() has a fixed baud rate, so the port is opened directly with the rate of the
    // row.
    bench.device.open(bench.emulator.ptyPath(), asked);
    QVERIFY(bench.recorder.waitFor("connected"));
    QVERIFY(bench.recorder.settle());

    // Read while the port is open: it gives the terminal its old settings
    // back when it closes.
    const TerminalSettings settings = bench.emulator.terminalSettings();
    // Checked first, because the other fields mean nothing if the settings could not be read.
    QVERIFY(settings.valid);
    QCOMPARE(settings.baudRate, baudRate);
    QCOMPARE(settings.dataBits, 8);
    QCOMPARE(settings.parity, 'N');
    QCOMPARE(settings.stopBits, 1);
    QVERIFY(!settings.hardwareFlowControl);
    QVERIFY(!settings.softwareFlowControl);
}

// times is the number of failures in a row, and each of them must give one report with the same
// code.
void TestDeviceWorker::failingReadingKeepsPolling_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("code");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        // A reading is parsed as a number, so a failure text does not parse.
        QTest::addRow("%s read failing", name)
            << link << QByteArray("READ?") << MeterFault::fail() << 1 << STATUS_ERROR_PARSE;
        QTest::addRow("%s read garbage", name)
            << link << QByteArray("READ?") << MeterFault::garbage() << 1 << STATUS_ERROR_PARSE;
        QTest::addRow("%s read silent", name)
            << link << QByteArray("READ?") << MeterFault::silent() << 1 << STATUS_ERROR_TIMEOUT;
        // Here the first command of the poll fails, so its READ? is not sent at all. The count of
        // reads in the test depends on this.
        QTest::addRow("%s unit refused", name)
            << link << QByteArray("UNIT:POW DBM") << MeterFault::fail() << 1 << STATUS_ERROR_DEVICE;
        // Several failures in a row must neither stop the polling nor be gathered into one report.
        QTest::addRow("%s read failing five times", name)
            << link << QByteArray("READ?") << MeterFault::notAck() << 5 << STATUS_ERROR_PARSE;
    }
}

void TestDeviceWorker::failingReadingKeepsPolling()
{
    QFETCH(MeterLink, link);
    QFETCH(QByteArray, command);
    QFETCH(MeterFault, fault);
    QFETCH(int, times);
    QFETCH(int, code);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    bench.emulator.setReadings({-1, -7, -3, -9, -2, -8, -4}, true);
    bench.emulator.setFault(command, fault, times, 3);

    bench.device.setAvgCount(3);
    bench.device.startMeasurement();
    const QString error = QStringLiteral("errorOccurred(%1,%2)")
                              .arg(code)
                              .arg(QString::fromUtf8(meterStatusName(code)));
    // Waits for all the expected reports, so the readings counted next show that polling went on
    // after the last failure.
    QVERIFY(bench.recorder.waitFor(error, times));
    // Polling goes on after the failures.
    const int after = bench.readings.size() + 5;
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= after, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());

    // One report per failed reading, nothing else.
    QStringList expected;
    for (int i = 0; i < times; ++i)
        expected.append(error);
    QCOMPARE(bench.recorder.entries(), expected);

    // A failed reading leaves the window as it was.
    verifyWindows(triples(bench.readings), {{0, 3}});

    const QList<QByteArray> commands = bench.emulator.receivedCommands();
    verifyReadsFollowUnit(commands);
    // A failed READ? is in the meter's log but gives no reading, so it is added. With 20 readings
    // and 5 failures there must be 25 reads. After a refused unit no READ? was sent, so nothing is
    // added.
    const int failedReads = command == "READ?" ? times : 0;
    QCOMPARE(countOf(commands, "READ?"), bench.readings.size() + failedReads);
}

void TestDeviceWorker::pulledCableStopsOnClose_data()
{
    addLinkRows();
}

void TestDeviceWorker::pulledCableStopsOnClose()
{
    QFETCH(MeterLink, link);
    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());

    // What the application does with an error while measuring: close.
    connect(&bench.device, &PowerMeterDevice::errorOccurred, &bench.device,
            &PowerMeterDevice::close);

    bench.device.startMeasurement();
    // The link is dropped in the middle of polling, so the worker meets the loss during a poll and
    // not while idle.
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 5, deviceWaitMs);
    bench.emulator.dropLinks();
    QVERIFY(bench.recorder.waitFor("disconnected"));
    QVERIFY(bench.recorder.settle());
    QVERIFY(!bench.device.isConnected());

    // Every report names the failure; none comes after the close.
    const QStringList entries = bench.recorder.entries();
    // At least one error and then disconnected. Without this lower bound a silent close would pass
    // the checks below.
    QVERIFY2(entries.size() >= 2, qPrintable(entries.join('\n')));
    QCOMPARE(entries.last(), QStringLiteral("disconnected"));
    // Both codes are accepted, because it depends on the moment of the loss whether the exchange
    // itself fails or the link is already found unusable.
    const QStringList linkLost = {
        QStringLiteral("errorOccurred(-5,STATUS_ERROR_IO)"),
        QStringLiteral("errorOccurred(-3,STATUS_ERROR_INVALID_DEVICE)"),
    };
    // The last entry is left out, as it was compared with disconnected just above.
    for (int i = 0; i < entries.size() - 1; ++i)
        QVERIFY2(linkLost.contains(entries.at(i)), qPrintable(entries.join('\n')));

    // The meter can be opened again once it is back.
    bench.recorder.clear();
    // The connection from errorOccurred to close() is still in place, so an error during this
    // second open would close the device again and fail the final check.
    bench.requestOpen();
    QVERIFY(bench.recorder.waitFor("connected"));
    QVERIFY(bench.recorder.settle());
    QVERIFY(bench.device.isConnected());
}

void TestDeviceWorker::withoutConnection()
{
    // Built without a MeterBench, because no emulator may exist in the first half of the test.
    PowerMeterDevice device;
    SignalRecorder recorder(&device);
    QSignalSpy readings(&device, &PowerMeterDevice::measurementReady);

    device.startMeasurement();
    device.zeroSensorAsync();
    device.calibrate0dBmAsync();
    device.queryEthConfig();
    device.configureEth("192.168.1.20", 4001, "255.255.255.0", "192.168.1.1");
    device.setFrequency(2.4e9);
    device.setOffset(1.0);
    device.setRelative(true);
    device.setAvgCount(4);
    device.setGate(9);
    device.setUpdateInterval(50);
    device.stopMeasurement();
    device.close();
    QVERIFY(recorder.settle());

    // The setters say nothing without a meter; the rest fail at once.
    const QStringList expected = {
        "errorOccurred(-3,STATUS_ERROR_INVALID_DEVICE)",
        "zeroSensorFinished(false)",
        "calibrate0dBmFinished(false)",
        "ethConfigFinished(false,STATUS_ERROR_INVALID_DEVICE)",
        "ethConfigFinished(false,STATUS_ERROR_INVALID_DEVICE)",
    };
    // The five entries stand in the order of the first five calls. Neither the setters nor
    // stopMeasurement() and close() add one, so closing without a link does not report
    // disconnected.
    QCOMPARE(recorder.entries(), expected);
    QVERIFY(!device.isConnected());
    QCOMPARE(readings.size(), 0);

    // Count and gate were kept by the worker; the other values were not.
    MeterEmulator emulator;
    QVERIFY2(emulator.startTcp(), qPrintable(emulator.errorString()));
    emulator.setReadings({-1, -7, -3, -9, -2, -8, -4}, true);
    recorder.clear();
    // The same device now gets its first link, so whatever it kept from the calls above must show
    // in the traffic and in the windows.
    device.openEth("127.0.0.1", emulator.tcpPort());
    QVERIFY(recorder.waitFor("connected"));
    // The information queries may still be running at this point. They do no harm, as the check of
    // the commands at the end lets them through.
    device.setGate(9);
    device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 10, deviceWaitMs);
    device.stopMeasurement();
    QVERIFY(recorder.settle());
    // The count of 4 was set before there was a meter. The windows follow it although no AVER:COUN
    // is sent over this link, which the loop at the end confirms.
    verifyWindows(triples(readings), {{0, 4}});
    // The kept gate is the worker's, not yet the new meter's: asked for, it
    // goes out once.
    const QList<QByteArray> commands = emulator.receivedCommands();
    QCOMPARE(countOf(commands, "GATE 9mS"), 1);
    for (const QByteArray &command : commands) {
        // A list of what is allowed: a frequency, offset, relative or count setting kept from the
        // first half and sent now would fail here.
        QVERIFY2(command == "UNIT:POW DBM" || command == "READ?" || command == "GATE 9mS"
                     || informationQueries.contains(QString::fromLatin1(command)),
                 command.constData());
    }
}

// Addresses have to be four decimal parts with blanks around them at most, and ports have to lie
// from 1 to 65535.
void TestDeviceWorker::openEthArguments_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");

    // Port -1 stands for the emulator's own port.
    QTest::newRow("blanks around the address") << " 127.0.0.1 " << -1 << true;
    // Names are not looked up, not even this one, which would lead to the emulator.
    QTest::newRow("a host name") << "localhost" << -1 << false;
    QTest::newRow("empty") << "" << -1 << false;
    QTest::newRow("five parts") << "127.0.0.1.1" << -1 << false;
    QTest::newRow("a part above 255") << "127.0.0.256" << -1 << false;
    QTest::newRow("ipv6") << "::1" << -1 << false;
    QTest::newRow("port 0") << "127.0.0.1" << 0 << false;
    // The first value beyond 16 bits. Cut to 16 bits it would become 0, and the 70000 in the next
    // row 4464, so the check has to come before any such conversion.
    QTest::newRow("port 65536") << "127.0.0.1" << 65536 << false;
    QTest::newRow("port 70000") << "127.0.0.1" << 70000 << false;
    // It is -5 and not -1, because the test replaces -1 with the emulator's port.
    QTest::newRow("negative port") << "127.0.0.1" << -5 << false;
}

void TestDeviceWorker::openEthArguments()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, accepted);

    MeterBench bench(MeterLink::Tcp);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    bench.device.openEth(address, port == -1 ? int(bench.emulator.tcpPort()) : port);
    // settle() serves both outcomes, so a refused address needs no wait for a connection that will
    // not come.
    QVERIFY(bench.recorder.settle());

    if (accepted) {
        // value(0) gives an empty string for an empty list, so a failed open shows up as a
        // mismatch instead of an access out of range.
        QCOMPARE(bench.recorder.entries().value(0), QStringLiteral("connected"));
        QVERIFY(bench.device.isConnected());
        return;
    }
    QCOMPARE(bench.recorder.entries(),
             QStringList {QStringLiteral("errorOccurred(-2,STATUS_ERROR_INVALID_PARAM)")});
    QVERIFY(!bench.device.isConnected());
    // The meter saw no connection, so the arguments were refused before anything went out to the
    // network.
    QCOMPARE(bench.emulator.connectionCount(), 0);
}

// A selection and not all the combinations: both operations are seen to succeed and to fail, and
// both are run while measuring and while idle.
void TestDeviceWorker::zeroingAndCalibration_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("measuring");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s zeroing while measuring", name) << link << false << false << true;
        QTest::addRow("%s zeroing failing while measuring", name) << link << false << true << true;
        QTest::addRow("%s zeroing while idle", name) << link << false << false << false;
        QTest::addRow("%s calibration while measuring", name) << link << true << false << true;
        QTest::addRow("%s calibration failing while idle", name) << link << true << true << false;
    }
}

void TestDeviceWorker::zeroingAndCalibration()
{
    QFETCH(MeterLink, link);
    QFETCH(bool, calibration);
    QFETCH(bool, fails);
    QFETCH(bool, measuring);

    const int durationMs = 300;
    // The commands are compared whole further down, as one is the beginning of the other.
    const QByteArray command = calibration ? "CAL" : "CAL:ZERO";
    const QString finished = calibration ? "calibrate0dBmFinished" : "zeroSensorFinished";

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    // Both times are set although a row uses one of them, so the table does not have to tell them
    // apart.
    bench.emulator.updateState([durationMs](MeterState &s) {
        s.zeroDurationMs = durationMs;
        s.calibrationDurationMs = durationMs;
    });
    // The failure is delayed by the same time as a success, so the check that nothing was sent
    // meanwhile holds for the failing rows too.
    if (fails)
        bench.emulator.setFault(command, MeterFault::fail().withDelay(durationMs), 1);

    if (measuring) {
        bench.device.startMeasurement();
        QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 3, deviceWaitMs);
    }
    if (calibration)
        bench.device.calibrate0dBmAsync();
    else
        bench.device.zeroSensorAsync();
    // The name alone is waited for, so either outcome ends the wait and a wrong one is shown by
    // the comparison of the entries.
    QVERIFY(bench.recorder.waitFor(finished));
    const int readingsAtEnd = bench.readings.size();
    if (measuring) {
        // Polling resumes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= readingsAtEnd + 3, deviceWaitMs);
    }
    // Called in the idle rows as well. It adds no entry of its own there, as the comparison below
    // confirms.
    QVERIFY(bench.stopMeasuringAndSettle());

    QStringList expected;
    if (fails)
        expected << "errorOccurred(-8,STATUS_ERROR_DEVICE)";
    // On a failure the error comes first and the finished signal with false after it; on success
    // there is the finished signal alone.
    expected << QStringLiteral("%1(%2)").arg(finished, flag(!fails));
    QCOMPARE(bench.recorder.entries(), expected);

    // Nothing was sent while the meter worked; afterwards the next poll.
    const QVector<ReceivedCommand> log = bench.emulator.commandLog();
    const auto at = std::find_if(log.cbegin(), log.cend(),
                                 [&](const ReceivedCommand &c) { return c.line == command; });
    QVERIFY(at != log.cend());
    // Exactly once, so the operation was not repeated, not even after a failure.
    QCOMPARE(int(std::count_if(log.cbegin(), log.cend(),
                               [&](const ReceivedCommand &c) { return c.line == command; })),
             1);
    if (measuring) {
        QVERIFY(at + 1 != log.cend());
        QCOMPARE((at + 1)->line, QByteArray("UNIT:POW DBM"));
        // The two times are whole milliseconds, so a true 300 can show as 299, hence the minus
        // one.
        QVERIFY2(
            (at + 1)->atMs - at->atMs >= durationMs - 1,
            qPrintable(QStringLiteral("next command %1 ms after").arg((at + 1)->atMs - at->atMs)));
    } else {
        // In the idle rows the command is the last in the log, so finishing the operation must not
        // start the polling.
        QVERIFY(at + 1 == log.cend());
        QCOMPARE(bench.readings.size(), 0);
    }
    // The runs are counted in the meter, which tells a real zeroing or calibration from one that
    // was merely acknowledged.
    if (!fails) {
        const MeterState state = bench.emulator.state();
        QCOMPARE(calibration ? state.calibrationRuns : state.zeroRuns, 1);
    }
}

// queriesSent is how far the worker gets through its fixed order of four queries. An empty query
// means that no fault is set.
void TestDeviceWorker::lanQuery_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("queriesSent");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s answered", name)
            << link << QByteArray() << MeterFault()
            << "ethConfigReady(192.168.1.1,4001,255.255.255.0,192.168.1.254)" << 4;
        // The gateway is third in the order, so the port is no longer asked for and three queries
        // are sent. An address is expected here, so the failure text ends as a parse error.
        QTest::addRow("%s gateway failing", name)
            << link << QByteArray("COMM:LAN:GATE?") << MeterFault::fail()
            << "ethConfigFinished(false,STATUS_ERROR_PARSE)" << 3;
        // The mask is second, so the worker gives up after two queries.
        QTest::addRow("%s mask silent", name)
            << link << QByteArray("COMM:LAN:SUBN?") << MeterFault::silent()
            << "ethConfigFinished(false,STATUS_ERROR_TIMEOUT)" << 2;
        // 70000 is above 65535. The port comes last, so all four queries have gone out by the time
        // it is refused, and the three good answers are not reported either.
        QTest::addRow("%s port out of range", name)
            << link << QByteArray("COMM:LAN:PORT?") << MeterFault::reply("70000")
            << "ethConfigFinished(false,STATUS_ERROR_PARSE)" << 4;
    }
}

void TestDeviceWorker::lanQuery()
{
    QFETCH(MeterLink, link);
    QFETCH(QByteArray, query);
    QFETCH(MeterFault, fault);
    QFETCH(QString, result);
    QFETCH(int, queriesSent);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    if (!query.isEmpty())
        bench.emulator.setFault(query, fault, 1);

    bench.device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 3, deviceWaitMs);
    bench.device.queryEthConfig();
    // Waits for the name before the bracket, ethConfigReady or ethConfigFinished, so wrong
    // contents fail at once in the comparison below instead of using up the time limit.
    QVERIFY(bench.recorder.waitFor(result.left(result.indexOf('('))));
    const int readingsAtEnd = bench.readings.size();
    // Polling must pick up again after the query, whether it was answered or not.
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= readingsAtEnd + 3, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());

    // A failed query is reported only through its answer, not as an error.
    QCOMPARE(bench.recorder.entries(), QStringList {result});

    // The log also holds the polls made before and after, so the LAN commands are picked out
    // before their order is compared.
    QList<QByteArray> lan;
    for (const QByteArray &command : bench.emulator.receivedCommands()) {
        if (command.startsWith("COMM:LAN:"))
            lan.append(command);
    }
    const QList<QByteArray> order
        = {"COMM:LAN:IP?", "COMM:LAN:SUBN?", "COMM:LAN:GATE?", "COMM:LAN:PORT?"};
    // The first queriesSent entries of the order: a query sent after the failing one would make
    // the list too long.
    QCOMPARE(lan, order.mid(0, queriesSent));
}

// Here a failure gives two signals, an error and then the answer, whereas a failed LAN query gives
// the answer alone.
void TestDeviceWorker::lanConfiguration_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("commandsSent");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        QTest::addRow("%s applied", name)
            << link << QByteArray() << MeterFault()
            << QStringList {"ethConfigFinished(true,STATUS_NOERROR)"} << 4;
        // A setting the meter does not answer counts as applied.
        QTest::addRow("%s port unanswered", name)
            << link << QByteArray("COMM:LAN:PORT*") << MeterFault::silent()
            << QStringList {"ethConfigFinished(true,STATUS_NOERROR)"} << 4;
        // The mask is the second setting, so the gateway and the address are not sent once it is
        // refused.
        QTest::addRow("%s mask refused", name)
            << link << QByteArray("COMM:LAN:SUBN*") << MeterFault::fail()
            << QStringList {"errorOccurred(-8,STATUS_ERROR_DEVICE)",
                            "ethConfigFinished(false,STATUS_ERROR_DEVICE)"}
            << 2;
        // The address goes last, so all four settings have been sent by the time this failure
        // appears.
        QTest::addRow("%s address not acknowledged", name)
            << link << QByteArray("COMM:LAN:IP*") << MeterFault::notAck()
            << QStringList {"errorOccurred(-7,STATUS_ERROR_PARSE)",
                            "ethConfigFinished(false,STATUS_ERROR_PARSE)"}
            << 4;
    }
}

void TestDeviceWorker::lanConfiguration()
{
    QFETCH(MeterLink, link);
    QFETCH(QByteArray, command);
    QFETCH(MeterFault, fault);
    QFETCH(QStringList, result);
    QFETCH(int, commandsSent);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());
    if (!command.isEmpty())
        bench.emulator.setFault(command, fault, 1);

    bench.device.startMeasurement();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= 3, deviceWaitMs);
    // All four values differ from those the meter reports in lanQuery_data(), so one that was not
    // applied would show in the state below.
    bench.device.configureEth("10.1.2.3", 5025, "255.255.0.0", "10.1.0.1");
    QVERIFY(bench.recorder.waitFor("ethConfigFinished"));
    const int readingsAtEnd = bench.readings.size();
    QTRY_VERIFY_WITH_TIMEOUT(bench.readings.size() >= readingsAtEnd + 3, deviceWaitMs);
    QVERIFY(bench.stopMeasuringAndSettle());
    QCOMPARE(bench.recorder.entries(), result);

    QList<QByteArray> lan;
    for (const QByteArray &sent : bench.emulator.receivedCommands()) {
        if (sent.startsWith("COMM:LAN:"))
            lan.append(sent);
    }
    const QList<QByteArray> order = {"COMM:LAN:PORT 5025", "COMM:LAN:SUBN 255.255.0.0",
                                     "COMM:LAN:GATE 10.1.0.1", "COMM:LAN:IP 10.1.2.3"};
    QCOMPARE(lan, order.mid(0, commandsSent));
    // A single entry means success, since the failing rows report two. Only then are all four
    // values expected in the meter, also in the row where the port was set without an answer.
    if (result.size() == 1) {
        const MeterState state = bench.emulator.state();
        QCOMPARE(state.lanAddress, 0x0A010203u);
        QCOMPARE(state.lanMask, 0xFFFF0000u);
        QCOMPARE(state.lanGateway, 0x0A010001u);
        QCOMPARE(state.lanPort, quint16(5025));
    }
}

// In each refused row just one value is wrong, so none of them can be refused on account of
// another.
void TestDeviceWorker::lanConfigurationValidation_data()
{
    QTest::addColumn<MeterLink>("link");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("accepted");

    for (MeterLink link : allLinks()) {
        const char *name = linkName(link);
        // Blanks and tabs around a part are dropped. The expected commands carry the bare values,
        // so the trimmed text is what gets sent.
        QTest::addRow("%s blanks around the parts", name)
            << link << " 10.0.0.5 " << 4001 << "\t255.0.0.0"
            << "10.0.0.1  " << true;
        QTest::addRow("%s gateway of three parts", name)
            << link << "10.0.0.5" << 4001 << "255.0.0.0"
            << "10.0.0" << false;
        QTest::addRow("%s port 0", name) << link << "10.0.0.5" << 0 << "255.0.0.0"
                                         << "10.0.0.1" << false;
        QTest::addRow("%s port 70000", name) << link << "10.0.0.5" << 70000 << "255.0.0.0"
                                             << "10.0.0.1" << false;
        QTest::addRow("%s address part above 255", name)
            << link << "192.168.1.256" << 4001 << "255.0.0.0"
            << "10.0.0.1" << false;
        // A blank inside an address is not dropped, unlike those at its ends, and makes it
        // invalid.
        QTest::addRow("%s address with a blank inside", name)
            << link << "192. 168.1.10" << 4001 << "255.0.0.0"
            << "10.0.0.1" << false;
        QTest::addRow("%s empty mask", name) << link << "10.0.0.5" << 4001 << ""
                                             << "10.0.0.1" << false;
        QTest::addRow("%s gateway with text behind", name)
            << link << "10.0.0.5" << 4001 << "255.0.0.0"
            << "10.0.0.1x" << false;
    }
}

// The device is left idle here, because commandsBeforeMarker() would otherwise pick up the polls
// as well.
void TestDeviceWorker::lanConfigurationValidation()
{
    QFETCH(MeterLink, link);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, accepted);

    MeterBench bench(link);
    QVERIFY2(bench.start(), qPrintable(bench.emulator.errorString()));
    QVERIFY(bench.openAndSettle());

    bench.device.configureEth(address, port, mask, gateway);
    QVERIFY(bench.recorder.waitFor("ethConfigFinished"));
    const QList<QByteArray> sent = bench.commandsBeforeMarker();
    if (accepted) {
        QCOMPARE(bench.recorder.entries(), QStringList {"ethConfigFinished(true,STATUS_NOERROR)"});
        // Port, mask, gateway and then the address, the same order as in lanConfiguration().
        QCOMPARE(sent,
                 (QList<QByteArray> {"COMM:LAN:PORT 4001", "COMM:LAN:SUBN 255.0.0.0",
                                     "COMM:LAN:GATE 10.0.0.1", "COMM:LAN:IP 10.0.0.5"}));
        return;
    }
    // No errorOccurred comes with it: values refused before sending are reported through the
    // answer alone.
    QCOMPARE(bench.recorder.entries(),
             QStringList {"ethConfigFinished(false,STATUS_ERROR_INVALID_PARAM)"});
    // One bad value must keep all four settings from being sent. The message may be evaluated even
    // when the check passes, and first() must not be called on an empty list, hence the condition.
    QVERIFY2(sent.isEmpty(), sent.isEmpty() ? "" : sent.first().constData());
}

// A core application without a display is enough, as no widgets are used. The event loop it
// provides is what brings the signals of the device thread to the recorder.
QTEST_GUILESS_MAIN(TestDeviceWorker)
#include "tst_deviceworker.moc"
