// Ctrl-C handling. The handler only records the signal; the long loops ask
// for it often enough that the run stops within milliseconds, and the
// interrupt then leaves through the ordinary failure path.
#pragma once

namespace mosaicshrink {

// Catches SIGINT (without restarting interrupted system calls), lets writes
// to a closed pipe fail with EPIPE instead of killing the process, and keeps
// the exit status of child processes for waitpid.
void installSignalHandling();

bool interruptRequested();

// Throws the Interrupt failure once SIGINT has arrived.
void stopIfInterrupted();

// Ends the process by SIGINT, as the caller of an interrupted tool expects.
[[noreturn]] void dieByInterrupt();

}  // namespace mosaicshrink
