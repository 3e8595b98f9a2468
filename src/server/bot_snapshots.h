#pragma once
// What the front end watches of a bot run: the runner groups' fresh snapshot files merged
// into one answer, and the player limits of the zone's arena from its configuration file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

// A snapshot counts when it is at most this old (a future one counts too).
inline constexpr int64_t kSnapshotFreshMs = 15000;
// Snapshot files larger than this are not read.
inline constexpr uint64_t kMaxSnapshotBytes = 4 * 1024 * 1024;

// {"bots": [...], "ts": newest} from the "osbots-g*.snap.json" files in <server>/botlogs.
Json merge_bot_snapshots(const std::filesystem::path& server_dir, int64_t now_ms);

// The server folder is `server_dir` when given and not empty, else the default server
// folder. Errors: "Failed to get app data dir: {}".
Result<Json> bot_snapshots(const ServerHost& host, const std::optional<std::string>& server_dir);

// [maxplayers, playingmax, playingdesired] of the [arena] section; -1 for a missing or
// unreadable value.
std::array<int32_t, 3> parse_arena_caps(std::string_view text);

// Reads <server>/assets/<zone_config>. Errors: "cannot read {}: {}".
Result<std::array<int32_t, 3>> zone_arena_caps(const std::filesystem::path& server_dir, const std::string& zone_config);

}  // namespace morvask::server
