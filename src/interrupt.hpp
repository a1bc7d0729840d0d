// The tool's signal dispositions. The Ctrl-C handler only records the signal;
// the long loops ask for it often enough that the run stops within
// milliseconds, and the interrupt then leaves through the ordinary failure
// path.
#pragma once

#include <csignal>

namespace mosaicshrink {

// Catches SIGINT (without restarting interrupted system calls), lets writes
// to a closed pipe fail with EPIPE and writes past the file-size limit fail
// with EFBIG instead of killing the process, and keeps the exit status of
// child processes for waitpid.
void installSignalHandling();

bool interruptRequested();

// Throws the Interrupt failure once SIGINT has arrived.
void stopIfInterrupted();

// Ends the process by SIGINT, as the caller of an interrupted tool expects.
[[noreturn]] void dieByInterrupt();

// While a child runs, Ctrl-C and Ctrl-\ are the child's to act on: the tool
// ignores both for the lifetime of this guard.
class SignalsLeftToChild {
public:
    SignalsLeftToChild();
    SignalsLeftToChild(const SignalsLeftToChild&) = delete;
    SignalsLeftToChild& operator=(const SignalsLeftToChild&) = delete;
    ~SignalsLeftToChild();

private:
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
};

// For a child between fork and exec (async-signal-safe): every signal whose
// disposition the tool changes goes back to its default action.
void restoreDefaultSignals();

}  // namespace mosaicshrink
