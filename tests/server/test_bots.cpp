// Bot proxies and runners with a fake "node" on PATH that records its arguments and
// environment; the runner argument table; snapshots on an injected wall clock; arena caps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>

#include "fake_programs.h"
#include "platform/detached_process.h"
#include "support/test_files.h"
#include "server/bot_processes.h"
#include "server/bot_snapshots.h"

using namespace morvask;
using namespace morvask::server;
using namespace morvask::server::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Writes one line of output, notes its working folder, the bot environment and its
// arguments in a file named by its pid, and keeps running.
constexpr const char* kFakeNode = R"SH(#!/bin/sh
echo "node output"
f="$FAKE_NODE_DIR/call-$$"
{
  printf 'cwd=%s\n' "$(pwd)"
  printf 'PROXY_PORT=%s\n' "${PROXY_PORT-unset}"
  printf 'SNAPSHOT_DIR=%s\n' "${SNAPSHOT_DIR-unset}"
  printf 'OSBOTS_SNAPSHOT_FILE=%s\n' "${OSBOTS_SNAPSHOT_FILE-unset}"
  printf 'OSBOTS_AUTH=%s\n' "${OSBOTS_AUTH-unset}"
  for a in "$@"; do printf 'arg=%s\n' "$a"; done
} > "$f.tmp" && mv "$f.tmp" "$f.txt"
exec sleep 60
)SH";

// One start of the fake node, read back from its note: `values` holds the working folder and the
// environment variables by name, `args` the arguments in order, beginning with the launcher path.
struct NodeCall {
    pid_t pid = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> args;
};

// Tells whether a process still runs. The stat file in /proc reads "pid (name) state ...", so ")
// Z" marks a zombie that has ended but has not been reaped; it counts as dead. An empty text means
// that the process is gone.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    return !text.empty() && text.find(") Z") == std::string::npos;
}

// Gives each test a checkout that looks complete, a server folder and the fake node on PATH. The
// tests spawn through `spawn` and then learn from `calls` what was really started.
class Bots : public FakeProgramFolder {
protected:
    void SetUp() override {
        FakeProgramFolder::SetUp();
        install_program("node", kFakeNode);
        fs::create_directories(root_ / "calls");
        // The started processes inherit this variable, and the script uses it to find where to
        // leave its note.
        setenv("FAKE_NODE_DIR", (root_ / "calls").c_str(), 1);
        checkout_ = root_ / "checkout";
        // These two files are what the lookup needs to accept a folder as a checkout. They can be
        // empty because the fake node never runs them.
        write(checkout_ / "bots/run.ts", "");
        write(checkout_ / "node_modules/tsx/dist/cli.mjs", "");
        // The spaces and the newline around the path are deliberate: tests that spawn from here
        // work only if the reader trims them.
        write(root_ / "data/bots-repo.txt", "  " + checkout_.string() + "\n");
        server_ = root_ / "srv";
        // The waits between process starts go through this clock, so they cost no real time and
        // can be measured.
        host_.clock = &clock_;
    }
    void TearDown() override {
        // Comes before the base class deletes the folder: the processes have their working folder
        // and logs in it and would otherwise sleep on for up to a minute.
        stop_bots();
        unsetenv("FAKE_NODE_DIR");
        FakeProgramFolder::TearDown();
    }

    BotSpawnRequest request(uint32_t count) {
        BotSpawnRequest r;
        r.addr = "127.0.0.1:43213";
        r.server_dir = server_.string();
        r.count = count;
        return r;
    }
    // The program folder passed here does not exist, so the checkout can only come from
    // bots-repo.txt.
    Result<std::string> spawn(const BotSpawnRequest& r) { return spawn_bots(host_, r, root_ / "elsewhere"); }

