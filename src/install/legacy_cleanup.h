#pragma once
// Removes an older installation of this application: its desktop entries, its running
// processes, its folder and its registry entries, unless the running program is that
// installation. On Linux the older build lived in the user data folder
// ($XDG_DATA_HOME or ~/.local/share) under "morvask-zpk-studio", and its shortcuts are
// ".desktop" (or ".lnk") files in the user's applications folder and on the desktop.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace morvask::install {

inline constexpr const char* kLegacyFolderName = "morvask-zpk-studio";

struct LegacyCleanupResult {
    bool cleaned = false;
    std::vector<std::string> shortcuts_removed;
    bool dir_removed = false;
    std::optional<std::string> note;

    static constexpr auto json_fields = std::tuple{
        field("cleaned", &LegacyCleanupResult::cleaned),
        field("shortcuts_removed", &LegacyCleanupResult::shortcuts_removed),
        field("dir_removed", &LegacyCleanupResult::dir_removed),
        field("note", &LegacyCleanupResult::note),
    };
};

struct LegacyPlaces {
    std::filesystem::path legacy_dir;
    std::vector<std::filesystem::path> shortcut_folders;  // walked in this order
    std::optional<std::filesystem::path> running_program;
};

// The places on this machine; nothing when the user data folder is unknown.
std::optional<LegacyPlaces> default_legacy_places();

// Whether `text` names `folder` itself or something inside it: an occurrence of the
// folder's path that is not part of a longer name on either side.
bool names_path(std::string_view text, std::string_view folder);

// Deletes the shortcut files below `folder` (at most three levels down) that name the
// legacy folder, in their bytes as UTF-8 or as UTF-16LE text, and lists their paths.
void remove_legacy_shortcuts(const std::filesystem::path& folder, const std::string& needle, int depth,
                             std::vector<std::string>& removed);

LegacyCleanupResult cleanup_legacy_install(const LegacyPlaces& places);
LegacyCleanupResult cleanup_legacy_install();

}  // namespace morvask::install
