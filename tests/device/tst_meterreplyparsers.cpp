// Reply readers, number formats, acknowledgement rules and status names of the
// meter protocol, as tables.

#include "meterlink.h"
#include "meterreplyparsers.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

// Each slot ending in _data fills a table, and Qt Test runs the slot without that ending once per
// row, so the QFETCH lines must match the column names and types. Every parse test presets its
// result to 42 and expects 42 back after a refused reply: a reader that returns false has to leave
// the caller's variable alone.
class TestMeterReplyParsers : public QObject
{
    Q_OBJECT

private slots:
    void formatScpiNumber_data();
    void formatScpiNumber();
    void parseNumberReply_data();
    void parseNumberReply();
    void parseFrequencyReply_data();
    void parseFrequencyReply();
    void parseCountReply_data();
    void parseCountReply();
    void parseRelativeReply_data();
    void parseRelativeReply();
    void parseIpv4Reply_data();
    void parseIpv4Reply();
    void parsePortReply_data();
    void parsePortReply();
    void formatIpv4_data();
    void formatIpv4();
    void parseDottedQuad_data();
    void parseDottedQuad();
    void meterCheckAck_data();
    void meterCheckAck();
    void statusNames_data();
    void statusNames();
    void apiVersion();
};

// The decimals column is an upper limit. The text is rounded to that many places and then loses
// trailing zeros and a bare point, so 2.4 with nine places gives 2.4, not 2.400000000.
void TestMeterReplyParsers::formatScpiNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("2.4 GHz") << 2.4 << 9 << QByteArray("2.4");
    QTest::newRow("whole") << 1.0 << 9 << QByteArray("1");
    // This rounds to zero at nine places, where plain printf formatting would keep the sign and
    // give -0.000000000. The sign has to go as well.
    QTest::newRow("tiny negative is 0") << -1e-10 << 9 << QByteArray("0");
    QTest::newRow("negative") << -1.5 << 6 << QByteArray("-1.5");
    QTest::newRow("below six decimals") << -1e-7 << 6 << QByteArray("0");
    QTest::newRow("minus zero") << -0.0 << 6 << QByteArray("0");
    QTest::newRow("offset") << 10.25 << 6 << QByteArray("10.25");
    QTest::newRow("1 kHz in GHz") << 1e-6 << 9 << QByteArray("0.000001");
    // With no decimals there is no point in the text, so these zeros belong to the number.
    // Stripping zeros without looking for a point would turn 100 into 1.
    QTest::newRow("no decimals keeps its zeros") << 100.0 << 0 << QByteArray("100");
    QTest::newRow("rounded") << 2.4123456789 << 9 << QByteArray("2.412345679");
}

void TestMeterReplyParsers::formatScpiNumber()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QByteArray, text);
    // The leading colons reach the free function under test. Without them the name would resolve
    // to this slot, which shares the name and takes no arguments.
    QCOMPARE(::formatScpiNumber(value, decimals), text);
}

void TestMeterReplyParsers::parseNumberReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << QByteArray("-23.5") << true << -23.5;
    QTest::newRow("with unit") << QByteArray("-23.5 dBm") << true << -23.5;
    // The label is passed over and -1.25e+01 is read as -1.25 times 10, that is -12.5. The
    // exponent has to end at the d of dBm although no blank separates them.
    QTest::newRow("label and exponent") << QByteArray("READ -1.25e+01dBm") << true << -12.5;
    QTest::newRow("leading point") << QByteArray(".5") << true << 0.5;
    QTest::newRow("trailing point, plus") << QByteArray("+3.") << true << 3.0;
    QTest::newRow("first of two") << QByteArray("1.5\n2.5") << true << 1.5;
    QTest::newRow("point is the separator") << QByteArray("1,5") << true << 1.0;
    QTest::newRow("no number") << QByteArray("FAIL") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    // 1e999 lies beyond the range of a double, about 1.8e308. It counts as a failed parse, so the
    // caller does not get an infinity.
    QTest::newRow("overflow") << QByteArray("1e999") << false << 0.0;
}

void TestMeterReplyParsers::parseNumberReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(double, value);
    double result = 42;
    QCOMPARE(::parseNumberReply(reply, &result), parsed);
    QCOMPARE(result, parsed ? value : 42.0);
}

