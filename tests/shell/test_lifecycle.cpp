// Start-up, set-up hook, shut-down and the main loop's gap report, with fakes for the
// steps other modules provide.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/lifecycle.h"
#include "app/run.h"

using namespace morvask;
using namespace morvask::app;
using shell::RunEvent;
using shell::WindowEvent;
using shell::WindowEventKind;

namespace {

// Builds a handle whose core has just the data directory lookup filled in. The lambda keeps its
// own copy of the result, so a test can pass a temporary path or error.
shell::AppHandle handle_with_data_dir(Result<std::filesystem::path> dir) {
    auto core = std::make_shared<shell::AppCore>();
    core->app_data_dir = [dir] { return dir; };
    return shell::AppHandle(core);
}

}  // namespace

TEST(MainLoopMonitor, ReportsBusyIterationsAboveFiftyMillisecondsAndNeverIdleTime) {
    using std::chrono::milliseconds;
    // One step of the loop: an idle wait, then work that ends with main-events-cleared.
    struct Iteration {
        // Time before new-events, which must not be counted however long it is.
        int idle_ms;
        int busy_ms;
    };
    struct Case {
        const char* what;
        std::vector<Iteration> iterations;
        std::string output;
    };
    // In the last case the 3000 ms wait is left out of the second report, which says 70 and not
    // 3070, and the 10 ms iteration between the stalls prints nothing.
    const Case cases[] = {
        {"idle for minutes between quick iterations", {{250809, 1}, {60000, 3}, {51, 0}}, ""},
        {"busy exactly 50 ms", {{0, 50}}, ""},
        {"a stall after an idle wait", {{250000, 51}}, "[MAINLOOP] iteration gap=51ms\n"},
        {"stalls between quick iterations",
         {{5, 1900}, {0, 10}, {3000, 70}},
         "[MAINLOOP] iteration gap=1900ms\n[MAINLOOP] iteration gap=70ms\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fake clock and a new monitor for each case: minutes of idle time cost nothing, and no
        // start time carries over.
        FakeClock clock;
        MainLoopMonitor monitor(clock);
        testing::internal::CaptureStderr();
        monitor.on_run_event(RunEvent::ready);
        for (const Iteration& it : c.iterations) {
            clock.advance(milliseconds(it.idle_ms));
            monitor.on_run_event(RunEvent::new_events);
            // The extra 999 µs test the rounding: 50.999 ms is cut to 50, which is not above the
            // limit, while 51.999 ms is reported as 51.
            clock.advance(milliseconds(it.busy_ms) + std::chrono::microseconds(999));  // truncated
            monitor.on_run_event(RunEvent::main_events_cleared);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.output);
    }
}

TEST(MainLoopMonitor, AnIterationCountsFromItsFirstWakeAndOnlyWhenThereWasWork) {
    FakeClock clock;
    MainLoopMonitor monitor(clock);
    testing::internal::CaptureStderr();
    // Iterations that never woke for work (no new-events) measure nothing.
    monitor.on_run_event(RunEvent::main_events_cleared);
    // These 30 s lie between two ends of iterations with no wake in between, so there is no start
    // to measure from.
    clock.advance(std::chrono::seconds(30));
    monitor.on_run_event(RunEvent::main_events_cleared);
    // A loop nested inside a handler wakes again: the handler's time before it still counts.
    monitor.on_run_event(RunEvent::new_events);
    clock.advance(std::chrono::milliseconds(40));
    // The second wake must not restart the measurement. Counting from the first gives 40 + 20 = 60
    // ms; counting from here would give 20 ms and no report.
    monitor.on_run_event(RunEvent::new_events);
    clock.advance(std::chrono::milliseconds(20));
    // An unrelated event in the middle neither ends the iteration nor resets its start.
    monitor.on_run_event(RunEvent::exit_requested);
    monitor.on_run_event(RunEvent::main_events_cleared);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MAINLOOP] iteration gap=60ms\n");
}

