// The meter's commands and queries on the wire, over TCP and over a
// pseudo-terminal, against the emulator.

#include "emulatorlink.h"
#include "metercommands.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using Command = std::function<MeterStatus(MeterHandle **)>;
using Query = std::function<MeterStatus(MeterHandle **, double *)>;
// The data tables hold callables as cells, and Qt Test stores cells by metatype, so both function
// types are declared before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Query)

namespace {

// Packs four parts with the first in the highest byte, so ip(10, 1, 2, 3) is 0x0A010203, the form
// the LAN calls take and give. The parts are not masked: one above 255 would spill into its
// neighbour.
constexpr quint32 ip(quint32 a, quint32 b, quint32 c, quint32 d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Adapts a getter with any numeric output type to the Query signature, so that one table can hold
// them all. A double represents each 32-bit integer exactly, so even 4294967295 passes through
// unchanged.
template<typename T> Query asDouble(MeterStatus (*query)(MeterHandle **, T *))
{
    return [query](MeterHandle **slot, double *value) {
        T result {};
        const MeterStatus status = query(slot, &result);
        // Copies the result only on success. On failure the caller's variable keeps its old
        // content, which queries() checks with a marker value.
        if (status == STATUS_NOERROR)
            *value = double(result);
        return status;
    };
}

} // namespace

// Each test builds its own EmulatorLink, opens it, prepares the emulator's state or faults, and
// calls the library through the handle. It then compares three things: the returned status, the
// outputs, and what the emulator logged as received. Since no emulator is shared between tests or
// rows, the log can be compared exactly and faults cannot leak into the next row.
class TestMeterCommands : public QObject
{
    Q_OBJECT

private slots:
    // Rows added here are global: Qt Test runs each test function once per link row, combined with
    // that function's own rows. The tests pick up the current one with QFETCH_GLOBAL.
    void initTestCase_data() { addLinkRows(); }

    void settingCommands_data();
    void settingCommands();
    void queries_data();
    void queries();
    void queriesRefuseMissingOutputOrLink();
    void identity_data();
    void identity();
    void readingSendsUnitThenRead();
    void lanSettingsAreSentInOrder();
    void lanSettingsStopAtTheFirstFailure();
    void lanQuery();
    void lanQueryStopsAtTheFirstFailure();
};

// Each row pairs a call with the exact text it must put on the wire, without the line end, and the
// status it must return. An empty wire means that nothing at all may be sent.
void TestMeterCommands::settingCommands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("status");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These helpers bind the argument and leave only the handle slot open. They capture by value
    // because the command runs in settingCommands(), long after this function has returned.
    auto frequency = [](double hz) {
        return Command([hz](MeterHandle **s) { return meterSetFrequency(s, hz); });
    };
    auto offset = [](double db) {
        return Command([db](MeterHandle **s) { return meterSetOffset(s, db); });
    };
    auto average = [](int n) {
        return Command([n](MeterHandle **s) { return meterSetAvgCount(s, n); });
    };
    auto gate = [](int ms) {
        return Command([ms](MeterHandle **s) { return meterSetGate(s, ms); });
    };
    auto relative = [](int on) {
        return Command([on](MeterHandle **s) { return meterSetRelative(s, on); });
    };

