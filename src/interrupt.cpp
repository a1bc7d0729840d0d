#include "interrupt.hpp"

#include <cstdlib>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

// Every signal whose disposition the tool sets away from the default, here
// or in SignalsLeftToChild.
constexpr int changedSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};

volatile std::sig_atomic_t interruptArrived = 0;

extern "C" void recordInterrupt(int) { interruptArrived = 1; }

void setDisposition(int signalNumber, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR and sees the flag
    sigaction(signalNumber, &action, previous);
}

}  // namespace

void installSignalHandling() {
    setDisposition(SIGINT, recordInterrupt);
    setDisposition(SIGPIPE, SIG_IGN);
    setDisposition(SIGXFSZ, SIG_IGN);
    // An ignored SIGCHLD inherited from the caller would reap the converter
    // unseen, and with it the signal that may have killed it.
    setDisposition(SIGCHLD, SIG_DFL);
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

SignalsLeftToChild::SignalsLeftToChild() {
    setDisposition(SIGINT, SIG_IGN, &savedInterrupt_);
    setDisposition(SIGQUIT, SIG_IGN, &savedQuit_);
}

SignalsLeftToChild::~SignalsLeftToChild() {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
}

void restoreDefaultSignals() {
    for (const int signalNumber : changedSignals) setDisposition(signalNumber, SIG_DFL);
}

}  // namespace mosaicshrink
