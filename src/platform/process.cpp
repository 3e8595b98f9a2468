/*
 * Starts outside programs with posix_spawn and follows them until they are reaped, by way of one
 * mutex-guarded table of live children. A start checks the stopped flag and records the pid in one
 * locked step, reaping goes through try_reap, which drops the pid again, and stop_all_children
 * kills whatever is still listed. run_process drives the whole cycle itself with a poll loop over
 * two pipes, while spawn_process hands back a pid and descriptors that the caller later passes to
 * the wait, signal and reap functions. The rest reads /proc for running processes, probes a TCP
 * port and re-executes the current program.
 */
#include "platform/process.h"

#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "base/unicode.h"

#include "base/os_error.h"

extern char** environ;

namespace morvask::platform {

namespace {

// How long one wait lasts before the time limit is looked at again; short enough that
// an injected clock is consulted often.
constexpr std::chrono::milliseconds kPollSlice{100};
// Used where no descriptor can wake the wait: in run_process once both pipes are closed, and in
// wait_for_exit when the notifier is not used.
constexpr std::chrono::milliseconds kReapSlice{5};

// Closes its descriptor at the end of the scope, so the early returns in run_process leave no pipe
// end open. Copying is deleted because two owners would close the same number twice.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Ties the init and destroy calls of both spawn objects to one scope, so early error returns
// release them too.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Appends to a captured stream, keeping only the last `limit` bytes (trimmed in
// batches so a chatty program does not cost a copy per read).
void append_tail(std::string& text, const char* data, size_t count, size_t limit, bool& truncated) {
    text.append(data, count);
    // With a limit of 1000 the text may grow to 67536 bytes; one byte more cuts it back to the
    // last 1000. Up to 2 * limit + 65536 bytes can therefore remain, which is why run_process
    // calls trim_tail at the end.
    if (text.size() > 2 * limit + 65536) {
        text.erase(0, text.size() - limit);
        truncated = true;
    }
}

// Makes the limit exact once reading is over, and sets the flag for a text that was over the limit
// but never long enough for append_tail to cut.
void trim_tail(std::string& text, size_t limit, bool& truncated) {
    if (text.size() > limit) {
        text.erase(0, text.size() - limit);
        truncated = true;
    }
}

// For a child ended by a signal, `exited` stays false and `exit_code` keeps its default of -1.
void record_status(ProcessOutcome& outcome, int status) {
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

// Every child that run_process or spawn_process started and that is not reaped yet, so the
// end of the application can stop them all. A pid leaves the table in the same locked step
// that reaps it: while it is in the table it cannot belong to another process.
struct ChildTable {
    std::mutex mutex;
    std::map<pid_t, bool> children;  // pid -> whether it leads a process group of its own
    bool stopped = false;            // the application is ending: no new child
};

ChildTable& child_table() {
    static auto* table = new ChildTable;  // reapers on detached threads use it until the end
    return *table;
}

constexpr const char* kShuttingDown = "the application is shutting down";

// Reaps the child if it has ended. The waitpid result (pid, 0 or -1 with errno).
pid_t try_reap(pid_t pid, int& status) {
    // The lock covers both waitpid and the erase. Between the two the pid is free for reuse, and
    // stop_all_children could otherwise kill an unrelated process.
    std::lock_guard guard(child_table().mutex);
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // Saved because the erase may change errno, and poll_exit builds its error text from it.
    const int error = errno;
    // ECHILD means there is no such child left to wait for, so its entry goes too. A result of 0
    // means the child still runs and stays listed.
    if (reaped == pid || (reaped < 0 && error == ECHILD)) child_table().children.erase(pid);
    errno = error;
    return reaped;
}

// Waits until the child has ended, then reaps it.
int wait_blocking(pid_t pid) {
    // WNOWAIT leaves the ended child as a zombie, so the long wait happens without the table lock
    // and try_reap does the actual reaping. Waiting under the lock would block every start, and
    // stop_all_children, for as long as the child runs.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    try_reap(pid, status);
    return status;
}

}  // namespace

void stop_all_children() {
    // Starts take the same lock, so a child is either listed already and killed here, or its start
    // sees the flag and fails. Nothing is reaped here; the entries stay until whoever waits for
    // the child removes them.
    std::lock_guard guard(child_table().mutex);
    child_table().stopped = true;
    for (const auto& [pid, leads_group] : child_table().children) {
        if (leads_group) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
}

// The deadline is read from `clock`, but the sleeping is done by poll in real time and in short
// slices, so a jump of an injected clock is noticed at the next turn. The loop ends in one of
// three ways: the time limit passes, both streams are closed and the child is reaped, or poll
// itself fails, which is the one error returned after a successful start.
Result<ProcessOutcome> run_process(const ProcessRequest& request, Clock& clock) {
    Fd out_read, out_write, err_read, err_write;
    int pipe_fds[2];
    // Close-on-exec, so programs started by other threads meanwhile do not inherit them.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
    out_read.fd = pipe_fds[0];
    out_write.fd = pipe_fds[1];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
    err_read.fd = pipe_fds[0];
    err_write.fd = pipe_fds[1];

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry close-on-exec, so the child keeps 1 and 2 while the
    // original pipe ends vanish at its exec.
    posix_spawn_file_actions_adddup2(&spawn.actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, err_write.fd, 2);
    if (request.working_directory)
        posix_spawn_file_actions_addchdir_np(&spawn.actions, request.working_directory->c_str());
    // The child starts with default signal handling and nothing blocked, whatever we ignore.
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all_signals);
    posix_spawnattr_setsigmask(&spawn.attributes, &no_signals);
    // The two signal sets above are ignored unless these flags are set.
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    // The pointers refer to strings owned by `request`. The cast only satisfies the signature of
    // posix_spawnp, which does not modify them.
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    {
        std::lock_guard guard(child_table().mutex);
        if (child_table().stopped) return make_error(kShuttingDown);
        int rc = ::posix_spawnp(&pid, request.program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
        if (rc != 0) return make_error(os_error_text(rc));
        // False because the child stays in our own process group: signalling a group on its behalf
        // would hit the application.
        child_table().children[pid] = false;
    }
    // Our copies of the write ends must go. While one is open, read never reports end of file and
    // the loop below would run until the time limit.
    out_write.reset();
    err_write.reset();

    ProcessOutcome outcome;
    const Instant deadline = clock.now() + request.time_limit;
    std::array<char, 65536> buffer;
    Fd* streams[2] = {&out_read, &err_read};
    std::string* texts[2] = {&outcome.stdout_text, &outcome.stderr_text};

    while (true) {
        Instant now = clock.now();
        // Checked first in each turn, so a child that keeps writing cannot outlast the limit.
        // Output still in the pipes is not collected. A child that ended by itself just before the
        // kill still reports its own exit code, together with timed_out.
        if (now >= deadline) {
            ::kill(pid, SIGKILL);
            record_status(outcome, wait_blocking(pid));
            outcome.timed_out = true;
            break;
        }
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The array is packed without closed streams, and `indexes` maps a slot back to its
        // stream: once standard output is closed, fds[0] belongs to stream 1.
        pollfd fds[2];
        int indexes[2];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i) {
            if (streams[i]->fd < 0) continue;
            fds[count] = pollfd{streams[i]->fd, POLLIN, 0};
            indexes[count++] = i;
        }
        if (count == 0) {
            // Both streams are closed: the program has ended or is about to.
            int status = 0;
            // A program may close its outputs and keep running, so this must not block; the loop
            // sleeps briefly and keeps watching the time limit.
            pid_t reaped = try_reap(pid, status);
            if (reaped == pid) {
                record_status(outcome, status);
                break;
            }
            ::poll(nullptr, 0, int(std::min(remaining, kReapSlice).count()) + 1);
            continue;
        }
        // A remainder under one millisecond is cut to 0. The added 1 keeps poll from returning at
        // once and the loop from spinning until the deadline.
        int ready = ::poll(fds, count, int(std::min(remaining, kPollSlice).count()) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Saved before the kill and the wait, which may overwrite errno. The child is reaped
            // before returning, so neither a zombie nor a table entry is left.
            int error = errno;
            ::kill(pid, SIGKILL);
            wait_blocking(pid);
            return make_error(os_error_text(error));
        }
        for (nfds_t k = 0; k < count; ++k) {
            // Other events than POLLIN lead to a read as well: a closed pipe shows up as POLLHUP,
            // and the read then delivers the remaining bytes or 0.
            if (fds[k].revents == 0) continue;
            int i = indexes[k];
            ssize_t got = ::read(streams[i]->fd, buffer.data(), buffer.size());
            if (got > 0) {
                append_tail(*texts[i], buffer.data(), size_t(got), request.max_output_bytes, outcome.output_truncated);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or a lasting error takes the stream out of the next poll, while
                // EINTR and EAGAIN leave it in for another try.
                streams[i]->reset();
            }
        }
    }
    trim_tail(outcome.stdout_text, request.max_output_bytes, outcome.output_truncated);
    trim_tail(outcome.stderr_text, request.max_output_bytes, outcome.output_truncated);
    return outcome;
}

// ---- long-running children -------------------------------------------------------------

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // reset closes the descriptor held before, and release leaves `other` empty, so exactly one
    // object will close the number taken over.
    if (this != &other) reset(other.release());
    return *this;
}

// Takes ownership of `fd`, which must not be the descriptor already held, because that one is
// closed first.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

// The application's environment with `extra` added; a name given in `extra` replaces the
// inherited entry of that name.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // For an entry without "=" find gives npos, and the whole entry counts as the name.
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& pair) { return pair.first == name; });
        if (!replaced) entries.emplace_back(entry);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

