#pragma once
// The server's "scripts" and "Global" folders refreshed from the archive of the server
// repository's master branch (the endpoint table's CodeArchive), with "github-sync-progress".

#include <cstdint>
#include <string>

#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

inline constexpr const char* kScriptSyncEvent = "github-sync-progress";

// Answers the number of files written.
Result<uint32_t> sync_github_folders(const ServerHost& host, const std::string& server_path);

}  // namespace morvask::server
