// The meter link over TCP and over a pseudo-terminal, against the emulator.

#include "emulatorlink.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

// Drives the meterOpen, meterTransact, command and meterClose functions against a scripted
// emulator, and checks the status returned, the bytes on the wire and what remains in the handle.
// Each test takes its link kind from the global data, builds its own emulator as a local, sets a
// fault for a command, runs an exchange and compares. Where the two transports behave differently,
// the test branches on isTcp or on the link kind. State outlives a test only through the logging
// rules, the message handler and the captured lines, which the last test sets up and puts back.
// The metatype declaration lets MeterFault be a column of the data tables.
Q_DECLARE_METATYPE(MeterFault)

namespace {

// Every message of the link's kinds, as "category: text", in any category.
QStringList capturedLinkLines;
// Set from the return value of qInstallMessageHandler, so it is still null if a message arrives
// between the installation and the assignment.
QtMessageHandler previousHandler = nullptr;

// Selects by text and not by category, so a link message logged under the wrong category is still
// captured, and its prefix then makes the comparison of the lines fail.
void captureLinkLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The first prefix stops before the colon because it has to match both "SCPI Command: OFFS 1"
    // and "SCPI Command (cal): CAL:ZERO".
    if (message.startsWith(QLatin1String("SCPI Command"))
        || message.startsWith(QLatin1String("Response:"))) {
        capturedLinkLines.append(QLatin1String(context.category) + QLatin1String(": ") + message);
    }
    // Passing the message on keeps it in the test's normal output; capturing does not swallow it.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs a test with the slot of the
// same name plus _data, so renaming one means renaming both.
class TestMeterLink : public QObject
{
    Q_OBJECT

private slots:
    // Global data: a test without its own table runs once for each link row, and a test with a
    // table runs once for each combination of link row and table row.
    void initTestCase_data() { addLinkRows(); }

    void replyIsNormalised_data();
    void replyIsNormalised();
    void commandKindsClassifyTheReply_data();
    void commandKindsClassifyTheReply();
    void commandGetsExactlyOneLineFeed_data();
    void commandGetsExactlyOneLineFeed();
    void timeoutOfZeroMeansOneSecond_data();
    void timeoutOfZeroMeansOneSecond();

    void openRequiresAcknowledgedUnitCommand_data();
    void openRequiresAcknowledgedUnitCommand();
    void openRefusesBadArguments();
    void openFailsWithoutPeer();
    void closeAndExchangeArguments();

    void linkLostDuringExchange();
    void linkLostWhileIdle();

    void calCommandWaitsTenSecondsAndRestoresTimeout();
    void configCommandCountsOnlyASentCommandAsApplied();
    void lateReplyOverTcpPrecedesTheNextReply();
    void bufferedInputIsDiscardedBeforeACommand();
    void unsolicitedInputIsDroppedAsItArrives();

