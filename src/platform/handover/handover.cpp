// corvalis-handover SHA256 WORKING-FOLDER PROGRAM [ARGUMENT...]
//
// Starts PROGRAM with the ARGUMENTs, one by one, in WORKING-FOLDER, in a
// session of its own with nothing of this process left to it: no parent-death
// signal, no blocked signals, no open files but /dev/null as its standard
// streams. PROGRAM is started only while it is a regular file, not a link,
// whose SHA-256 is SHA256 (64 hex digits). It exits 0 once PROGRAM runs, and
// 1 with the reason on standard error when it was not started.
//
// The update hand-over runs it through pkexec, so that the password prompt
// has a live parent (the program asking) and the program learns whether the
// tool really started before it ends; the tool itself must outlive both.
// The tool lies in a folder its user can write, and the prompt may stay
// open for minutes: only the check made here, with the rights already
// given, comes right before the start.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

constexpr int exitStarted = 0;
constexpr int exitNotStarted = 1;
constexpr int exitUsage = 2;
constexpr std::size_t sha256HexDigits = 64;

bool isSha256Hex(const char *text)
{
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        if (!std::isxdigit(static_cast<unsigned char>(text[length])))
            return false;
    }
    return length == sha256HexDigits;
}

std::string lowerCase(const char *text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The SHA-256 of the regular file at `path` in lower-case hex, opened without
// following a link; empty when it is a link, anything but a regular file, or
// cannot be read. Non-blocking, so a pipe in its place cannot hold us.
std::string regularFileSha256(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string hex;
    struct stat status;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
        && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) {
        bool readWhole = true;
        unsigned char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || EVP_DigestUpdate(context, buffer, std::size_t(n)) != 1) {
                readWhole = false;
                break;
            }
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (readWhole && EVP_DigestFinal_ex(context, digest, &length) == 1) {
            static const char digits[] = "0123456789abcdef";
            for (unsigned int i = 0; i < length; ++i) {
                hex += digits[digest[i] >> 4];
                hex += digits[digest[i] & 0xf];
            }
        }
    }
    EVP_MD_CTX_free(context);
    close(fd);
    return hex;
}

// In the forked child: report `error` to the parent and end.
[[noreturn]] void failInChild(int reportFd, int error)
{
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Every descriptor above the standard streams that this process inherited
// (pkexec closes them, a caller running this directly may not) closes when
// the program is executed; the report pipe is needed until then.
void closeInheritedOnExec()
{
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11.
    struct rlimit limit = {};
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 20)
        : rlim_t(1) << 16;
    for (rlim_t fd = 3; fd < last; ++fd)
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void startInChild(int reportFd, const char *folder, char *const argv[])
{
    if (setsid() < 0)
        failInChild(reportFd, errno);
#ifdef __linux__
    // pkexec asks to be signalled when its parent dies; the tool must not
    // die with the program it replaces.
    prctl(PR_SET_PDEATHSIG, 0);
#endif
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        std::signal(signal, SIG_DFL);

    // The program's pipes to pkexec close when the program ends; a tool
    // still writing to them would be killed by SIGPIPE.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0)
        failInChild(reportFd, errno);
    for (int stream = 0; stream < 3; ++stream) {
        if (dup2(null, stream) < 0)
            failInChild(reportFd, errno);
    }
    if (null > 2)
        close(null);
    closeInheritedOnExec();

    if (chdir(folder) != 0)
        failInChild(reportFd, errno);
    execv(argv[0], argv);
    failInChild(reportFd, errno);
}

// Puts /dev/null on any standard stream that came closed. Else the report
// pipe below could take its number, and the child's /dev/null on its
// standard streams would close the pipe's end before the exec: a start that
// failed would read as one that worked.
bool openStandardStreams()
{
    for (int stream = 0; stream < 3; ++stream) {
        // The lowest free number, as all below it are open.
        if (fcntl(stream, F_GETFD) < 0 && open("/dev/null", O_RDWR) != stream)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!openStandardStreams())
        return exitNotStarted;
    if (argc < 4 || !isSha256Hex(argv[1]) || argv[3][0] != '/') {
        std::fprintf(stderr, "usage: %s SHA256 WORKING-FOLDER /ABSOLUTE/PROGRAM [ARGUMENT...]\n",
                     argc > 0 ? argv[0] : "corvalis-handover");
        return exitUsage;
    }
    const std::string expectedSha256 = lowerCase(argv[1]);
    const char *folder = argv[2];
    const char *program = argv[3];

    if (regularFileSha256(program) != expectedSha256) {
        std::fprintf(stderr,
                     "Cannot start %s: it is not the file that was checked (changed, a link, "
                     "or unreadable)\n",
                     program);
        return exitNotStarted;
    }

    // Closed by a successful exec, so an empty read means the tool runs.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "Cannot start %s: %s\n", program, std::strerror(errno));
        return exitNotStarted;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "Cannot start %s: %s\n", program, std::strerror(errno));
        return exitNotStarted;
    }
    if (child == 0) {
        close(report[0]);
        startInChild(report[1], folder, argv + 3);
    }
    close(report[1]);

    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == 0)
        return exitStarted;

    waitpid(child, nullptr, 0);
    if (got != ssize_t(sizeof error))
        error = EIO;
    std::fprintf(stderr, "Cannot start %s in %s: %s\n", program, folder, std::strerror(error));
    return exitNotStarted;
}
