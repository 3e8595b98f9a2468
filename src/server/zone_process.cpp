/*
 * Runs the life of one server process around a mutex-guarded slot. track_started_server fills the
 * slot, announces the process and starts three detached threads: two turn its pipes into log
 * events, one watches for its exit. The slot is emptied either by a watcher, which reports the
 * end, or by stop_zone_server, which does not. A counter raised on each successful start tells
 * older watchers to quit.
 */
#include "server/zone_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "base/poisonable_mutex.h"
#include "base/unicode.h"
#include "commands/lossy_utf8.h"

namespace morvask::server {

namespace {

struct TrackedServer {
    pid_t pid = 0;
    platform::UniqueFd exit_notifier;
};

PoisonableMutex<std::optional<TrackedServer>>& server_slot() {
    // Never destroyed: detached watchers may still look at it while the process exits.
    static auto* slot = new PoisonableMutex<std::optional<TrackedServer>>();
    return *slot;
}

std::atomic<uint64_t> generation_counter{0};

constexpr size_t kReadBuffer = 8192;
// Consecutive failed reads after which a reader gives up on its pipe.
constexpr int kMaxReadFailures = 3;

// The second signal covers a process that the group signal does not reach. Results are ignored,
// since the target may be gone already.
void end_process_and_group(pid_t pid) {
    (void)platform::signal_process_group(pid, SIGKILL);
    (void)platform::signal_process(pid, SIGKILL);
}

void watch_exit(ServerHost host, uint64_t mine, platform::UniqueFd notifier) {
    while (generation_counter.load() == mine) {
        bool looked = false;
        if (auto guard = server_slot().lock()) {
            looked = true;
            std::optional<TrackedServer>& tracked = **guard;
            if (!tracked) return;
            Result<std::optional<platform::ExitStatus>> status = platform::poll_exit(tracked->pid);
            if (!status) return;
            if (status->has_value()) {
                host.emit_event("server-stopped", (*status)->code());
                tracked.reset();
                return;
            }
        }
        // The notifier wakes the watcher as soon as the server ends; without a look at the
        // slot (poisoned lock) it would stay readable, so sleep the whole interval then.
        if (looked && notifier) {
            platform::wait_for_exit_notice(notifier.get(), kExitWatchInterval);
        } else {
            host.clock->sleep_for(kExitWatchInterval);
        }
    }
}

}  // namespace

uint64_t server_generation() { return generation_counter.load(); }

Result<bool> is_server_running() {
    auto guard = server_slot().lock();
    if (!guard) return std::move(guard).take_error();
    // Can still be true shortly after the server has ended, until the watcher takes its next look.
    return (**guard).has_value();
}

Result<std::optional<uint32_t>> get_server_pid() {
    auto guard = server_slot().lock();
    if (!guard) return std::move(guard).take_error();
    if (!**guard) return std::optional<uint32_t>();
    return std::optional<uint32_t>(static_cast<uint32_t>((**guard)->pid));
}

void stop_zone_server() {
    auto guard = server_slot().lock();
    if (!guard) return;
    std::optional<TrackedServer>& tracked = **guard;
    if (!tracked) return;
    end_process_and_group(tracked->pid);
    // The lock is held during this wait, up to five seconds, so other users of the slot block
    // meanwhile. A watcher that gets the lock afterwards finds the slot empty and quits without
    // "server-stopped".
    Result<std::optional<platform::ExitStatus>> status =
        platform::wait_for_exit(tracked->pid, kStopWaitLimit, system_clock(), tracked->exit_notifier.get());
    // Success without a status means that the time ran out; the process is then handed over, so
    // that it does not remain as a zombie.
    if (status && !status->has_value()) platform::reap_in_background(tracked->pid);
    tracked.reset();
}

Result<uint32_t> track_started_server(platform::SpawnedChild child, const ServerHost& host) {
    const pid_t pid = child.pid;
    platform::UniqueFd watcher_notifier;
    // Slot and watcher each need their own descriptor: stop_zone_server closes the slot's while
    // the watcher may still be waiting on its copy. Close-on-exec keeps the copy out of programs
    // started later.
    if (child.exit_notifier) watcher_notifier.reset(::fcntl(child.exit_notifier.get(), F_DUPFD_CLOEXEC, 0));
    {
        auto guard = server_slot().lock();
        if (!guard) {
            // Nothing could stop it later: end it now.
            end_process_and_group(pid);
            platform::reap_in_background(pid);
            return std::move(guard).take_error();
        }
        if (**guard) platform::reap_in_background((**guard)->pid);
        **guard = TrackedServer{pid, std::move(child.exit_notifier)};
    }
    // The slot's lock is released by now, so a handler may ask for the process id. Sent before the
    // threads below start, this event precedes theirs.
    host.emit_event("server-started", static_cast<uint32_t>(pid));
    // Each pipe gets its own thread, because a pipe that nobody empties fills up and blocks the
    // server's writes. The inner reference to host points at the thread's own copy.
    std::thread([host, fd = std::move(child.stdout_pipe)]() mutable {
        read_output_lines(std::move(fd), [&host](std::string line) { host.emit_event("server-log", line); });
    }).detach();
    std::thread([host, fd = std::move(child.stderr_pipe)]() mutable {
        read_output_lines(std::move(fd), [&host](std::string line) { host.emit_event("server-log", "[ERR] " + line); });
    }).detach();
    // Watchers of earlier starts now see a number other than their own and leave their loop.
    const uint64_t mine = ++generation_counter;
    std::thread(watch_exit, host, mine, std::move(watcher_notifier)).detach();
    return static_cast<uint32_t>(pid);
}

void read_output_lines(platform::UniqueFd fd, const std::function<void(std::string)>& on_line) {
    if (!fd) return;
    std::string pending;
    char buffer[kReadBuffer];
    int failures = 0;
    auto deliver_terminated = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        on_line(commands::lossy_utf8(line));
    };
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (++failures >= kMaxReadFailures) break;
            continue;
        }
        failures = 0;
        if (got == 0) break;
        pending.append(buffer, size_t(got));
        size_t start = 0;
        for (size_t newline; (newline = pending.find('\n', start)) != std::string::npos; start = newline + 1)
            deliver_terminated(std::string_view(pending).substr(start, newline - start));
        // Keeps the unfinished rest for the next read: "ab\r\ncd" delivers "ab" and leaves "cd".
        pending.erase(0, start);
        while (pending.size() >= kMaxServerLineBytes) {
            std::string_view chunk = utf8_prefix(pending, kMaxServerLineBytes);
            // Guarantees progress: with an empty chunk the erase below would remove nothing and
            // the loop would not end.
            if (chunk.empty()) chunk = std::string_view(pending).substr(0, kMaxServerLineBytes);
            on_line(commands::lossy_utf8(chunk));
            pending.erase(0, chunk.size());
        }
    }
    if (!pending.empty()) on_line(commands::lossy_utf8(pending));
}

}  // namespace morvask::server
