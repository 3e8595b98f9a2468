// Start-up of the loopback backend: time from starting `morvask_zpk_studio --serve` until
// it prints its address line, beside a bare C++ loopback server started the same way in
// the same run (bare_loopback_server), and their ratio.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts `argv`, waits for its first line on standard output and stops it; the time until
// the line in milliseconds, or a negative number when it never came.
double time_to_first_line(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double ms = -1;
    if (spawned == 0) {
        char c;
        while (::read(out[0], &c, 1) == 1) {
            if (c == '\n') {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                break;
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(out[0]);
    return ms;
}

void BM_ServeStartup(benchmark::State& state) {
    // No display: the program must choose the loopback backend on its own as well.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::vector<std::string> program = {MORVASK_PROGRAM_PATH, "--serve"};
    const std::vector<std::string> bare = {MORVASK_BARE_SERVER_PATH};
    double program_total = 0, bare_total = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Alternating, so both see the same machine load.
        double b = time_to_first_line(bare);
        double p = time_to_first_line(program);
        if (p < 0 || b < 0) {
            state.SkipWithError("a server did not print its address line");
            return;
        }
        program_total += p;
        bare_total += b;
        ++rounds;
    }
    state.counters["serve_ms"] = program_total / rounds;
    state.counters["bare_server_ms"] = bare_total / rounds;
    state.counters["ratio"] = program_total / bare_total;
}
BENCHMARK(BM_ServeStartup)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
