#pragma once
// The game's data files copied from the game install into the server's "assets" folder
// ("asset-sync-*" events), the stale check that counts what would be copied, and the
// listing of one extension in that folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

using AssetCopyList = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// Every file below `walk` (depth first, in listing order) paired with its place below
// `dest_root`, keeping its path relative to `base`. Folders reached through links are
// walked once (cycles end), and `dest_root` itself is never walked into.
// Errors: "Failed to read directory {}: {}".
Result<void> collect_asset_files(const std::filesystem::path& base, const std::filesystem::path& walk,
                                 const std::filesystem::path& dest_root, AssetCopyList& list);

// The pair needs a copy: either side unreadable, sizes differ, or the source is newer
// (compared in 100-nanosecond units).
bool asset_needs_copy(const std::filesystem::path& source, const std::filesystem::path& destination);

// Answers the number of files copied; a file that cannot be copied fails the sync after
// the others were handled.
Result<uint32_t> sync_morvask_assets(const ServerHost& host, const std::string& morvask_path, const std::string& server_path);

// [files needing a copy, files in all].
Result<std::pair<uint32_t, uint32_t>> check_assets_stale(const std::string& morvask_path, const std::string& server_path);

// File names with the extension (any case) directly in the server's "assets", sorted bytewise.
Result<std::vector<std::string>> list_asset_files(const std::string& server_path, const std::string& extension);

}  // namespace morvask::server