    // The calls noted so far, once `count` have been noted (bounded wait).
    std::vector<NodeCall> calls(size_t count) {
        // Reads the folder anew on each of at most 2000 attempts, 10 ms apart, so it gives up
        // after about 20 seconds and returns what it has; callers therefore check the size. Notes
        // are not deleted between spawns, so `count` is a total for the whole test.
        std::vector<NodeCall> out;
        for (int attempt = 0; attempt < 2000; ++attempt) {
            out.clear();
            for (const auto& e : fs::directory_iterator(root_ / "calls")) {
                // The script writes to a .tmp name and renames it when done, so a .txt file is
                // complete.
                if (e.path().extension() != ".txt") continue;
                NodeCall call;
                // For "call-123.txt" the stem is "call-123", and dropping five characters leaves
                // the pid. It stays valid because the script ends in exec, which keeps the pid for
                // the sleep.
                call.pid = std::stoi(e.path().stem().string().substr(5));
                std::ifstream in(e.path());
                for (std::string line; std::getline(in, line);) {
                    // Only the first "=" separates name and value, so values may contain more of
                    // them. Arguments are cut after "arg=" and keep theirs as well.
                    const size_t eq = line.find('=');
                    if (line.rfind("arg=", 0) == 0) call.args.push_back(line.substr(4));
                    else call.values[line.substr(0, eq)] = line.substr(eq + 1);
                }
                out.push_back(call);
            }
            if (out.size() >= count) break;
            ::usleep(10000);
        }
        return out;
    }

    FakeClock clock_;
    fs::path checkout_, server_;
};

TEST(BotGroups, CountIsClampedAndSplitIntoTwelves) {
    struct Case {
        uint32_t count;
        std::vector<uint32_t> sizes;
    };
    // A count of 0 is raised to 1, and 200 is cut to 96, which is eight full groups. Otherwise
    // only the last group may be smaller: 30 gives 12, 12 and 6.
    const Case cases[] = {{0, {1}}, {1, {1}}, {12, {12}}, {13, {12, 1}}, {30, {12, 12, 6}},
                          {200, {12, 12, 12, 12, 12, 12, 12, 12}}};
    for (const Case& c : cases) {
        std::vector<uint32_t> sizes;
        // Bots are numbered from 1 without gaps, so for 30 bots the groups begin at 1, 13 and 25.
        uint32_t next = 1;
        for (const BotGroup& g : plan_bot_groups(c.count)) {
            EXPECT_EQ(g.index, sizes.size());
            EXPECT_EQ(g.first, next);
            next += g.size;
            sizes.push_back(g.size);
        }
        EXPECT_EQ(sizes, c.sizes) << c.count;
    }
}

TEST(BotGroups, RunnerArgumentsFollowTheOptions) {
    BotSpawnRequest r;
    r.addr = "127.0.0.1:43213";
    r.server_dir = "/srv";
    const BotGroup g0{0, 1, 12}, g2{2, 25, 6};
    const std::vector<std::string> common2 = {"bots/run.ts", "--addr",  "127.0.0.1:43213", "--proxy", "ws://127.0.0.1:4212",
                                              "--alias",     "Bot",     "--alias-start",   "25",      "--count",
                                              "6",           "--bind-base", "127.0.0.26",  "--server", "/srv"};
    // The shared part has 15 entries, which is the offset that the checks below skip.
    std::vector<std::string> expected = common2;
    expected.insert(expected.end(), {"--brain", "hunt", "--weapon-switch", "tactical", "--lane-nav"});
    EXPECT_EQ(runner_arguments(r, g2), expected);

    r.brain = "arbiter";
    r.skill = "";
    r.cmds = "go;say hi";
    r.auth_pw = "pw";
    r.private_teams = true;
    r.say_thoughts = true;
    // The commands go to group 0 alone: the same request gives "--cmd" here but not for g2 below.
    // A password adds "--team-cap-fill" without appearing itself, and an empty skill gives no
    // "--skill".
    auto first = runner_arguments(r, g0);
    EXPECT_THAT(std::vector<std::string>(first.begin() + 15, first.end()),
                ElementsAre("--brain", "arbiter", "--weapon-switch", "tactical", "--lane-nav", "--team-cap-fill",
                            "--private-teams", "--cmd", "go;say hi", "--say-thoughts"));
    r.skill = "sniper";
    auto later = runner_arguments(r, g2);
    EXPECT_THAT(std::vector<std::string>(later.begin() + 15, later.end()),
                ElementsAre("--brain", "arbiter", "--weapon-switch", "tactical", "--lane-nav", "--team-cap-fill",
                            "--private-teams", "--skill", "sniper", "--say-thoughts"));
    // In this mode the brain, weapon and lane options give way to "--ovd". "--private-teams" is
    // absent too although its flag is still set, while skill, commands and thoughts are passed on.
    r.ovd = true;
    r.auth_pw = "";
    auto ovd = runner_arguments(r, g0);
    EXPECT_THAT(std::vector<std::string>(ovd.begin() + 15, ovd.end()),
                ElementsAre("--ovd", "--skill", "sniper", "--cmd", "go;say hi", "--say-thoughts"));
}

