#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "base/clock.h"

namespace morvask::platform {
namespace {

ProcessRequest command(std::string program, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    return request;
}

ProcessOutcome run_ok(ProcessRequest request, Clock& clock = system_clock()) {
    auto outcome = run_process(request, clock);
    EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error());
    return outcome ? *outcome : ProcessOutcome{};
}

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
    auto outcome = run_ok(command("sh", {"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text, "out\n");
    EXPECT_EQ(outcome.stderr_text, "err\n");
    EXPECT_FALSE(outcome.timed_out);
}

TEST(RunProcess, PassesEachArgumentUnchangedWithoutAShell) {
    std::vector<std::string> args = {"%s|", "a b", "$HOME", "it's", "; rm -rf /", "-x", ""};
    auto outcome = run_ok(command("printf", args));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text, "a b|$HOME|it's|; rm -rf /|-x||");
}

// A program that fills standard error before it writes standard output would block
// forever if the two were read one after the other.
TEST(RunProcess, ReadsLargeOutputOnBothStreamsConcurrently) {
    auto outcome = run_ok(command("sh", {"-c", "yes e | head -c 3000000 >&2; yes o | head -c 2000000; yes e | head -c 1000 >&2"}));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.stdout_text.size(), 2000000u);
    EXPECT_EQ(outcome.stderr_text.size(), 3001000u);
    EXPECT_FALSE(outcome.output_truncated);
}

TEST(RunProcess, KeepsTheTailOfOversizedOutput) {
    ProcessRequest request = command("sh", {"-c", "yes a | head -c 500000; echo END"});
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
    auto cat = run_ok(command("cat", {}));
    EXPECT_TRUE(cat.succeeded());
    EXPECT_EQ(cat.stdout_text, "");
    ProcessRequest pwd = command("pwd", {});
    pwd.working_directory = "/usr/share";
    EXPECT_EQ(run_ok(pwd).stdout_text, "/usr/share\n");
}

TEST(RunProcess, ReportsTheSignalThatEndedTheProgram) {
    auto outcome = run_ok(command("sh", {"-c", "kill -TERM $$"}));
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.signal, SIGTERM);
    EXPECT_FALSE(outcome.succeeded());
}

TEST(RunProcess, StopsAProgramThatOutlivesTheTimeLimit) {
    for (std::string script : {"sleep 30", "exec >&- 2>&-; sleep 30", "echo partial; sleep 30"}) {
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

}  // namespace
}  // namespace morvask::platform
