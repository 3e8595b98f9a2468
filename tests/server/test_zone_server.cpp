// The zone server's start, output, exit and stop, with a fake dotnet on PATH playing the
// server; the launch choice; the logs folder probe on fake time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <future>
#include <thread>

#include "fake_programs.h"
#include "platform/process.h"
#include "server/zone_process.h"
#include "server/zone_start.h"

using namespace morvask;
using namespace morvask::server;
using namespace morvask::server::testing;
using ::testing::ElementsAre;

namespace {

// "--list-runtimes": one 8.0 runtime. Otherwise it plays the server by $FAKE_SERVER_MODE,
// after noting its pid and arguments in $FAKE_SERVER_NOTE.
constexpr const char* kFakeDotnet = R"SH(#!/bin/sh
if [ "$1" = "--list-runtimes" ]; then
  echo "Microsoft.NETCore.App 8.0.11 [/opt/dotnet/shared/Microsoft.NETCore.App]"
  exit 0
fi
[ -n "$FAKE_SERVER_NOTE" ] && printf '%s\n' "$$" "$(pwd)" "$@" > "$FAKE_SERVER_NOTE"
case "$FAKE_SERVER_MODE" in
  lines)
    printf 'first line\n'
    printf 'second\r\n'
    printf 'bad \377 byte\n'
    printf 'to stderr\n' >&2
    printf 'no line feed'
    exit 3 ;;
  run)
    printf 'ready\n'
    sleep 60 &
    wait ;;
esac
exit 0
)SH";

