/*
 * Resolves the user's data folder from the environment first and the user database second, then
 * builds the application's folder by appending an identifier to that result, passing a lookup
 * error through unchanged.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace morvask::platform {

Result<std::filesystem::path> user_data_folder() {
    // Relative values are invalid per the base-directory rules and are ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return std::filesystem::path(data);
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls back to the user database entry.
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return make_error("unknown path");
    return std::filesystem::path(home) / ".local" / "share";
}

Result<std::filesystem::path> app_data_folder(std::string_view identifier) {
    Result<std::filesystem::path> base = user_data_folder();
    if (!base) return base;
    return *base / std::string(identifier);
}

}  // namespace morvask::platform