// Adds the file action for one standard stream; for a pipe, `read_end` receives our end.
Result<void> plan_stream(SpawnActions& spawn, const ChildStream& stream, int target, UniqueFd& read_end,
                         std::vector<UniqueFd>& child_ends) {
    switch (stream.kind) {
        case ChildStream::Kind::null_device:
            posix_spawn_file_actions_addopen(&spawn.actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
            break;
        // Without a file action the child keeps the descriptor it gets from us.
        case ChildStream::Kind::inherit:
            break;
        case ChildStream::Kind::descriptor:
            posix_spawn_file_actions_adddup2(&spawn.actions, stream.fd, target);
            break;
        case ChildStream::Kind::pipe: {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
            // For standard input the child reads and we write, so our end is fds[1]; for the
            // outputs it is fds[0].
            UniqueFd ours(target == 0 ? fds[1] : fds[0]);
            UniqueFd theirs(target == 0 ? fds[0] : fds[1]);
            posix_spawn_file_actions_adddup2(&spawn.actions, theirs.get(), target);
            read_end = std::move(ours);
            // The child's end has to stay open until posix_spawnp has run. The vector belongs to
            // spawn_process and closes it on return, after which our read end can see end of file.
            child_ends.push_back(std::move(theirs));
            break;
        }
    }
    return {};
}

}  // namespace

