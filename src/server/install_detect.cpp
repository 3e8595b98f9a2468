/*
 * Searches for the game by building an ordered list of folders and taking the first that holds one
 * of its data files. install_candidates derives the list from the home folder, fixed paths, the
 * registry and Steam's library lists, which read_libraries loads and parse_library_folders takes
 * apart. Windows paths pass through windows_path_here before they join the list. A source that
 * cannot be read adds nothing and raises no error.
 */
#include "server/install_detect.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/file_io.h"
#include "base/unicode.h"
#include "platform/registry.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFixedSteamRoots[] = {"C:\\Program Files (x86)\\Steam", "D:\\Steam", "E:\\Steam",
                                            "D:\\SteamLibrary", "E:\\SteamLibrary", "F:\\SteamLibrary"};
constexpr const char* kLegacyInstall = "C:\\Program Files (x86)\\Morvask Online";
constexpr size_t kMaxVdfBytes = 4 * 1024 * 1024;

std::string_view trim(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

fs::path steam_morvask_dir(const fs::path& root) { return root / "steamapps" / "common" / "Tessaril"; }

std::vector<std::string> read_libraries(const fs::path& root) {
    fs::path file = root / "steamapps" / "libraryfolders.vdf";
    std::error_code ec;
    // file_size returns the largest uintmax_t when it fails, so the size test also rejects a file
    // that vanished after the first check.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxVdfBytes) return {};
    Result<Bytes> bytes = read_whole_file(file.string());
    if (!bytes) return {};
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_valid_utf8(text)) return {};
    return parse_library_folders(text);
}

// Only the two string types are accepted; a value of another type under the same name counts as
// absent.
std::optional<std::string> registry_string_value(platform::RegistryRoot root, const char* key, const char* name) {
    std::optional<platform::RegistryKey> opened = platform::RegistryKey::open(root, key);
    if (!opened) return std::nullopt;
    std::optional<platform::RegistryValue> value = opened->value(name);
    if (!value || (value->type != platform::RegistryType::Sz && value->type != platform::RegistryType::ExpandSz)) return std::nullopt;
    return platform::registry_string(*value);
}

// The machine-wide entry wins over the user's. The user's value has its slashes turned into
// backslashes, the usual Windows form.
std::optional<std::string> registry_steam_root() {
    if (auto machine = registry_string_value(platform::RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"))
        return machine;
    if (auto user = registry_string_value(platform::RegistryRoot::CurrentUser, "SOFTWARE\\Valve\\Steam", "SteamPath")) {
        std::replace(user->begin(), user->end(), '/', '\\');
        return user;
    }
    return std::nullopt;
}

}  // namespace

bool is_morvask_install_dir(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    // One of the three names is enough. ec is read after each status call, so an entry that cannot
    // be examined does not count.
    for (const char* name : {"man.blo", "uiwav.blo", "objects.blo"}) {
        if (fs::status(folder / name, ec).type() != fs::file_type::not_found && !ec) return true;
    }
    return false;
}

std::vector<std::string> parse_library_folders(std::string_view vdf) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= vdf.size()) {
        size_t end = vdf.find('\n', start);
        if (end == std::string_view::npos) end = vdf.size();
        std::string_view line = trim(vdf.substr(start, end - start));
        if (line.size() >= 6 && line.substr(0, 6) == "\"path\"") {
            std::string_view rest = trim(line.substr(6));
            if (!rest.empty() && rest.front() == '"') {
                size_t close = rest.find('"', 1);
                if (close != std::string_view::npos) {
                    // The search resumes at the character after the erased one's place, so a run
                    // of four backslashes shrinks to two, not one. That keeps the leading pair of
                    // a network path.
                    std::string path(rest.substr(1, close - 1));
                    for (size_t at = path.find("\\\\"); at != std::string::npos; at = path.find("\\\\", at + 1))
                        path.erase(at, 1);
                    out.push_back(std::move(path));
                }
            }
        }
        if (end == vdf.size()) break;
        start = end + 1;
    }
    return out;
}

// With WINEPREFIX set to /w, "D:\Games/Steam" becomes /w/dosdevices/d:/Games/Steam. The drive
// letter is lowered to match the names wine gives its drive links; the other parts keep their
// case. Both kinds of slash separate, and empty parts are skipped, so doubled or trailing
// separators leave no trace.
fs::path windows_path_here(const std::string& path) {
    bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (!drive) return path;
    fs::path prefix;
    // A WINEPREFIX that is not absolute is passed over in favour of HOME; when neither is usable,
    // the path comes back as given.
    if (const char* wine = std::getenv("WINEPREFIX"); wine && wine[0] == '/') prefix = wine;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') prefix = fs::path(home) / ".wine";
    else return path;
    std::string letter(1, static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))));
    fs::path out = prefix / "dosdevices" / (letter + ":");
    std::string rest = path.substr(2);
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) out /= rest.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

// Folders are listed without a check that they exist or are already in the list. A repeat costs
// one more look at most, since detect_steam_morvask_path stops at the first match.
std::vector<fs::path> install_candidates() {
    std::vector<fs::path> out;
    std::vector<fs::path> linux_roots;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        linux_roots.push_back(fs::path(home) / ".steam" / "steam");
        linux_roots.push_back(fs::path(home) / ".local" / "share" / "Steam");
    }
    for (const fs::path& root : linux_roots) {
        out.push_back(steam_morvask_dir(root));
        // A library given as an absolute Linux path passes through windows_path_here unchanged.
        for (const std::string& library : read_libraries(root)) out.push_back(steam_morvask_dir(windows_path_here(library)));
    }
    for (const char* root : kFixedSteamRoots) out.push_back(steam_morvask_dir(windows_path_here(root)));
    if (std::optional<std::string> root = registry_steam_root()) {
        fs::path here = windows_path_here(*root);
        out.push_back(steam_morvask_dir(here));
        for (const std::string& library : read_libraries(here)) out.push_back(steam_morvask_dir(windows_path_here(library)));
    }
    // This folder is itself the install folder, so no steamapps part is added. Being last, it is
    // chosen only when no Steam folder holds the game.
    out.push_back(windows_path_here(kLegacyInstall));
    return out;
}

std::optional<std::string> detect_steam_morvask_path() {
    for (const fs::path& candidate : install_candidates())
        if (is_morvask_install_dir(candidate)) return candidate.string();
    return std::nullopt;
}

}  // namespace morvask::server
