#include "raw_conversion.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "failure.hpp"
#include "files.hpp"
#include "interrupt.hpp"
#include "run_files.hpp"
#include "text.hpp"

namespace mosaicshrink {
namespace {

// A child that cannot be created: the file-error form with the call that failed.
Failure childFailure(const char* call, int errorNumber) {
    return fileFailure(widen(converterName), call, errorNumber);
}

// How the child tells the parent that its exec failed: a close-on-exec pipe
// that the exec closes, or through which the child sends its errno.
class ExecOutcome {
public:
    ExecOutcome() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            const int error = errno;
            throw childFailure("pipe2", error);
        }
    }
    ExecOutcome(const ExecOutcome&) = delete;
    ExecOutcome& operator=(const ExecOutcome&) = delete;
    ~ExecOutcome() {
        for (const int end : ends_) {
            if (end >= 0) ::close(end);
        }
    }

    // In the child, after its exec failed.
    void send(int errorNumber) const { static_cast<void>(::write(ends_[1], &errorNumber, sizeof errorNumber)); }

    // In the parent: waits until the child has started the converter (nothing)
    // or has sent why it could not (the errno).
    std::optional<int> receive() {
        ::close(std::exchange(ends_[1], -1));
        int errorNumber = 0;
        ssize_t count = 0;
        do {
            count = ::read(ends_[0], &errorNumber, sizeof errorNumber);
        } while (count < 0 && errno == EINTR);
        if (count != static_cast<ssize_t>(sizeof errorNumber)) return std::nullopt;
        return errorNumber;
    }

private:
    int ends_[2] = {-1, -1};
};

// In the child: default signal actions, standard output into `output`, then dcraw.
[[noreturn]] void startConverter(char* const* argv, int output, const ExecOutcome& outcome) {
    restoreDefaultSignals();
    if (output == STDOUT_FILENO) {
        ::fcntl(output, F_SETFD, 0);
    } else {
        ::dup2(output, STDOUT_FILENO);
    }
    ::execvp(argv[0], argv);
    outcome.send(errno);
    ::_exit(127);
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
    const bool looksLikeOption = inputName.starts_with(L'-') || inputName.starts_with(L'+');
    return {converterName, "-D", "-6", "-W", "-c", toPathBytes(looksLikeOption ? L"./" + inputName : inputName)};
}

std::optional<int> convertRaw(const std::wstring& inputName) {
    const std::vector<std::string> command = dcrawCommand(inputName);
    std::vector<char*> argv;
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Descriptor output(openFile(intermediateGreymap, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC));
    std::optional<int> startError;
    int status = 0;
    {
        const SignalsLeftToChild ignoredMeanwhile;
        // From here on Ctrl-C is ignored; one that came before still stops the
        // run before the converter starts.
        stopIfInterrupted();
        ExecOutcome outcome;
        const pid_t child = ::fork();
        if (child < 0) {
            const int error = errno;
            throw childFailure("fork", error);
        }
        if (child == 0) startConverter(argv.data(), output.get(), outcome);
        output.close();
        startError = outcome.receive();
        status = waitFor(child);
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
        throw Failure(Interrupt{});
    }
    return startError;
}

std::string converterNotStarted(int errorNumber) {
    return std::string(converterName) + ": cannot run: " + std::strerror(errorNumber);
}

}  // namespace mosaicshrink