TEST_F(Bots, ThirtyBotsStartThreeProxiesAndThreeGroups) {
    const Instant before = clock_.now();
    Result<std::string> answer = spawn(request(30));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "spawned 6 process(es) for 30 bot(s)");
    // One wait follows the proxies and one lies between neighbouring groups, so three groups make
    // two gaps. The sum is exact because only the spawn moves the fake clock.
    EXPECT_EQ(clock_.now() - before, kWaitAfterProxies + 2 * kWaitBetweenGroups);

    std::vector<NodeCall> noted = calls(6);
    ASSERT_EQ(noted.size(), 6u);
    const std::string runner = (checkout_ / "node_modules/tsx/dist/cli.mjs").string();
    const fs::path logs = server_ / "botlogs";
    std::map<std::string, NodeCall> proxies, groups;
    for (const NodeCall& c : noted) {
        EXPECT_EQ(c.values.at("cwd"), checkout_.string());
        // Guards the two indexed reads that follow; a process with fewer arguments would otherwise
        // be read out of bounds.
        ASSERT_GE(c.args.size(), 2u);
        EXPECT_EQ(c.args[0], runner);
        // The launcher path is argument 0 and the script argument 1, which tells proxies from
        // runners. The notes come in directory order, so both kinds are sorted by a key of their
        // own before they are compared.
        if (c.args[1] == "proxy/server.ts") proxies[c.values.at("PROXY_PORT")] = c;
        else groups[c.args.at(9)] = c;  // by "--alias-start"
    }
    ASSERT_EQ(proxies.size(), 3u);
    for (const char* port : {"4210", "4211", "4212"}) {
        ASSERT_TRUE(proxies.count(port)) << port;
        EXPECT_EQ(proxies[port].values.at("SNAPSHOT_DIR"), logs.string());
        // The script prints "unset" for a variable that is missing, so this shows that the
        // runner's variable does not reach the proxies.
        EXPECT_EQ(proxies[port].values.at("OSBOTS_SNAPSHOT_FILE"), "unset");
        EXPECT_EQ(proxies[port].args.size(), 2u);
    }
    struct Expected {
        const char* start;
        const char* proxy;
        const char* count;
        const char* bind;
        int group;
    };
    // Each row follows from the first bot: 13 belongs to group 1, hence port 4211, and binds from
    // 127.0.0.14.
    for (const Expected& e : {Expected{"1", "ws://127.0.0.1:4210", "12", "127.0.0.2", 0},
                              Expected{"13", "ws://127.0.0.1:4211", "12", "127.0.0.14", 1},
                              Expected{"25", "ws://127.0.0.1:4212", "6", "127.0.0.26", 2}}) {
        ASSERT_TRUE(groups.count(e.start)) << e.start;
        const NodeCall& c = groups[e.start];
        // Drops the launcher path, already checked above, so that the list starts at the script.
        std::vector<std::string> args(c.args.begin() + 1, c.args.end());
        EXPECT_THAT(args, ElementsAre("bots/run.ts", "--addr", "127.0.0.1:43213", "--proxy", e.proxy, "--alias", "Bot",
                                      "--alias-start", e.start, "--count", e.count, "--bind-base", e.bind, "--server",
                                      server_.string(), "--brain", "hunt", "--weapon-switch", "tactical", "--lane-nav"));
        EXPECT_EQ(c.values.at("OSBOTS_SNAPSHOT_FILE"), (logs / ("osbots-g" + std::to_string(e.group) + ".snap.json")).string());
        EXPECT_EQ(c.values.at("PROXY_PORT"), "unset");
    }
    // The script prints this line before it leaves its note, so the log is complete once `calls`
    // has returned. The exact match also shows that nothing else is written there.
    EXPECT_EQ(read(logs / "osbots-g2.log"), "node output\n");
    EXPECT_EQ(read(logs / "osbots-proxy0.log"), "node output\n");
    EXPECT_TRUE(bots_running());
}

