/*
 * Launches bots in groups as Node.js processes and keeps a record of each so that they can be
 * ended later. spawn_bots drives the work: it finds the checkout, stops the earlier bots, plans
 * the groups, starts the proxies, waits, and then starts one runner per group. Records collect in
 * a local list during the launch and reach the shared table, which is guarded by a mutex, only
 * once the last runner has started. stop_bots and bots_running work from that table alone, so a
 * process that was not recorded is outside their reach.
 */
#include "server/bot_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/os_error.h"
#include "base/poisonable_mutex.h"
#include "server/text_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

// The pid is what signals go to; the notifier descriptor is what end_bot passes to the bounded
// wait.
struct BotProcess {
    pid_t pid = 0;
    platform::UniqueFd exit_notifier;
};

// Allocated once and never deleted, so the table stays usable during static destruction at exit.
// Locking can fail, and each caller checks the guard before using it.
PoisonableMutex<std::vector<BotProcess>>& bot_table() {
    static auto* table = new PoisonableMutex<std::vector<BotProcess>>();
    return *table;
}

fs::path tsx_runner(const fs::path& checkout) { return checkout / "node_modules" / "tsx" / "dist" / "cli.mjs"; }

std::string trim(std::string text) {
    // isspace is undefined for negative values, so characters are passed as unsigned char; a path
    // in UTF-8 may hold bytes above 127.
    const auto is_space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && is_space(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Ends the process with its group and reaps it (bounded). True when it was ended (or had
// ended already).
bool end_bot(BotProcess& process) {
    // The group is signalled first so that children of the process end too; the single process is
    // the fallback when that fails.
    const bool ended = platform::signal_process_group(process.pid, SIGKILL).ok() ||
                       platform::signal_process(process.pid, SIGKILL).ok();
    if (ended) {
        auto status = platform::wait_for_exit(process.pid, kBotStopWaitLimit, system_clock(), process.exit_notifier.get());
        // A status without a value means the wait ran out with the process still there. Reaping
        // then moves to the background, so the caller is not held longer and no zombie stays
        // behind.
        if (status && !status->has_value()) platform::reap_in_background(process.pid);
    }
    return ended;
}

BotProcess record_of(platform::SpawnedChild& child) { return BotProcess{child.pid, std::move(child.exit_notifier)}; }

// An empty string counts as not given, so no option is passed with an empty value.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// For 30 bots the groups are index 0 from bot 1 with 12, index 1 from bot 13 with 12, and index 2
// from bot 25 with 6. A count of 0 gives one group of one bot, and 96 gives eight full groups.
std::vector<BotGroup> plan_bot_groups(uint32_t count) {
    const uint32_t n = std::clamp<uint32_t>(count, 1, kMaxBots);
    std::vector<BotGroup> groups;
    for (uint32_t spawned = 0; spawned < n;) {
        const uint32_t size = std::min(n - spawned, kBotsPerGroup);
        groups.push_back(BotGroup{uint32_t(groups.size()), spawned + 1, size});
        spawned += size;
    }
    return groups;
}

// The ports and addresses follow from the group: index 1 starts at bot 13 and gets proxy port 4211
// and bind base 127.0.0.14. With at most 96 bots the last group starts at 85, so its base is
// 127.0.0.86. "--team-cap-fill" is also the marker after which kAuthPreload inserts the password,
// so the two must keep the same spelling.
std::vector<std::string> runner_arguments(const BotSpawnRequest& request, const BotGroup& group) {
    std::vector<std::string> args = {
        "bots/run.ts",
        "--addr",        request.addr,
        "--proxy",       "ws://127.0.0.1:" + std::to_string(kFirstProxyPort + group.index),
        "--alias",       "Bot",
        "--alias-start", std::to_string(group.first),
        "--count",       std::to_string(group.size),
        "--bind-base",   "127.0.0." + std::to_string(group.first + 1),
        "--server",      request.server_dir,
    };
    if (request.ovd) {
        args.push_back("--ovd");
    } else {
        args.insert(args.end(), {"--brain", request.brain.empty() ? "hunt" : request.brain, "--weapon-switch", "tactical",
                                 "--lane-nav"});
        // The password itself reaches the runner through its environment (runner_environment).
        if (present(request.auth_pw)) args.push_back("--team-cap-fill");
        if (request.private_teams) args.push_back("--private-teams");
    }
    if (present(request.skill)) args.insert(args.end(), {"--skill", *request.skill});
    // Only the first group gets the commands; otherwise they would be handed over once per group,
    // up to eight times.
    if (group.index == 0 && present(request.cmds)) args.insert(args.end(), {"--cmd", *request.cmds});
    if (request.say_thoughts) args.push_back("--say-thoughts");
    return args;
}

namespace {

// Keeps letters, digits and the marks that JavaScript's encodeURIComponent keeps, and writes other
// bytes as "%" and two hex digits, so a space (0x20) becomes "%20". Node.js splits NODE_OPTIONS at
// spaces, so the module must not contain a bare one. The unsigned type keeps `c >> 4` within 0 to
// 15.
std::string percent_encoded(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> runner_environment(const BotSpawnRequest& request,
                                                                    const fs::path& snapshot_file) {
    std::vector<std::pair<std::string, std::string>> environment = {{"OSBOTS_SNAPSHOT_FILE", snapshot_file.string()}};
    // Without a password to hand over, NODE_OPTIONS is not overridden at all.
    if (request.ovd || !present(request.auth_pw)) return environment;
    std::string node_options;
    if (const char* inherited = std::getenv("NODE_OPTIONS"); inherited && *inherited) node_options = std::string(inherited) + " ";
    node_options += "--import=data:text/javascript," + percent_encoded(kAuthPreload);
    environment.emplace_back(kAuthVariable, *request.auth_pw);
    environment.emplace_back("NODE_OPTIONS", std::move(node_options));
    return environment;
}

bool is_bots_checkout(const fs::path& folder) {
    return path_exists(folder / "bots" / "run.ts") && path_exists(tsx_runner(folder));
}

// Reads the link Linux keeps to the running executable. On failure the empty path makes
// find_bots_checkout skip the folders beside the program.
fs::path program_folder() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

std::optional<fs::path> find_bots_checkout(const ServerHost& host, const fs::path& program_dir) {
    std::optional<fs::path> remembered_file;
    std::string remembered;
    if (Result<fs::path> data = host.data_dir()) {
        remembered_file = *data / "bots-repo.txt";
        if (Result<std::string> text = read_utf8_file(*remembered_file)) remembered = trim(*text);
    }
    // A remembered folder is checked again on each call, since it may have been moved or deleted;
    // if it no longer qualifies, the search goes on beside the program.
    if (!remembered.empty() && is_bots_checkout(remembered)) return fs::path(remembered);

    std::vector<fs::path> beside;
    if (!program_dir.empty()) {
        beside.push_back(program_dir);
        // For /opt/app/bin the candidates are that folder and then /opt/app. The root folder is
        // its own parent, so the comparison keeps it from being added twice.
        if (program_dir.has_parent_path() && program_dir.parent_path() != program_dir) beside.push_back(program_dir.parent_path());
    }
    for (const fs::path& candidate : beside) {
        if (!is_bots_checkout(candidate)) continue;
        // The file is rewritten only when the answer changed. A failed write is ignored: the
        // checkout is still returned, and the next call searches again.
        if (remembered_file && remembered != candidate.string()) {
            std::error_code ignored;
            fs::create_directories(remembered_file->parent_path(), ignored);
            (void)replace_text_file(*remembered_file, candidate.string());
        }
        return candidate;
    }
    return std::nullopt;
}

Result<platform::SpawnedChild> spawn_bot_process(const fs::path& checkout, const std::vector<std::string>& arguments,
                                                 const fs::path& log_file,
                                                 const std::vector<std::pair<std::string, std::string>>& environment) {
    // Only the user may read a bot log: a runner may print what it was given.
    platform::UniqueFd log(::open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    // The mode given to open applies only to a newly created file, so fchmod also narrows a log
    // left by an earlier run, before the child writes to it.
    if (!log || ::fchmod(log.get(), 0600) != 0)
        return make_error("cannot create bot log " + path_text(log_file) + ": " + os_error_text(errno));
    platform::SpawnRequest request;
    request.program = "node";
    // The tsx script comes first and the runner arguments follow. "bots/run.ts" is a relative
    // path, which is why the working directory must be the checkout.
    request.arguments.push_back(tsx_runner(checkout).string());
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.working_directory = checkout.string();
    request.extra_environment = environment;
    // Both streams use one open file and so share its write position; opened separately, they
    // would overwrite each other's output.
    request.standard_output = platform::ChildStream::descriptor(log.get());
    request.standard_error = platform::ChildStream::descriptor(log.get());
    Result<platform::SpawnedChild> child = platform::spawn_process(request);
    if (!child) return make_error("failed to spawn node (" + child.error() + ") \u2014 is Node on PATH?");
    return child;
}

Result<std::string> spawn_bots(const ServerHost& host, const BotSpawnRequest& request, const fs::path& program_dir) {
    std::optional<fs::path> checkout = find_bots_checkout(host, program_dir);
    if (!checkout)
        return make_error(
            "bots/run.ts (or tsx) not found \u2014 OS-process bots need the dev checkout with node_modules installed");
    // Comes after the checkout test, so a missing checkout leaves running bots alone, and before
    // the port probes, so that proxies about to end are not taken for usable ones.
    stop_bots();
    const fs::path logs = fs::path(request.server_dir) / "botlogs";
    std::error_code ignored;
    fs::create_directories(logs, ignored);

    const std::vector<BotGroup> groups = plan_bot_groups(request.count);
    std::vector<BotProcess> started;
    // Undoes a partial launch. It works on `started`, which the table does not know yet, so
    // stop_bots could not end these processes.
    auto fail = [&](std::string error) -> Result<std::string> {
        for (BotProcess& process : started) end_bot(process);
        return make_error(std::move(error));
    };

    for (uint32_t i = 0; i < groups.size(); ++i) {
        const uint16_t port = uint16_t(kFirstProxyPort + i);
        // A port that already answers is used as it is. That proxy is not recorded, so stop_bots
        // will not end it.
        if (platform::tcp_port_answers("127.0.0.1", port, kProxyProbeTimeout)) continue;
        Result<platform::SpawnedChild> proxy = spawn_bot_process(
            *checkout, {"proxy/server.ts"}, logs / ("osbots-proxy" + std::to_string(i) + ".log"),
            {{"PROXY_PORT", std::to_string(port)}, {"SNAPSHOT_DIR", logs.string()}});
        if (!proxy) return fail(proxy.error());
        started.push_back(record_of(*proxy));
    }
    // Gives new proxies time to start listening before runners connect. With the pauses between
    // groups, eight groups sleep 2.5 s plus 7 times 0.5 s, 6 s in all.
    host.clock->sleep_for(kWaitAfterProxies);

    for (const BotGroup& group : groups) {
        if (group.index > 0) host.clock->sleep_for(kWaitBetweenGroups);
        const fs::path snapshot = logs / ("osbots-g" + std::to_string(group.index) + ".snap.json");
        // Removes the snapshot of an earlier run, so old data is not taken for that of the new
        // runner.
        fs::remove(snapshot, ignored);
        Result<platform::SpawnedChild> runner =
            spawn_bot_process(*checkout, runner_arguments(request, group), logs / ("osbots-g" + std::to_string(group.index) + ".log"),
                              runner_environment(request, snapshot));
        if (!runner) return fail(runner.error());
        started.push_back(record_of(*runner));
    }

    // Counted before the list is moved into the table. Thirty bots with no proxy running yet give
    // 6 processes: three proxies and three runners.
    const size_t processes = started.size();
    auto guard = bot_table().lock();
    if (!guard) return fail(guard.error());
    **guard = std::move(started);
    return "spawned " + std::to_string(processes) + " process(es) for " + std::to_string(std::clamp<uint32_t>(request.count, 1, kMaxBots)) +
           " bot(s)";
}

uint64_t stop_bots() {
    std::vector<BotProcess> taken;
    {
        auto guard = bot_table().lock();
        if (!guard) return 0;
        // The records are taken out under the lock but ended after it is released, because each
        // may take up to the five-second wait and bots_running would block meanwhile. A second
        // caller finds the table empty and signals nothing twice.
        taken = std::move(**guard);
        (**guard).clear();
    }
    uint64_t ended = 0;
    for (BotProcess& process : taken) ended += end_bot(process) ? 1 : 0;
    return ended;
}

bool bots_running() {
    auto guard = bot_table().lock();
    if (!guard) return false;
    std::vector<BotProcess>& table = **guard;
    // A failed poll drops the record just as an exit does. Ended processes must not stay listed,
    // because the system may reuse their pid and stop_bots would then signal a stranger. Proxies
    // count as well as runners, so a proxy alone keeps the answer true.
    std::erase_if(table, [](const BotProcess& process) {
        Result<std::optional<platform::ExitStatus>> status = platform::poll_exit(process.pid);
        return !status || status->has_value();
    });
    return !table.empty();
}

}  // namespace morvask::server