    // Frequencies go in as hertz and out as gigahertz in plain decimals without trailing zeros:
    // 1e9 becomes "1GHz" and 1e7 becomes "0.01GHz", not an exponent form.
    QTest::newRow("frequency 1 GHz") << frequency(1e9) << QByteArray("FREQ 1GHz") << STATUS_NOERROR;
    QTest::newRow("frequency 2.412 GHz")
        << frequency(2.412e9) << QByteArray("FREQ 2.412GHz") << STATUS_NOERROR;
    QTest::newRow("frequency 10 MHz")
        << frequency(1e7) << QByteArray("FREQ 0.01GHz") << STATUS_NOERROR;
    QTest::newRow("frequency 0") << frequency(0) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    QTest::newRow("frequency negative")
        << frequency(-1e9) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    // NaN compares false with everything, so a plain "hz <= 0" test would let it through to the
    // wire. This row and the one for the offset keep that case covered.
    QTest::newRow("frequency not a number")
        << frequency(nan) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    QTest::newRow("offset 0") << offset(0) << QByteArray("OFFS 0") << STATUS_NOERROR;
    // At six decimals -1e-7 rounds to zero, and the text must then be "0", without a minus sign or
    // an exponent.
    QTest::newRow("offset below six decimals")
        << offset(-1e-7) << QByteArray("OFFS 0") << STATUS_NOERROR;
    QTest::newRow("offset 10.25") << offset(10.25) << QByteArray("OFFS 10.25") << STATUS_NOERROR;
    QTest::newRow("offset -1.5") << offset(-1.5) << QByteArray("OFFS -1.5") << STATUS_NOERROR;
    QTest::newRow("offset not a number")
        << offset(nan) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    QTest::newRow("averaging 16") << average(16) << QByteArray("AVER:COUN 16") << STATUS_NOERROR;
    QTest::newRow("averaging 0") << average(0) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    // The library refuses a count of 0 by itself, but the upper limit belongs to the meter: 5000
    // is sent, and the meter's refusal comes back as STATUS_ERROR_DEVICE.
    QTest::newRow("averaging beyond the meter's limit")
        << average(5000) << QByteArray("AVER:COUN 5000") << STATUS_ERROR_DEVICE;
    QTest::newRow("gate 5") << gate(5) << QByteArray("GATE 5mS") << STATUS_NOERROR;
    QTest::newRow("gate 0") << gate(0) << QByteArray() << STATUS_ERROR_INVALID_PARAM;
    QTest::newRow("relative on") << relative(1) << QByteArray("REL ON") << STATUS_NOERROR;
    QTest::newRow("relative any non-zero") << relative(7) << QByteArray("REL ON") << STATUS_NOERROR;
    QTest::newRow("relative off") << relative(0) << QByteArray("REL OFF") << STATUS_NOERROR;
    QTest::newRow("zeroing") << Command(meterZeroSensor) << QByteArray("CAL:ZERO")
                             << STATUS_NOERROR;
    QTest::newRow("calibration") << Command(meterCalibrate0dBm) << QByteArray("CAL")
                                 << STATUS_NOERROR;
}

void TestMeterCommands::settingCommands()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(Command, command);
    QFETCH(QByteArray, wire);
    QFETCH(int, status);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // Shortens both operations to 50 ms, so the zeroing and calibration rows get their answer
    // quickly on each link.
    meter.emulator.updateState([](MeterState &state) {
        state.zeroDurationMs = 50;
        state.calibrationDurationMs = 50;
    });

    COMPARE_STATUS(command(&meter.handle), status);
    // The comparison covers the whole byte log, so it depends on the log being empty once start()
    // has returned. A sent command ends in exactly one '\n'; a refused one leaves no bytes, not
    // even the line end.
    QCOMPARE(meter.emulator.receivedBytes(), wire.isEmpty() ? QByteArray() : wire + '\n');
}