TEST_F(Bots, PasswordStaysOffTheCommandLineAndLogsAreTheUsersAlone) {
    const fs::path logs = server_ / "botlogs";
    fs::create_directories(logs);
    // An older log with wider permissions is put in place because a mode given at creation has no
    // effect on an existing file; the spawn has to narrow it explicitly.
    write(logs / "osbots-g0.log", "an older run\n");
    fs::permissions(logs / "osbots-g0.log", fs::perms(0644));
    BotSpawnRequest r = request(1);
    r.auth_pw = "s3cret";
    ASSERT_TRUE(spawn(r));
    // One bot needs one proxy and one runner.
    std::vector<NodeCall> noted = calls(2);
    ASSERT_EQ(noted.size(), 2u);
    for (const NodeCall& c : noted) {
        const bool runner = c.args.at(1) == "bots/run.ts";
        for (const std::string& arg : c.args) EXPECT_EQ(arg.find("s3cret"), std::string::npos) << arg;
        // The password travels in the environment of the runner only; the proxy must not receive
        // it.
        EXPECT_EQ(c.values.at("OSBOTS_AUTH"), runner ? "s3cret" : "unset");
        if (runner) {
            EXPECT_NE(std::find(c.args.begin(), c.args.end(), "--team-cap-fill"), c.args.end());
        }
    }
    for (const char* log : {"osbots-g0.log", "osbots-proxy0.log"})
        EXPECT_EQ(fs::status(logs / log).permissions() & fs::perms::all, fs::perms(0600)) << log;
}