TEST(SetupHook, FailsWithTheAppDataTextBeforeTouchingAnything) {
    std::vector<std::string> calls;
    LifecycleSteps steps;
    steps.init_entry_cache = [&](const std::filesystem::path&) -> Result<void> {
        calls.push_back("cache");
        return {};
    };
    steps.start_net_pump = [&](const shell::AppHandle&) { calls.push_back("pump"); };

    // The directory is looked up first, so its failure returns before either step has run and the
    // list stays empty.
    Result<void> failed = setup_hook(handle_with_data_dir(make_error("unknown path")), steps);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Failed to get app data dir: unknown path");
    EXPECT_TRUE(calls.empty());

    // The same steps run again with a usable directory. As the list was still empty, it now shows
    // this run alone: the cache is set up before the pump starts.
    ASSERT_TRUE(setup_hook(handle_with_data_dir(std::filesystem::path("/data/app")), steps).ok());
    EXPECT_EQ(calls, (std::vector<std::string>{"cache", "pump"}));
}

TEST(SetupHook, ACacheThatFailsIsLoggedAndStartUpGoesOn) {
    bool pump = false;
    std::filesystem::path cache_dir;
    LifecycleSteps steps;
    steps.init_entry_cache = [&](const std::filesystem::path& dir) -> Result<void> {
        cache_dir = dir;
        // The step's error text is logged behind a prefix and goes no further: set-up still
        // succeeds and the pump still starts.
        return make_error("Failed to create cache dir: Permission denied (os error 13)");
    };
    steps.start_net_pump = [&](const shell::AppHandle&) { pump = true; };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(setup_hook(handle_with_data_dir(std::filesystem::path("/data/app")), steps).ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ZpkCache] Init error: Failed to create cache dir: Permission denied (os error 13)\n");
    // The cache step receives the data directory itself, with nothing appended.
    EXPECT_EQ(cache_dir, "/data/app");
    EXPECT_TRUE(pump);
}

TEST(Shutdown, OnlyTheDestructionOfMainStopsEverythingInOrder) {
    std::vector<std::string> calls;
    LifecycleSteps steps;
    steps.disconnect_client = [&] { calls.push_back("disconnect"); };
    steps.stop_bots = [&] { calls.push_back("bots"); };
    steps.stop_zone_server = [&] { calls.push_back("server"); };
    steps.close_udp_sockets = [&] { calls.push_back("udp"); };

    // Labels are compared whole and with their case, so "mainframe" and "Main" do not count as
    // main. For main itself, closing is just a request and may come before destruction, so it
    // stops nothing.
    const std::pair<const char*, WindowEventKind> ignored[] = {
        {"palette", WindowEventKind::destroyed},   {"minimap", WindowEventKind::destroyed},
        {"bot-host", WindowEventKind::destroyed},  {"mainframe", WindowEventKind::destroyed},
        {"Main", WindowEventKind::destroyed},      {"main", WindowEventKind::close_requested},
        {"main", WindowEventKind::focused},        {"main", WindowEventKind::drag_drop},
    };
    for (const auto& [label, kind] : ignored) on_window_event(label, WindowEvent{kind, Json::object()}, steps);
    EXPECT_TRUE(calls.empty());

    on_window_event("main", WindowEvent{WindowEventKind::destroyed, Json::object()}, steps);
    // The exact list checks the order as well as the calls: the client is disconnected before the
    // server it may be talking to is stopped.
    EXPECT_EQ(calls, (std::vector<std::string>{"disconnect", "bots", "server", "udp"}));
}

// However the application ends, what it started is stopped: bots, server, then the rest.
TEST(Shutdown, TheEndOfTheApplicationStopsEveryChild) {
    std::vector<std::string> calls;
    LifecycleSteps steps;
    steps.disconnect_client = [&] { calls.push_back("disconnect"); };
    steps.stop_bots = [&] { calls.push_back("bots"); };
    steps.stop_zone_server = [&] { calls.push_back("server"); };
    steps.stop_all_children = [&] { calls.push_back("children"); };
    on_application_exit(steps);
    // disconnect_client is set above yet absent here: the end of the application does not go
    // through the disconnect step, unlike the destruction of main.
    EXPECT_EQ(calls, (std::vector<std::string>{"bots", "server", "children"}));
}

