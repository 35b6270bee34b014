/*
 * Runs one emulated meter on a worker thread that serves TCP clients and a pseudo-terminal through
 * poll. Bytes read from a link are cut into lines; each line is logged, passed by the fault rules
 * and the meter model, and its reply is queued as timed chunks that are written when due. The
 * public methods work on the same state under one mutex, which the worker gives up while it polls,
 * and wake it through a pipe when it must act. Counters and a condition variable let callers wait
 * for progress. Stopping joins the worker before the descriptors are closed.
 */
#include "meteremulator.h"

#include "metermodel.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// A hung-up master (no client has the pseudo-terminal open) reports POLLHUP at
// once; it is looked at again after this pause instead of spinning.
constexpr auto hangUpRecheck = std::chrono::milliseconds(5);

// What the logs keep unless told otherwise: far more than any test looks at,
// little enough for a run of hours.
constexpr int defaultCommandLogLimit = 10000;
constexpr int defaultByteLogLimit = 256 << 10;

// A piece of output with the earliest time it may be written. A chunk without bytes is allowed and
// serves to close the link at a given time.
struct Chunk
{
    QByteArray bytes;
    Clock::time_point due;
    // Set on the last piece of a reply only, so a split reply counts once and unsolicited bytes do
    // not count at all.
    bool endsReply = false;
    bool closeAfter = false;
};

// One TCP client or the master side of the pseudo-terminal. Its descriptor is closed by closeLink,
// or by stop() if the link is still open then.
struct Link
{
    int fd = -1;
    bool pty = false;
    int id = 0;
    // Bytes of an unfinished line; the first scannedInput of them are known
    // to hold no line feed.
    QByteArray input;
    int scannedInput = 0;
    std::deque<Chunk> output;
    // Due time of the newest queued chunk. No later chunk gets an earlier one, which keeps the
    // queue in order of time.
    Clock::time_point lastDue;
    bool writeBlocked = false;
    // A close is queued; later input is ignored.
    bool dropping = false;
    bool closed = false;
    // Pseudo-terminal only.
    bool hungUp = false;
    // True from the first bytes a client sends, not from its opening of the terminal.
    bool clientPresent = false;
    Clock::time_point recheckAt;
};

// A fault for the commands that match the pattern. The first skip matches pass it by; after that
// it applies the given number of times, or without end when times is negative.
struct Rule
{
    QByteArray pattern;
    MeterFault fault;
    int times = -1;
    int skip = 0;
};

// Ignores case. A star at the end of the pattern stands for any rest, so "CAL*" matches
// "cal:zero"; a star elsewhere is an ordinary character, so "*IDN?" matches only itself. The
// command must come trimmed, as only the pattern is trimmed here.
bool matches(const QByteArray &pattern, const QByteArray &command)
{
    const QByteArray p = pattern.trimmed().toUpper();
    const QByteArray c = command.toUpper();
    if (p == "*")
        return true;
    if (p.endsWith('*'))
        return c.startsWith(p.left(p.size() - 1));
    return c == p;
}

QByteArray lineEndBytes(MeterFault::LineEnd end)
{
    switch (end) {
    case MeterFault::CrLf:
        return QByteArrayLiteral("\r\n");
    case MeterFault::Cr:
        return QByteArrayLiteral("\r");
    case MeterFault::NoLineEnd:
        return QByteArray();
    // The default yields a line feed here, but processLine puts the emulator's own setting in its
    // place before calling.
    case MeterFault::Lf:
    case MeterFault::DefaultLineEnd:
        break;
    }
    return QByteArrayLiteral("\n");
}

// Makes control and non-ASCII bytes visible for the trace: byte 5 is shown as \x05.
QByteArray printable(const QByteArray &bytes)
{
    QByteArray text;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (u < 32 || u >= 127)
            text += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            text += c;
    }
    return text;
}

