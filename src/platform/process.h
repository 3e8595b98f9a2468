#pragma once
// Outside programs, always started by posix_spawn with an argument vector (never through a
// shell):
// - run_process runs one to its end: standard input from /dev/null, standard output and
//   standard error captured concurrently, stopped by its own process id when a time limit
//   passes;
// - spawn_process starts one that keeps running (a server, a bot), in a process group of its
//   own, with its streams piped, sent to a file or discarded; the caller waits for it with a
//   limit, signals it or its group by id, and reaps it.
// Also: the machine's process list read from /proc, and a TCP connection probe.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// ---- long-running children -------------------------------------------------------------

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Where one standard stream of a child goes.
struct ChildStream {
    enum class Kind { null_device, pipe, inherit, descriptor };
    Kind kind = Kind::null_device;
    int fd = -1;  // for `descriptor`: the caller's open file, duplicated into the child

    static ChildStream null_device() { return {Kind::null_device, -1}; }
    static ChildStream pipe() { return {Kind::pipe, -1}; }
    static ChildStream inherit() { return {Kind::inherit, -1}; }
    static ChildStream descriptor(int fd) { return {Kind::descriptor, fd}; }
};

struct SpawnRequest {
    // A name without "/" is looked up on PATH; a path is used as given.
    std::string program;
    std::vector<std::string> arguments;  // without the program itself
    std::optional<std::string> working_directory;
    // Added to (or replacing in) the application's own environment.
    std::vector<std::pair<std::string, std::string>> extra_environment;
    ChildStream standard_input = ChildStream::null_device();
    ChildStream standard_output = ChildStream::null_device();
    ChildStream standard_error = ChildStream::null_device();
    // The child leads a new process group whose id is its pid, so it can be ended together
    // with the programs it starts.
    bool own_process_group = true;
};

// A started child. Its pid stays reserved until it is reaped (by wait_for_exit or
// reap_in_background), so signals sent by pid reach only this child.
struct SpawnedChild {
    pid_t pid = 0;
    UniqueFd exit_notifier;  // readable once the child has ended (a pidfd); may be empty
    UniqueFd stdout_pipe;    // read ends, for streams given as pipes
    UniqueFd stderr_pipe;
};

// The error is the system's text, e.g. "No such file or directory (os error 2)".
Result<SpawnedChild> spawn_process(const SpawnRequest& request);

struct ExitStatus {
    bool exited = false;  // ended by exit(); otherwise `signal` ended it
    int exit_code = 0;
    int signal = 0;
    // One number for callers that report an exit code: the code, or 128 + the signal.
    int32_t code() const { return exited ? exit_code : 128 + signal; }
};

// Reaps the child when it has ended; none while it runs. An error (the child is not ours,
// or was reaped already) is the system's text.
Result<std::optional<ExitStatus>> poll_exit(pid_t pid);

// Waits up to `limit` for the child to end and reaps it; none when it still runs. The wait
// sleeps on `clock` between looks (or on the notifier, when given, with the real clock).
Result<std::optional<ExitStatus>> wait_for_exit(pid_t pid, std::chrono::milliseconds limit, Clock& clock = system_clock(),
                                                int exit_notifier = -1);

// Blocks up to `limit` (real time) until the notifier says the child has ended, without
// reaping it. True when it has ended.
bool wait_for_exit_notice(int exit_notifier, std::chrono::milliseconds limit);

// A thread of its own waits for the child and reaps it, so no zombie is left behind.
void reap_in_background(pid_t pid);

// For the end of the application: kills every child that run_process and spawn_process
// started and that has not been reaped, with its process group when it leads one. Starts
// after this fail with "the application is shutting down".
void stop_all_children();

// Sends `signal` to the child, or to every process of its group. A child that has already
// ended (and is not yet reaped) counts as success.
Result<void> signal_process(pid_t pid, int signal);
Result<void> signal_process_group(pid_t group, int signal);

// ---- the machine's processes -----------------------------------------------------------

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;                       // the kernel's short name of the program (comm)
    std::vector<std::string> command_line;  // argv as the process shows it; empty for kernel threads
};

// Every process that /proc shows, zombies left out; entries that vanish while being read
// are left out too.
std::vector<ProcessInfo> list_processes();

// Whether a running process's program is called `image_name`, compared without regard to
// letter case against its short name and the last path component of its argv[0].
bool is_process_running(std::string_view image_name);

// ---- network -----------------------------------------------------------------------------

// Whether a TCP connection to the IPv4 address and port is accepted within `timeout`; the
// connection is closed again at once.
bool tcp_port_answers(const std::string& ipv4, uint16_t port, std::chrono::milliseconds timeout);

// Replaces the running program with a fresh start of itself, with the same arguments.
// Returns only when that fails.
void restart_current_process();

}  // namespace morvask::platform