    void diagnosticLinesOnlyWhenTheirCategoryIsOn_data();
    void diagnosticLinesOnlyWhenTheirCategoryIsOn();
};

// The reply column holds what the caller's buffer must contain afterwards. Rows that expect an
// error list "untouched", the value the test puts there first, because a failed exchange must not
// write to the buffer. Rows that can only end at the time-out use 300 ms to stay quick.
void TestMeterLink::replyIsNormalised_data()
{
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");

    using F = MeterFault;
    QTest::newRow("lf") << F::reply("OK") << 1000 << STATUS_NOERROR << QByteArray("OK");
    QTest::newRow("cr lf") << F::reply("OK").withLineEnd(F::CrLf) << 1000 << STATUS_NOERROR
                           << QByteArray("OK");
    QTest::newRow("cr only, taken at the time-out")
        << F::reply("OK").withLineEnd(F::Cr) << 300 << STATUS_NOERROR << QByteArray("OK");
    QTest::newRow("blanks around")
        << F::reply("  ok  ") << 1000 << STATUS_NOERROR << QByteArray("ok");
    // The carriage returns and the empty lines between the two texts vanish, and a single line
    // feed is left: "A:OK", two empty lines and "B" come back as "A:OK\nB".
    QTest::newRow("lines joined by one lf") << F::reply("A:OK\r\n\r\n\nB").withLineEnd(F::CrLf)
                                            << 1000 << STATUS_NOERROR << QByteArray("A:OK\nB");
    // The first part arrives without a line feed, so a pause of 100 ms must not be taken for the
    // end of the reply.
    QTest::newRow("split with a pause") << F::reply("-23.5 dBm").withSplit(3, 100) << 1000
                                        << STATUS_NOERROR << QByteArray("-23.5 dBm");
    QTest::newRow("no line feed, taken at the time-out")
        << F::reply("12.5").withLineEnd(F::NoLineEnd) << 300 << STATUS_NOERROR
        << QByteArray("12.5");
    // meterTransact does not judge the content. The same garbage during an open gives
    // STATUS_ERROR_PARSE, because there an acknowledgement is required.
    QTest::newRow("not an acknowledgement is still a reply")
        << F::garbage() << 1000 << STATUS_NOERROR << QByteArray("\x15#?!garbage~");
    QTest::newRow("silence") << F::silent() << 300 << STATUS_ERROR_TIMEOUT
                             << QByteArray("untouched");
    // Once blanks and line ends are stripped nothing is left, which counts as no reply at all and
    // not as an empty one. The status is therefore the same as for silence.
    QTest::newRow("blanks and line ends only")
        << F::reply(" \t \r\n  \r") << 300 << STATUS_ERROR_TIMEOUT << QByteArray("untouched");
    QTest::newRow("empty line") << F::reply("") << 1000 << STATUS_ERROR_TIMEOUT
                                << QByteArray("untouched");

    // No real reply comes near the limit; one past it is refused, at once and
    // whether or not a line feed ever comes.
    const QByteArray longest(METER_MAX_REPLY_BYTES - 1, 'x');
    // The limit includes the line feed: METER_MAX_REPLY_BYTES - 1 characters plus one line feed
    // make exactly METER_MAX_REPLY_BYTES bytes on the wire.
    QTest::newRow("longest reply with its line feed")
        << F::reply(longest) << 5000 << STATUS_NOERROR << longest;
    // One more character brings the total to METER_MAX_REPLY_BYTES + 1 with the line feed, which
    // is an I/O error and not a shortened reply.
    QTest::newRow("one byte too long")
        << F::reply(longest + 'x') << 5000 << STATUS_ERROR_IO << QByteArray("untouched");
    // The status tells the two ways of ending apart: without the limit, a reply lacking a line
    // feed would be accepted when the 300 ms are over, as in the "12.5" row.
    QTest::newRow("too long, no line feed")
        << F::reply(QByteArray(4 * METER_MAX_REPLY_BYTES, 'x')).withLineEnd(F::NoLineEnd) << 300
        << STATUS_ERROR_IO << QByteArray("untouched");
}

void TestMeterLink::replyIsNormalised()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(MeterFault, fault);
    QFETCH(int, timeoutMs);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.setFault("*IDN?", fault);
    meter.handle->timeoutMs = timeoutMs;

    // A marker that no row sends as a reply, so a buffer that was cleared or partly filled on
    // failure shows up in the comparison.
    QByteArray received = "untouched";
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &received), status);
    QCOMPARE(received, reply);
}