// The result is in hertz and the unit behind the number sets the factor: 1500 MHz is 1500 times
// 1e6, or 1.5e9. Unit letters match in either case, with or without a blank before them.
void TestMeterReplyParsers::parseFrequencyReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<double>("hz");

    QTest::newRow("GHz with blank") << QByteArray("1.5 GHz") << true << 1.5e9;
    QTest::newRow("MHz") << QByteArray("1500MHz") << true << 1.5e9;
    QTest::newRow("kHz with exponent") << QByteArray("1.5e6 kHz") << true << 1.5e9;
    QTest::newRow("Hz") << QByteArray("1.5e9 Hz") << true << 1.5e9;
    QTest::newRow("lower case") << QByteArray("1500 mhz") << true << 1.5e9;
    QTest::newRow("upper case") << QByteArray("1.5E6KHZ") << true << 1.5e9;
    QTest::newRow("bare number is GHz") << QByteArray("1.5") << true << 1.5e9;
    QTest::newRow("text around") << QByteArray("FREQ 2.4GHz\n") << true << 2.4e9;
    // With no unit the factor is 1e9 however large the number is, so 2.4e9 becomes 2.4e18. A
    // caller must not expect hertz to be recognised by magnitude.
    QTest::newRow("bare Hz value is still GHz") << QByteArray("2.4E+09") << true << 2.4e18;
    QTest::newRow("no number") << QByteArray("GHz") << false << 0.0;
}

void TestMeterReplyParsers::parseFrequencyReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(double, hz);
    double result = 42;
    QCOMPARE(::parseFrequencyReply(reply, &result), parsed);
    QCOMPARE(result, parsed ? hz : 42.0);
}

// A fractional number is accepted and rounded to a whole one, halves going up. Values outside the
// range of a quint32 are refused, not clamped to its ends.
void TestMeterReplyParsers::parseCountReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<quint32>("count");

    QTest::newRow("whole") << QByteArray("16") << true << 16u;
    QTest::newRow("half rounds up") << QByteArray("9.5") << true << 10u;
    QTest::newRow("below half rounds down") << QByteArray("9.4") << true << 9u;
    QTest::newRow("zero") << QByteArray("0") << true << 0u;
    QTest::newRow("with unit") << QByteArray("5 ms") << true << 5u;
    QTest::newRow("largest") << QByteArray("4294967295") << true << 4294967295u;
    QTest::newRow("negative") << QByteArray("-1") << false << 0u;
    QTest::newRow("too large") << QByteArray("5e9") << false << 0u;
    // Rounding would give 4294967295, which fits, yet the reply is refused. The limit applies to
    // the value as sent, so checking after the rounding instead would break this row.
    QTest::newRow("just above the largest") << QByteArray("4294967295.4") << false << 0u;
    QTest::newRow("no number") << QByteArray("OFF") << false << 0u;
}

void TestMeterReplyParsers::parseCountReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(quint32, count);
    quint32 result = 42;
    QCOMPARE(::parseCountReply(reply, &result), parsed);
    QCOMPARE(result, parsed ? count : 42u);
}

void TestMeterReplyParsers::parseRelativeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("on");

    QTest::newRow("ON") << QByteArray("ON") << true << 1;
    QTest::newRow("on") << QByteArray("on") << true << 1;
    QTest::newRow("OFF") << QByteArray("OFF") << true << 0;
    QTest::newRow("with label") << QByteArray("REL off") << true << 0;
    // Only the words count. The digits 1 and 0 are refused although they look like the result
    // values.
    QTest::newRow("1") << QByteArray("1") << false << 0;
    QTest::newRow("0") << QByteArray("0") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
}

void TestMeterReplyParsers::parseRelativeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(int, on);
    int result = 42;
    QCOMPARE(::parseRelativeReply(reply, &result), parsed);
    QCOMPARE(result, parsed ? on : 42);
}