// The loops that read, accept and drain go on until the call would block. On a blocking descriptor
// they would hang there with the mutex held, and every public method with them.
void setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The speed constants are codes and need not equal the rate, hence the table. A speed missing from
// it gives 0.
int baudRateOf(speed_t speed)
{
    static const struct
    {
        speed_t speed;
        int rate;
    } rates[] = {
        {B1200, 1200},       {B2400, 2400},       {B4800, 4800},       {B9600, 9600},
        {B19200, 19200},     {B38400, 38400},     {B57600, 57600},     {B115200, 115200},
        {B230400, 230400},   {B460800, 460800},   {B500000, 500000},   {B576000, 576000},
        {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
        {B2000000, 2000000},
    };
    for (const auto &entry : rates) {
        if (entry.speed == speed)
            return entry.rate;
    }
    return 0;
}

TerminalSettings settingsOf(const termios &terminal)
{
    TerminalSettings settings;
    settings.valid = true;
    settings.baudRate = baudRateOf(cfgetospeed(&terminal));
    switch (terminal.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    if (terminal.c_cflag & PARENB)
        settings.parity = (terminal.c_cflag & PARODD) ? 'O' : 'E';
    settings.stopBits = (terminal.c_cflag & CSTOPB) ? 2 : 1;
    settings.hardwareFlowControl = (terminal.c_cflag & CRTSCTS) != 0;
    // Flow control in either direction is enough to report it.
    settings.softwareFlowControl = (terminal.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}

// Rounds up, since poll takes whole milliseconds: 2.4 ms become 3. Cut down to 2, poll would
// return too early and then spin with a timeout of 0 until the time is reached.
int msUntil(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return 0;
    using namespace std::chrono;
    return int(duration_cast<milliseconds>(when - now).count()) + 1;
}

} // namespace

// The state shared by the worker and the callers. The methods that touch links, rules, logs or
// counters expect the mutex to be held; run() takes it itself, and wake() needs only the pipe.
struct MeterEmulator::Private
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::thread thread;
    // A pipe whose read end is always among the polled descriptors, so that one written byte ends
    // a running poll.
    int wakeRead = -1;
    int wakeWrite = -1;
    bool stopping = false;

    int listenFd = -1;
    quint16 port = 0;
    QString ptyPath;
    QString error;
    std::vector<std::unique_ptr<Link>> links;
    // Links are created while code loops over the list above, for example when closing a terminal
    // makes its successor. Adding them there would break the loop, so they wait here for
    // settleLinks.
    std::vector<std::unique_ptr<Link>> newLinks;
    int nextLinkId = 1;

    MeterModel model;
    std::vector<Rule> rules;
    // The link fault applies to commands for which no rule gives a fault.
    bool hasLinkFault = false;
    MeterFault linkFault;
    MeterFault::LineEnd lineEnd = MeterFault::Lf;
    // Commands left until the link is dropped; 0 means that no drop is planned.
    int dropCountdown = 0;
    bool dropReplyFirst = false;
    // dropLinks raises the first number and waits until the worker has brought the second one up
    // to it.
    int dropRequests = 0;
    int dropsDone = 0;
    bool readingPaused = false;
    bool closeOnAccept = false;
    bool trace = false;

    // The newest bytes and commands; each may grow to twice its limit before
    // the older half goes, so that trimming costs little per entry.
    QByteArray received;
    QVector<ReceivedCommand> commands;
    // Goes on counting when old log entries are trimmed, so waiting for a count beyond the log
    // limit works.
    int commandTotal = 0;
    int commandLogLimit = defaultCommandLogLimit;
    int byteLogLimit = defaultByteLogLimit;
    int repliesSent = 0;
    int connections = 0;
    int disconnections = 0;
    QElapsedTimer clock;

    Private()
    {
        clock.start();
        int fds[2];
        if (pipe(fds) == 0) {
            wakeRead = fds[0];
            wakeWrite = fds[1];
            setNonBlocking(wakeRead);
            setNonBlocking(wakeWrite);
        }
    }

    ~Private()
    {
        if (wakeRead >= 0)
            close(wakeRead);
        if (wakeWrite >= 0)
            close(wakeWrite);
    }

    // The result does not matter: if the pipe is full, a wake-up is already waiting in it.
    void wake()
    {
        const char byte = 1;
        if (wakeWrite >= 0) {
            const ssize_t written = write(wakeWrite, &byte, 1);
            (void)written;
        }
    }

    // A joined thread is no longer joinable, so serving can start again after stop(). The caller
    // holds the mutex, so the new thread does nothing before the start method has finished.
    void ensureThread()
    {
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { run(); });
        }
    }

    // Opens the master and queues it as a new link, both for startPty and as the successor of a
    // closed terminal; ptyPath then changes to the new name. The terminal must be granted and
    // unlocked before a client can open it.
    bool createPty()
    {
        const int fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0) {
            error = QStringLiteral("posix_openpt: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        char name[128];
        if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
            // The message is built before close(), which may overwrite errno.
            error = QStringLiteral("pseudo-terminal: %1")
                        .arg(QString::fromLocal8Bit(strerror(errno)));
            close(fd);
            return false;
        }
        // Raw mode on the terminal itself: no echo of the replies back to us
        // and no translation of line ends, whatever the client sets later.
        termios settings;
        if (tcgetattr(fd, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(fd, TCSANOW, &settings);
        }
        setNonBlocking(fd);
        auto link = std::make_unique<Link>();
        link->fd = fd;
        link->pty = true;
        link->id = nextLinkId++;
        link->lastDue = Clock::now();
        ptyPath = QString::fromLocal8Bit(name);
        newLinks.push_back(std::move(link));
        return true;
    }

    bool createListener(quint16 wantedPort)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        const int yes = 1;
        // Allows a restart on the same port while connections of the previous run are still
        // winding down in the system.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(wantedPort);
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(fd, 16) != 0) {
            error = QStringLiteral("127.0.0.1:%1: %2")
                        .arg(wantedPort)
                        .arg(QString::fromLocal8Bit(strerror(errno)));
            close(fd);
            return false;
        }
        // With port 0 the system has chosen one; the bound address is read back so that tcpPort()
        // reports the real number.
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        setNonBlocking(fd);
        listenFd = fd;
        return true;
    }

    // A terminal counts as disconnected only if its client had been counted as connected, so
    // opening and closing it without sending anything changes neither number.
    void noteDisconnected(Link &link)
    {
        if (link.pty) {
            if (link.clientPresent) {
                link.clientPresent = false;
                ++disconnections;
            }
        } else {
            ++disconnections;
        }
        changed.notify_all();
    }

    // May be called twice. The link stays in its list, only marked, because callers are looping
    // over that list; settleLinks removes it later.
    void closeLink(Link &link)
    {
        if (link.closed)
            return;
        noteDisconnected(link);
        close(link.fd);
        link.closed = true;
        // A pulled cable: the terminal goes away and a new one takes its place.
        if (link.pty && !stopping)
            createPty();
    }

    // Takes the first matching rule, in the order they were set, that has no skips left. With skip
    // 1 and times 2, the first match passes, the second and third get the fault, and the rule is
    // gone with the third.
    MeterFault faultFor(const QByteArray &command)
    {
        for (auto it = rules.begin(); it != rules.end(); ++it) {
            if (!matches(it->pattern, command))
                continue;
            if (it->skip > 0) {
                // The search goes on, so a later rule may still apply to this command.
                --it->skip;
                continue;
            }
            // Copied first, because erasing the rule destroys the original.
            const MeterFault fault = it->fault;
            if (it->times > 0 && --it->times == 0)
                rules.erase(it);
            return fault;
        }
        return hasLinkFault ? linkFault : MeterFault();
    }

    // The close takes its place behind the output already queued, so earlier replies still go out.
    // From here on the link takes no more commands.
    void queueClose(Link &link, int delayMs)
    {
        Chunk chunk;
        chunk.due = std::max(Clock::now() + std::chrono::milliseconds(delayMs), link.lastDue);
        chunk.closeAfter = true;
        link.lastDue = chunk.due;
        link.output.push_back(chunk);
        link.dropping = true;
    }

    // Handles one line without its line feed. The log comes first, so commands that are dropped or
    // left unanswered are recorded and counted too. After that a planned drop goes before the
    // fault rules, and these before the model.
    void processLine(Link &link, const QByteArray &line)
    {
        ReceivedCommand entry;
        entry.line = line;
        entry.atMs = clock.elapsed();
        entry.link = link.id;
        commands.append(entry);
        if (commands.size() > 2 * commandLogLimit)
            commands.remove(0, commands.size() - commandLogLimit);
        ++commandTotal;
        changed.notify_all();
        if (trace)
            std::fprintf(stderr, "[meter-emulator] #%d <- %s\n", link.id,
                         printable(line).constData());

        // Trimming also removes the carriage return of a client that ends its lines with CR LF.
        // Empty lines are logged but neither answered nor counted towards a planned drop.
        const QByteArray command = line.trimmed();
        if (command.isEmpty())
            return;

        bool dropAfterReply = false;
        // With a countdown of 3, the third command brings it to 0 and is the one that drops the
        // link, with or without its reply.
        if (dropCountdown > 0 && --dropCountdown == 0) {
            if (!dropReplyFirst) {
                queueClose(link, 0);
                return;
            }
            dropAfterReply = true;
        }

        const MeterFault fault = faultFor(command);
        dropAfterReply = dropAfterReply || fault.dropAfterReply;
        if (fault.action == MeterFault::Drop) {
            queueClose(link, fault.delayMs);
            return;
        }

        QByteArray body;
        bool send = true;
        int busyMs = 0;
        switch (fault.action) {
        case MeterFault::Answer: {
            const MeterAnswer answer = model.answer(command);
            busyMs = answer.busyMs;
            if (answer.kind == MeterAnswer::Reply) {
                body = answer.text;
            } else if (answer.kind == MeterAnswer::Unknown) {
                // The state decides how unknown commands are answered; an empty text there means
                // silence.
                body = model.state().unknownCommandReply;
                send = !body.isEmpty();
            } else {
                send = false;
            }
            break;
        }
        // The one fault that still passes the command to the model; only the answer is held back.
        case MeterFault::Silent:
            model.answer(command);
            send = false;
            break;
        case MeterFault::Fail:
            body = QByteArrayLiteral("FAIL");
            break;
        case MeterFault::NotAck:
            body = QByteArrayLiteral("ERR");
            break;
        case MeterFault::Garbage:
            body = QByteArrayLiteral("\x15#?!garbage~");
            break;
        case MeterFault::FixedReply:
            body = fault.text;
            break;
        case MeterFault::Unsupported:
            body = model.state().unknownCommandReply;
            send = !body.isEmpty();
            break;
        case MeterFault::Drop:
            break;
        }

        const int delayMs = fault.delayMs + busyMs;
        if (!send) {
            // Even without a reply the link closes, at the time the reply would have been due.
            if (dropAfterReply)
                queueClose(link, delayMs);
            return;
        }

        const QByteArray bytes = body
            + lineEndBytes(fault.lineEnd == MeterFault::DefaultLineEnd ? lineEnd : fault.lineEnd);
        // A reply never overtakes an earlier one. If the first command is delayed by 500 ms and
        // the second, sent right after it, by none, both are due at the end of the 500 ms.
        Clock::time_point due
            = std::max(Clock::now() + std::chrono::milliseconds(delayMs), link.lastDue);
        // Splits only if both parts hold something. The line end counts as part of the reply:
        // "FAIL" with a line feed has five bytes, so splitting at 4 sends the word first and the
        // line feed after the pause.
        if (fault.splitAt > 0 && fault.splitAt < bytes.size()) {
            Chunk first;
            first.bytes = bytes.left(fault.splitAt);
            first.due = due;
            link.output.push_back(first);
            due += std::chrono::milliseconds(fault.splitPauseMs);
            Chunk rest;
            rest.bytes = bytes.mid(fault.splitAt);
            rest.due = due;
            rest.endsReply = true;
            link.output.push_back(rest);
        } else {
            Chunk whole;
            whole.bytes = bytes;
            whole.due = due;
            whole.endsReply = true;
            link.output.push_back(whole);
        }
        link.lastDue = due;
        if (dropAfterReply) {
            // Set on the last chunk, so the link closes only when the whole reply has been
            // written.
            link.output.back().closeAfter = true;
            link.dropping = true;
        }
        if (trace)
            std::fprintf(stderr, "[meter-emulator] #%d -> %s\n", link.id,
                         printable(bytes).constData());
    }

    void consume(Link &link, const char *data, ssize_t size)
    {
        // Logged before anything else, so bytes arriving on a link about to close are recorded
        // although they are no longer acted on.
        received.append(data, int(size));
        if (received.size() > 2 * byteLogLimit)
            received.remove(0, received.size() - byteLogLimit);
        if (link.pty && !link.clientPresent) {
            link.clientPresent = true;
            ++connections;
        }
        changed.notify_all();
        if (link.dropping)
            return;
        // Every byte is looked at once, and the finished lines leave the
        // buffer together.
        link.input.append(data, int(size));
        int lineStart = 0;
        int end;
        // Processing a line can start a drop, and the lines behind it must then be ignored.
        // Otherwise the search resumes where the last one ended: with "CAL" left over and ":ZERO",
        // a line feed and "X" arriving, it starts at 3, finds the end at 8, handles "CAL:ZERO" and
        // keeps "X".
        while (!link.dropping
               && (end = link.input.indexOf('\n', std::max(lineStart, link.scannedInput))) >= 0) {
            processLine(link, link.input.mid(lineStart, end - lineStart));
            lineStart = end + 1;
        }
        link.input.remove(0, lineStart);
        link.scannedInput = link.input.size();
    }

    // Reads until nothing is left. On TCP a size of 0 means that the client has closed, and it is
    // treated like a real error: the link is closed.
    void readLink(Link &link)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t size = read(link.fd, buffer, sizeof buffer);
            if (size > 0) {
                consume(link, buffer, size);
                continue;
            }
            if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            if (link.pty) {
                // EIO: no client has the terminal open.
                markHungUp(link);
                return;
            }
            closeLink(link);
            return;
        }
    }

    // Called again at every recheck while no client is there. The disconnection is noted only on
    // the first call, but the time of the next look is moved on each time.
    void markHungUp(Link &link)
    {
        if (!link.hungUp) {
            link.hungUp = true;
            // A command its client did not finish is not the next client's.
            link.input.clear();
            link.scannedInput = 0;
            noteDisconnected(link);
        }
        link.recheckAt = Clock::now() + hangUpRecheck;
    }

    // Writes each link's due chunks in order and stops at the first one that is not yet due or
    // that the system does not take completely.
    void flushOutput()
    {
        const Clock::time_point now = Clock::now();
        for (auto &link : links) {
            while (!link->closed && !link->writeBlocked && !link->output.empty()
                   && link->output.front().due <= now) {
                Chunk &chunk = link->output.front();
                if (!chunk.bytes.isEmpty()) {
                    // Without MSG_NOSIGNAL, sending to a TCP client that has gone would raise
                    // SIGPIPE and end the whole process.
                    const ssize_t written = link->pty
                        ? write(link->fd, chunk.bytes.constData(), size_t(chunk.bytes.size()))
                        : send(link->fd, chunk.bytes.constData(), size_t(chunk.bytes.size()),
                               MSG_NOSIGNAL);
                    if (written < 0) {
                        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                            // No further attempt is made until poll reports the descriptor as
                            // writable and run() clears the mark.
                            link->writeBlocked = true;
                            break;
                        }
                        if (!link->pty) {
                            closeLink(*link);
                            break;
                        }
                        // The pseudo-terminal's client is gone; the reply is lost.
                        chunk.bytes.clear();
                    } else if (written < chunk.bytes.size()) {
                        // The unsent rest stays at the front of the queue, with its flags, and is
                        // continued later.
                        chunk.bytes.remove(0, int(written));
                        link->writeBlocked = true;
                        break;
                    }
                }
                // The flags are copied because pop_front destroys the chunk they belong to.
                const bool endsReply = chunk.endsReply;
                const bool closeAfter = chunk.closeAfter;
                link->output.pop_front();
                if (endsReply) {
                    ++repliesSent;
                    changed.notify_all();
                }
                if (closeAfter) {
                    closeLink(*link);
                    break;
                }
            }
        }
    }

    void acceptClients()
    {
        for (;;) {
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ++connections;
            changed.notify_all();
            // The client sees its connection open and close at once, so it counts both as a
            // connection and as a disconnection.
            if (closeOnAccept) {
                close(fd);
                ++disconnections;
                continue;
            }
            const int yes = 1;
            // Sends small pieces at once. Otherwise the system could hold back the second part of
            // a split reply.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto link = std::make_unique<Link>();
            link->fd = fd;
            link->id = nextLinkId++;
            link->lastDue = Clock::now();
            newLinks.push_back(std::move(link));
        }
    }

    // Called only from the worker between its loops over the links, so the pointers it collects
    // for poll stay valid until the events are handled.
    void settleLinks()
    {
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [](const std::unique_ptr<Link> &link) { return link->closed; }),
                    links.end());
        for (auto &link : newLinks)
            links.push_back(std::move(link));
        newLinks.clear();
    }

    // Each turn carries out drop requests, writes what is due, polls and handles the events. The
    // mutex is held except during poll, so public methods get their turn there.
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        std::vector<pollfd> fds;
        std::vector<Link *> polled;
        while (!stopping) {
            if (dropsDone < dropRequests) {
                for (auto &link : links)
                    closeLink(*link);
                settleLinks();
                // Set to the latest request, so several requests made before this turn are
                // answered together.
                dropsDone = dropRequests;
                changed.notify_all();
            }
            flushOutput();
            settleLinks();

            const Clock::time_point now = Clock::now();
            // Without a pending time poll waits until something happens; the helper below keeps
            // the shortest of the requested times.
            int timeoutMs = -1;
            auto limit = [&timeoutMs](int ms) {
                if (timeoutMs < 0 || ms < timeoutMs)
                    timeoutMs = ms;
            };
            fds.clear();
            polled.clear();
            // The two lists run in parallel: entry 0 is the wake pipe, and a null link marks a
            // descriptor that belongs to no client.
            fds.push_back({wakeRead, POLLIN, 0});
            polled.push_back(nullptr);
            if (listenFd >= 0) {
                fds.push_back({listenFd, POLLIN, 0});
                polled.push_back(nullptr);
            }
            for (auto &link : links) {
                // A blocked link waits for the descriptor, not for the clock. Its due time has
                // already passed and would make poll return at once, again and again.
                if (!link->output.empty() && !link->writeBlocked)
                    limit(msUntil(link->output.front().due, now));
                // Left out of the poll entirely, because poll reports a hang-up even when no
                // events are asked for.
                if (link->pty && link->hungUp && now < link->recheckAt) {
                    limit(msUntil(link->recheckAt, now));
                    continue;
                }
                short events = 0;
                if (!readingPaused)
                    events |= POLLIN;
                if (link->writeBlocked)
                    events |= POLLOUT;
                fds.push_back({link->fd, events, 0});
                polled.push_back(link.get());
            }

            lock.unlock();
            const int ready = poll(fds.data(), nfds_t(fds.size()), timeoutMs);
            lock.lock();
            if (ready < 0 && errno != EINTR)
                break;

            if (fds[0].revents & POLLIN) {
                char drain[64];
                // Empties the pipe, so any number of wake-ups leads to one turn.
                while (read(wakeRead, drain, sizeof drain) > 0) { }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                const short revents = fds[i].revents;
                Link *link = polled[i];
                if (!link) {
                    if (revents & POLLIN)
                        acceptClients();
                    continue;
                }
                if (link->closed)
                    continue;
                if (revents & POLLOUT)
                    link->writeBlocked = false;
                if (link->pty) {
                    // Read before the hang-up is handled, so that the last commands of a client
                    // that wrote and closed at once are still processed.
                    if ((revents & POLLIN) && !readingPaused)
                        readLink(*link);
                    if (link->closed)
                        continue;
                    if (revents & POLLHUP) {
                        markHungUp(*link);
                    } else if (link->hungUp) {
                        // Opened again; counted as a connection with its
                        // first bytes.
                        link->hungUp = false;
                    }
                } else if (revents & (POLLIN | POLLHUP | POLLERR)) {
                    // While reading is paused, data stays with the system, but a hang-up or error
                    // still has to be read to notice that the client has gone.
                    if (readingPaused && !(revents & (POLLHUP | POLLERR)))
                        continue;
                    readLink(*link);
                }
            }
        }
    }
};

