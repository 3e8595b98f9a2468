#pragma once
// The permission model of the shell's plugin commands: one capability names the windows
// it applies to, the plugin commands it allows (full names, "plugin:<module>|<command>")
// and the scopes of the file-system and opener plugins. The application's own commands
// are outside it. Paths are made canonical before they are matched, so a symlink or ".."
// cannot lead out of the scope.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace morvask::shell {

// The folders that scope patterns may start with ("$HOME/**", "$TEMP/*", "$DOWNLOAD").
struct ScopeBases {
    std::filesystem::path home;
    std::filesystem::path temp;
    std::filesystem::path download;
    std::filesystem::path app_data;
    std::filesystem::path video;

    // From the environment: HOME, TMPDIR (else /tmp), XDG_DOWNLOAD_DIR (else ~/Downloads),
    // XDG_VIDEOS_DIR (else ~/Videos).
    static ScopeBases from_environment(std::filesystem::path app_data);
};

// The base folder of a "plugin:path|resolve_directory" name ("appData", "appLocalData",
// "appConfig", "home", "temp", "download", "video"); empty for any other name.
std::filesystem::path named_base_directory(const ScopeBases& bases, std::string_view name);

// Where a page's download lands in `folder`: the page's suggested name reduced to a plain file
// name ("download" when nothing usable is left), with " (1)", " (2)"... before the extension
// while `taken` says the name is in use.
std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& taken);

// A set of path patterns: "*" and "?" match within one path component, a component "**"
// matches any number of components.
struct PathScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;  // label patterns
    std::set<std::string> commands;    // allowed plugin commands by full name
    PathScope fs_scope;
    std::vector<std::string> opener_urls;  // URL patterns, "*" matches anything
};

// The capability the application grants to its windows "main", "palette", "minimap",
// "bot-host" and "ipctest".
const Capability& app_capability();

// The asset protocol's scope.
const PathScope& asset_protocol_scope();

// Headers every asset answer carries: a file's own script never runs on the
// application's origin, and its type is never guessed from its bytes.
inline constexpr const char* kAssetSecurityHeaders[][2] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy", "sandbox"},
};

// Opens a file for the asset protocol: a regular file only, opened without blocking (a
// FIFO or device never holds the caller), the descriptor then blocking again. The error
// is "not found" for anything else.
Result<int> open_asset_file(const std::filesystem::path& path);

// Glob match of a whole path against a path pattern (variables already expanded).
bool path_pattern_matches(std::string_view pattern, std::string_view path);

// Glob match where "*" matches any run of characters (window labels, URLs).
bool wildcard_matches(std::string_view pattern, std::string_view text);

// Expands a leading "$HOME", "$TEMP", "$DOWNLOAD" or "$APPDATA" of a pattern.
std::string expand_scope_pattern(std::string_view pattern, const ScopeBases& bases);

// Whether the calling window may call the plugin command `full_name`; the error is the
// refusal text that rejects the call.
Result<void> check_plugin_command(const Capability& capability, std::string_view label, std::string_view full_name);

// Makes `path` absolute and canonical (symlinks of the existing part resolved, "." and
// ".." removed) and checks it against the scope; the result is the canonical path.
Result<std::filesystem::path> check_path_scope(const PathScope& scope, const ScopeBases& bases,
                                               const std::filesystem::path& path);

// Whether the opener may hand `url` to the desktop.
Result<void> check_opener_url(const Capability& capability, std::string_view url);

}  // namespace morvask::shell