// The real Node.js with a stand-in for the tsx launcher that, like it, runs the script in
// a child process: the runner finds "--auth" and the password in its arguments, while
// neither its command line nor its environment holds the password.
TEST(BotAuthentication, RunnerReadsThePasswordFromItsArgumentsButNotFromItsCommandLine) {
    if (!platform::find_on_path("node")) GTEST_SKIP() << "node is not installed";
    morvask::testing::TempFolder folder;
    const fs::path checkout = folder.path;
    using morvask::testing::read_text;
    using morvask::testing::write_text;
    write_text(checkout / "node_modules/tsx/dist/cli.mjs", R"JS(
import { spawn } from "node:child_process";
const loader = "data:text/javascript," + encodeURIComponent(`import { readFileSync } from "node:fs";
export async function load(url, context, next) {
  if (url.endsWith(".ts")) return { format: "module", source: readFileSync(new URL(url)), shortCircuit: true };
  return next(url, context);
}`);
const register = "data:text/javascript," + encodeURIComponent(`import { register } from "node:module"; register(${JSON.stringify(loader)});`);
spawn(process.execPath, ["--import", register, ...process.argv.slice(2)], { stdio: "inherit" })
  .on("exit", (code) => process.exit(code ?? 1));
)JS");
    // The script writes down what it sees of itself and of its parent. The snapshot variable
    // serves as the way to tell it where the report goes, and latin1 lets it read the raw bytes of
    // a command line without a decoding error.
    write_text(checkout / "bots/run.ts", R"JS(
import { readFileSync, writeFileSync } from "node:fs";
writeFileSync(process.env.OSBOTS_SNAPSHOT_FILE, JSON.stringify({
  args: process.argv.slice(2),
  commandLine: readFileSync("/proc/self/cmdline", "latin1"),
  parentCommandLine: readFileSync(`/proc/${process.ppid}/cmdline`, "latin1"),
  environment: process.env.OSBOTS_AUTH ?? null,
}));
)JS");
    BotSpawnRequest request;
    // A space, both kinds of quotes, a percent sign and a non-ASCII letter test each step that has
    // to quote or encode the password.
    request.auth_pw = "pa ss'\"w\u00f6rd%";
    const fs::path report = checkout / "report.json";
    Result<platform::SpawnedChild> child = spawn_bot_process(checkout, {"bots/run.ts", "--team-cap-fill", "--private-teams"},
                                                             checkout / "runner.log", runner_environment(request, report));
    ASSERT_TRUE(child) << child.error();
    auto status = platform::wait_for_exit(child->pid, std::chrono::seconds(30));
    // The outer result says that the wait itself worked, the inner one that an exit status was
    // obtained.
    ASSERT_TRUE(status && status->has_value());
    EXPECT_TRUE((*status)->exited && (*status)->exit_code == 0) << read_text(checkout / "runner.log");
    Json seen = Json::parse(read_text(report));
    // The spawn was given no "--auth", so the pair was added on the way; its place right after
    // "--team-cap-fill" is part of what is checked.
    EXPECT_EQ(seen["args"], Json({"--team-cap-fill", "--auth", *request.auth_pw, "--private-teams"}));
    // Only an ASCII fragment is searched for: read as latin1, the UTF-8 letter becomes two
    // characters, so a search for the whole password could never match.
    EXPECT_EQ(seen["commandLine"].get<std::string>().find("ss'"), std::string::npos);
    EXPECT_EQ(seen["parentCommandLine"].get<std::string>().find("ss'"), std::string::npos);
    // The variable was handed over at the start, so null here means that it had been removed by
    // the time the script ran.
    EXPECT_EQ(seen["environment"], Json());
}

TEST_F(Bots, StopEndsExactlyTheStartedProcesses) {
    EXPECT_FALSE(bots_running());
    EXPECT_EQ(stop_bots(), 0u);
    // A decoy node process that the application did not start.
    platform::SpawnRequest decoy_request;
    // The decoy has the same program and script as a real runner, so a stop that went by command
    // line would hit it as well.
    decoy_request.program = (root_ / "bin/node").string();
    decoy_request.arguments = {(checkout_ / "node_modules/tsx/dist/cli.mjs").string(), "bots/run.ts"};
    auto decoy = platform::spawn_process(decoy_request);
    ASSERT_TRUE(decoy);

    ASSERT_TRUE(spawn(request(13)));
    // Thirteen bots make two proxies and two runners; with the decoy that is five notes, but only
    // four processes to stop.
    std::vector<NodeCall> noted = calls(5);
    ASSERT_EQ(noted.size(), 5u);
    EXPECT_EQ(stop_bots(), 4u);
    EXPECT_FALSE(bots_running());
    for (const NodeCall& c : noted) EXPECT_EQ(alive(c.pid), c.pid == decoy->pid) << c.pid;
    EXPECT_TRUE(alive(decoy->pid));
    // stop_bots does not know the decoy, so the test has to end it and wait for its exit.
    ASSERT_TRUE(platform::signal_process_group(decoy->pid, SIGKILL));
    EXPECT_TRUE(platform::wait_for_exit(decoy->pid, std::chrono::seconds(20)));

    // A second spawn stops the first one's processes.
    ASSERT_TRUE(spawn(request(1)));
    // Notes add up over the test: five so far, two more from this spawn, and nine after the next.
    std::vector<NodeCall> first = calls(7);
    ASSERT_TRUE(spawn(request(1)));
    std::vector<NodeCall> all = calls(9);
    size_t running = 0;
    // The pids of all nine starts are looked at, so the two still alive can only be the pair from
    // the latest spawn.
    for (const NodeCall& c : all) running += alive(c.pid);
    EXPECT_EQ(running, 2u);
    EXPECT_EQ(stop_bots(), 2u);
}