MeterEmulator::MeterEmulator()
    : d(std::make_unique<Private>())
{
}

// A thread must be joined before its object is destroyed, or the program is terminated.
MeterEmulator::~MeterEmulator()
{
    stop();
}

bool MeterEmulator::startTcp(quint16 port)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->listenFd >= 0) {
        d->error = QStringLiteral("already serving TCP");
        return false;
    }
    if (!d->createListener(port))
        return false;
    d->ensureThread();
    // The worker may already be polling for the pseudo-terminal; it must start over to include the
    // new listener.
    d->wake();
    return true;
}

bool MeterEmulator::startPty()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->ptyPath.isEmpty()) {
        d->error = QStringLiteral("already serving a pseudo-terminal");
        return false;
    }
    if (!d->createPty())
        return false;
    d->ensureThread();
    d->wake();
    return true;
}

// The mutex is released before the join, because the worker needs it to leave its loop. Once it
// has ended, nothing else uses the descriptors and they can be closed. Calling this twice does no
// harm, and serving can be started again afterwards.
void MeterEmulator::stop()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake();
    if (d->thread.joinable())
        d->thread.join();
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &link : d->links) {
        if (!link->closed)
            close(link->fd);
    }
    for (auto &link : d->newLinks)
        close(link->fd);
    d->links.clear();
    d->newLinks.clear();
    if (d->listenFd >= 0)
        close(d->listenFd);
    d->listenFd = -1;
    d->port = 0;
    d->ptyPath.clear();
}