Result<SpawnedChild> spawn_process(const SpawnRequest& request) {
    SpawnActions spawn;
    SpawnedChild child;
    std::vector<UniqueFd> child_ends;
    // Held only during this call: with a piped standard input, the write end closes on return and
    // the child reads end of file.
    UniqueFd stdin_write;
    for (auto [stream, target, read_end] : {std::tuple{&request.standard_input, 0, &stdin_write},
                                            std::tuple{&request.standard_output, 1, &child.stdout_pipe},
                                            std::tuple{&request.standard_error, 2, &child.stderr_pipe}}) {
        if (Result<void> planned = plan_stream(spawn, *stream, target, *read_end, child_ends); !planned)
            return std::move(planned).take_error();
    }
    if (request.working_directory)
        posix_spawn_file_actions_addchdir_np(&spawn.actions, request.working_directory->c_str());
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all_signals);
    posix_spawnattr_setsigmask(&spawn.attributes, &no_signals);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (request.own_process_group) {
        // Group 0 asks for a new group whose id is the child's pid. stop_all_children relies on
        // that when it negates the pid.
        posix_spawnattr_setpgroup(&spawn.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&spawn.attributes, flags);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Owns the text that `envp` points into, so it must stay alive and unchanged until
    // posix_spawnp has returned.
    std::vector<std::string> environment = child_environment(request.extra_environment);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    {
        std::lock_guard guard(child_table().mutex);
        if (child_table().stopped) return make_error(kShuttingDown);
        const int rc = ::posix_spawnp(&pid, request.program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), envp.data());
        if (rc != 0) return make_error(os_error_text(rc));
        child_table().children[pid] = request.own_process_group;
    }
    child.pid = pid;
    // Race-free: the child cannot be reaped (and its pid reused) before we do it ourselves.
    child.exit_notifier.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // If pidfd_open fails it gives -1, which leaves exit_notifier empty. The start still succeeds,
    // and wait_for_exit then looks at short intervals instead.
    return child;
}