TEST_F(Bots, AnOccupiedProxyPortGetsNoProxy) {
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Takes the port of group 0 and keeps it listening until the test ends, so that the spawn
    // finds it in use.
    address.sin_port = htons(kFirstProxyPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);

    Result<std::string> answer = spawn(request(13));
    ASSERT_TRUE(answer) << answer.error();
    // Thirteen bots would normally need four processes. The proxy of group 0 is left out, but both
    // runners still start, and the spawn counts as a success.
    EXPECT_EQ(*answer, "spawned 3 process(es) for 13 bot(s)");
    std::vector<std::string> ports;
    for (const NodeCall& c : calls(3))
        if (c.values.at("PROXY_PORT") != "unset") ports.push_back(c.values.at("PROXY_PORT"));
    // Runners report "unset" for the port, so what remains is the single proxy of group 1.
    EXPECT_THAT(ports, ElementsAre("4211"));
}

TEST_F(Bots, APartialFailureStopsWhatThisSpawnStarted) {
    // A folder with the name of the log makes opening it for writing fail whatever the user's
    // rights are. The proxy starts before the runner, so there is already a process to clean up at
    // that point.
    fs::create_directories(server_ / "botlogs/osbots-g0.log");
    Result<std::string> answer = spawn(request(5));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "cannot create bot log " + (server_ / "botlogs/osbots-g0.log").string() + ": Is a directory (os error 21)");
    // The proxy had been started, and no process of this checkout is left.
    EXPECT_TRUE(fs::exists(server_ / "botlogs/osbots-proxy0.log"));
    // The launcher path lies in this test's own temporary folder, so processes of other runs
    // cannot match.
    const std::string runner = (checkout_ / "node_modules/tsx/dist/cli.mjs").string();
    for (const platform::ProcessInfo& p : platform::list_processes())
        EXPECT_EQ(std::count(p.command_line.begin(), p.command_line.end(), runner), 0) << p.pid;
    EXPECT_FALSE(bots_running());
}

TEST_F(Bots, CheckoutAndNodeMustBeThere) {
    // Points PATH at an existing folder without a node in it; TearDown restores the saved value.
    setenv("PATH", (root_ / "calls").c_str(), 1);
    Result<std::string> no_node = spawn(request(1));
    ASSERT_FALSE(no_node);
    EXPECT_EQ(no_node.error(), "failed to spawn node (No such file or directory (os error 2)) \u2014 is Node on PATH?");

    // PATH still has no node, yet the error is about the checkout, so the checkout is looked up
    // first.
    fs::remove(root_ / "data/bots-repo.txt");
    Result<std::string> none = spawn(request(1));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "bots/run.ts (or tsx) not found \u2014 OS-process bots need the dev checkout with node_modules installed");
}