quint16 MeterEmulator::tcpPort() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->port;
}

// Ask again after a drop: the terminal that replaces a closed one can have another path.
QString MeterEmulator::ptyPath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->ptyPath;
}

// Looks through the new links too, since a terminal just created stays there until the worker
// takes it over. Without an open terminal the default settings come back.
TerminalSettings MeterEmulator::terminalSettings() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const auto *list : {&d->links, &d->newLinks}) {
        for (const auto &link : *list) {
            if (!link->pty || link->closed)
                continue;
            // On the master side the system reports the terminal's settings.
            termios terminal;
            if (tcgetattr(link->fd, &terminal) != 0)
                return TerminalSettings();
            return settingsOf(terminal);
        }
    }
    return TerminalSettings();
}

QString MeterEmulator::errorString() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

MeterState MeterEmulator::state() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->model.state();
}

void MeterEmulator::setState(const MeterState &state)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->model.state() = state;
}

// The function runs with the mutex held and must not call other methods of the emulator, which
// would wait for the same mutex for ever.
void MeterEmulator::updateState(const std::function<void(MeterState &)> &change)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    change(d->model.state());
}

void MeterEmulator::setReadings(const QVector<double> &values, bool repeat)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->model.setReadings(values, repeat);
}

// Rules are added at the end, so one set earlier goes first when both match. A count of 0 adds
// nothing; a negative one never runs out.
void MeterEmulator::setFault(const QByteArray &pattern, const MeterFault &fault, int times,
                             int skip)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (times == 0)
        return;
    Rule rule;
    rule.pattern = pattern;
    rule.fault = fault;
    rule.times = times;
    rule.skip = skip;
    d->rules.push_back(rule);
}