// The acknowledgement is recognised without regard to case or surrounding blanks, alone or after a
// colon or a blank, but not as the start of a longer word such as OKAY. FAIL is decisive even when
// OK follows it, and a reply with neither is a parse error.
void TestMeterLink::commandKindsClassifyTheReply_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("status");

    QTest::newRow("OK cr lf") << QByteArray("OK\r\n") << STATUS_NOERROR;
    QTest::newRow("ok between blanks") << QByteArray("  ok \n") << STATUS_NOERROR;
    QTest::newRow("OKAY") << QByteArray("OKAY\n") << STATUS_ERROR_PARSE;
    QTest::newRow("colon OK") << QByteArray("OFFS:OK\n") << STATUS_NOERROR;
    QTest::newRow("blank OK") << QByteArray("OFFS OK\n") << STATUS_NOERROR;
    QTest::newRow("colon OK, then another line")
        << QByteArray("OFFS:OK\r\n\r\nREADY\r\n") << STATUS_NOERROR;
    QTest::newRow("FAIL wins over OK") << QByteArray("ERR FAIL OK\n") << STATUS_ERROR_DEVICE;
    QTest::newRow("fail in lower case") << QByteArray("fail\n") << STATUS_ERROR_DEVICE;
    QTest::newRow("neither") << QByteArray("ERR\n") << STATUS_ERROR_PARSE;
}

// When the meter does answer, the three command functions must classify the reply alike. They
// differ in how long they wait and in what silence means, which other tests cover.
void TestMeterLink::commandKindsClassifyTheReply()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(QByteArray, wire);
    QFETCH(int, status);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The wire text already contains its line ends, so none is added. The fault is set without a
    // count and therefore serves all three commands below.
    meter.emulator.setFault("OFFS 1", MeterFault::reply(wire).withLineEnd(MeterFault::NoLineEnd));

    COMPARE_STATUS(meterCommand(&meter.handle, "OFFS 1"), status);
    COMPARE_STATUS(meterConfigCommand(&meter.handle, "OFFS 1"), status);
    COMPARE_STATUS(meterCalCommand(&meter.handle, "OFFS 1"), status);
    // The count covers only these three commands; the unit command sent while opening is not part
    // of it after start().
    QCOMPARE(meter.emulator.commandCount(), 3);
}

void TestMeterLink::commandGetsExactlyOneLineFeed_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("plain") << QByteArray("FREQ?") << QByteArray("FREQ?\n");
    QTest::newRow("with argument") << QByteArray("OFFS -1.5") << QByteArray("OFFS -1.5\n");
    // A line feed supplied by the caller is kept and not doubled; a second one would reach the
    // meter as an extra, empty line.
    QTest::newRow("already ends in lf") << QByteArray("FREQ? MIN\n") << QByteArray("FREQ? MIN\n");
}

void TestMeterLink::commandGetsExactlyOneLineFeed()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, wire);

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // A link fault names no command, so whatever text a row sends is answered with OK and the
    // exchange ends without waiting for the time-out.
    meter.emulator.setLinkFault(MeterFault::reply("OK"));

    COMPARE_STATUS(meterTransact(meter.handle, command, nullptr), STATUS_NOERROR);
    QCOMPARE(meter.emulator.receivedBytes(), wire);
}

void TestMeterLink::timeoutOfZeroMeansOneSecond_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestMeterLink::timeoutOfZeroMeansOneSecond()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(int, timeoutMs);
    EmulatorLink meter(link);
    // Opened with a serial time-out of 0, which is stored as 1000 ms.
    QVERIFY(meter.start());
    QCOMPARE(meter.handle->timeoutMs, 1000);
    // Writes the field directly, past the conversion done on opening, so it is the exchange itself
    // that has to treat 0 and -5 as 1000 ms.
    meter.handle->timeoutMs = timeoutMs;

    // A reply later than one second and well before two is not waited for.
    meter.emulator.setFault("*IDN?", MeterFault::delayed(1800), 1);
    QElapsedTimer timer;
    timer.start();
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", nullptr), STATUS_ERROR_TIMEOUT);
    // The two checks enclose the wait: a wait of 2000 ms would have received the reply at 1800 ms
    // and returned no error, and a wait that is too short fails here. The 10 ms of slack allow for
    // timers that fire slightly early.
    QVERIFY2(timer.elapsed() >= 990, QByteArray::number(timer.elapsed()));
}

