#pragma once
// Bots as separate Node.js processes run from a bots checkout (bots/run.ts and its tsx
// runner): one proxy per group of at most 12 bots on 127.0.0.1 from port 4210 upward, one
// runner per group, all kept in a process-wide table and ended together by process group.
// The checkout is the one the user named in "bots-repo.txt" or one beside the installed
// program; never the working folder of whoever started the application.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/process.h"
#include "server/server_host.h"

namespace morvask::server {

inline constexpr uint32_t kMaxBots = 96;
inline constexpr uint32_t kBotsPerGroup = 12;
inline constexpr uint16_t kFirstProxyPort = 4210;
inline constexpr std::chrono::milliseconds kProxyProbeTimeout{300};
inline constexpr std::chrono::milliseconds kWaitAfterProxies{2500};
inline constexpr std::chrono::milliseconds kWaitBetweenGroups{500};
inline constexpr std::chrono::seconds kBotStopWaitLimit{5};

struct BotSpawnRequest {
    std::string addr;
    std::string server_dir;
    uint32_t count = 0;
    std::string brain;
    std::optional<std::string> skill;
    std::optional<std::string> cmds;
    bool say_thoughts = false;
    bool ovd = false;
    std::optional<std::string> auth_pw;  // handed to the runners only (see runner_environment); never logged
    bool private_teams = false;
};

// One runner group: its index, first bot number (from 1) and size.
struct BotGroup {
    uint32_t index = 0;
    uint32_t first = 0;
    uint32_t size = 0;
};

// The groups for `count` bots (clamped to 1..96), 12 to a group.
std::vector<BotGroup> plan_bot_groups(uint32_t count);

// The script arguments of one runner group (starting with "bots/run.ts"). They never hold
// the password: every local user can read a process's arguments.
std::vector<std::string> runner_arguments(const BotSpawnRequest& request, const BotGroup& group);

// The password travels in the runner's environment (readable by the user alone) as
// OSBOTS_AUTH. The runner reads it after "--auth" on its command line, so a module that
// Node.js loads before the runner's own code (through NODE_OPTIONS) takes it out of the
// environment and puts "--auth" and the password after "--team-cap-fill" in the runner's
// in-memory argument list, never on the process's command line. The module acts only in
// the process that runs bots/run.ts, not in the tsx launcher that starts it.
inline constexpr const char* kAuthVariable = "OSBOTS_AUTH";
inline constexpr const char* kAuthPreload =
    "const pw = process.env.OSBOTS_AUTH;"
    "const script = (process.argv[1] ?? '').replaceAll('\\\\', '/');"
    "if (pw !== undefined && script.endsWith('/bots/run.ts')) {"
    "  delete process.env.OSBOTS_AUTH;"
    "  const at = process.argv.indexOf('--team-cap-fill');"
    "  process.argv.splice(at < 0 ? process.argv.length : at + 1, 0, '--auth', pw);"
    "}";

// The environment added for one runner group: OSBOTS_SNAPSHOT_FILE, and with a password
// (outside the "--ovd" mode) OSBOTS_AUTH and NODE_OPTIONS with the inherited options
// followed by the module above as a data: URL.
std::vector<std::pair<std::string, std::string>> runner_environment(const BotSpawnRequest& request,
                                                                    const std::filesystem::path& snapshot_file);

// Whether the folder holds bots/run.ts and node_modules/tsx/dist/cli.mjs.
bool is_bots_checkout(const std::filesystem::path& folder);

// The folder of the running program.
std::filesystem::path program_folder();

// The checkout named in "bots-repo.txt" of the application data folder, else one found in
// `program_dir` or its parent (then remembered in "bots-repo.txt").
std::optional<std::filesystem::path> find_bots_checkout(const ServerHost& host,
                                                        const std::filesystem::path& program_dir = program_folder());

// Starts "node <checkout>/node_modules/tsx/dist/cli.mjs <arguments>" in the checkout with
// both output streams in `log_file`. Errors: "cannot create bot log {}: {}", "failed to
// spawn node ({}) — is Node on PATH?".
Result<platform::SpawnedChild> spawn_bot_process(const std::filesystem::path& checkout,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& log_file,
                                                 const std::vector<std::pair<std::string, std::string>>& environment);

// Stops the recorded bots, then starts the proxies and runner groups. Answers "spawned {}
// process(es) for {} bot(s)". A failure half-way stops what this call started.
Result<std::string> spawn_bots(const ServerHost& host, const BotSpawnRequest& request,
                               const std::filesystem::path& program_dir = program_folder());

// Ends every recorded process with its group; answers how many were ended.
uint64_t stop_bots();

// Drops ended processes from the table; whether any remain.
bool bots_running();

}  // namespace morvask::server