void MeterEmulator::setLinkFault(const MeterFault &fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->hasLinkFault = true;
    d->linkFault = fault;
}

// Also cancels a planned drop. Replies and closes that are already queued remain as they are.
void MeterEmulator::clearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->rules.clear();
    d->hasLinkFault = false;
    d->linkFault = MeterFault();
    d->dropCountdown = 0;
}

void MeterEmulator::setLineEnd(MeterFault::LineEnd lineEnd)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The default is resolved here, so the stored value is always a real line end.
    d->lineEnd = lineEnd == MeterFault::DefaultLineEnd ? MeterFault::Lf : lineEnd;
}

// The countdown is shared by all links, and 0 or a negative count switches it off.
void MeterEmulator::dropAfterCommands(int count, bool replyFirst)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->dropCountdown = qMax(0, count);
    d->dropReplyFirst = replyFirst;
}

// Waits until the worker has carried out the request, for at most ten seconds; waiting releases
// the mutex, which the worker needs. Without a worker there is nothing to wait for.
void MeterEmulator::dropLinks()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (!d->thread.joinable())
        return;
    const int request = ++d->dropRequests;
    d->wake();
    d->changed.wait_for(lock, std::chrono::seconds(10),
                        [this, request] { return d->dropsDone >= request; });
}

