/*
 * A launch checks the path, looks for a running copy among the user's processes, and only then
 * tries the two ways to start the editor. The second way is tried only when the first fails, and
 * the final error text joins the causes of both.
 */
#include "install/legacy_editor.h"

#include <filesystem>

#include "platform/detached_process.h"

namespace morvask::install {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEditorImage = "vornexeditor.exe";

std::string lower_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The last component of a path written with "/" or "\".
std::string base_name(const std::string& path) {
    // Both separators are needed because a Windows path can appear in a process's arguments:
    // "C:\tools\VornexEditor.exe" gives "VornexEditor.exe".
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A copy runs when a process of this user was started as the editor, directly or through a
// loader that takes it as its first argument.
Result<bool> editor_running() {
    Result<std::vector<platform::RunningProcess>> processes = platform::list_user_processes();
    // An unreadable process list is an error, not "not running", so the launch stops instead of
    // risking a second copy.
    if (!processes) return make_error(processes.error());
    for (const platform::RunningProcess& process : *processes) {
        // Only the first two arguments are compared, so the editor's name further along a command
        // line does not count as a running copy.
        for (size_t i = 0; i < process.arguments.size() && i < 2; ++i)
            if (lower_ascii(base_name(process.arguments[i])) == kEditorImage) return true;
    }
    return false;
}

}  // namespace

Result<std::string> launch_vornexeditor(const std::string& path) {
    std::error_code ec;
    // The call on the left fills `ec` before the right side reads it. Links are not followed, so a
    // link counts as present even if its target is gone.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found || ec)
        return make_error("VornexEditor.exe not found at: " + path);
    fs::path folder = fs::path(path).parent_path();
    // A bare file name such as "VornexEditor.exe" has no parent folder and is refused here.
    if (folder.empty()) return make_error("Could not determine VornexEditor directory");

    Result<bool> running = editor_running();
    if (!running) return make_error("Failed to check running processes: " + running.error());
    if (*running) return std::string("VornexEditor is already running");

    Result<pid_t> direct = platform::start_detached({path, {}, folder.string()});
    if (direct) return std::string("Launched VornexEditor.exe");
    Result<pid_t> shell = platform::start_detached({"xdg-open", {path}, folder.string()});
    if (shell) return std::string("Launched VornexEditor.exe via shell");
    const std::string elevated = "elevation is only available on Windows";
    return make_error("Failed to launch VornexEditor. Tried:\n- Direct: " + direct.error() + "\n- Shell: " + shell.error() +
                      "\n- Elevated: " + elevated);
}

}  // namespace morvask::install