// Each row scripts the meter's reply to one query and gives the number expected from it. In rows
// that fail, the 0.0 in the value column is only a filler: queries() then expects the output to be
// untouched.
void TestMeterCommands::queries_data()
{
    QTest::addColumn<Query>("query");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("value");

    const Query frequency = asDouble(meterGetFrequency);
    const Query count = asDouble(meterGetAvgCount);
    const Query relative = asDouble(meterGetRelative);

    // The unit in the reply decides the scale: "1500 MHz" gives 1.5e9 Hz, while a number without a
    // unit, such as "2.4", counts as gigahertz and gives 2.4e9 Hz.
    QTest::newRow("frequency in MHz")
        << frequency << QByteArray("FREQ?") << QByteArray("1500 MHz") << STATUS_NOERROR << 1.5e9;
    QTest::newRow("frequency, bare GHz")
        << frequency << QByteArray("FREQ?") << QByteArray("2.4") << STATUS_NOERROR << 2.4e9;
    QTest::newRow("frequency minimum") << asDouble(meterGetFrequencyMin) << QByteArray("FREQ? MIN")
                                       << QByteArray("10 MHz") << STATUS_NOERROR << 1e7;
    // The unit may follow the number without a blank and in any of these spellings of case:
    // "18GHZ" is still 1.8e10 Hz.
    QTest::newRow("frequency maximum") << asDouble(meterGetFrequencyMax) << QByteArray("FREQ? MAX")
                                       << QByteArray("18GHZ") << STATUS_NOERROR << 1.8e10;
    QTest::newRow("frequency without number")
        << frequency << QByteArray("FREQ?") << QByteArray("FAIL") << STATUS_ERROR_PARSE << 0.0;
    QTest::newRow("offset") << asDouble(meterGetOffset) << QByteArray("OFFS?")
                            << QByteArray("-1.5 dB") << STATUS_NOERROR << -1.5;
    QTest::newRow("offset minimum") << asDouble(meterGetOffsetMin) << QByteArray("OFFS? MIN")
                                    << QByteArray("-100") << STATUS_NOERROR << -100.0;
    QTest::newRow("offset maximum") << asDouble(meterGetOffsetMax) << QByteArray("OFFS? MAX")
                                    << QByteArray("100") << STATUS_NOERROR << 100.0;
    // A fractional count is rounded to the nearest whole number, so 9.5 gives 10, where truncation
    // would give 9.
    QTest::newRow("averaging rounded")
        << count << QByteArray("AVER:COUN?") << QByteArray("9.5") << STATUS_NOERROR << 10.0;
    QTest::newRow("averaging negative")
        << count << QByteArray("AVER:COUN?") << QByteArray("-1") << STATUS_ERROR_PARSE << 0.0;
    QTest::newRow("averaging too large")
        << count << QByteArray("AVER:COUN?") << QByteArray("5e9") << STATUS_ERROR_PARSE << 0.0;
    // 3000000000 would fit an unsigned 32-bit number but exceeds the int maximum of 2147483647.
    // The current count is returned as an int, so the reply must fail to parse instead of wrapping
    // to a negative count.
    QTest::newRow("averaging beyond int") << count << QByteArray("AVER:COUN?")
                                          << QByteArray("3000000000") << STATUS_ERROR_PARSE << 0.0;
    QTest::newRow("averaging minimum")
        << asDouble(meterGetAvgCountMin) << QByteArray("AVER:COUN? MIN") << QByteArray("1")
        << STATUS_NOERROR << 1.0;
    // Unlike the current count, the maximum has to cover the full unsigned 32-bit range, up to
    // 4294967295.
    QTest::newRow("averaging maximum, full range")
        << asDouble(meterGetAvgCountMax) << QByteArray("AVER:COUN? MAX") << QByteArray("4294967295")
        << STATUS_NOERROR << 4294967295.0;
    QTest::newRow("gate") << asDouble(meterGetGate) << QByteArray("GATE?") << QByteArray("10")
                          << STATUS_NOERROR << 10.0;
    QTest::newRow("gate garbage") << asDouble(meterGetGate) << QByteArray("GATE?")
                                  << QByteArray("#?!") << STATUS_ERROR_PARSE << 0.0;
    // The words are matched without regard to case, but only the words count: the next rows accept
    // "OFF" and refuse a plain "1".
    QTest::newRow("relative on") << relative << QByteArray("REL?") << QByteArray("on")
                                 << STATUS_NOERROR << 1.0;
    QTest::newRow("relative off") << relative << QByteArray("REL?") << QByteArray("OFF")
                                  << STATUS_NOERROR << 0.0;
    QTest::newRow("relative as number")
        << relative << QByteArray("REL?") << QByteArray("1") << STATUS_ERROR_PARSE << 0.0;
    // With 1 as its second argument meterRead sends "READ:REL?" alone. An absolute reading sends a
    // unit command first, as readingSendsUnitThenRead() shows.
    QTest::newRow("relative reading")
        << Query([](MeterHandle **s, double *v) { return meterRead(s, 1, v); })
        << QByteArray("READ:REL?") << QByteArray("-3.25 dB") << STATUS_NOERROR << -3.25;
    // Here the caller supplies the query text. This lambda writes its output whatever the status,
    // unlike asDouble, so it suits only rows that expect success.
    QTest::newRow("count through the generic query") << Query([](MeterHandle **s, double *v) {
        unsigned n = 0;
        const MeterStatus status = meterQueryCount(s, "GATE? MAX", &n);
        *v = n;
        return status;
    }) << QByteArray("GATE? MAX") << QByteArray("1000")
                                                     << STATUS_NOERROR << 1000.0;
}

void TestMeterCommands::queries()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(Query, query);
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(double, value);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The fault is keyed by the expected wire text, so the scripted reply comes only if the
    // library sends exactly that query. The CR LF ending adds a check that neither character
    // disturbs the parsing.
    meter.emulator.setFault(wire, MeterFault::reply(reply).withLineEnd(MeterFault::CrLf));

    // An arbitrary marker that no row expects as a value. If the query fails, it must still be
    // there afterwards.
    double result = 12345;
    COMPARE_STATUS(query(&meter.handle, &result), status);
    QCOMPARE(result, status == STATUS_NOERROR ? value : 12345.0);
    QCOMPARE(meter.emulator.receivedBytes(), wire + '\n');
}