void TestMeterLink::openRequiresAcknowledgedUnitCommand_data()
{
    QTest::addColumn<MeterFault>("fault");
    QTest::addColumn<int>("status");

    QTest::newRow("acknowledged") << MeterFault::answer() << STATUS_NOERROR;
    QTest::newRow("failure") << MeterFault::fail() << STATUS_ERROR_DEVICE;
    QTest::newRow("not an acknowledgement") << MeterFault::notAck() << STATUS_ERROR_PARSE;
    QTest::newRow("garbage") << MeterFault::garbage() << STATUS_ERROR_PARSE;
    QTest::newRow("silence") << MeterFault::silent() << STATUS_ERROR_TIMEOUT;
}

// Uses serve() and not start(), so the emulator is running but nothing has been opened, and the
// open under test is the first to send anything.
void TestMeterLink::openRequiresAcknowledgedUnitCommand()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(MeterFault, fault);
    QFETCH(int, status);

    EmulatorLink meter(link);
    QVERIFY(meter.serve());
    meter.emulator.setFault("UNIT:POW DBM", fault);

    MeterHandle *slot = nullptr;
    COMPARE_STATUS(meter.openInto(&slot, 300), status);
    QCOMPARE(meter.emulator.receivedBytes(), QByteArray("UNIT:POW DBM\n"));

    if (status == STATUS_NOERROR) {
        QVERIFY(slot);
        if (meter.isTcp()) {
            QCOMPARE(slot->transport, METER_TRANSPORT_TCP);
            // The 300 passed to openInto matters only to the serial link. meterOpenEth takes no
            // time-out, and a TCP handle starts with 1000 ms.
            QCOMPARE(slot->timeoutMs, 1000);
            // With low delay on, a short command is sent at once and not held back to be merged
            // with later data.
            QCOMPARE(slot->tcpSocket.socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        } else {
            QCOMPARE(slot->transport, METER_TRANSPORT_SERIAL);
            QCOMPARE(slot->timeoutMs, 300);
            QCOMPARE(slot->serialPort.baudRate(), 115200);
        }
        COMPARE_STATUS(meterClose(&slot), STATUS_NOERROR);
        QVERIFY(!slot);
    } else {
        QVERIFY(!slot);
    }
    // Either way the link is let go again.
    QVERIFY(meter.emulator.waitForDisconnections(1, 10000));
    // QSerialPort opens a port exclusively, so a second open succeeds only if the handle has
    // really released the terminal, after a failed open as well as after a close.
    if (!meter.isTcp()) {
        QSerialPort port(meter.emulator.ptyPath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    }
}

void TestMeterLink::openRefusesBadArguments()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.serve());

    MeterHandle *slot = nullptr;
    if (meter.isTcp()) {
        const quint32 localHost = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
        const quint16 port = meter.emulator.tcpPort();
        COMPARE_STATUS(meterOpenEth(nullptr, localHost, port), STATUS_ERROR_INVALID_PARAM);
        COMPARE_STATUS(meterOpenEth(&slot, localHost, 0), STATUS_ERROR_INVALID_PARAM);
        QVERIFY(!slot);
        // The arguments are checked before any connection is attempted, so the emulator never sees
        // a peer.
        QCOMPARE(meter.emulator.connectionCount(), 0);
    } else {
        // MeterSerialParams takes a bare character pointer, so the bytes need a named variable
        // that lives until the open has returned. Pointing into a temporary would leave portName
        // dangling.
        const QByteArray path = meter.emulator.ptyPath().toUtf8();
        MeterSerialParams params;
        params.portName = path.constData();
        COMPARE_STATUS(meterOpenSerial(nullptr, &params), STATUS_ERROR_INVALID_PARAM);
        COMPARE_STATUS(meterOpenSerial(&slot, nullptr), STATUS_ERROR_INVALID_PARAM);
        MeterSerialParams noName;
        COMPARE_STATUS(meterOpenSerial(&slot, &noName), STATUS_ERROR_INVALID_PARAM);
        noName.portName = "";
        COMPARE_STATUS(meterOpenSerial(&slot, &noName), STATUS_ERROR_INVALID_PARAM);
        QVERIFY(!slot);
    }
    QCOMPARE(meter.emulator.commandCount(), 0);

    // A slot that already holds a handle is not overwritten.
    COMPARE_STATUS(meter.openInto(&slot), STATUS_NOERROR);
    // Kept to show that the refused open leaves the very same handle in the slot. The command
    // count of 1 below shows that it also sends no second unit command.
    MeterHandle *const first = slot;
    COMPARE_STATUS(meter.openInto(&slot), STATUS_ERROR_INVALID_PARAM);
    QCOMPARE(slot, first);
    QCOMPARE(meter.emulator.commandCount(), 1);
    COMPARE_STATUS(meterClose(&slot), STATUS_NOERROR);
}

