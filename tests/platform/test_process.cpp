/*
 * Runs real programs through the process layer and checks how output, exit codes, signals and time
 * limits come back. run_process starts a program and waits for its end, while spawn_process
 * returns at once with a SpawnedChild whose pid the caller signals and reaps and whose pipes it
 * reads. The remaining tests cover the stop of all children, the process listings and the probe
 * for a listening TCP port. Temporary names contain the test's own pid so that parallel runs do
 * not collide.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "platform/detached_process.h"

namespace morvask::platform {
namespace {

ProcessRequest command(std::string program, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    return request;
}

// A start failure is recorded and an empty outcome returned, so the calling test goes on to its
// own checks. error() is read only when there is no value.
ProcessOutcome run_ok(ProcessRequest request, Clock& clock = system_clock()) {
    auto outcome = run_process(request, clock);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error());
    return outcome ? *outcome : ProcessOutcome{};
}

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
    auto outcome = run_ok(command("sh", {"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_TRUE(outcome.exited);
    // A nonzero exit code is part of the outcome, not an error of run_process.
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text, "out\n");
    EXPECT_EQ(outcome.stderr_text, "err\n");
    EXPECT_FALSE(outcome.timed_out);
}

TEST(RunProcess, PassesEachArgumentUnchangedWithoutAShell) {
    // The first argument is printf's format, which it repeats for each of the others. The empty
    // last argument therefore shows as the second of the two closing bars; a shell in between
    // would have expanded $HOME and split at the semicolon.
    std::vector<std::string> args = {"%s|", "a b", "$HOME", "it's", "; rm -rf /", "-x", ""};
    auto outcome = run_ok(command("printf", args));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text, "a b|$HOME|it's|; rm -rf /|-x||");
}

// A program that fills standard error before it writes standard output would block
// forever if the two were read one after the other.
TEST(RunProcess, ReadsLargeOutputOnBothStreamsConcurrently) {
    // Both amounts are far more than a pipe holds. Standard error gets 3,000,000 bytes first and
    // 1000 more at the end, 3,001,000 in all.
    auto outcome = run_ok(command("sh", {"-c", "yes e | head -c 3000000 >&2; yes o | head -c 2000000; yes e | head -c 1000 >&2"}));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text.size(), 2000000u);
    EXPECT_EQ(outcome.stderr_text.size(), 3001000u);
    EXPECT_FALSE(outcome.output_truncated);
}

TEST(RunProcess, KeepsTheTailOfOversizedOutput) {
    ProcessRequest request = command("sh", {"-c", "yes a | head -c 500000; echo END"});
    // The script writes 500,000 + 4 bytes and the cap keeps the last 1000: 996 bytes of the
    // repeated lines, then END and its newline.
    request.max_output_bytes = 1000;
    auto outcome = run_ok(request);
    EXPECT_TRUE(outcome.output_truncated);
    ASSERT_EQ(outcome.stdout_text.size(), 1000u);
    EXPECT_EQ(outcome.stdout_text.substr(996), "END\n");
}

TEST(RunProcess, ReportsAProgramThatCannotBeStarted) {
    auto outcome = run_process(command("morvask-no-such-program-42", {}));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "No such file or directory (os error 2)");
    auto not_executable = run_process(command("/etc/hostname", {}));
    EXPECT_FALSE(not_executable);
}

TEST(RunProcess, StandardInputIsEmptyAndWorkingDirectoryApplies) {
    // cat ends by itself only because its standard input is at end of file; with an inherited
    // terminal it would wait.
    auto cat = run_ok(command("cat", {}));
    EXPECT_TRUE(cat.succeeded());
    EXPECT_EQ(cat.stdout_text, "");
    ProcessRequest pwd = command("pwd", {});
    pwd.working_directory = "/usr/share";
    EXPECT_EQ(run_ok(pwd).stdout_text, "/usr/share\n");
}

TEST(RunProcess, ReportsTheSignalThatEndedTheProgram) {
    // The shell replaces $$ with its own pid and so ends itself by the signal. An end by signal
    // leaves exited false and has no exit code to compare.
    auto outcome = run_ok(command("sh", {"-c", "kill -TERM $$"}));
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_FALSE(outcome.succeeded());
}

TEST(RunProcess, StopsAProgramThatOutlivesTheTimeLimit) {
    // Three ways to outlive the limit: silent with open streams, with both streams closed so that
    // end of output comes long before end of program, and after some output. The second shows that
    // the limit also covers the wait after the streams have ended.
    for (std::string script : {"sleep 30", "exec >&- 2>&-; sleep 30", "echo partial; sleep 30"}) {
        // A new clock for each script. It steps a second per read, so the limit of three seconds
        // passes without waiting for the 30 second sleep.
        SteppingClock clock;
        ProcessRequest request = command("sh", {"-c", script});
        request.time_limit = std::chrono::seconds(3);
        auto outcome = run_ok(request, clock);
        EXPECT_TRUE(outcome.timed_out) << script;
        EXPECT_FALSE(outcome.exited) << script;
        EXPECT_EQ(outcome.signal, SIGKILL) << script;
        EXPECT_FALSE(outcome.succeeded());
    }
}

// ---- long-running children -------------------------------------------------------------

std::string read_all(int fd) {
    // Collects until read returns 0 or an error. End of file on a pipe comes once every writer has
    // closed it, so a grandchild that keeps the stream open would hold this loop.
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
    return text;
}

SpawnedChild spawn_ok(SpawnRequest request) {
    auto child = spawn_process(request);
    EXPECT_TRUE(child) << (child ? "" : child.error());
    // The child is moved out because it owns its pipe and notifier descriptors.
    return child ? std::move(*child) : SpawnedChild{};
}

// Searches for the last closing parenthesis because a program name may itself contain spaces and
// parentheses. For "42 (a) b) S 1 42" the rest begins at "S 1 42", which gives state S, parent 1
// and group 42.
pid_t process_group_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // Fields after the parenthesised name: state, ppid, pgrp.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string state;
    pid_t parent = 0, group = 0;
    rest >> state >> parent >> group;
    return group;
}

TEST(SpawnProcess, PipesStreamsWithEnvironmentWorkingFolderAndOwnGroup) {
    // Set in the parent so that the child's output shows whether extra_environment replaces an
    // inherited value; it must print new and not old.
    setenv("MORVASK_TEST_REPLACED", "old", 1);
    SpawnRequest request;
    request.program = "sh";
    request.arguments = {"-c", "echo \"$MORVASK_TEST_ADDED|$MORVASK_TEST_REPLACED|$(pwd)\"; echo oops >&2; exit 7"};
    request.working_directory = "/usr/share";
    request.extra_environment = {{"MORVASK_TEST_ADDED", "a b"}, {"MORVASK_TEST_REPLACED", "new"}};
    request.standard_output = ChildStream::pipe();
    request.standard_error = ChildStream::pipe();
    SpawnedChild child = spawn_ok(request);
    unsetenv("MORVASK_TEST_REPLACED");
    // Reading one pipe to its end before the other works here because the child writes a few
    // bytes; large output on standard error would fill its pipe and block the child.
    EXPECT_EQ(read_all(child.stdout_pipe.get()), "a b|new|/usr/share\n");
    EXPECT_EQ(read_all(child.stderr_pipe.get()), "oops\n");
    auto status = wait_for_exit(child.pid, std::chrono::seconds(20), system_clock(), child.exit_notifier.get());
    // Two layers: the result tells whether the wait itself worked, and the optional inside stays
    // empty while the child is still running.
    ASSERT_TRUE(status && status->has_value());
    EXPECT_TRUE((*status)->exited);
    EXPECT_EQ((*status)->code(), 7);
    // Reaped: the pid is no longer ours to ask about.
    EXPECT_FALSE(poll_exit(child.pid));
}

TEST(SpawnProcess, StreamsGoToAFileOrNowhere) {
    std::string log = (std::filesystem::temp_directory_path() / ("morvask-spawn-" + std::to_string(::getpid()) + ".log")).string();
    UniqueFd file(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    SpawnRequest request;
    request.program = "sh";
    // read fails at once on an empty standard input, which makes the script print empty-input.
    request.arguments = {"-c", "read x || echo empty-input; echo out; echo err >&2"};
    // Both streams share one open file and therefore one write position, so the lines follow each
    // other and do not overwrite.
    request.standard_output = ChildStream::descriptor(file.get());
    request.standard_error = ChildStream::descriptor(file.get());
    SpawnedChild child = spawn_ok(request);
    EXPECT_FALSE(child.stdout_pipe);
    auto status = wait_for_exit(child.pid, std::chrono::seconds(20));
    ASSERT_TRUE(status && status->has_value());
    std::ifstream in(log);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "empty-input\nout\nerr\n");
    std::filesystem::remove(log);
}

TEST(SpawnProcess, GroupSignalEndsTheChildAndWhatItStarted) {
    SpawnRequest request;
    request.program = "sh";
    // The grandchild reports its pid, then both sleep.
    request.arguments = {"-c", "sleep 60 & echo $!; wait"};
    request.standard_output = ChildStream::pipe();
    SpawnedChild child = spawn_ok(request);
    // The child leads a group numbered by its own pid, which is what makes a signal to the whole
    // group possible.
    EXPECT_EQ(process_group_of(child.pid), child.pid);
    char buffer[32] = {};
    // Blocks until the shell has printed the pid. One byte less than the buffer is read so that
    // the text stays zero-terminated for atol.
    ASSERT_GT(::read(child.stdout_pipe.get(), buffer, sizeof buffer - 1), 0);
    const pid_t grandchild = static_cast<pid_t>(std::atol(buffer));
    EXPECT_EQ(process_group_of(grandchild), child.pid);

    // A limited wait on a running child comes back empty-handed without waiting for real.
    FakeClock clock;
    auto still = wait_for_exit(child.pid, std::chrono::seconds(5), clock);
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->has_value());

    ASSERT_TRUE(signal_process_group(child.pid, SIGKILL));
    auto status = wait_for_exit(child.pid, std::chrono::seconds(20), system_clock(), child.exit_notifier.get());
    ASSERT_TRUE(status && status->has_value());
    EXPECT_FALSE((*status)->exited);
    EXPECT_EQ((*status)->signal, SIGKILL);
    // As in a shell, an end by signal is turned into 128 plus its number, here 128 + 9 = 137.
    EXPECT_EQ((*status)->code(), 128 + SIGKILL);
    // The grandchild belonged to init after its parent died; it is gone (or a zombie).
    for (int i = 0; i < 200 && ::kill(grandchild, 0) == 0 && process_group_of(grandchild) == child.pid; ++i) {
        // The grandchild cannot be waited for by this process, so its state is polled: up to 200
        // rounds with 10 ms between them, about two seconds.
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        if (text.find(") Z") != std::string::npos) break;
        ::usleep(10000);
    }
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    EXPECT_TRUE(text.empty() || text.find(") Z") != std::string::npos) << text;
}

TEST(SpawnProcess, ExitNoticeComesWithoutReaping) {
    SpawnRequest request;
    request.program = "true";
    SpawnedChild child = spawn_ok(request);
    ASSERT_TRUE(child.exit_notifier);
    // The notice tells that the child has ended but leaves it as a zombie, so its pid stays
    // reserved until poll_exit below.
    EXPECT_TRUE(wait_for_exit_notice(child.exit_notifier.get(), std::chrono::seconds(20)));
    // Still ours to reap, and signals to the ended child count as delivered.
    EXPECT_TRUE(signal_process(child.pid, SIGKILL));
    auto status = poll_exit(child.pid);
    ASSERT_TRUE(status && status->has_value());
    // The code is still 0: the signal sent after the end did not change the recorded status.
    EXPECT_EQ((*status)->code(), 0);
}

TEST(SpawnProcess, ReportsAProgramThatCannotBeStarted) {
    SpawnRequest request;
    request.program = "morvask-no-such-program-42";
    auto child = spawn_process(request);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

// A process without a /proc entry gives an empty text. A zombie keeps its entry until its parent
// reaps it, with the state letter Z right after the name.
bool ended_or_zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    return text.empty() || text.find(") Z") != std::string::npos;
}

// Runs in a process of its own (the stop refuses later starts for the rest of the process).
// Exits 0 when a spawned child with its grandchild and a run_process child blocked on
// another thread are all ended, and a later start is refused.
[[noreturn]] void stop_all_children_scenario() {
    // _Exit ends the process without running destructors, which matters while the runner thread is
    // still joinable. The code 1 makes the EXPECT_EXIT check fail.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    };
    SpawnRequest request;
    request.program = "sh";
    request.arguments = {"-c", "sleep 60 & echo $!; wait"};
    request.standard_output = ChildStream::pipe();
    Result<SpawnedChild> child = spawn_process(request);
    if (!child) fail(child.error());
    char buffer[32] = {};
    if (::read(child->stdout_pipe.get(), buffer, sizeof buffer - 1) <= 0) fail("no grandchild pid");
    const pid_t grandchild = static_cast<pid_t>(std::atol(buffer));

    const std::string marker = (std::filesystem::temp_directory_path() / ("stop-all-" + std::to_string(::getpid()))).string();
    // -1 means that the run has not returned and -2 that it failed to start; otherwise this holds
    // the signal number.
    std::atomic<int> run_signal{-1};
    std::thread runner([&] {
        // With sh -c the argument after the script becomes $0, here the marker path. exec puts
        // sleep in the place of the shell, so the killed process is the one run_process waits for.
        auto outcome = run_process(command("sh", {"-c", "echo > \"$0\"; exec sleep 60", marker}));
        run_signal = outcome ? outcome->signal : -2;
    });
    // The marker file shows that the second child is really running; stopping before that would
    // test a refused start and not a kill. The wait is capped at about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) ::usleep(10000);
    std::filesystem::remove(marker);

    stop_all_children();
    // The join returns only if the stop released the blocked run_process.
    runner.join();
    if (run_signal != SIGKILL) fail("run_process child not killed: " + std::to_string(run_signal.load()));
    auto status = wait_for_exit(child->pid, std::chrono::seconds(20), system_clock(), child->exit_notifier.get());
    if (!status || !status->has_value() || (*status)->signal != SIGKILL) fail("spawned child not killed");
    bool gone = false;
    // The grandchild was started by the shell and not by this process, so its end shows that the
    // stop reaches whole groups.
    for (int i = 0; i < 500 && !(gone = ended_or_zombie(grandchild)); ++i) ::usleep(10000);
    if (!gone) fail("grandchild still running");
    Result<SpawnedChild> late = spawn_process(request);
    if (late) fail("a start after the stop was allowed");
    if (late.error() != "the application is shutting down") fail(late.error());
    if (run_process(command("true", {})).ok()) fail("a run after the stop was allowed");
    std::_Exit(0);
}

TEST(StopAllChildren, EndsEveryChildWithItsGroupAndRefusesLaterStarts) {
    // The threadsafe style starts the test binary again for the scenario, so the refusal of later
    // starts does not reach the other tests, and no threads of this process are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stop_all_children_scenario(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessList, FindsAChildByNameWithoutRegardToCase) {
    auto folder = std::filesystem::temp_directory_path() / ("morvask-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The link runs the ordinary shell under the name to be searched for.
    std::filesystem::create_symlink("/bin/sh", folder / "ZEZEREDEZE.EXE");
    EXPECT_FALSE(is_process_running("ZezeRedeze.exe"));
    SpawnRequest request;
    request.program = (folder / "ZEZEREDEZE.EXE").string();
    // The command after sleep keeps a shell from replacing itself with sleep, which would change
    // the name in the list. The last argument becomes $0.
    request.arguments = {"-c", "sleep 60; exit 0", "marker-argument"};
    SpawnedChild child = spawn_ok(request);
    // The new program's argv shows once its start has settled.
    std::vector<std::string> shown;
    // Four entries are expected: the program, -c, the script and the marker. Until they show, the
    // list is read again every 10 ms, at most 500 times.
    for (int i = 0; i < 500 && shown.size() < 4; ++i) {
        for (const ProcessInfo& p : list_processes())
            if (p.pid == child.pid) shown = p.command_line;
        if (shown.size() < 4) ::usleep(10000);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{request.program, "-c", "sleep 60; exit 0", "marker-argument"}));
    EXPECT_TRUE(is_process_running("ZezeRedeze.exe"));
    EXPECT_TRUE(is_process_running("zezeredeze.EXE"));
    // The whole file name has to match; without its extension it is not found.
    EXPECT_FALSE(is_process_running("ZezeRedeze"));
    ASSERT_TRUE(signal_process_group(child.pid, SIGKILL));
    // The child is reaped before the last lookup, so no zombie of that name remains to be listed.
    EXPECT_TRUE(wait_for_exit(child.pid, std::chrono::seconds(20)));
    EXPECT_FALSE(is_process_running("ZezeRedeze.exe"));
    std::filesystem::remove_all(folder);
}

TEST(ProcessList, ProcessesEndingWhileListedAreLeftOut) {
    // Children that exit while their /proc files are being read must not break the listing.
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            // The child leaves through _exit, which skips the exit handlers and buffers copied
            // from the parent. Reaping it at once makes its /proc entry vanish, possibly in the
            // middle of a listing.
            const pid_t pid = ::fork();
            if (pid == 0) ::_exit(0);
            if (pid > 0) ::waitpid(pid, nullptr, 0);
        }
    });
    // An exception is recorded as a failure and the loop goes on, so the stop and the join below
    // are still reached.
    for (int i = 0; i < 200; ++i) EXPECT_NO_THROW(list_processes());
    stop = true;
    churn.join();
}

TEST(TcpProbe, AnswersOnlyForAListeningPort) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays 0, so the system picks a free one at bind, and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t port = ntohs(address.sin_port);
    // A bound socket that does not listen yet refuses connections, so being bound is not enough
    // for an answer.
    EXPECT_FALSE(tcp_port_answers("127.0.0.1", port, std::chrono::milliseconds(300)));
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    EXPECT_TRUE(tcp_port_answers("127.0.0.1", port, std::chrono::milliseconds(300)));
    EXPECT_FALSE(tcp_port_answers("not an address", port, std::chrono::milliseconds(300)));
}

// Processes keep ending while the list is read; one that is gone between opening and
// reading its command line is left out, never an exception or a lost directory handle.
// The churned programs carry a long command line, so reading one takes hundreds of reads
// and most listings see at least one of them end and be reaped halfway.
TEST(UserProcesses, ListingSurvivesProcessesEndingDuringTheRead) {
    // Sixteen arguments of 100 KiB make about 1.6 MB. One argument stays below the 128 KiB that
    // Linux allows for a single string with 4 KiB pages.
    const std::string padding(100 * 1024, 'x');
    std::vector<std::string> arguments{"/bin/sh", "-c", ":"};
    arguments.insert(arguments.end(), 16, padding);
    std::vector<char*> argv;
    // The pointers refer into the strings of arguments, so that vector must not change after this.
    // The closing null ends the list as exec requires.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 4; ++t)
        churn.emplace_back([&] {
            while (!stop) {
                pid_t child = 0;
                if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) ::waitpid(child, nullptr, 0);
            }
        });
    bool all_listed = true;
    for (int i = 0; i < 40 && all_listed; ++i) {
        // An exception leaving the test here would destroy threads that are still joinable and so
        // terminate the program; it is caught so that stop and join always follow.
        try {
            all_listed = list_user_processes().ok();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            all_listed = false;
        }
    }
    stop = true;
    for (std::thread& t : churn) t.join();
    EXPECT_TRUE(all_listed);
}

}  // namespace
}  // namespace morvask::platform