// The fixture puts the script above on PATH as dotnet and gives it a server folder with an empty
// dll, which is enough because the script never opens it. Tests pick the script's behaviour
// through FAKE_SERVER_MODE, and must set it before start(), since the child gets its environment
// when it is spawned.
class ZoneServer : public FakeProgramFolder {
protected:
    void SetUp() override {
        FakeProgramFolder::SetUp();
        install_program("dotnet", kFakeDotnet);
        server_ = root_ / "srv";
        write(server_ / "ZezeRedeze.dll", "");
        note_ = root_ / "note.txt";
        setenv("FAKE_SERVER_NOTE", note_.c_str(), 1);
    }
    void TearDown() override {
        // The stop comes first, while the folder still exists. A test that ends early on a failed
        // ASSERT would otherwise leave a "run" server behind, and the tracked server outlives the
        // fixture object because it is not held in it.
        stop_zone_server();
        unsetenv("FAKE_SERVER_NOTE");
        unsetenv("FAKE_SERVER_MODE");
        FakeProgramFolder::TearDown();
    }
    // Gives the script's note line by line: its pid, its working directory, then one line per
    // argument. If the script wrote nothing, the file cannot be read and the list is empty.
    std::vector<std::string> note() const {
        std::vector<std::string> lines;
        std::ifstream in(note_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    Result<uint32_t> start(const RuntimeInstaller& install = {}) { return start_zone_server(host_, server_, install); }

    fs::path server_, note_;
};

// Reads the state letter that follows the program name in /proc, as in "123 (sh) Z". A zombie
// counts as dead, since it has ended and only waits to be reaped, and so does a pid with no stat
// file, which gives an empty text.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    return !text.empty() && text.find(") Z") == std::string::npos;
}

TEST_F(ZoneServer, OutputLinesArriveInOrderAndTheExitCodeIsReported) {
    setenv("FAKE_SERVER_MODE", "lines", 1);
    Result<uint32_t> pid = start();
    ASSERT_TRUE(pid) << pid.error();
    ASSERT_TRUE(events_->wait_for("server-stopped"));
    // The readers may hand over their last lines just after the end is reported.
    ASSERT_TRUE(events_->wait_for("server-log", 5));
    // The payload is the bare pid as a JSON number, and for "server-stopped" the bare exit code,
    // here the script's "exit 3".
    EXPECT_THAT(events_->payloads("server-started"), ElementsAre(Json(*pid)));
    EXPECT_THAT(events_->payloads("server-stopped"), ElementsAre(Json(3)));

    // Lines of the two streams can interleave in any order, so they are sorted by their prefix
    // first and the order is checked within each stream only.
    std::vector<std::string> out, err;
    for (const Json& line : events_->payloads("server-log")) {
        const std::string text = line.get<std::string>();
        (text.rfind("[ERR] ", 0) == 0 ? err : out).push_back(text);
    }
    // The carriage return before the line feed is dropped. Byte \377 (0xFF) can never occur in
    // UTF-8, so it arrives as U+FFFD, the bytes EF BF BD. The last text has no line feed and still
    // counts as a line.
    EXPECT_THAT(out, ElementsAre("first line", "second", "bad \xEF\xBF\xBD byte", "no line feed"));
    EXPECT_THAT(err, ElementsAre("[ERR] to stderr"));
    // "server-started" comes before any output line.
    EXPECT_EQ(events_->all().front().name, "server-started");

    // The server ran as "dotnet <folder>/ZezeRedeze.dll" in its folder.
    EXPECT_THAT(note(), ElementsAre(std::to_string(*pid), server_.string(), (server_ / "ZezeRedeze.dll").string()));
    // The star matters: it reads the answer inside the Result, while the bare Result would only
    // tell whether the call succeeded. In the same way the next line looks at the optional inside.
    EXPECT_FALSE(*is_server_running());
    EXPECT_FALSE(get_server_pid()->has_value());
}

TEST_F(ZoneServer, TheEndIsReportedSoonAfterTheServerExits) {
    setenv("FAKE_SERVER_MODE", "lines", 1);
    ASSERT_TRUE(start());
    // The last output line comes when the server closes its output, that is when it exits.
    ASSERT_TRUE(events_->wait_for("server-log", 5));
    // The time runs from the moment the test sees the fifth line. If the end was already reported
    // by then, the next wait returns at once and the limit holds trivially.
    const auto output_closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(events_->wait_for("server-stopped"));
    EXPECT_LT(std::chrono::steady_clock::now() - output_closed, std::chrono::milliseconds(600));
}

TEST_F(ZoneServer, StopEndsOnlyTheTrackedServerAndReportsNothing) {
    // A decoy "dotnet ... ZezeRedeze.dll" that the application did not start.
    platform::SpawnRequest decoy_request;
    // The decoy has the same program name and dll argument as the real server, so a stop that
    // searched by command line would hit it too.
    decoy_request.program = (root_ / "bin" / "dotnet").string();
    decoy_request.arguments = {(server_ / "ZezeRedeze.dll").string()};
    // An empty FAKE_SERVER_NOTE fails the script's -n check, so the decoy does not write into the
    // real server's note.
    decoy_request.extra_environment = {{"FAKE_SERVER_MODE", "run"}, {"FAKE_SERVER_NOTE", ""}};
    auto decoy = platform::spawn_process(decoy_request);
    ASSERT_TRUE(decoy);

    setenv("FAKE_SERVER_MODE", "run", 1);
    Result<uint32_t> pid = start();
    ASSERT_TRUE(pid) << pid.error();
    // The "ready" line proves that the script has reached its "run" branch, so the stop below
    // meets a server that is really running.
    ASSERT_TRUE(events_->wait_for("server-log"));
    EXPECT_EQ(events_->payloads("server-log").front(), "ready");
    EXPECT_TRUE(*is_server_running());
    EXPECT_EQ(*get_server_pid(), std::optional<uint32_t>(*pid));

    stop_zone_server();
    EXPECT_FALSE(*is_server_running());
    // There is no wait before this check: stop_zone_server() may return only once the process has
    // ended.
    EXPECT_FALSE(alive(pid_t(*pid)));
    // One watcher interval and more: the stopped server is not reported.
    std::this_thread::sleep_for(kExitWatchInterval + std::chrono::milliseconds(300));
    EXPECT_TRUE(events_->payloads("server-stopped").empty());
    EXPECT_TRUE(alive(decoy->pid));
    // The script keeps a "sleep 60" in the background, so the whole group is killed; a signal to
    // the shell alone would leave the sleep behind. The wait then collects the decoy.
    ASSERT_TRUE(platform::signal_process_group(decoy->pid, SIGKILL));
    EXPECT_TRUE(platform::wait_for_exit(decoy->pid, std::chrono::seconds(20)));

    // A stop with nothing tracked does nothing.
    stop_zone_server();
    EXPECT_FALSE(*is_server_running());
}

TEST_F(ZoneServer, ANewStartEndsTheRunningServerFirst) {
    setenv("FAKE_SERVER_MODE", "run", 1);
    Result<uint32_t> first = start();
    ASSERT_TRUE(first);
    // Taken after the first start, so the difference covers the second start with the stop it
    // contains: together they raise the generation by exactly one.
    const uint64_t generation = server_generation();
    Result<uint32_t> second = start();
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(server_generation(), generation + 1);
    EXPECT_FALSE(alive(pid_t(*first)));
    EXPECT_EQ(*get_server_pid(), std::optional<uint32_t>(*second));
    EXPECT_TRUE(events_->payloads("server-stopped").empty());
}

TEST_F(ZoneServer, StartsAtTheSameTimeTakeTurns) {
    setenv("FAKE_SERVER_MODE", "run", 1);
    // launch::async forces a real thread for each start. With the default policy both could run
    // one after the other inside get(), and nothing would be tested.
    auto one = std::async(std::launch::async, [this] { return start(); });
    auto two = std::async(std::launch::async, [this] { return start(); });
    Result<uint32_t> a = one.get(), b = two.get();
    ASSERT_TRUE(a && b);
    // The later start stopped the earlier server: one runs, and the slot holds it.
    const uint32_t tracked = get_server_pid()->value();
    EXPECT_TRUE(tracked == *a || tracked == *b);
    EXPECT_TRUE(alive(pid_t(tracked)));
    // Picks the pid that is not tracked: with a = 100, b = 101 and 101 tracked, 100 must be dead.
    EXPECT_FALSE(alive(pid_t(tracked == *a ? *b : *a)));
}

TEST_F(ZoneServer, StartFailuresLeaveNothingRunning) {
    fs::remove(server_ / "ZezeRedeze.dll");
    auto empty = start();
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "ZezeRedeze executable not found (neither .exe nor .dll)");
    EXPECT_FALSE(*is_server_running());
    EXPECT_TRUE(events_->all().empty());
}

