// corvalis-handover WORKING-FOLDER PROGRAM [ARGUMENT...]
//
// Starts PROGRAM with the ARGUMENTs, one by one, in WORKING-FOLDER, in a
// session of its own with nothing of this process left to it: no parent-death
// signal, no blocked signals, no open files but /dev/null as its standard
// streams. It exits 0 once PROGRAM runs, and 1 with the reason on standard
// error when it could not be started.
//
// The update hand-over runs it through pkexec, so that the password prompt
// has a live parent (the program asking) and the program learns whether the
// tool really started before it ends; the tool itself must outlive both.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

constexpr int exitStarted = 0;
constexpr int exitNotStarted = 1;
constexpr int exitUsage = 2;

// In the forked child: report `error` to the parent and end.
[[noreturn]] void failInChild(int reportFd, int error)
{
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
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

    if (chdir(folder) != 0)
        failInChild(reportFd, errno);
    execv(argv[0], argv);
    failInChild(reportFd, errno);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || argv[2][0] != '/') {
        std::fprintf(stderr, "usage: %s WORKING-FOLDER /ABSOLUTE/PROGRAM [ARGUMENT...]\n",
                     argc > 0 ? argv[0] : "corvalis-handover");
        return exitUsage;
    }
    const char *folder = argv[1];
    const char *program = argv[2];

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
        startInChild(report[1], folder, argv + 2);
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