void TestMeterLink::openFailsWithoutPeer()
{
    QFETCH_GLOBAL(LinkKind, link);
    MeterHandle *slot = nullptr;
    if (link == LinkKind::Tcp) {
        // A port that was just free: nobody listens there.
        quint16 port = 0;
        {
            // The inner scope destroys the emulator, and with it the listener, before the
            // connection is tried; only the port number survives.
            MeterEmulator gone;
            QVERIFY(gone.startTcp(0));
            port = gone.tcpPort();
        }
        COMPARE_STATUS(
            meterOpenEth(&slot, QHostAddress(QHostAddress::LocalHost).toIPv4Address(), port),
            STATUS_ERROR_OPEN_FAILED);
        QVERIFY(!slot);
        return;
    }

    QTemporaryDir dir;
    // The directory has just been created and is empty, so the path inside it cannot exist.
    const QByteArray missing = (dir.path() + QStringLiteral("/ttyMissing")).toUtf8();
    MeterSerialParams params;
    params.portName = missing.constData();
    COMPARE_STATUS(meterOpenSerial(&slot, &params), STATUS_ERROR_OPEN_FAILED);
    QVERIFY(!slot);

    // A port that another program holds is refused too.
    MeterEmulator emulator;
    QVERIFY(emulator.startPty());
    QSerialPort holder(emulator.ptyPath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    const QByteArray busy = emulator.ptyPath().toUtf8();
    params.portName = busy.constData();
    COMPARE_STATUS(meterOpenSerial(&slot, &params), STATUS_ERROR_OPEN_FAILED);
    QVERIFY(!slot);
    QCOMPARE(emulator.commandCount(), 0);
}

// meterClose tells a missing slot (STATUS_ERROR_INVALID_PARAM) from an empty one
// (STATUS_ERROR_INVALID_DEVICE), while the command functions report both as
// STATUS_ERROR_INVALID_DEVICE.
void TestMeterLink::closeAndExchangeArguments()
{
    QFETCH_GLOBAL(LinkKind, link);
    MeterHandle *empty = nullptr;
    COMPARE_STATUS(meterClose(nullptr), STATUS_ERROR_INVALID_PARAM);
    COMPARE_STATUS(meterClose(&empty), STATUS_ERROR_INVALID_DEVICE);
    COMPARE_STATUS(meterTransact(nullptr, "*IDN?", nullptr), STATUS_ERROR_INVALID_DEVICE);
    for (auto command : {meterCommand, meterConfigCommand, meterCalCommand}) {
        COMPARE_STATUS(command(nullptr, "OFFS 1"), STATUS_ERROR_INVALID_DEVICE);
        COMPARE_STATUS(command(&empty, "OFFS 1"), STATUS_ERROR_INVALID_DEVICE);
    }

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_NOERROR);
    QVERIFY(!meter.handle);
    // Closing sets the caller's pointer to null, which turns a second close into an ordinary error
    // and not a second release of the same handle.
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_ERROR_INVALID_DEVICE);
    QVERIFY(meter.emulator.waitForDisconnections(1, 10000));
    // Closing only drops the link; it sends the meter no command.
    QCOMPARE(meter.emulator.commandCount(), 0);
}