TEST(OutputReader, LongLinesAreSplitAndFailingReadsEndTheReader) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The writer needs its own thread: a pipe holds a limited amount, and a write beyond it blocks
    // until somebody reads.
    std::thread writer([fd = fds[1]] {
        const std::string text = std::string(2 * kMaxServerLineBytes + 10, 'x') + "\nend\r";
        // One write may take only part of the text, so the loop goes on from the bytes already
        // done.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(fd);
    });
    std::vector<size_t> sizes;
    std::string last;
    // The reader owns the read end through UniqueFd and returns when the writer closes the other
    // end, so the results can be checked without further waiting.
    read_output_lines(platform::UniqueFd(fds[0]), [&](std::string line) {
        sizes.push_back(line.size());
        last = line;
    });
    writer.join();
    // The 2 * kMaxServerLineBytes + 10 characters come as two full pieces and a rest of 10, and
    // "end\r" makes 4.
    EXPECT_THAT(sizes, ElementsAre(kMaxServerLineBytes, kMaxServerLineBytes, 10u, 4u));
    EXPECT_EQ(last, "end\r");  // a carriage return counts only before a line feed

    // Reading a folder fails every time: the reader gives up instead of spinning.
    size_t lines = 0;
    // Opening a folder for reading succeeds, but read() on it fails with EISDIR.
    read_output_lines(platform::UniqueFd(::open("/", O_RDONLY | O_CLOEXEC)), [&](std::string) { ++lines; });
    EXPECT_EQ(lines, 0u);
}

// ---- the launch choice -------------------------------------------------------------------