TEST_F(Bots, CheckoutIsTheConfiguredOneOrOneBesideTheProgram) {
    EXPECT_EQ(find_bots_checkout(host_, root_ / "elsewhere"), checkout_);
    // A configured folder that does not exist gives no result when nothing lies beside the program
    // either.
    write(root_ / "data/bots-repo.txt", (root_ / "missing").string());
    EXPECT_FALSE(find_bots_checkout(host_, root_ / "elsewhere").has_value());
    // The working folder is never looked at.
    const fs::path saved = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after the check,
    // before later tests depend on it.
    fs::current_path(checkout_);
    EXPECT_FALSE(find_bots_checkout(host_, root_ / "elsewhere").has_value());
    fs::current_path(saved);

    // Beside the program (its folder's parent here): found and remembered.
    const fs::path installed = root_ / "install";
    write(installed / "bots/run.ts", "");
    write(installed / "node_modules/tsx/dist/cli.mjs", "");
    EXPECT_EQ(find_bots_checkout(host_, installed / "bin"), installed);
    // The found path replaces the stale entry, which is why the next lookup succeeds from an
    // unrelated program folder.
    EXPECT_EQ(read(root_ / "data/bots-repo.txt"), installed.string());
    EXPECT_EQ(find_bots_checkout(host_, root_ / "elsewhere"), installed);
}

// ---- snapshots and arena caps ------------------------------------------------------------

TEST_F(Bots, FreshSnapshotsAreMergedOnTheInjectedClock) {
    // The host's clock stands still at this value, so the age limit can be tested to the
    // millisecond.
    const int64_t now = 1'700'000'000'000;
    host_.unix_time_ms = [now] { return now; };
    // Without any bot logs the answer is an empty list with ts 0, not an error.
    EXPECT_EQ(bot_snapshots(host_, server_.string())->dump(), R"({"bots":[],"ts":0})");
    const fs::path logs = server_ / "botlogs";
    auto snapshot = [&](const std::string& name, const std::string& json) { write(logs / name, json); };
    // Exactly 15,000 ms old still counts as fresh; g2 below is one millisecond older and is
    // dropped.
    snapshot("osbots-g0.snap.json", R"({"ts":)" + std::to_string(now - 15000) + R"(,"bots":[{"alias":"Bot1"},{"alias":"Bot2"}]})");
    // The bare 3 is kept as it stands: entries of the list are merged without a look at their
    // type.
    snapshot("osbots-g1.snap.json", R"({"ts":)" + std::to_string(now - 100) + R"(,"bots":[{"alias":"Bot13"},{"alias":"Bot14"},3]})");
    snapshot("osbots-g2.snap.json", R"({"ts":)" + std::to_string(now - 15001) + R"(,"bots":[{"alias":"stale"}]})");
    snapshot("osbots-g3.snap.json", R"({"bots":[{"alias":"no ts"}]})");
    // 1.7e12 equals `now`, so age cannot be the reason for dropping it; the timestamp has to be an
    // integer.
    snapshot("osbots-g4.snap.json", R"({"ts":1.7e12,"bots":[{"alias":"fraction"}]})");
    // Has no usable list and so adds no bots, but its timestamp is the newest and becomes the `ts`
    // of the merged result, even though it lies in the future.
    snapshot("osbots-g5.snap.json", R"({"ts":)" + std::to_string(now + 60000) + R"(,"bots":"not a list"})");
    snapshot("osbots-g6.snap.json", "{broken");
    snapshot("osbots-g0.snap.json.bak", R"({"ts":)" + std::to_string(now) + R"(,"bots":[{"alias":"bak"}]})");
    snapshot("osbots-proxy0.log", "log");
    // The filler alone has the size of the limit, so the JSON around it pushes the file over,
    // although its timestamp is fresh.
    snapshot("osbots-g7.snap.json", R"({"ts":)" + std::to_string(now) + R"(,"bots":[")" + std::string(kMaxSnapshotBytes, 'x') + R"("]})");
    // A folder named like a snapshot must be passed over and not end the merge with a read error.
    fs::create_directories(logs / "osbots-g8.snap.json");

    Result<Json> merged = bot_snapshots(host_, server_.string());
    ASSERT_TRUE(merged);
    std::multiset<std::string> aliases;
    // Collected into a multiset because the order in which files are merged is not part of the
    // check, while duplicates would still show.
    for (const Json& bot : (*merged)["bots"]) aliases.insert(bot.is_object() ? bot["alias"].get<std::string>() : bot.dump());
    EXPECT_EQ(aliases, (std::multiset<std::string>{"Bot1", "Bot2", "Bot13", "Bot14", "3"}));
    EXPECT_EQ((*merged)["ts"], now + 60000);
    EXPECT_EQ(merged->begin().key(), "bots");

    // No folder given: the default server folder's bot logs.
    write(root_ / "data/server/botlogs/osbots-g0.snap.json", R"({"ts":)" + std::to_string(now) + R"(,"bots":[1]})");
    // A missing folder and an empty string are treated alike.
    for (std::optional<std::string> dir : {std::optional<std::string>(), std::optional<std::string>("")})
        EXPECT_EQ(bot_snapshots(host_, dir)->dump(), R"({"bots":[1],"ts":)" + std::to_string(now) + "}");
    // The app data folder is needed only when no server folder is given, and its error is then
    // passed on with a prefix.
    host_.app_data_dir = []() -> Result<fs::path> { return make_error("unknown path"); };
    EXPECT_EQ(bot_snapshots(host_, std::nullopt).error(), "Failed to get app data dir: unknown path");
}

