/*
 * Runs dcraw as a child process and leaves its standard output in the intermediate greymap. The
 * parent opens the file, turns off its own reaction to the two keyboard signals, forks, and waits;
 * the child restores the signals, redirects its output and executes the command. Only the wait
 * status comes back, and of that only death by one of those two signals matters.
 */
#include "raw_conversion.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "failure.hpp"
#include "files.hpp"
#include "run_files.hpp"
#include "text.hpp"

namespace mosaicshrink {
namespace {

// While the converter runs, Ctrl-C and Ctrl-\ are the converter's to act on:
// the tool ignores both until it has waited for it.
class SignalsLeftToConverter {
public:
    SignalsLeftToConverter() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInterrupt_);
        sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    SignalsLeftToConverter(const SignalsLeftToConverter&) = delete;
    SignalsLeftToConverter& operator=(const SignalsLeftToConverter&) = delete;
    ~SignalsLeftToConverter() {
        sigaction(SIGINT, &savedInterrupt_, nullptr);
        sigaction(SIGQUIT, &savedQuit_, nullptr);
    }

private:
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
};

// In the child: default signal actions, standard output into `output`, then dcraw.
[[noreturn]] void startConverter(char* const* argv, int output) {
    // An ignored signal stays ignored across both fork and exec, so without this reset Ctrl-C
    // would stop neither process.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    // A descriptor that dup2 makes has no close-on-exec flag. Where the file already is descriptor
    // 1, dup2 would change nothing, so the flag is cleared directly.
    if (output == STDOUT_FILENO) {
        ::fcntl(output, F_SETFD, 0);
    } else {
        ::dup2(output, STDOUT_FILENO);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);  // not startable: "tmp.pgm" stays empty and the run goes on
}

int waitFor(pid_t child) {
    int status = 0;
    // A wait cut short by a signal is resumed; on another error the status stays 0, which reads as
    // a normal exit.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::vector<std::string> dcrawCommand(const std::wstring& inputName) {
    return {"dcraw", "-D", "-6", "-W", "-c", toPathBytes(inputName)};
}

void convertRaw(const std::wstring& inputName) {
    const std::vector<std::string> command = dcrawCommand(inputName);
    std::vector<char*> argv;
    // The pointers refer into `command`, which must stay unchanged until the child has called
    // exec.
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const int output = openFile(intermediateGreymap, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    int status = 0;
    {
        const SignalsLeftToConverter ignoredMeanwhile;
        const pid_t child = ::fork();
        if (child < 0) {
            const int error = errno;
            ::close(output);
            throw fileFailure(widen(command.front()), "forkProcess", error);
        }
        if (child == 0) startConverter(argv.data(), output);
        ::close(output);
        status = waitFor(child);
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
        throw Failure(Interrupt{});
    }
}

}  // namespace mosaicshrink
