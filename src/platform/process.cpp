#include "platform/process.h"

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/os_error.h"

extern char** environ;

namespace morvask::platform {

namespace {

// How long one wait lasts before the time limit is looked at again; short enough that
// an injected clock is consulted often.
constexpr std::chrono::milliseconds kPollSlice{100};
constexpr std::chrono::milliseconds kReapSlice{5};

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
    if (text.size() > 2 * limit + 65536) {
        text.erase(0, text.size() - limit);
        truncated = true;
    }
}

void trim_tail(std::string& text, size_t limit, bool& truncated) {
    if (text.size() > limit) {
        text.erase(0, text.size() - limit);
        truncated = true;
    }
}

void record_status(ProcessOutcome& outcome, int status) {
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

int wait_blocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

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
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, request.program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
    if (rc != 0) return make_error(os_error_text(rc));
    out_write.reset();
    err_write.reset();

    ProcessOutcome outcome;
    const Instant deadline = clock.now() + request.time_limit;
    std::array<char, 65536> buffer;
    Fd* streams[2] = {&out_read, &err_read};
    std::string* texts[2] = {&outcome.stdout_text, &outcome.stderr_text};

    while (true) {
        Instant now = clock.now();
        if (now >= deadline) {
            ::kill(pid, SIGKILL);
            record_status(outcome, wait_blocking(pid));
            outcome.timed_out = true;
            break;
        }
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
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
            pid_t reaped = ::waitpid(pid, &status, WNOHANG);
            if (reaped == pid) {
                record_status(outcome, status);
                break;
            }
            ::poll(nullptr, 0, int(std::min(remaining, kReapSlice).count()) + 1);
            continue;
        }
        int ready = ::poll(fds, count, int(std::min(remaining, kPollSlice).count()) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::kill(pid, SIGKILL);
            wait_blocking(pid);
            return make_error(os_error_text(error));
        }
        for (nfds_t k = 0; k < count; ++k) {
            if (fds[k].revents == 0) continue;
            int i = indexes[k];
            ssize_t got = ::read(streams[i]->fd, buffer.data(), buffer.size());
            if (got > 0) {
                append_tail(*texts[i], buffer.data(), size_t(got), request.max_output_bytes, outcome.output_truncated);
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                streams[i]->reset();
            }
        }
    }
    trim_tail(outcome.stdout_text, request.max_output_bytes, outcome.output_truncated);
    trim_tail(outcome.stderr_text, request.max_output_bytes, outcome.output_truncated);
    return outcome;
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
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}

}  // namespace morvask::platform
