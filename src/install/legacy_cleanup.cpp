/*
 * A cleanup first gathers the places to look in, then stops at once if the running program sits
 * directly in the old folder. Otherwise it removes shortcuts, then processes and the folder, then
 * registry keys, and a failure in one step does not keep the later ones from running. The old
 * folder's path, normalized and without a trailing separator, is both the text searched for in
 * shortcuts and the prefix that process paths are compared with. What was really removed is
 * collected in one result.
 */
#include "install/legacy_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "platform/detached_process.h"
#include "platform/known_folders.h"
#include "platform/registry.h"

namespace morvask::install {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxShortcutDepth = 3;
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvask-zpk-studio";
constexpr const char* kSettingsKey = "Software\\delvik\\morvask-zpk-studio";

// Bytes from 0x80 up count as part of a name because UTF-8 writes non-ASCII letters with them. A
// space, a quote or a separator ends a name.
bool continues_name(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80 || c == '.' ||
           c == '-' || c == '_' || c == '~' || c == '+';
}

// Normalizing a path keeps its final "/", so "/a/b/" and "/a/b" would compare as different without
// this. One character always stays, so "/" does not become empty.
std::string without_trailing_separators(std::string text) {
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

std::string lowercase_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

std::string utf16le_text(const Bytes& bytes) {
    std::u16string units;
    // The low byte comes first: 41 00 gives 0x0041. Writing the bound as `i + 1 < size` drops an
    // odd last byte and also holds for empty input.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) units.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    return utf8_from_utf16(units);
}

// The check for "/" after the prefix keeps neighbours out: with the folder "/a/b", "/a/b/c" is
// inside and "/a/bc" is not.
bool inside_folder(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// Stops the processes whose program file lies in the legacy folder (this process excepted).
void stop_legacy_processes(const std::string& folder) {
    Result<std::vector<platform::RunningProcess>> processes = platform::list_user_processes();
    if (!processes) return;
    for (const platform::RunningProcess& process : *processes) {
        // An empty program path cannot be placed in any folder, so such a process is left alone.
        if (process.pid == ::getpid() || process.executable.empty()) continue;
        if (inside_folder(process.executable, folder)) ::kill(process.pid, SIGKILL);
    }
}

}  // namespace

std::optional<LegacyPlaces> default_legacy_places() {
    Result<fs::path> data = platform::user_data_folder();
    if (!data) return std::nullopt;
    LegacyPlaces places;
    places.legacy_dir = *data / kLegacyFolderName;
    places.shortcut_folders.push_back(*data / "applications");
    // A relative HOME would be resolved against the current directory, so only an absolute one
    // adds the desktop.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') places.shortcut_folders.push_back(fs::path(home) / "Desktop");
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) places.running_program = self;
    return places;
}

bool names_path(std::string_view text, std::string_view folder) {
    // An empty search text is found at every position and could make unrelated shortcuts match.
    if (folder.empty()) return false;
    // The search resumes one character after a rejected hit, so a longer name does not hide a real
    // one. For "/d/app" in "/d/app2 /d/app/x" the hit at 0 is followed by "2" and fails; the hit
    // at 8 is followed by "/" and counts.
    for (size_t at = text.find(folder); at != std::string_view::npos; at = text.find(folder, at + 1)) {
        bool clean_start = at == 0 || !(continues_name(text[at - 1]) || text[at - 1] == '/' || text[at - 1] == '\\');
        size_t after = at + folder.size();
        bool clean_end = after == text.size() || !continues_name(text[after]);
        if (clean_start && clean_end) return true;
    }
    return false;
}

void remove_legacy_shortcuts(const fs::path& folder, const std::string& needle, int depth, std::vector<std::string>& removed) {
    // The starting folder has depth 0, so folders at depth 3 are still listed and deeper ones are
    // not.
    if (depth > kMaxShortcutDepth) return;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; it is skipped and
    // the caller goes on.
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path path = it->path();
        std::error_code type_error;
        if (fs::is_directory(path, type_error)) {
            // A link back up the tree would only be walked to the depth limit.
            remove_legacy_shortcuts(path, needle, depth + 1, removed);
            continue;
        }
        std::string ext = lowercase_extension(path);
        if (ext != ".desktop" && ext != ".lnk") continue;
        Result<Bytes> bytes = read_whole_file(path.string());
        if (!bytes) continue;
        std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        bool matches = names_path(raw, needle) || names_path(utf16le_text(*bytes), needle);
        if (!matches) continue;
        std::error_code remove_error;
        // `remove` returns false when the file was already gone, so the list holds just the files
        // this call deleted.
        if (fs::remove(path, remove_error)) removed.push_back(path.string());
    }
}

LegacyCleanupResult cleanup_legacy_install(const LegacyPlaces& places) {
    LegacyCleanupResult result;
    const std::string legacy = without_trailing_separators(places.legacy_dir.lexically_normal().string());
    if (places.running_program && places.running_program->has_parent_path()) {
        std::string own = without_trailing_separators(places.running_program->parent_path().lexically_normal().string());
        // This must come before any deletion: here the old folder is the running installation, and
        // the result goes back with nothing marked as cleaned.
        if (own == legacy) return result;
    }

    for (const fs::path& folder : places.shortcut_folders) remove_legacy_shortcuts(folder, legacy, 0, result.shortcuts_removed);

    std::error_code ec;
    fs::path program = places.legacy_dir / (std::string(kLegacyFolderName) + ".exe");
    fs::path uninstaller = places.legacy_dir / "uninstall.exe";
    // Both files must be present before the folder is taken for an installation. A folder of the
    // same name that lacks either one is kept, and its processes are not stopped.
    if (fs::exists(program, ec) && fs::exists(uninstaller, ec)) {
        stop_legacy_processes(legacy);
        std::error_code remove_error;
        fs::remove_all(places.legacy_dir, remove_error);
        // `remove_all` can fail after deleting part of the tree, so `dir_removed` stays false and
        // the note carries the cause.
        if (remove_error) result.note = with_os_error("old install files left in place: ", remove_error);
        else result.dir_removed = true;
    }

    Result<bool> uninstall = platform::delete_registry_tree(platform::RegistryRoot::CurrentUser, kUninstallKey);
    Result<bool> settings = platform::delete_registry_tree(platform::RegistryRoot::CurrentUser, kSettingsKey);
    // Both deletions have already run at this point; calling them inside this expression would
    // skip the second whenever the first succeeded. A failed call counts as nothing removed.
    bool registry_removed = (uninstall && *uninstall) || (settings && *settings);

    result.cleaned = result.dir_removed || !result.shortcuts_removed.empty() || registry_removed;
    if (result.cleaned) {
        std::printf("[legacyCleanup] shortcuts=%zu dir_removed=%s\n", result.shortcuts_removed.size(),
                    result.dir_removed ? "true" : "false");
        // Output to a pipe or file is buffered, so without the flush the line could appear much
        // later.
        std::fflush(stdout);
    }
    return result;
}

LegacyCleanupResult cleanup_legacy_install() {
    std::optional<LegacyPlaces> places = default_legacy_places();
    if (!places) return {};
    return cleanup_legacy_install(*places);
}

}  // namespace morvask::install
