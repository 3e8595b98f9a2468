#pragma once
// The private .NET runtime: the vendor's linux-x64 archive of a channel, downloaded over
// HTTPS (the runtime endpoint, MORVASK_URL_RUNTIME) into a private temporary file and
// unpacked into the application data folder's "dotnet", with progress steps; and the
// command that makes sure a server folder's runtime is there.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "server/runtime_progress.h"
#include "server/server_host.h"

namespace morvask::server {

// A runtime archive larger than this is refused while it downloads.
inline constexpr uint64_t kMaxRuntimeArchiveBytes = 1024ull * 1024 * 1024;

// <runtime endpoint>/dotnet/<channel>/dotnet-runtime-linux-x64.zip
Result<std::string> runtime_archive_url(const std::string& channel);

// Downloads and unpacks the runtime of `channel`, reporting "Downloading .NET {} runtime...",
// "Downloading .NET {} runtime... ({} / {} MB)" (every 5 points of 90 when the size is
// announced), "Extracting .NET {} runtime..." and ".NET {} runtime installed". One
// installation runs at a time. Errors: "Failed to create HTTP client: {}", "Failed to
// download .NET runtime: {}", ".NET runtime download failed: {} ({})", "Failed to create
// temp file: {}", "Download error: {}", "Failed to write: {}", "Failed to get app data dir:
// {}", "Failed to create runtime dir: {}", "Failed to open zip: {}", "Failed to read zip:
// {}", "Failed to read zip entry: {}", "Failed to extract {}: {}".
Result<void> install_private_runtime(const ServerHost& host, const std::string& channel, const RuntimeProgressSink& progress);

// "self-contained" (no requirement), "system" or "private", installing the private runtime
// with "server-download-progress" events when the required major version is missing.
// Errors: those of `install`, ".NET {} runtime still not detected after install".
Result<std::string> ensure_dotnet_runtime(const ServerHost& host, const std::filesystem::path& server_dir,
                                          const RuntimeInstaller& install = install_private_runtime);

}  // namespace morvask::server
