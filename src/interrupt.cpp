#include "interrupt.hpp"

#include <csignal>
#include <cstdlib>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

volatile std::sig_atomic_t interruptArrived = 0;

extern "C" void recordInterrupt(int) { interruptArrived = 1; }

}  // namespace

void installSignalHandling() {
    struct sigaction action {};
    action.sa_handler = recordInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR and sees the flag
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // An ignored SIGCHLD inherited from the caller would reap the converter
    // unseen, and with it the signal that may have killed it.
    std::signal(SIGCHLD, SIG_DFL);
}

bool interruptRequested() { return interruptArrived != 0; }

void stopIfInterrupted() {
    if (interruptRequested()) throw Failure(Interrupt{});
}

void dieByInterrupt() {
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);  // only when SIGINT could not be delivered
}

}  // namespace mosaicshrink
