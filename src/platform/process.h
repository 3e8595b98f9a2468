#pragma once
// Runs an outside program to its end: started by posix_spawn with an argument vector
// (never through a shell), standard input from /dev/null, standard output and standard
// error captured concurrently, and stopped by its own process id when a time limit passes.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace morvask::platform {

struct ProcessRequest {
    // A name without "/" is looked up on PATH; a path is used as given.
    std::string program;
    std::vector<std::string> arguments;  // without the program itself
    std::optional<std::string> working_directory;
    std::chrono::milliseconds time_limit{std::chrono::minutes(10)};
    // Each captured stream keeps at most its last `max_output_bytes` bytes.
    size_t max_output_bytes = 16 * 1024 * 1024;
};

struct ProcessOutcome {
    bool exited = false;      // ended by exit(); exit_code is then valid
    int exit_code = -1;
    int signal = 0;           // the signal that ended it, when it did not exit
    bool timed_out = false;   // stopped by us because the time limit passed
    std::string stdout_text;
    std::string stderr_text;
    bool output_truncated = false;

    bool succeeded() const { return exited && exit_code == 0 && !timed_out; }
};

// Starts the program and waits for it. The error is the system's text for a program
// that could not be started, e.g. "No such file or directory (os error 2)"; anything
// that happens after the start is reported in the outcome.
Result<ProcessOutcome> run_process(const ProcessRequest& request, Clock& clock = system_clock());

// Replaces the running program with a fresh start of itself, with the same arguments.
// Returns only when that fails.
void restart_current_process();

}  // namespace morvask::platform