TEST(Shutdown, APoisonedClientLockSkipsOnlyTheDisconnect) {
    // A list of received reasons stands for the client, so its size tells how many times a
    // disconnect got through.
    PoisonableMutex<std::vector<std::string>> client;
    std::vector<std::string> calls;
    LifecycleSteps steps;
    steps.disconnect_client = [&] {
        disconnect_unless_poisoned(client, [&](std::vector<std::string>& c) { c.push_back(kDisconnectReason); });
    };
    steps.stop_bots = [&] { calls.push_back("bots"); };
    steps.stop_zone_server = [&] { calls.push_back("server"); };

    on_window_event("main", WindowEvent{WindowEventKind::destroyed, Json::object()}, steps);
    // Read with lock_ignoring_poison because the checks further down have to look inside after the
    // mutex is poisoned.
    EXPECT_EQ(*client.lock_ignoring_poison(), (std::vector<std::string>{"Client disconnected"}));

    try {
        // The guard is alive when the exception is thrown, and its destruction during unwinding
        // marks the mutex as poisoned.
        auto guard = client.lock();
        throw std::runtime_error("a holder failed inside");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(client.poisoned());
    // The first shutdown already recorded bots and server, so the list is emptied to show what the
    // second one does.
    calls.clear();
    on_window_event("main", WindowEvent{WindowEventKind::destroyed, Json::object()}, steps);
    // Still one entry: the second shutdown added no reason. The skipped disconnect also leaves the
    // poison in place, and the later steps run as before.
    EXPECT_EQ(client.lock_ignoring_poison()->size(), 1u);
    EXPECT_TRUE(client.poisoned());
    EXPECT_EQ(calls, (std::vector<std::string>{"bots", "server"}));
}

TEST(Startup, BrowserFlagsAndCommandLine) {
    // Pins the length of the flags, so an edit that adds or drops a character fails here until
    // this number is changed too.
    EXPECT_EQ(std::string(kBrowserFlags).size(), 245u);
    EXPECT_EQ(parse_command_line({})->serve, false);
    auto serve = parse_command_line({"--serve", "--port", "8123"});
    ASSERT_TRUE(serve.ok());
    EXPECT_TRUE(serve->serve);
    EXPECT_EQ(serve->port, 8123);
    // Without --port the port stays empty instead of taking a default, so the caller can tell that
    // none was given.
    EXPECT_FALSE(parse_command_line({"--serve"})->port);
    EXPECT_TRUE(parse_command_line({"--serve", "--help"})->help);
    struct Bad {
        std::vector<std::string> args;
        std::string first_line;
    };
    // 65536 is one above the largest 16-bit port. "12x" shows that the whole text must be a
    // number, and an empty value counts as invalid, not as missing.
    for (const Bad& bad : std::vector<Bad>{{{"--serve", "--port"}, "missing value for --port"},
                                           {{"--port", "65536"}, "invalid port: 65536"},
                                           {{"--port", "-1"}, "invalid port: -1"},
                                           {{"--port", "12x"}, "invalid port: 12x"},
                                           {{"--port", ""}, "invalid port: "},
                                           {{"--bogus"}, "unknown argument: --bogus"}}) {
        Result<RunOptions> parsed = parse_command_line(bad.args);
        ASSERT_FALSE(parsed.ok()) << bad.first_line;
        // The usage text follows the specific message, so the first line alone names the problem.
        EXPECT_EQ(parsed.error(), bad.first_line + "\n" + kUsage);
    }
}

TEST(Startup, AContextThatFailsEndsTheProcessWith101) {
    // EXPECT_EXIT runs the statement in a child process, so the exit with 101 does not end the
    // test run. The text is matched against what the child wrote to stderr.
    EXPECT_EXIT(build_context_on_big_stack([]() -> AppContext { throw std::runtime_error("broken"); }),
                testing::ExitedWithCode(101), "the generated application context failed during its creation");
    AppContext ok = build_context_on_big_stack([] {
        AppContext c;
        c.config.identifier = "x";
        // A deep stack is there: 6 MiB of locals do not overflow it.
        volatile char big[6 * 1024 * 1024];
        // Both ends of the array are written, and volatile keeps the compiler from dropping the
        // accesses, so the memory is really touched across the 6 MiB.
        big[0] = 1;
        big[sizeof big - 1] = big[0];
        return c;
    });
    // The context built on the big stack has to reach the caller intact after that stack is no
    // longer in use.
    EXPECT_EQ(ok.config.identifier, "x");
}
