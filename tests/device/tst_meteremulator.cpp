// The meter emulator itself: the misbehaviour the other device tests rely on,
// its meter model, several terminals at once, and the program.

#include "emulatorlink.h"
#include "metercommands.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>
#include <QtTest>

// Most tests drive the emulator through EmulatorLink and the meter library on one fixed kind of
// link. Those that need exact bytes, two emulators or an unfinished command use MeterEmulator with
// plain sockets or serial ports instead, and the last ones start the emulator as a separate
// process. Counters and logs can lag behind what the client has already seen, so tests wait for
// them with the waitFor functions before comparing where that matters.
class TestMeterEmulator : public QObject
{
    Q_OBJECT

private slots:
    void rulesApplyInOrderWithSkipAndTimes();
    void linkFaultAndLineEnds();
    void dropAfterCommands_data();
    void dropAfterCommands();
    void closeOnAccept();
    void modelKeepsWhatWasSet();
    void scriptedReadings();
    void slowOperationsTakeTheirTime();
    void severalTerminalsAtOnce();
    void terminalReopensAndDropReplacesIt();
    void logsKeepTheNewest();
    void partialLineGoesWithItsTerminalClient();
    void programServesTcp();
    void programRefusesBadValues_data();
    void programRefusesBadValues();
};

namespace {

// A plain client that shows the exact bytes of a reply.
QByteArray rawExchange(QTcpSocket &socket, const QByteArray &line, int expectedBytes)
{
    // Bypasses the meter library, so that line ends and embedded newlines can be compared as they
    // were sent.
    socket.write(line);
    QByteArray reply;
    // Reads until enough bytes are there or none arrive for five seconds. The result may be
    // shorter or longer than asked for, so callers compare the whole of it.
    while (reply.size() < expectedBytes && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply;
}

} // namespace

void TestMeterEmulator::rulesApplyInOrderWithSkipAndTimes()
{
    EmulatorLink meter(LinkKind::Tcp);
    QVERIFY(meter.start());
    meter.emulator.setReadings({-10, -20, -30, -40});
    // The third reading fails once; the scripted values go on behind it.
    meter.emulator.setFault("READ?", MeterFault::fail(), 1, 2);
    // The lower-case pattern still catches "READ?": patterns ignore case, and a trailing '*' makes
    // them match by prefix.
    meter.emulator.setFault("read*", MeterFault::reply("-99"));

    QByteArray reply;
    QList<QByteArray> replies;
    for (int i = 0; i < 5; ++i) {
        // meterTransact hands back the reply without judging it, so even "FAIL" counts as a
        // successful exchange here. The typed commands are the ones that turn it into
        // STATUS_ERROR_DEVICE.
        COMPARE_STATUS(meterTransact(meter.handle, "READ?", &reply), STATUS_NOERROR);
        replies << reply;
    }
    // The prefix rule behind the first takes what the first lets pass.
    QCOMPARE(replies, (QList<QByteArray> {"-99", "-99", "FAIL", "-99", "-99"}));

    // With the rules gone the very first scripted value appears: the five replies made up by rules
    // took nothing from the script.
    meter.emulator.clearFaults();
    COMPARE_STATUS(meterTransact(meter.handle, "READ?", &reply), STATUS_NOERROR);
    QCOMPARE(reply, QByteArray("-10"));
    COMPARE_STATUS(meterTransact(meter.handle, "NO:SUCH:CMD", &reply), STATUS_NOERROR);
    QCOMPARE(reply, QByteArray("ERR"));
}

void TestMeterEmulator::linkFaultAndLineEnds()
{
    MeterEmulator emulator;
    // Port 0 lets the system pick a free port, which tcpPort() then reports, so parallel runs do
    // not collide.
    QVERIFY(emulator.startTcp(0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, emulator.tcpPort());
    QVERIFY(socket.waitForConnected(5000));

    emulator.setLineEnd(MeterFault::CrLf);
    QCOMPARE(rawExchange(socket, "REL?\n", 5), QByteArray("OFF\r\n"));
    // The link fault answers commands that have no rule of their own, while "*IDN?" keeps its
    // specific reply. A line end attached to a fault overrides the one set for the whole emulator.
    emulator.setLinkFault(MeterFault::notAck().withLineEnd(MeterFault::Cr));
    emulator.setFault("*IDN?", MeterFault::reply("A\nB").withLineEnd(MeterFault::NoLineEnd));
    QCOMPARE(rawExchange(socket, "REL?\n", 4), QByteArray("ERR\r"));
    QCOMPARE(rawExchange(socket, "*IDN?\n", 3), QByteArray("A\nB"));
    // A split reply comes in two writes with the pause between them.
    emulator.setFault("GATE?", MeterFault::reply("12345").withSplit(2, 300), 1);
    // The first two bytes arrive alone, and the rest follows after 300 ms. The rule names no line
    // end, so the general CR LF closes the second part.
    socket.write("GATE?\n");
    QByteArray first;
    while (first.size() < 2 && socket.waitForReadyRead(5000))
        first += socket.readAll();
    QCOMPARE(first, QByteArray("12"));
    QVERIFY(socket.waitForReadyRead(5000));
    QCOMPARE(socket.readAll(), QByteArray("345\r\n"));

    // Commands are logged in arrival order whether the model or a fault answered them.
    QCOMPARE(emulator.receivedCommands(), (QList<QByteArray> {"REL?", "REL?", "*IDN?", "GATE?"}));
}

void TestMeterEmulator::dropAfterCommands_data()
{
    QTest::addColumn<bool>("replyFirst");
    QTest::newRow("before the reply") << false;
    QTest::newRow("after the reply") << true;
}

void TestMeterEmulator::dropAfterCommands()
{
    QFETCH(bool, replyFirst);
    EmulatorLink meter(LinkKind::Tcp);
    QVERIFY(meter.start());
    // The link is cut at the second command. The flag decides whether that command still gets its
    // answer, so the client sees either a success or STATUS_ERROR_IO.
    meter.emulator.dropAfterCommands(2, replyFirst);

    QByteArray reply;
    COMPARE_STATUS(meterTransact(meter.handle, "REL?", &reply), STATUS_NOERROR);
    const MeterStatus second = meterTransact(meter.handle, "REL?", &reply);
    COMPARE_STATUS(second, replyFirst ? STATUS_NOERROR : STATUS_ERROR_IO);
    // When the reply goes first, the client call can return before the drop has been recorded;
    // waiting for the count makes the next check reliable.
    QVERIFY(meter.emulator.waitForDisconnections(1, 10000));
    QVERIFY(!meter.emulator.isClientConnected());

    // The meter itself stays: a new link works.
    MeterHandle *again = nullptr;
    COMPARE_STATUS(meter.openInto(&again), STATUS_NOERROR);
    COMPARE_STATUS(meterClose(&again), STATUS_NOERROR);
}

void TestMeterEmulator::closeOnAccept()
{
    EmulatorLink meter(LinkKind::Tcp);
    // Only the emulator is brought up here. start() would also open a link, and with the setting
    // below that opening is supposed to fail.
    QVERIFY(meter.serve());
    meter.emulator.setCloseOnAccept(true);
    MeterHandle *slot = nullptr;
    const MeterStatus status = meter.openInto(&slot);
    // Either status is accepted, since the close can reach the client at different points of the
    // opening.
    QVERIFY2(status == STATUS_ERROR_IO || status == STATUS_ERROR_INVALID_DEVICE,
             statusText(status).constData());
    // A failed opening must not leave a handle behind, and the emulator still counts the
    // short-lived client as one connection and one disconnection.
    QVERIFY(!slot);
    QCOMPARE(meter.emulator.connectionCount(), 1);
    QCOMPARE(meter.emulator.disconnectionCount(), 1);
}

void TestMeterEmulator::modelKeepsWhatWasSet()
{
    EmulatorLink meter(LinkKind::Tcp);
    QVERIFY(meter.start());
    MeterHandle **slot = &meter.handle;

    // All five settings are made before any is read back, so one that overwrote another would be
    // noticed.
    COMPARE_STATUS(meterSetFrequency(slot, 2.412e9), STATUS_NOERROR);
    COMPARE_STATUS(meterSetOffset(slot, -1.5), STATUS_NOERROR);
    COMPARE_STATUS(meterSetAvgCount(slot, 64), STATUS_NOERROR);
    COMPARE_STATUS(meterSetGate(slot, 20), STATUS_NOERROR);
    COMPARE_STATUS(meterSetRelative(slot, 1), STATUS_NOERROR);

    double hz = 0;
    double db = 0;
    int count = 0;
    int gate = 0;
    int relative = 0;
    COMPARE_STATUS(meterGetFrequency(slot, &hz), STATUS_NOERROR);
    COMPARE_STATUS(meterGetOffset(slot, &db), STATUS_NOERROR);
    COMPARE_STATUS(meterGetAvgCount(slot, &count), STATUS_NOERROR);
    COMPARE_STATUS(meterGetGate(slot, &gate), STATUS_NOERROR);
    COMPARE_STATUS(meterGetRelative(slot, &relative), STATUS_NOERROR);
    QCOMPARE(hz, 2.412e9);
    QCOMPARE(db, -1.5);
    QCOMPARE(count, 64);
    QCOMPARE(gate, 20);
    QCOMPARE(relative, 1);

    // Limits are the meter's own; outside them it refuses.
    double minHz = 0;
    double maxHz = 0;
    COMPARE_STATUS(meterGetFrequencyMin(slot, &minHz), STATUS_NOERROR);
    COMPARE_STATUS(meterGetFrequencyMax(slot, &maxHz), STATUS_NOERROR);
    // Compared with the emulator's own state instead of fixed numbers, so the model's limits can
    // change without breaking this test.
    QCOMPARE(minHz, meter.emulator.state().frequencyMinHz);
    QCOMPARE(maxHz, meter.emulator.state().frequencyMaxHz);
    // Both values pass the library's checks and are refused by the meter, hence
    // STATUS_ERROR_DEVICE. Reading the frequency again shows that the earlier 2.412 GHz survived.
    COMPARE_STATUS(meterSetFrequency(slot, maxHz * 2), STATUS_ERROR_DEVICE);
    COMPARE_STATUS(meterSetOffset(slot, 1000), STATUS_ERROR_DEVICE);
    COMPARE_STATUS(meterGetFrequency(slot, &hz), STATUS_NOERROR);
    QCOMPARE(hz, 2.412e9);

    // A refused command leaves the state alone; a silent one is carried out.
    meter.emulator.setFault("OFFS *", MeterFault::fail(), 1);
    COMPARE_STATUS(meterSetOffset(slot, 3), STATUS_ERROR_DEVICE);
    QCOMPARE(meter.emulator.state().offsetDb, -1.5);
}

void TestMeterEmulator::scriptedReadings()
{
    EmulatorLink meter(LinkKind::Tcp);
    QVERIFY(meter.start());
    // Power and noise are set before the script, which takes precedence over them as long as it is
    // in place.
    meter.emulator.updateState([](MeterState &state) {
        state.powerDbm = -30;
        state.noiseDb = 0.5;
    });
    // The second argument makes the list start over at its end, so five readings of two values
    // give -1, -2, -1, -2, -1.
    meter.emulator.setReadings({-1, -2}, true);

    double value = 0;
    QList<double> values;
    for (int i = 0; i < 5; ++i) {
        COMPARE_STATUS(meterRead(&meter.handle, 0, &value), STATUS_NOERROR);
        values << value;
    }
    QCOMPARE(values, (QList<double> {-1, -2, -1, -2, -1}));

    // Without a script: the simulated signal within its noise.
    meter.emulator.setReadings({});
    for (int i = 0; i < 20; ++i) {
        COMPARE_STATUS(meterRead(&meter.handle, 0, &value), STATUS_NOERROR);
        // The noise is a bound on the deviation, not a spread: around -30 dBm with 0.5 dB, no
        // reading may leave -30.5 to -29.5.
        QVERIFY2(value >= -30.5 && value <= -29.5, QByteArray::number(value));
    }
}

void TestMeterEmulator::slowOperationsTakeTheirTime()
{
    EmulatorLink meter(LinkKind::Pty);
    QVERIFY(meter.start());
    // The handle's time-out of 200 ms is deliberately shorter than the 500 ms that zeroing takes
    // here.
    meter.handle->timeoutMs = 200;
    meter.emulator.updateState([](MeterState &state) { state.zeroDurationMs = 500; });

    // An ordinary exchange gives up before zeroing ends...
    QByteArray reply;
    COMPARE_STATUS(meterTransact(meter.handle, "CAL:ZERO", &reply), STATUS_ERROR_TIMEOUT);
    // ...the zeroing command waits for it.
    COMPARE_STATUS(meterZeroSensor(&meter.handle), STATUS_NOERROR);
    // Both runs count: the first was carried out in full although its client had stopped waiting
    // for the answer.
    QCOMPARE(meter.emulator.state().zeroRuns, 2);
}

void TestMeterEmulator::severalTerminalsAtOnce()
{
    MeterEmulator first;
    MeterEmulator second;
    QVERIFY(first.startPty());
    QVERIFY(second.startPty());
    QVERIFY(first.ptyPath() != second.ptyPath());
    first.updateState([](MeterState &state) { state.identity = "FIRST"; });
    second.updateState([](MeterState &state) { state.identity = "SECOND"; });

    // The parameters hold only a raw character pointer, so the path bytes must live in named
    // variables until the port has been opened.
    const QByteArray firstPath = first.ptyPath().toUtf8();
    const QByteArray secondPath = second.ptyPath().toUtf8();
    MeterSerialParams params;
    MeterHandle *a = nullptr;
    MeterHandle *b = nullptr;
    params.portName = firstPath.constData();
    COMPARE_STATUS(meterOpenSerial(&a, &params), STATUS_NOERROR);
    params.portName = secondPath.constData();
    COMPARE_STATUS(meterOpenSerial(&b, &params), STATUS_NOERROR);

    char identity[64];
    // The emulators are asked in the reverse order of opening, so a mix-up of the two terminals
    // would return the wrong identity.
    COMPARE_STATUS(meterQueryIdn(&b, identity, sizeof identity), STATUS_NOERROR);
    QCOMPARE(QByteArray(identity), QByteArray("SECOND"));
    COMPARE_STATUS(meterQueryIdn(&a, identity, sizeof identity), STATUS_NOERROR);
    QCOMPARE(QByteArray(identity), QByteArray("FIRST"));
    meterClose(&a);
    meterClose(&b);
}

void TestMeterEmulator::terminalReopensAndDropReplacesIt()
{
    EmulatorLink meter(LinkKind::Pty);
    QVERIFY(meter.start());
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_NOERROR);
    // Waits until the emulator has noticed the close. Opening again earlier could make both
    // clients look like one.
    QVERIFY(meter.emulator.waitForDisconnections(1, 10000));

    // Closed and opened again, as the application does after an error.
    COMPARE_STATUS(meter.openInto(&meter.handle), STATUS_NOERROR);
    // The count runs on over the emulator's life, so the second client makes it 2.
    QVERIFY(meter.emulator.waitForConnections(2, 10000));
    QVERIFY(meter.emulator.isClientConnected());

    // A pulled cable: the old terminal is gone, a new one is served.
    meter.emulator.dropLinks();
    // The loss shows at the next exchange. The handle stays allocated after such an error and has
    // to be closed before its slot is used again.
    COMPARE_STATUS(meterTransact(meter.handle, "*IDN?", nullptr), STATUS_ERROR_IO);
    COMPARE_STATUS(meterClose(&meter.handle), STATUS_NOERROR);
    const QString newPath = meter.emulator.ptyPath();
    QVERIFY(!newPath.isEmpty());
    COMPARE_STATUS(meter.openInto(&meter.handle), STATUS_NOERROR);
}

void TestMeterEmulator::logsKeepTheNewest()
{
    EmulatorLink meter(LinkKind::Tcp);
    QVERIFY(meter.start());
    // Keeps at most five commands and 40 bytes, two limits that apply separately.
    meter.emulator.setLogLimits(5, 40);

    QByteArray wire;
    QList<QByteArray> sent;
    for (int i = 0; i < 12; ++i) {
        const QByteArray command = "OFFS " + QByteArray::number(i);
        COMPARE_STATUS(meterTransact(meter.handle, command, nullptr), STATUS_NOERROR);
        sent << command;
        wire += command + '\n';
    }
    // Counted in full, kept in part.
    QCOMPARE(meter.emulator.commandCount(), 12);
    // Of the commands "OFFS 0" to "OFFS 11" the last five remain, from "OFFS 7" on.
    QCOMPARE(meter.emulator.receivedCommands(), sent.mid(7));
    QCOMPARE(meter.emulator.commandLog().size(), 5);
    QCOMPARE(meter.emulator.commandLog().last().line, sent.last());
    // The byte log is cut by length, not at a line: the last five commands take 37 bytes, so it
    // starts with the final three bytes of "OFFS 6" and its newline.
    QCOMPARE(meter.emulator.receivedBytes(), wire.right(40));
    meter.emulator.clearReceived();
    QCOMPARE(meter.emulator.commandCount(), 0);
    QVERIFY(meter.emulator.receivedCommands().isEmpty());
    QVERIFY(meter.emulator.receivedBytes().isEmpty());

    // Without limits of its own a long run keeps a bounded tail: two million
    // empty lines, which the meter logs and does not answer.
    MeterEmulator emulator;
    QVERIFY(emulator.startTcp(0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, emulator.tcpPort());
    QVERIFY(socket.waitForConnected(5000));
    const int lines = 2000000;
    // 1999999 empty lines and one real command make exactly two million. Since only "*IDN?" is
    // answered, its reply shows that everything before it has been read.
    socket.write(QByteArray(lines - 1, '\n') + "*IDN?\n");
    QVERIFY(socket.waitForReadyRead(60000));
    QVERIFY(emulator.waitForCommands(lines, 60000));
    QCOMPARE(emulator.commandCount(), lines);
    const QList<QByteArray> kept = emulator.receivedCommands();
    // The bounds are loose on purpose: fewer than 200000 of the two million lines and fewer than
    // 500000 of about two million bytes may be kept. The exact default limits can change without
    // touching the test.
    QVERIFY2(kept.size() < lines / 10, QByteArray::number(kept.size()));
    QCOMPARE(kept.last(), QByteArray("*IDN?"));
    QVERIFY2(emulator.receivedBytes().size() < lines / 4,
             QByteArray::number(emulator.receivedBytes().size()));
    QVERIFY(emulator.receivedBytes().endsWith("\n\n*IDN?\n"));
}

void TestMeterEmulator::partialLineGoesWithItsTerminalClient()
{
    MeterEmulator emulator;
    QVERIFY(emulator.startPty());

    // A client that leaves in the middle of a command...
    QSerialPort first(emulator.ptyPath());
    QVERIFY2(first.open(QIODevice::ReadWrite), qPrintable(first.errorString()));
    // A plain serial port is used because the library sends complete lines only, and this command
    // has to stay unfinished.
    first.write("*ID");
    QVERIFY(first.waitForBytesWritten(5000));
    QVERIFY(emulator.waitForConnections(1, 10000));
    first.close();
    // The next client must not open before the emulator has seen this one leave, or the two could
    // not be told apart.
    QVERIFY(emulator.waitForDisconnections(1, 10000));

    // ...takes it along: the next client's first command arrives whole.
    MeterHandle *handle = nullptr;
    const QByteArray path = emulator.ptyPath().toUtf8();
    MeterSerialParams params;
    params.portName = path.constData();
    COMPARE_STATUS(meterOpenSerial(&handle, &params), STATUS_NOERROR);
    // Opening a serial link sends this command by itself. Had the fragment been kept, the log
    // would show "*IDUNIT:POW DBM" instead.
    QCOMPARE(emulator.receivedCommands(), QList<QByteArray> {"UNIT:POW DBM"});
    meterClose(&handle);
}

void TestMeterEmulator::programServesTcp()
{
    QProcess program;
    program.start(QStringLiteral(METER_EMULATOR_PROGRAM),
                  {QStringLiteral("--tcp"), QStringLiteral("0")});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    QByteArray output;
    const QRegularExpression served(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    // The comma expression runs again on each try: it appends the new output and searches the
    // whole text, because the address may arrive in pieces. The outer parentheses keep it a single
    // macro argument.
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput(),
                              (match = served.match(QString::fromLatin1(output))).hasMatch()),
                             10000);
    const quint16 port = quint16(match.captured(1).toUInt());
    QVERIFY(port != 0);

    MeterHandle *handle = nullptr;
    COMPARE_STATUS(
        meterOpenEth(&handle, QHostAddress(QHostAddress::LocalHost).toIPv4Address(), port),
        STATUS_NOERROR);
    char identity[256];
    COMPARE_STATUS(meterQueryIdn(&handle, identity, sizeof identity), STATUS_NOERROR);
    QVERIFY(QByteArray(identity).startsWith("KESTRIN"));
    meterClose(&handle);

    // On Unix this sends SIGTERM, which would end an unprepared process as a crash. A normal exit
    // with code 0 therefore shows that the program shuts down in an orderly way.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The bad value has to be the last argument of its row, since the test looks for arguments.last()
// in the error text.
void TestMeterEmulator::programRefusesBadValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");

    QTest::newRow("power not a number") << QStringList {"--power", "abc"} << "--power";
    QTest::newRow("power empty") << QStringList {"--power", ""} << "--power";
    // Qt's number parsing accepts "inf" and "nan" as doubles, so a successful conversion is not
    // enough to accept a value.
    QTest::newRow("power infinite") << QStringList {"--power", "inf"} << "--power";
    QTest::newRow("noise negative") << QStringList {"--noise", "-1"} << "--noise";
    QTest::newRow("noise not a number") << QStringList {"--noise", "nan"} << "--noise";
    QTest::newRow("zeroing negative") << QStringList {"--zero-ms", "-5"} << "--zero-ms";
    // Durations are whole milliseconds: 1.5 must be refused, not rounded or cut to 1.
    QTest::newRow("zeroing fractional") << QStringList {"--zero-ms", "1.5"} << "--zero-ms";
    QTest::newRow("calibration not a number") << QStringList {"--cal-ms", "soon"} << "--cal-ms";
    QTest::newRow("port too large") << QStringList {"--tcp", "70000"} << "--tcp";
}

void TestMeterEmulator::programRefusesBadValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);

    QProcess program;
    // The leading arguments alone would make the program serve, so only the value under test can
    // be the cause of a refusal. In the port row "--tcp" appears twice, and the later value must
    // still be checked.
    program.start(QStringLiteral(METER_EMULATOR_PROGRAM),
                  QStringList {"--tcp", "0", "--pty"} + arguments);
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const bool finished = program.waitForFinished(10000);
    // A program that accepted the value would run on forever. It is stopped before QFAIL, which
    // leaves the function at once.
    if (!finished) {
        program.kill();
        program.waitForFinished(10000);
        QFAIL("the program served instead of refusing the value");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // The message must name both the option and the offending value, so a user can tell which
    // argument to correct.
    QVERIFY2(error.contains(option) && error.contains(arguments.last()), qPrintable(error));
    // The refusal has to come before any link is announced, even though the TCP and terminal
    // options were valid.
    QVERIFY(!program.readAllStandardOutput().contains("Serving"));
}

QTEST_GUILESS_MAIN(TestMeterEmulator)
#include "tst_meteremulator.moc"