void MeterEmulator::sendUnsolicited(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const Clock::time_point now = Clock::now();
    auto queue = [&](Link &link) {
        if (link.closed || link.dropping)
            return;
        Chunk chunk;
        chunk.bytes = bytes;
        // Goes out behind the replies already queued, even if those are delayed.
        chunk.due = std::max(now, link.lastDue);
        link.lastDue = chunk.due;
        link.output.push_back(chunk);
    };
    for (auto &link : d->links)
        queue(*link);
    for (auto &link : d->newLinks)
        queue(*link);
    // The worker may be polling without a time limit and would not notice the new output by
    // itself.
    d->wake();
}

void MeterEmulator::setReadingPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->readingPaused = paused;
    // The events asked for are chosen before each poll, so a running poll has to be ended for the
    // change to take effect.
    d->wake();
}

void MeterEmulator::setCloseOnAccept(bool close)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeOnAccept = close;
}

void MeterEmulator::setTrace(bool trace)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->trace = trace;
}

QByteArray MeterEmulator::receivedBytes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The buffer can hold up to twice the limit between trims; callers get only the newest part.
    return d->received.right(d->byteLogLimit);
}

QList<QByteArray> MeterEmulator::receivedCommands() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    QList<QByteArray> lines;
    // With a limit of 10000 and 12000 stored entries, the first 2000 are passed over.
    const int first = std::max(0, d->commands.size() - d->commandLogLimit);
    lines.reserve(d->commands.size() - first);
    for (int i = first; i < d->commands.size(); ++i)
        lines.append(d->commands.at(i).line);
    return lines;
}