// The first part lands in the highest byte: 192, 168, 1 and 10 are C0, A8, 01 and 0A, which gives
// 0xC0A8010A.
void TestMeterReplyParsers::parseIpv4Reply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<quint32>("address");

    QTest::newRow("plain") << QByteArray("192.168.1.10") << true << 0xC0A8010Au;
    QTest::newRow("with label") << QByteArray("IP: 10.0.0.1\n") << true << 0x0A000001u;
    QTest::newRow("all ones") << QByteArray("255.255.255.255") << true << 0xFFFFFFFFu;
    QTest::newRow("part of 256") << QByteArray("192.168.1.256") << false << 0u;
    QTest::newRow("three parts") << QByteArray("192.168.1") << false << 0u;
    QTest::newRow("four-digit part") << QByteArray("1921.168.1.1") << false << 0u;
    QTest::newRow("empty") << QByteArray() << false << 0u;
}

void TestMeterReplyParsers::parseIpv4Reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(quint32, address);
    quint32 result = 42;
    QCOMPARE(::parseIpv4Reply(reply, &result), parsed);
    QCOMPARE(result, parsed ? address : 42u);
}

void TestMeterReplyParsers::parsePortReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << QByteArray("4001") << true << 4001;
    QTest::newRow("with label") << QByteArray("PORT 5025\r") << true << 5025;
    QTest::newRow("lowest") << QByteArray("1") << true << 1;
    QTest::newRow("highest") << QByteArray("65535") << true << 65535;
    QTest::newRow("0") << QByteArray("0") << false << 0;
    // Cut to 16 bits, 70000 would become 4464 and pass as a port, so the range has to be checked
    // before the value is narrowed to quint16.
    QTest::newRow("70000") << QByteArray("70000") << false << 0;
    QTest::newRow("negative") << QByteArray("-5") << false << 0;
    QTest::newRow("no number") << QByteArray("none") << false << 0;
}

void TestMeterReplyParsers::parsePortReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, parsed);
    QFETCH(int, port);
    quint16 result = 42;
    QCOMPARE(::parsePortReply(reply, &result), parsed);
    QCOMPARE(int(result), parsed ? port : 42);
}

void TestMeterReplyParsers::formatIpv4_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("address") << 0xC0A8010Au << 16 << QByteArray("192.168.1.10");
    QTest::newRow("longest") << 0xFFFFFFFFu << 16 << QByteArray("255.255.255.255");
    QTest::newRow("zero") << 0u << 16 << QByteArray("0.0.0.0");
    QTest::newRow("buffer too small") << 0x0A000001u << 15 << QByteArray("");
    QTest::newRow("size 0 writes nothing") << 0x0A000001u << 0 << QByteArray("untouched");
}

void TestMeterReplyParsers::formatIpv4()
{
    QFETCH(quint32, address);
    QFETCH(int, size);
    QFETCH(QByteArray, text);
    char buffer[32];
    // The known text tells an emptied buffer from one that was not written to at all. The call at
    // the end passes a null buffer with a sufficient size, and the test passes if that call simply
    // returns.
    std::strcpy(buffer, "untouched");
    ::formatIpv4(address, buffer, size);
    QCOMPARE(QByteArray(buffer), text);
    ::formatIpv4(address, nullptr, 16);
}

// Unlike parseIpv4Reply, this parser wants the whole text to be the address. Blanks and tabs may
// surround it, but a blank, a sign or a letter within or behind the digits makes it fail.
void TestMeterReplyParsers::parseDottedQuad_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<quint32>("address");

    QTest::newRow("plain") << QByteArray("192.168.1.10") << true << 0xC0A8010Au;
    QTest::newRow("blanks around") << QByteArray(" \t192.168.1.10  ") << true << 0xC0A8010Au;
    QTest::newRow("zeros") << QByteArray("0.0.0.0") << true << 0u;
    QTest::newRow("three parts") << QByteArray("192.168.1") << false << 0u;
    QTest::newRow("part of 256") << QByteArray("192.168.1.256") << false << 0u;
    QTest::newRow("blank inside") << QByteArray("192. 168.1.10") << false << 0u;
    QTest::newRow("text behind") << QByteArray("192.168.1.10x") << false << 0u;
    QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << false << 0u;
    QTest::newRow("empty part") << QByteArray("1..2.3") << false << 0u;
    QTest::newRow("sign") << QByteArray("+1.2.3.4") << false << 0u;
    QTest::newRow("overflowing part") << QByteArray("99999999999.1.1.1") << false << 0u;
    QTest::newRow("empty") << QByteArray("") << false << 0u;
}

