#pragma once
// The install of the newest server release: look-up, the "release-windows.zip" download
// (https only, private temporary file, SHA-256 checked when the release gives a digest),
// the default server folder replaced by the archive's content (a running server there is
// stopped first; the user's server.xml, scripts.xml and .cfg files are carried over), the
// configuration files, the runtime, and ".server-version".

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "server/runtime_progress.h"
#include "server/server_host.h"

namespace morvask::server {

inline constexpr const char* kDownloadProgressEvent = "server-download-progress";
inline constexpr const char* kReleaseAssetName = "release-windows.zip";

// Held by every run that replaces a server folder, so two never overlap.
std::mutex& server_install_mutex();

// The download phase text: "Downloading... (12.3 MB)" for 12.3 × 1,048,576 bytes.
std::string download_phase(uint64_t received);

// Answers the runnable server folder. `install_runtime` may be empty: a missing runtime is
// then reported as failed to download.
Result<std::string> download_server_release(const ServerHost& host, const RuntimeInstaller& install_runtime);

}  // namespace morvask::server
