// Runs a command and prints, on one line after all the command's own output,
// its wall seconds, user seconds, system seconds and peak resident bytes. A
// small launcher of its own, so that the peak is the command's rather than
// that of a large parent it was forked from. With --discard-output the
// command's standard output goes to /dev/null.
// Usage: measure [--discard-output] COMMAND [ARGUMENT...]
// Exit status: the command's, or 128 plus the signal that ended it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool discardOutput = argc > 1 && std::strcmp(argv[1], "--discard-output") == 0;
    if (discardOutput) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: measure [--discard-output] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (discardOutput) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::fflush(stdout);  // nothing of ours comes before the command's output

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawnError = posix_spawnp(&child, argv[first], &actions, nullptr, argv + first, environ);
    if (spawnError != 0) {
        std::fprintf(stderr, "measure: %s: %s\n", argv[first], std::strerror(spawnError));
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 2;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);

    std::printf("%.4f %.4f %.4f %ld\n", elapsed.count(), seconds(usage.ru_utime), seconds(usage.ru_stime),
                usage.ru_maxrss * 1024L);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