TEST(ArenaCaps, ReadsTheArenaSection) {
    struct Case {
        std::string text;
        std::array<int32_t, 3> caps;
    };
    // The caps stand in the order maxplayers, playingmax, playingdesired, with -1 for a missing or
    // unusable number. Keys and section names ignore case, doubled brackets are accepted but
    // spaces inside them are not, and the last valid line wins. 2147483648 is one too large for
    // int32_t and gives -1, while -2147483648 just fits; it is written as a subtraction because
    // the literal 2147483648 does not fit an int.
    const Case cases[] = {
        {"[Arena]\nMaxPlayers = 40\nplayingMax=abc\n", {40, -1, -1}},
        {"[zone]\nmaxplayers=10\n[[arena]]\r\n  PlayingDesired = +7 \r\nplayingmax=-3\n", {-1, -3, 7}},
        {"[ arena ]\nmaxplayers=10\n", {-1, -1, -1}},
        {"[arena]\nmaxplayers=1\nmaxplayers=2\nmaxplayers\n[other]\nmaxplayers=9\n", {2, -1, -1}},
        {"[arena]\nmaxplayers=2147483648\nplayingmax=-2147483648\nplayingdesired=\n", {-1, -2147483647 - 1, -1}},
        {"maxplayers=5\n", {-1, -1, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_arena_caps(c.text), c.caps) << c.text;
}

TEST_F(Bots, ArenaCapsReadOnlyTheServersAssets) {
    write(server_ / "assets/zone.cfg", "[Arena]\nMaxPlayers = 40\nplayingMax=abc\n");
    auto caps = zone_arena_caps(server_, "zone.cfg");
    ASSERT_TRUE(caps);
    EXPECT_EQ(*caps, (std::array<int32_t, 3>{40, -1, -1}));
    EXPECT_EQ(zone_arena_caps(server_, "missing.cfg").error(),
              "cannot read " + (server_ / "assets/missing.cfg").string() + ": No such file or directory (os error 2)");
    // The file exists and can be read, so the refusal below comes from the path rule and not from
    // a missing file.
    write(server_ / "outside.cfg", "[arena]\nmaxplayers=1\n");
    EXPECT_EQ(zone_arena_caps(server_, "../outside.cfg").error().rfind("cannot read ", 0), 0u);
    EXPECT_NE(zone_arena_caps(server_, "../outside.cfg").error().find("must be a file in the server's assets folder"),
              std::string::npos);
}

}  // namespace