namespace {

// A signalled child keeps exit_code at 0, so that field means nothing without `exited`; code()
// covers both cases, giving 137 for signal 9.
ExitStatus status_of(int status) {
    ExitStatus out;
    if (WIFEXITED(status)) {
        out.exited = true;
        out.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        out.signal = WTERMSIG(status);
    }
    return out;
}

}  // namespace

Result<std::optional<ExitStatus>> poll_exit(pid_t pid) {
    int status = 0;
    const pid_t reaped = try_reap(pid, status);
    if (reaped < 0) return make_error(os_error_text(errno));
    if (reaped == 0) return std::optional<ExitStatus>();
    return std::optional<ExitStatus>(status_of(status));
}

bool wait_for_exit_notice(int exit_notifier, std::chrono::milliseconds limit) {
    // Returns without any delay, so a caller looping on this function needs another way to sleep
    // when it has no notifier.
    if (exit_notifier < 0) return false;
    pollfd fd{exit_notifier, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Worked out anew each turn, so a poll interrupted by a signal goes on with the time that
        // is left. A passed deadline is clamped to 0, because a negative timeout would make poll
        // wait without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&fd, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

Result<std::optional<ExitStatus>> wait_for_exit(pid_t pid, std::chrono::milliseconds limit, Clock& clock, int exit_notifier) {
    const Instant deadline = clock.now() + limit;
    while (true) {
        // Looking before the deadline is checked gives a limit of 0 one attempt, and still reports
        // a child that ended during the last sleep.
        Result<std::optional<ExitStatus>> status = poll_exit(pid);
        if (!status || status->has_value()) return status;
        const Instant now = clock.now();
        if (now >= deadline) return status;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The notifier waits in real time, so any other clock has to be slept on through its own
        // sleep_for. The result of the notice is not needed, since the next poll_exit decides.
        if (exit_notifier >= 0 && &clock == &system_clock()) {
            wait_for_exit_notice(exit_notifier, std::min(left, kPollSlice));
        } else {
            clock.sleep_for(std::min(left, kReapSlice));
        }
    }
}

void reap_in_background(pid_t pid) {
    // The pid is captured by value because the thread outlives this call. The child stays in the
    // table meanwhile, so stop_all_children still reaches it.
    std::thread([pid] { wait_blocking(pid); }).detach();
}

Result<void> signal_process(pid_t pid, int signal) {
    // kill reads 0 and negative ids as groups, and -1 as every process we may signal, so they are
    // refused as "no such process" here.
    if (pid <= 0) return make_error(os_error_text(ESRCH));
    if (::kill(pid, signal) != 0) return make_error(os_error_text(errno));
    return {};
}

Result<void> signal_process_group(pid_t group, int signal) {
    // Group 1 is refused too: negated it becomes -1, which addresses every process we may signal,
    // and 0 would mean our own group.
    if (group <= 1) return make_error(os_error_text(ESRCH));
    if (::kill(-group, signal) != 0) return make_error(os_error_text(errno));
    return {};
}

// ---- the machine's processes -----------------------------------------------------------

namespace {

// A process can end while its /proc files are read; the read then fails with ESRCH,
// which counts as the process being gone.
std::optional<std::string> read_small_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    std::array<char, 4096> chunk;
    // Files in /proc report no useful size, so the text is gathered until read returns 0.
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n == 0) return text;
        if (n < 0 && errno != EINTR) return std::nullopt;
        if (n > 0) text.append(chunk.data(), size_t(n));
    }
}

}  // namespace

