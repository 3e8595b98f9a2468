#pragma once
// Where the game is installed. Linux stand-in for the platform's places: the Linux Steam
// folders (~/.steam/steam, ~/.local/share/Steam) and the libraries their
// steamapps/libraryfolders.vdf lists; then the fixed Windows candidates, the Steam folder
// recorded in the registry stand-in with its library list, and the legacy installer's
// folder, each Windows path ("D:\Steam") read inside the wine prefix ($WINEPREFIX, else
// ~/.wine: dosdevices/d:/Steam).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvask::server {

// The folder exists and holds "man.blo", "uiwav.blo" or "objects.blo".
bool is_morvask_install_dir(const std::filesystem::path& folder);

// The library paths of a libraryfolders.vdf text, in file order ("path" lines only,
// doubled backslashes made single).
std::vector<std::string> parse_library_folders(std::string_view vdf);

// A Windows path ("C:\x\y") as a path in the wine prefix; other paths unchanged.
std::filesystem::path windows_path_here(const std::string& path);

// The candidates in the order they are tried.
std::vector<std::filesystem::path> install_candidates();

// The first candidate that holds the game; nothing when none does.
std::optional<std::string> detect_steam_morvask_path();

}  // namespace morvask::server
