#pragma once
// Starting the local zone server from a server folder: stop what runs, free the logs
// folder, choose how to run the server (ZezeRedeze.dll under the system dotnet or under the
// private runtime, installed on demand), start it with its output piped, and hand it to the
// slot. Starts are serialised: a second start waits for the first.

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "server/runtime_detection.h"
#include "server/runtime_progress.h"
#include "server/server_host.h"

namespace morvask::server {

inline constexpr std::chrono::milliseconds kPauseAfterStop{500};
inline constexpr std::chrono::seconds kLogsReleaseLimit{6};
inline constexpr std::chrono::milliseconds kLogsRetryInterval{250};

// How the server is run.
struct LaunchPlan {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::string diagnostic;  // the "[StartServer] " line
};

// Tests whether the "logs" folder can be moved (renaming it away and back), waiting up to
// 6 s for it to be released; reports through "server-log" lines. Never fails.
void park_server_logs(const ServerHost& host, const std::filesystem::path& server_dir);

// Picks the launch for the folder, installing the private runtime through `install` when a
// required major version is missing. Errors: the texts of start_zone_server before the
// process is created.
Result<LaunchPlan> choose_launch(const ServerHost& host, const std::filesystem::path& server_dir,
                                 const RuntimeInstaller& install);

// Errors: "ZezeRedeze executable not found (neither .exe nor .dll)", "ZezeRedeze.dll not
// found", "ZezeRedeze.exe is a Windows program and cannot run on this system; a server
// build with ZezeRedeze.dll is needed", "No .NET runtime available. Please install .NET or
// WSL.", ".NET {} runtime still not detected after install", "Failed to start server: {}",
// the poisoned-lock text, and the installer's texts.
Result<uint32_t> start_zone_server(const ServerHost& host, const std::filesystem::path& server_dir,
                                   const RuntimeInstaller& install);

}  // namespace morvask::server
