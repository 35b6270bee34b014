// A stand-in for pkexec, built as "pkexec" for the tests to put on PATH. It
// behaves as the real one does where the hand-over depends on it:
// - it refuses a caller that has already died ("Refusing to render service
//   to dead parents.", exit 127): its parent is process 1;
// - it asks to be sent SIGTERM when its parent dies;
// - it "asks for the password" while its parent is alive, and notes the
//   parent in STANDIN_PKEXEC_LOG;
// - STANDIN_PKEXEC_HOLD names a file: the prompt stays open until it exists
//   (a minute at most, then the user counts as having dismissed it), so
//   that a test can act while the password is asked;
// - STANDIN_PKEXEC_ANSWER says what the user does: "accept" (the default),
//   "decline" (exit 126, not authorised) or "fail" (exit 127, no
//   authentication agent);
// - on success it changes to root's home ("/" here), drops the caller's
//   environment and execs the program, which must be an absolute path.
// It never gives any rights: the program runs as the caller.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const pid_t parent = getppid();
    if (parent == 1) {
        std::fprintf(stderr, "Refusing to render service to dead parents.\n");
        return 127;
    }
    if (argc < 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "pkexec: the program must be given by its absolute path\n");
        return 127;
    }

    if (const char *log = std::getenv("STANDIN_PKEXEC_LOG")) {
        if (FILE *file = std::fopen(log, "a")) {
            std::fprintf(file, "prompt parent %d\n", int(parent));
            std::fclose(file);
        }
    }
    if (const char *hold = std::getenv("STANDIN_PKEXEC_HOLD")) {
        int waited = 0;
        while (access(hold, F_OK) != 0) {
            if (++waited > 6000) {
                std::fprintf(stderr, "Error executing command as another user: Not authorized\n");
                return 126;
            }
            usleep(10 * 1000);
        }
    }
    const char *answer = std::getenv("STANDIN_PKEXEC_ANSWER");
    if (answer && std::strcmp(answer, "decline") == 0) {
        std::fprintf(stderr, "Error executing command as another user: Not authorized\n");
        return 126;
    }
    if (answer && std::strcmp(answer, "fail") == 0) {
        std::fprintf(stderr,
                     "Error executing command as another user: No authentication agent "
                     "found.\n");
        return 127;
    }

    if (chdir("/") != 0)
        return 127;
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char home[] = "HOME=/root";
    char *environment[] = {path, home, nullptr};
    execve(argv[1], argv + 1, environment);
    std::fprintf(stderr, "Error executing command as another user: %s\n", std::strerror(errno));
    return 127;
}