void TestMeterLink::linkLostDuringExchange()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.setFault("READ?", MeterFault::drop());

    QByteArray reply = "untouched";
    COMPARE_STATUS(meterTransact(meter.handle, "READ?", &reply), STATUS_ERROR_IO);
    QCOMPARE(reply, QByteArray("untouched"));

    if (meter.isTcp()) {
        // The socket knows it is closed now: nothing more is written.
        COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_ERROR_INVALID_DEVICE);
        QCOMPARE(meter.handle->tcpSocket.bytesToWrite(), qint64(0));
    } else {
        // A serial port stays open in its own eyes; every exchange fails.
        COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_ERROR_IO);
    }
    // A dead link must still be closable, since meterClose is also what empties the slot.
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_NOERROR);
    QVERIFY(!meter.handle);
}

void TestMeterLink::linkLostWhileIdle()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The link is cut with no exchange under way, so the first sign of it comes from the event
    // loop on TCP and from the next exchange on the serial port.
    meter.emulator.dropLinks();

    QByteArray reply;
    if (meter.isTcp()) {
        // An event loop, like the device thread's, notices the peer's close.
        QTRY_VERIFY_WITH_TIMEOUT(
            meter.handle->tcpSocket.state() == QAbstractSocket::UnconnectedState, 10000);
        COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_ERROR_INVALID_DEVICE);
        QCOMPARE(meter.handle->tcpSocket.bytesToWrite(), qint64(0));
    } else {
        COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_ERROR_IO);
    }
    // Neither transport gets a command through once the link is gone.
    QCOMPARE(meter.emulator.commandCount(), 0);
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_NOERROR);
}

void TestMeterLink::calCommandWaitsTenSecondsAndRestoresTimeout()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    // The figures are chosen so that the calibration's 600 ms exceed the handle's 200 ms: with the
    // handle's own time-out the first command would fail.
    meter.handle->timeoutMs = 200;
    meter.emulator.updateState([](MeterState &state) { state.calibrationDurationMs = 600; });

    // Longer than the handle's own time-out, well within the calibration's.
    COMPARE_STATUS(meterCalCommand(&meter.handle, "CAL"), STATUS_NOERROR);
    QCOMPARE(meter.handle->timeoutMs, 200);
    QCOMPARE(meter.emulator.state().calibrationRuns, 1);

    // A calibration that fails takes another way out than one that succeeds, and the handle's
    // time-out has to be back after both.
    meter.emulator.setFault("CAL", MeterFault::fail(), 1);
    COMPARE_STATUS(meterCalCommand(&meter.handle, "CAL"), STATUS_ERROR_DEVICE);
    QCOMPARE(meter.handle->timeoutMs, 200);

    // Shows that the restored value is in force and not merely stored: a delay of 600 ms, which
    // the calibration command sat through, now ends in a time-out.
    meter.emulator.setFault("*IDN?", MeterFault::delayed(600), 1);
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", nullptr), STATUS_ERROR_TIMEOUT);
}