std::vector<ProcessInfo> list_processes() {
    std::vector<ProcessInfo> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* entry = ::readdir(proc)) {
        const std::string_view name(entry->d_name);
        // Process folders have names made of digits only; entries such as "meminfo" are passed
        // over.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const std::string folder = "/proc/" + std::string(name);
        std::optional<std::string> stat = read_small_file(folder + "/stat");
        std::optional<std::string> comm = read_small_file(folder + "/comm");
        std::optional<std::string> cmdline = read_small_file(folder + "/cmdline");
        // An empty command line is a successful read, so kernel threads stay in the list.
        if (!stat || !comm || !cmdline) continue;
        // The state follows the parenthesised name; a zombie has ended already.
        const size_t name_end = stat->rfind(')');
        // The name may itself contain ")", hence the search from the end. In "42 (a) b) S 1" the
        // last one is followed by a space and then the state, two characters on.
        if (name_end == std::string::npos || (name_end + 2 < stat->size() && (*stat)[name_end + 2] == 'Z')) continue;
        ProcessInfo info;
        info.pid = static_cast<pid_t>(std::stol(std::string(name)));
        if (!comm->empty() && comm->back() == '\n') comm->pop_back();
        info.name = std::move(*comm);
        // Each argument ends with a NUL: "a\0b\0" gives "a" and "b" and stops at start 4, with no
        // empty third entry. Empty arguments in between are kept.
        for (size_t start = 0; start < cmdline->size();) {
            size_t end = cmdline->find('\0', start);
            if (end == std::string::npos) end = cmdline->size();
            info.command_line.push_back(cmdline->substr(start, end - start));
            start = end + 1;
        }
        out.push_back(std::move(info));
    }
    ::closedir(proc);
    return out;
}

bool is_process_running(std::string_view image_name) {
    if (image_name.empty()) return false;
    for (const ProcessInfo& process : list_processes()) {
        if (name_lowercase_equal(process.name, image_name)) return true;
        // The kernel cuts the short name to 15 characters, so a longer program name can match only
        // through argv[0].
        if (process.command_line.empty()) continue;
        std::string_view program = process.command_line.front();
        if (size_t slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
        if (name_lowercase_equal(program, image_name)) return true;
    }
    return false;
}

// ---- network -----------------------------------------------------------------------------

bool tcp_port_answers(const std::string& ipv4, uint16_t port, std::chrono::milliseconds timeout) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Accepts numeric addresses only; a host name gives false without a lookup.
    if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) return false;
    UniqueFd socket_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket_fd) return false;
    if (::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // On a non-blocking socket EINPROGRESS means the handshake is still under way; other errors
    // are final.
    if (errno != EINPROGRESS) return false;
    pollfd fd{socket_fd.get(), POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&fd, 1, int(timeout.count()))) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return false;
    // Becoming writable only says that the attempt is over, which a refused connection is as well.
    // SO_ERROR tells them apart: 0 means connected.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket_fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

void restart_current_process() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.emplace_back(raw.substr(start, end - start));
        start = end + 1;
    }
    // Filled only after `args` is complete, because growing `args` could move the strings these
    // pointers refer to. A successful execv keeps the process id but runs no destructors.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}

}  // namespace morvask::platform