class LaunchChoice : public ZoneServer {
protected:
    // Starts from the base fixture, then takes the dll away and replaces the fake dotnet, so each
    // test builds its own folder contents and list of runtimes. With the variable unset the script
    // prints nothing, which means no runtimes.
    void SetUp() override {
        ZoneServer::SetUp();
        fs::remove(server_ / "ZezeRedeze.dll");
        // "dotnet" lists what $FAKE_DOTNET_LISTING holds.
        install_program("dotnet", "#!/bin/sh\n[ -n \"$FAKE_DOTNET_LISTING\" ] && printf '%b' \"$FAKE_DOTNET_LISTING\"\nexit 0\n");
        unsetenv("FAKE_DOTNET_LISTING");
    }
    void TearDown() override {
        unsetenv("FAKE_DOTNET_LISTING");
        ZoneServer::TearDown();
    }
    void requires_major(const std::string& version) {
        write(server_ / "ZezeRedeze.runtimeconfig.json", R"({"runtimeOptions":{"framework":{"version":")" + version + R"("}}})");
    }
    // An installer that unpacks `version` into the private runtime folder.
    RuntimeInstaller installs(const std::string& version) {
        // The channel is what the caller asks for and version is what gets unpacked; a test can
        // make them differ. The dotnet file is empty and cannot answer a query, so detection has
        // to rest on the folder names.
        return [this, version](const ServerHost&, const std::string& channel, const RuntimeProgressSink& progress) -> Result<void> {
            progress({"Downloading .NET " + channel + " runtime...", 0, 100, 0.0});
            progress({"Extracting .NET " + channel + " runtime...", 90, 100, 90.0});
            fs::create_directories(root_ / "data/dotnet/shared/Microsoft.NETCore.App" / version);
            write(root_ / "data/dotnet/dotnet", "");
            progress({".NET " + channel + " runtime installed", 100, 100, 100.0});
            return {};
        };
    }
};

TEST_F(LaunchChoice, ErrorsOfTheFolderAndTheRuntime) {
    // One row of the table: files to create, the required version (empty for no
    // runtimeconfig.json), and the listing. The script prints the listing with %b, which turns the
    // \\n of the C++ text into a line feed.
    struct Case {
        std::vector<std::string> files;
        std::string requirement;
        std::string listing;
        std::string error;
    };
    // In the second row the missing dll is reported although no runtime is listed either, so the
    // folder is checked before the runtime. In the last row a runtime is listed, but only
    // Microsoft.NETCore.App counts.
    const Case cases[] = {
        {{}, "", "", "ZezeRedeze executable not found (neither .exe nor .dll)"},
        {{"ZezeRedeze.exe"}, "8.0", "", "ZezeRedeze.dll not found"},
        {{"ZezeRedeze.exe"}, "", "",
         "ZezeRedeze.exe is a Windows program and cannot run on this system; a server build with ZezeRedeze.dll is needed"},
        {{"ZezeRedeze.dll"}, "", "Microsoft.AspNetCore.App 8.0.1 [x]\\n", "No .NET runtime available. Please install .NET or WSL."},
    };
    for (const Case& c : cases) {
        // Clears what the previous row left; removing a file that does not exist is no error.
        for (const char* name : {"ZezeRedeze.exe", "ZezeRedeze.dll", "ZezeRedeze.runtimeconfig.json"}) fs::remove(server_ / name);
        for (const auto& f : c.files) write(server_ / f, "");
        if (!c.requirement.empty()) requires_major(c.requirement);
        setenv("FAKE_DOTNET_LISTING", c.listing.c_str(), 1);
        auto plan = choose_launch(host_, server_, {});
        ASSERT_FALSE(plan) << c.error;
        EXPECT_EQ(plan.error(), c.error);
    }
}