QVector<ReceivedCommand> MeterEmulator::commandLog() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const int first = std::max(0, d->commands.size() - d->commandLogLimit);
    return d->commands.mid(first);
}

int MeterEmulator::commandCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->commandTotal;
}

// The command count restarts at 0, so waitForCommands counts from here. Replies and connections go
// on counting.
void MeterEmulator::clearReceived()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->received.clear();
    d->commands.clear();
    d->commandTotal = 0;
}

// The count is the total since the last clear, not the number of new commands. Returns at once if
// it is already reached, and false when the time runs out.
bool MeterEmulator::waitForCommands(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, count] { return d->commandTotal >= count; });
}

// Limits below 1 become 1. The logs are cut to the new size at once instead of at the next entry.
void MeterEmulator::setLogLimits(int commands, int bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->commandLogLimit = std::max(1, commands);
    d->byteLogLimit = std::max(1, bytes);
    if (d->commands.size() > d->commandLogLimit)
        d->commands.remove(0, d->commands.size() - d->commandLogLimit);
    if (d->received.size() > d->byteLogLimit)
        d->received.remove(0, d->received.size() - d->byteLogLimit);
}

int MeterEmulator::repliesSent() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->repliesSent;
}

// Counts what still waits in the queues here; bytes already handed to the system are not included,
// even if the client has not read them.
qint64 MeterEmulator::unsentBytes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    qint64 total = 0;
    for (const auto *list : {&d->links, &d->newLinks}) {
        for (const auto &link : *list) {
            if (link->closed)
                continue;
            for (const Chunk &chunk : link->output)
                total += chunk.bytes.size();
        }
    }
    return total;
}

// The number of replies is never reset, so a caller should add the replies it expects to the
// current count.
bool MeterEmulator::waitForRepliesSent(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, count] { return d->repliesSent >= count; });
}

int MeterEmulator::connectionCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->connections;
}

int MeterEmulator::disconnectionCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->disconnections;
}

// An open TCP link is enough, but a terminal counts only once its client has sent something, as
// its own link exists without any client.
bool MeterEmulator::isClientConnected() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (const auto &link : d->links) {
        if (!link->closed && (!link->pty || link->clientPresent))
            return true;
    }
    return false;
}

// Waits for the total since the emulator was created; connections closed right after being
// accepted count as well.
bool MeterEmulator::waitForConnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, count] { return d->connections >= count; });
}

bool MeterEmulator::waitForDisconnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this, count] { return d->disconnections >= count; });
}