// Silence after a configuration command counts as success, because the command was sent. This
// holds only for silence: an explicit FAIL and a command that could not be written in full remain
// errors.
void TestMeterLink::configCommandCountsOnlyASentCommandAsApplied()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.handle->timeoutMs = 200;

    // Sent, carried out, not answered: applied.
    meter.emulator.setFault("COMM:LAN:PORT *", MeterFault::silent(), 1);
    COMPARE_STATUS(meterConfigCommand(&meter.handle, "COMM:LAN:PORT 5025"), STATUS_NOERROR);
    // Polled, since the status says only that the command was sent and the emulator may not have
    // acted on it yet.
    QTRY_COMPARE_WITH_TIMEOUT(meter.emulator.state().lanPort, quint16(5025), 10000);

    // The same silence fails an ordinary command.
    meter.emulator.setFault("OFFS *", MeterFault::silent(), 1);
    COMPARE_STATUS(meterCommand(&meter.handle, "OFFS 1"), STATUS_ERROR_TIMEOUT);

    // A failure is answered at once; the long bound keeps a busy machine from
    // turning a late FAIL into a silence that counts as applied.
    meter.handle->timeoutMs = 10000;
    meter.emulator.setFault("COMM:LAN:IP *", MeterFault::fail(), 1);
    COMPARE_STATUS(meterConfigCommand(&meter.handle, "COMM:LAN:IP 10.0.0.2"), STATUS_ERROR_DEVICE);
    meter.handle->timeoutMs = 200;

    // A command that cannot leave within the time-out was not applied: the
    // meter reads nothing, so the system's buffers fill up.
    meter.emulator.setReadingPaused(true);
    // The text must exceed what the system buffers while nobody reads: 64 << 20 is 64 MiB for TCP
    // and 1 << 20 is 1 MiB for the terminal. A smaller text could fit into the buffers, count as
    // sent and so as applied.
    const int floodSize = meter.isTcp() ? 64 << 20 : 1 << 20;
    const QByteArray flood = "COMM:LAN:GATE " + QByteArray(floodSize, '1');
    COMPARE_STATUS(meterConfigCommand(&meter.handle, flood), STATUS_ERROR_TIMEOUT);
    meter.emulator.setReadingPaused(false);
}

void TestMeterLink::lateReplyOverTcpPrecedesTheNextReply()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.handle->timeoutMs = 200;
    // Replies sent earlier are in this total, so the wait below is for one more than this number.
    const int sentBefore = meter.emulator.repliesSent();
    meter.emulator.setFault("READ?", MeterFault::reply("-11.5").withDelay(600), 1);

    COMPARE_STATUS(meterTransact(meter.handle, "READ?", nullptr), STATUS_ERROR_TIMEOUT);
    // Both waits are needed: the first shows that the emulator has sent the late text, the second
    // that it has reached this end. Without them the next command could go out first and the
    // outcome would depend on timing.
    QVERIFY(meter.emulator.waitForRepliesSent(sentBefore + 1, 10000));
    QVERIFY(meter.waitForUnreadInput(10000));

    meter.handle->timeoutMs = 1000;
    QByteArray reply;
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_NOERROR);
    if (meter.isTcp()) {
        // Nothing reads the socket between exchanges, so the late text is
        // taken for the next reply.
        QVERIFY2(reply.startsWith("-11.5"), reply.constData());
    } else {
        // The serial port's input is cleared before every command.
        QCOMPARE(reply, meter.emulator.state().identity);
    }
}

void TestMeterLink::bufferedInputIsDiscardedBeforeACommand()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.sendUnsolicited("stale\n");

    // Read by the link itself between exchanges, as an event loop does.
    QIODevice *device = meter.isTcp() ? static_cast<QIODevice *>(&meter.handle->tcpSocket)
                                      : &meter.handle->serialPort;
    // Moves the bytes from the system into the device's own buffer. That is the difference from a
    // late reply left unread in the system: here the link has the stale text in hand and drops it
    // on both transports.
    QVERIFY(device->waitForReadyRead(10000));

    QByteArray reply;
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_NOERROR);
    QCOMPARE(reply, meter.emulator.state().identity);
}