TEST_F(LaunchChoice, PicksTheRuntimeForTheFolder) {
    // With both files present the dll is chosen. The steps below build on this same folder and
    // change only the requirement and the private runtime.
    write(server_ / "ZezeRedeze.dll", "");
    write(server_ / "ZezeRedeze.exe", "");
    setenv("FAKE_DOTNET_LISTING", "Microsoft.NETCore.App 6.0.36 [x]\\n", 1);
    auto plain = choose_launch(host_, server_, {});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->program, "dotnet");
    EXPECT_THAT(plain->arguments, ElementsAre((server_ / "ZezeRedeze.dll").string()));
    EXPECT_EQ(plain->diagnostic, "Using dotnet ZezeRedeze.dll");

    // The listed 6.0.36 meets a requirement of 6.0.0.
    requires_major("6.0.0");
    auto system = choose_launch(host_, server_, {});
    ASSERT_TRUE(system);
    EXPECT_EQ(system->diagnostic, "Using system dotnet (requires .NET 6)");

    // The listing still offers only 6.0.36, so the private runtime is taken. Its 8.0.4 satisfies
    // 8.0.11: a lower patch number does not rule it out.
    requires_major("8.0.11");
    fs::create_directories(root_ / "data/dotnet/shared/Microsoft.NETCore.App/8.0.4");
    write(root_ / "data/dotnet/dotnet", "");
    auto priv = choose_launch(host_, server_, {});
    ASSERT_TRUE(priv);
    EXPECT_EQ(priv->program, root_ / "data/dotnet/dotnet");
    EXPECT_EQ(priv->diagnostic, "Using private dotnet at " + (root_ / "data/dotnet/dotnet").string());
    EXPECT_TRUE(events_->all().empty());
}

TEST_F(LaunchChoice, AMissingRuntimeIsInstalledWithItsProgressAsLogLines) {
    write(server_ / "ZezeRedeze.dll", "");
    requires_major("8.0.11");
    auto plan = choose_launch(host_, server_, installs("8.0.3"));
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->program, root_ / "data/dotnet/dotnet");
    std::vector<std::string> lines;
    // The first line comes from choose_launch itself, the other three are the messages the
    // installer passes to its progress sink.
    for (const Json& p : events_->payloads("server-log")) lines.push_back(p.get<std::string>());
    EXPECT_THAT(lines, ElementsAre("Required .NET 8.0 runtime not found \u2014 downloading private runtime...",
                                   "Downloading .NET 8.0 runtime...", "Extracting .NET 8.0 runtime...",
                                   ".NET 8.0 runtime installed"));

    // Without this the 8.0.3 from the first round would be found again and the installer never
    // asked.
    fs::remove_all(root_ / "data/dotnet");
    // This installer reports success but unpacks 7.0.1, so choose_launch has to look again after
    // the install instead of relying on the result.
    auto wrong = choose_launch(host_, server_, installs("7.0.1"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), ".NET 8.0 runtime still not detected after install");

    // The leftover 7.0.1 does not meet 8.0, so the installer is called once more, and its error
    // comes back unchanged.
    auto failing = choose_launch(host_, server_, [](const ServerHost&, const std::string&, const RuntimeProgressSink&) -> Result<void> {
        return make_error("Download error: reset");
    });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error(), "Download error: reset");
}

// ---- the logs folder probe ---------------------------------------------------------------

TEST_F(ZoneServer, LogsProbeWaitsForAHeldFolderOnFakeTime) {
    // The probe waits on the host's clock, so its six seconds pass without the test really
    // sleeping.
    FakeClock clock;
    host_.clock = &clock;
    park_server_logs(host_, server_);  // no logs folder: nothing to say
    fs::create_directories(server_ / "logs");
    write(server_ / "logs/a.log", "kept");
    park_server_logs(host_, server_);
    EXPECT_TRUE(events_->all().empty());
    EXPECT_EQ(read(server_ / "logs/a.log"), "kept");

    // A non-empty folder in the probe's place makes every move fail.
    write(server_ / ".logs-move-probe/held", "");
    const Instant before = clock.now();
    park_server_logs(host_, server_);
    EXPECT_GE(clock.now() - before, std::chrono::seconds(6));
    std::vector<std::string> lines;
    for (const Json& p : events_->payloads("server-log")) lines.push_back(p.get<std::string>());
    // The whole wait gives two messages, one at its start and one when it gives up, not one for
    // each failed try.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Waiting for log files to be released...");
    // rfind with position 0 tests for a prefix, so further text may follow the part given here.
    EXPECT_EQ(lines[1].rfind("Warning: logs/ still locked after 6s (Directory not empty (os error 39)) \u2014 starting anyway", 0), 0u)
        << lines[1];
    // After giving up, the logs are still in their own place.
    EXPECT_TRUE(fs::exists(server_ / "logs/a.log"));
}

}  // namespace
