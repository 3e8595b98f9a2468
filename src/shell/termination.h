#pragma once
// SIGINT and SIGTERM end the process whatever its event loop is doing. The first signal
// asks the running backend for an orderly stop (on a thread of its own, never inside the
// signal handler); when the process is still running after the grace time, or on a second
// signal, it exits at once with status 128 + the signal's number. Ending after the grace
// time first kills the outside programs the application started (stop_all_children).

#include <chrono>
#include <functional>

namespace morvask::shell {

// Installs the handlers (once per process) and makes `stop` the orderly stop; a later call
// replaces `stop` and the grace time.
void end_on_termination_signals(std::function<void()> stop,
                                std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

// The loop has ended on its own: a signal from now on exits at once.
void termination_stop_done();

}  // namespace morvask::shell
