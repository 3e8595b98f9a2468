#pragma once
// Server archives unpacked into a folder (the confined ZIP extractor underneath), the search
// for the folder that holds the runnable server, and the command that unpacks an archive
// already on disk ("server-extract-progress").

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

inline constexpr const char* kExtractProgressEvent = "server-extract-progress";

// `path` in quoted form: double quotes around it, backslashes and quotes escaped, control
// characters as escape sequences.
std::string quoted_path(const std::filesystem::path& path);

// "ZezeRedeze.exe" or "ZezeRedeze.dll" exists in the folder; writes its "[IsValid] " line.
bool is_runnable_server_dir(const std::filesystem::path& folder);

// The folder itself, "build" in it, a direct subfolder or its "build" (listing order),
// whichever first holds the server; else the folder. Writes its "[FindBuild] " lines.
std::filesystem::path find_server_build_dir(const std::filesystem::path& base);

// Refuses to empty "/", the home folder, the application data folder or a folder above one
// of them, and anything that is not a real folder (a link): the error names the reason.
Result<void> check_wipe_target(const std::filesystem::path& folder, const ServerHost& host);

// Stops the tracked zone server when it runs from inside `folder`.
void stop_server_running_in(const std::filesystem::path& folder);

// Unpacks `zip_path` into `dest_path` (default: the default server folder), replacing its
// content, and answers the runnable server folder. Errors as the command lists them.
Result<std::string> extract_server_zip(const ServerHost& host, const std::string& zip_path,
                                       const std::optional<std::string>& dest_path);

}  // namespace morvask::server
