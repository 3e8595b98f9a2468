/*
 * Turns the first SIGINT or SIGTERM into an orderly stop with a time limit. The handler only sends
 * the signal's number through a pipe; a detached thread reads it, runs the stop callback and ends
 * the process if it is still alive after the grace time.
 */
#include "shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "platform/process.h"

namespace morvask::shell {

namespace {

struct Watch {
    std::mutex mutex;
    std::function<void()> stop;
    std::chrono::milliseconds grace{3000};
};

Watch& watch() {
    static Watch* w = new Watch;  // used by a detached thread until the process ends
    return *w;
}

// Must be open before the handlers are installed, because on_signal writes to it.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signals{0};
std::atomic<bool> g_done{false};

// The first signal sees a count of 0 and goes to the pipe; the next sees 1 and exits, with 130 for
// SIGINT (2).
void on_signal(int signal) {
    // Only async-signal-safe calls here.
    if (g_signals.fetch_add(1) > 0 || g_done.load()) _exit(128 + signal);
    unsigned char number = static_cast<unsigned char>(signal);
    ssize_t written = ::write(g_pipe[1], &number, 1);
    if (written != 1) _exit(128 + signal);
}

void watcher() {
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) != 1) {
    }
    std::function<void()> stop;
    std::chrono::milliseconds grace;
    {
        // Copied out so that stop() runs without holding the lock.
        std::lock_guard guard(watch().mutex);
        stop = watch().stop;
        grace = watch().grace;
    }
    if (stop) {
        try {
            stop();
        } catch (...) {
        }
    }
    // Counted from the return of stop(); a normal process exit ends this thread during the sleep.
    std::this_thread::sleep_for(grace);
    log_line("[IPC] ", "the event loop did not stop in time; ending the process");
    // The orderly stop never came: end what we started before we go.
    platform::stop_all_children();
    _exit(128 + number);
}

}  // namespace

void end_on_termination_signals(std::function<void()> stop, std::chrono::milliseconds grace) {
    {
        std::lock_guard guard(watch().mutex);
        watch().stop = std::move(stop);
        watch().grace = grace;
    }
    // Arms the orderly stop again for a new event loop.
    g_done = false;
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
            log_line("[IPC] ", "no pipe for the termination signals");
            return;
        }
        std::thread(watcher).detach();
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    });
}

void termination_stop_done() { g_done = true; }

}  // namespace morvask::shell