void TestMeterLink::unsolicitedInputIsDroppedAsItArrives()
{
    QFETCH_GLOBAL(LinkKind, link);
    EmulatorLink meter(link);
    QVERIFY(meter.start());
    QIODevice *device = meter.isTcp() ? static_cast<QIODevice *>(&meter.handle->tcpSocket)
                                      : &meter.handle->serialPort;

    // A peer that keeps talking while the link is idle, with an event loop
    // running as on the device thread: nothing of it is kept. (A terminal
    // carries less per read, so it gets less.)
    meter.emulator.sendUnsolicited(QByteArray(meter.isTcp() ? 16 << 20 : 2 << 20, 'x'));
    qint64 mostHeld = 0;
    // The comma expression samples the amount held at each poll before it tests for the end, and
    // its outer parentheses make it one macro argument. The end is reached when the emulator has
    // nothing left to send and no input waits unread.
    QTRY_VERIFY_WITH_TIMEOUT((mostHeld = qMax(mostHeld, device->bytesAvailable()),
                              meter.emulator.unsentBytes() == 0 && !meter.waitForUnreadInput(0)),
                             60000);
    QCOMPARE(device->bytesAvailable(), qint64(0));
    // Some bytes may be held for a moment between arrival and removal, but never more than one
    // reply's limit, however much the peer sends.
    QVERIFY2(mostHeld <= METER_MAX_REPLY_BYTES, QByteArray::number(mostHeld));

    QByteArray reply;
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", &reply), STATUS_NOERROR);
    QCOMPARE(reply, meter.emulator.state().identity);
}

// Debug output of the link is off unless asked for. In the second row the later rule overrides the
// wildcard before it, so the link stays silent while other categories log. With the category on,
// each exchange gives a command line and a response line, and a calibration command is marked
// "(cal)".
void TestMeterLink::diagnosticLinesOnlyWhenTheirCategoryIsOn_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("by default") << QString() << QStringList();
    QTest::newRow("all debug lines but the link's")
        << QStringLiteral("*.debug=true\ncorvalis.meterlink.debug=false") << QStringList();
    QTest::newRow("category on")
        << QStringLiteral("corvalis.meterlink.debug=true")
        << QStringList {QStringLiteral("corvalis.meterlink: SCPI Command: OFFS 1"),
                        QStringLiteral("corvalis.meterlink: Response: OK"),
                        QStringLiteral("corvalis.meterlink: SCPI Command (cal): CAL:ZERO"),
                        QStringLiteral("corvalis.meterlink: Response: OK")};
}

void TestMeterLink::diagnosticLinesOnlyWhenTheirCategoryIsOn()
{
    QFETCH_GLOBAL(LinkKind, link);
    QFETCH(QString, rules);
    QFETCH(QStringList, lines);
    // Qt gives the environment variable precedence over setFilterRules, so the rows could not
    // control the output.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QSKIP("QT_LOGGING_RULES decides over the rules set here");

    EmulatorLink meter(link);
    QVERIFY(meter.start());
    meter.emulator.setLinkFault(MeterFault::reply("OK"));

    // The rules and the handler are set only after start(), which keeps the lines of the opening
    // exchange out of the capture.
    QLoggingCategory::setFilterRules(rules);
    capturedLinkLines.clear();
    previousHandler = qInstallMessageHandler(captureLinkLines);
    // The statuses are stored and compared only after the handler and the rules are restored. A
    // failing check returns from the function at once and would otherwise leave both in place for
    // the rest of the process.
    const MeterStatus commandStatus = meterCommand(&meter.handle, "OFFS 1");
    const MeterStatus calStatus = meterCalCommand(&meter.handle, "CAL:ZERO");
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());

    COMPARE_STATUS(commandStatus, STATUS_NOERROR);
    COMPARE_STATUS(calStatus, STATUS_NOERROR);
    QCOMPARE(capturedLinkLines, lines);
}

// The guiless main provides the core application that sockets, serial ports and event loops need,
// without a display. The moc include after it is required because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(TestMeterLink)
#include "tst_meterlink.moc"