// Checks the refusals in two groups: first bad arguments on a working link, then good arguments
// without a link. Only one thing is wrong in each call, so the status can have just one cause.
void TestMeterCommands::queriesRefuseMissingOutputOrLink()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    MeterHandle **slot = &meter.handle;

    COMPARE_STATUS(meterGetFrequency(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetFrequencyMin(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetFrequencyMax(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetOffset(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetOffsetMin(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetOffsetMax(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetAvgCount(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetAvgCountMin(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetAvgCountMax(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetGate(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterGetRelative(slot, nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterQueryCount(slot, "GATE?", nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterRead(slot, 0, nullptr), STATUS_ERROR_INVALID_PARAM);
    double value = 0;
    // The second argument selects the kind of reading, and only 0 and 1 are accepted; it is not
    // treated as a plain true or false.
    COMPARE_STATUS(meterRead(slot, 2, &value), STATUS_ERROR_INVALID_PARAM);
    char buffer[8];
    COMPARE_STATUS(meterQueryIdn(slot, nullptr, 8), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterQueryIdn(slot, buffer, 0), STATUS_ERROR_INVALID_PARAM);
    quint32 address = 0;
    quint16 port = 0;
    // One missing output refuses the whole call before its first query. The same variable can
    // stand in for the other outputs because none of them is to be written.
    COMPARE_STATUS(meterGetLanConfig(slot, &address, &address, nullptr, &address),
                   STATUS_ERROR_INVALID_PARAM);
    // Port 0 is refused up front, so a bad value cannot leave the meter with only some of its LAN
    // settings changed.
    COMPARE_STATUS(meterSetLanConfig(slot, ip(10, 0, 0, 2), ip(255, 0, 0, 0), 0, ip(10, 0, 0, 1)),
                   STATUS_ERROR_INVALID_PARAM);
    // Shows that every refusal so far came before anything was sent, including the unit command
    // that would open an absolute reading.
    QCOMPARE(meter.emulator.commandCount(), 0);

    // A slot holding a null handle and a null slot pointer, as in the last call of this test, are
    // both reported as STATUS_ERROR_INVALID_DEVICE rather than as a bad parameter.
    MeterHandle *empty = nullptr;
    COMPARE_STATUS(meterGetFrequency(&empty, &value), STATUS_ERROR_INVALID_DEVICE);
    COMPARE_STATUS(meterQueryIdn(&empty, buffer, 8), STATUS_ERROR_INVALID_DEVICE);
    COMPARE_STATUS(meterRead(&empty, 0, &value), STATUS_ERROR_INVALID_DEVICE);
    COMPARE_STATUS(meterGetLanConfig(&empty, &address, &address, &port, &address),
                   STATUS_ERROR_INVALID_DEVICE);
    COMPARE_STATUS(meterSetFrequency(nullptr, 1e9), STATUS_ERROR_INVALID_DEVICE);
}

// The size column is the buffer size told to the library, and "copied" is what the buffer must
// read as a C string afterwards.
void TestMeterCommands::identity_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("copied");

    // Both non-ASCII letters take two bytes each in UTF-8, so any conversion through a one-byte
    // character set would change the result.
    const QByteArray utf8 = QStringLiteral("K\u00e9strin \u03a9-Meter,1").toUtf8();
    QTest::newRow("plain") << QByteArray("KESTRIN,PM,1,1.0") << 256 << STATUS_NOERROR
                           << QByteArray("KESTRIN,PM,1,1.0");
    QTest::newRow("blanks around")
        << QByteArray("  KESTRIN  ") << 256 << STATUS_NOERROR << QByteArray("KESTRIN");
    QTest::newRow("utf-8 bytes unchanged") << utf8 << 256 << STATUS_NOERROR << utf8;
    // The size includes the terminating NUL: 255 bytes plus NUL fill 256 exactly. In the next row
    // 300 bytes are cut to 255 and the status says so, yet the buffer is still a valid string.
    QTest::newRow("255 bytes fit")
        << QByteArray(255, 'A') << 256 << STATUS_NOERROR << QByteArray(255, 'A');
    QTest::newRow("300 bytes into 256")
        << QByteArray(300, 'B') << 256 << STATUS_ERROR_BUFFER_SMALL << QByteArray(255, 'B');
    QTest::newRow("size 1 holds the NUL only")
        << QByteArray("ABC") << 1 << STATUS_ERROR_BUFFER_SMALL << QByteArray();
    // With nothing to identify it, the query runs into its time-out, and the buffer must keep the
    // text it held before the call.
    QTest::newRow("empty identity")
        << QByteArray() << 256 << STATUS_ERROR_TIMEOUT << QByteArray("untouched");
}

void TestMeterCommands::identity()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(QByteArray, identity);
    QFETCH(int, size);
    QFETCH(int, status);
    QFETCH(QByteArray, copied);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.updateState([&](MeterState &state) { state.identity = identity; });

    // The buffer is larger than any size in the table and filled with 'Z' behind a known text. A
    // forgotten terminator therefore shows up as extra characters after the expected string, and
    // an untouched buffer still reads "untouched".
    char buffer[400];
    std::memset(buffer, 'Z', sizeof buffer);
    std::strcpy(buffer, "untouched");
    COMPARE_STATUS(meterQueryIdn(&meter.handle, buffer, size), status);
    QCOMPARE(QByteArray(buffer), copied);
    QCOMPARE(meter.emulator.receivedBytes(), QByteArray("*IDN?\n"));
}

void TestMeterCommands::readingSendsUnitThenRead()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.setReadings({-23.5, -7.25});

    double value = 0;
    COMPARE_STATUS(meterRead(&meter.handle, 0, &value), STATUS_NOERROR);
    QCOMPARE(value, -23.5);
    // The first reading came from the script as a bare number. This one is replaced once by a
    // reply carrying its unit, which must parse to the same kind of value.
    meter.emulator.setFault("READ?", MeterFault::reply("-7.25 dBm"), 1);
    COMPARE_STATUS(meterRead(&meter.handle, 0, &value), STATUS_NOERROR);
    QCOMPARE(value, -7.25);
    // The unit command precedes each reading, not just the first one on a link, so a unit changed
    // in between cannot distort the value.
    QCOMPARE(meter.emulator.receivedBytes(),
             QByteArray("UNIT:POW DBM\nREAD?\nUNIT:POW DBM\nREAD?\n"));

    // A refused unit ends the reading before "READ?".
    meter.emulator.clearReceived();
    meter.emulator.setFault("UNIT:POW DBM", MeterFault::fail(), 1);
    value = 99;
    COMPARE_STATUS(meterRead(&meter.handle, 0, &value), STATUS_ERROR_DEVICE);
    QCOMPARE(value, 99.0);
    QCOMPARE(meter.emulator.receivedCommands(), QList<QByteArray> {"UNIT:POW DBM"});
}

void TestMeterCommands::lanSettingsAreSentInOrder()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The unanswered port command uses up the whole time-out, so a short one keeps the test quick.
    meter.handle->timeoutMs = 200;
    // A meter that takes the port without answering: the time-out counts as
    // applied and the rest still goes out.
    meter.emulator.setFault("COMM:LAN:PORT *", MeterFault::silent());

    COMPARE_STATUS(meterSetLanConfig(&meter.handle, ip(10, 1, 2, 3), ip(255, 255, 0, 0), 5025,
                                     ip(10, 1, 0, 254)),
                   STATUS_NOERROR);
    // The wire order differs from the parameter order, which is address, mask, port, gateway. The
    // port goes first and the address last.
    const QList<QByteArray> expected = {"COMM:LAN:PORT 5025", "COMM:LAN:SUBN 255.255.0.0",
                                        "COMM:LAN:GATE 10.1.0.254", "COMM:LAN:IP 10.1.2.3"};
    // With the short bound a busy meter may still be taking the last command.
    QTRY_COMPARE_WITH_TIMEOUT(meter.emulator.receivedCommands(), expected, 10000);
    // The emulator's state confirms that the values were really taken over, the port included: a
    // silent fault suppresses the answer, not the effect.
    const MeterState state = meter.emulator.state();
    QCOMPARE(state.lanPort, quint16(5025));
    QCOMPARE(state.lanMask, ip(255, 255, 0, 0));
    QCOMPARE(state.lanGateway, ip(10, 1, 0, 254));
    QCOMPARE(state.lanAddress, ip(10, 1, 2, 3));
}

void TestMeterCommands::lanSettingsStopAtTheFirstFailure()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());

    // Refuses the mask once. The port before it has already been accepted and is not taken back;
    // the gateway and the address must not follow.
    meter.emulator.setFault("COMM:LAN:SUBN *", MeterFault::fail(), 1);
    COMPARE_STATUS(meterSetLanConfig(&meter.handle, ip(10, 1, 2, 3), ip(255, 255, 0, 0), 5025,
                                     ip(10, 1, 0, 254)),
                   STATUS_ERROR_DEVICE);
    const QList<QByteArray> expected = {"COMM:LAN:PORT 5025", "COMM:LAN:SUBN 255.255.0.0"};
    QCOMPARE(meter.emulator.receivedCommands(), expected);

    // A link lost in the middle fails the sequence.
    meter.emulator.clearReceived();
    // The mask fault was good for one use, so this second run gets past it and loses the link at
    // the gateway. Unlike a mere time-out, a lost link is never counted as applied.
    meter.emulator.setFault("COMM:LAN:GATE *", MeterFault::drop(), 1);
    COMPARE_STATUS(meterSetLanConfig(&meter.handle, ip(10, 1, 2, 3), ip(255, 255, 0, 0), 5025,
                                     ip(10, 1, 0, 254)),
                   STATUS_ERROR_IO);
    // Port, mask and gateway were received, counted afresh since clearReceived(); the address was
    // not sent.
    QCOMPARE(meter.emulator.commandCount(), 3);
}

void TestMeterCommands::lanQuery()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The values all differ from one another, so two outputs mixed up by the library would show.
    meter.emulator.updateState([](MeterState &state) {
        state.lanAddress = ip(172, 16, 5, 9);
        state.lanMask = ip(255, 255, 255, 0);
        state.lanGateway = ip(172, 16, 5, 1);
        state.lanPort = 4001;
    });

    quint32 address = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint16 port = 0;
    COMPARE_STATUS(meterGetLanConfig(&meter.handle, &address, &mask, &port, &gateway),
                   STATUS_NOERROR);
    QCOMPARE(address, ip(172, 16, 5, 9));
    QCOMPARE(mask, ip(255, 255, 255, 0));
    QCOMPARE(gateway, ip(172, 16, 5, 1));
    QCOMPARE(port, quint16(4001));
    // The queries go out as address, mask, gateway, port, although the port comes before the
    // gateway in the parameter list.
    const QList<QByteArray> expected
        = {"COMM:LAN:IP?", "COMM:LAN:SUBN?", "COMM:LAN:GATE?", "COMM:LAN:PORT?"};
    QCOMPARE(meter.emulator.receivedCommands(), expected);
}

void TestMeterCommands::lanQueryStopsAtTheFirstFailure()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());

    // Distinct markers tell whether any output was written during the two failing calls below.
    quint32 address = 1;
    quint32 mask = 2;
    quint32 gateway = 3;
    quint16 port = 4;
    // An address part may be at most 255, so 256 makes the reply unreadable, and the port is no
    // longer asked for.
    meter.emulator.setFault("COMM:LAN:GATE?", MeterFault::reply("192.168.1.256"), 1);
    COMPARE_STATUS(meterGetLanConfig(&meter.handle, &address, &mask, &port, &gateway),
                   STATUS_ERROR_PARSE);
    QCOMPARE(meter.emulator.receivedCommands(),
             (QList<QByteArray> {"COMM:LAN:IP?", "COMM:LAN:SUBN?", "COMM:LAN:GATE?"}));

    // The gateway fault is used up, so this call reaches the port, where 70000 exceeds the 16-bit
    // maximum of 65535.
    meter.emulator.setFault("COMM:LAN:PORT?", MeterFault::reply("70000"), 1);
    COMPARE_STATUS(meterGetLanConfig(&meter.handle, &address, &mask, &port, &gateway),
                   STATUS_ERROR_PARSE);
    // In the second call address, mask and gateway were all answered properly before the port
    // failed, yet none was stored. The outputs are written together or not at all.
    QCOMPARE(address, 1u);
    QCOMPARE(mask, 2u);
    QCOMPARE(gateway, 3u);
    QCOMPARE(port, quint16(4));
}

// A QCoreApplication is enough, so the test runs without a display. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMeterCommands)
#include "tst_metercommands.moc"