void TestMeterReplyParsers::parseDottedQuad()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parsed);
    QFETCH(quint32, address);
    quint32 result = 42;
    QCOMPARE(::parseDottedQuad(text.constData(), &result), parsed);
    QCOMPARE(result, parsed ? address : 42u);
}

// A failure outranks an acknowledgement: FAIL gives STATUS_ERROR_DEVICE in either letter case,
// inside a word, and even with an OK beside it. Without a FAIL, OK has to stand as a word of its
// own, at the start or after a blank or a colon. An empty reply is a parse error.
void TestMeterReplyParsers::meterCheckAck_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");

    QTest::newRow("OK") << QByteArray("OK") << STATUS_NOERROR;
    QTest::newRow("ok between blanks") << QByteArray("  ok ") << STATUS_NOERROR;
    QTest::newRow("colon OK") << QByteArray("FREQ:OK") << STATUS_NOERROR;
    QTest::newRow("blank OK") << QByteArray("FREQ OK") << STATUS_NOERROR;
    QTest::newRow("colon OK and another line") << QByteArray("FREQ:OK\nREADY") << STATUS_NOERROR;
    QTest::newRow("OKAY") << QByteArray("OKAY") << STATUS_ERROR_PARSE;
    QTest::newRow("OK inside a word") << QByteArray("TOKEN") << STATUS_ERROR_PARSE;
    QTest::newRow("FAIL") << QByteArray("FAIL") << STATUS_ERROR_DEVICE;
    QTest::newRow("fail inside text") << QByteArray("cal failed") << STATUS_ERROR_DEVICE;
    QTest::newRow("FAIL beside OK") << QByteArray("ERR FAIL OK") << STATUS_ERROR_DEVICE;
    QTest::newRow("empty") << QByteArray() << STATUS_ERROR_PARSE;
}

void TestMeterReplyParsers::meterCheckAck()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QCOMPARE(::meterCheckAck(reply), status);
}

// The codes stand as numbers, so renumbering a constant makes its row fail. The values just
// outside, -10 and 2, check both ends of the known range.
void TestMeterReplyParsers::statusNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("0") << 0 << QByteArray("STATUS_NOERROR");
    QTest::newRow("1") << 1 << QByteArray("STATUS_WARNING_DEVICE");
    QTest::newRow("-1") << -1 << QByteArray("STATUS_ERROR");
    QTest::newRow("-2") << -2 << QByteArray("STATUS_ERROR_INVALID_PARAM");
    QTest::newRow("-3") << -3 << QByteArray("STATUS_ERROR_INVALID_DEVICE");
    QTest::newRow("-4") << -4 << QByteArray("STATUS_ERROR_OPEN_FAILED");
    QTest::newRow("-5") << -5 << QByteArray("STATUS_ERROR_IO");
    QTest::newRow("-6") << -6 << QByteArray("STATUS_ERROR_TIMEOUT");
    QTest::newRow("-7") << -7 << QByteArray("STATUS_ERROR_PARSE");
    QTest::newRow("-8") << -8 << QByteArray("STATUS_ERROR_DEVICE");
    QTest::newRow("-9") << -9 << QByteArray("STATUS_ERROR_BUFFER_SMALL");
    QTest::newRow("-10") << -10 << QByteArray("STATUS_UNKNOWN");
    QTest::newRow("2") << 2 << QByteArray("STATUS_UNKNOWN");
}

void TestMeterReplyParsers::statusNames()
{
    QFETCH(int, code);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray(meterStatusName(code)), name);
}

// The version packs one number into each byte: 0x10000 is 1 shifted left by 16 with zeros in the
// two lower bytes, which reads as 1.0.0.
void TestMeterReplyParsers::apiVersion()
{
    const int version = meterApiVersion();
    QCOMPARE(version, 0x10000);
    QCOMPARE((version >> 16) & 0xff, 1);
    QCOMPARE((version >> 8) & 0xff, 0);
    QCOMPARE(version & 0xff, 0);
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc file included after it
// is required because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestMeterReplyParsers)
#include "tst_meterreplyparsers.moc"
