/*
 * Decides what a window may reach through the shell: plugin commands, file paths and URLs. The
 * granted set is built once on first use, and the check functions work on whatever capability or
 * scope the caller passes. A path check makes the path canonical, expands the leading variable of
 * each pattern from ScopeBases and matches component by component, while labels and URLs go
 * through a plain wildcard match. Callers need to go on with the path that check_path_scope
 * returns, since that is the text that was matched. Helpers choose base folders and download names
 * and open asset files.
 */
#include "shell/capability.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace morvask::shell {

namespace fs = std::filesystem;

namespace {

// Holds bare names; app_capability joins them into full ones, so "app" with "version" becomes
// "plugin:app|version".
struct ModuleGrant {
    const char* module;
    std::vector<const char*> commands;
};

// The resolved capability: 133 plugin commands by module.
const std::vector<ModuleGrant>& granted_commands() {
    static const std::vector<ModuleGrant> grants = {
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
                 "shell_version"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs", {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read", "read_dir",
                "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove",
                "rename", "seek", "stat", "truncate", "unwatch", "watch", "write", "write_file",
                "write_text_file"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                  "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                  "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                  "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"}},
        {"process", {"exit", "restart"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                  "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
        {"webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "set_webview_focus",
                     "webview_position", "webview_size"}},
        {"window", {"available_monitors", "close", "current_monitor", "cursor_position", "destroy",
                    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
                    "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
                    "scale_factor", "set_decorations", "set_focus", "set_fullscreen", "start_dragging", "theme",
                    "title"}},
    };
    return grants;
}

// Empty parts are kept: "/home/a" gives "", "home", "a". An absolute path therefore matches only
// patterns whose first component can match the empty text, such as the one before a leading slash
// or "**". Empty text gives one empty part.
std::vector<std::string_view> split_components(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// "*" any run, "?" one character; no separators are involved here.
bool glob_component(std::string_view pattern, std::string_view text) {
    // `star` is the position of the last "*" and `mark` the text position up to which it has
    // swallowed characters. On a mismatch the star takes one more character and matching resumes
    // behind it. For "a*c" on "abcc", mark goes from 1 to 2, where the first "c" fits but text is
    // left over, then to 3, where the last "c" completes the match.
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up, so the match holds only if nothing but stars, which can match nothing,
    // was left in the pattern.
    return p == pattern.size();
}

bool match_parts(const std::vector<std::string_view>& pat, size_t pi, const std::vector<std::string_view>& path,
                 size_t ti) {
    // Both sides must end together: a pattern does not match a mere prefix of the path.
    if (pi == pat.size()) return ti == path.size();
    if (pat[pi] == "**") {
        for (size_t skip = ti; skip <= path.size(); ++skip)
            if (match_parts(pat, pi + 1, path, skip)) return true;
        return false;
    }
    if (ti == path.size() || !glob_component(pat[pi], path[ti])) return false;
    return match_parts(pat, pi + 1, path, ti + 1);
}

// An empty HOME counts as unset and falls back to the user database. The result is an empty path
// when neither gives a folder, and callers must allow for that.
fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

ScopeBases ScopeBases::from_environment(fs::path app_data) {
    ScopeBases bases;
    bases.home = home_folder();
    const char* tmp = std::getenv("TMPDIR");
    bases.temp = (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
    const char* download = std::getenv("XDG_DOWNLOAD_DIR");
    // Variables that are set but empty count as unset. With no home folder either, the base stays
    // empty instead of becoming a relative "Downloads", and patterns built on it then match
    // nothing.
    bases.download = (download && *download) ? fs::path(download)
                     : bases.home.empty()    ? fs::path()
                                             : bases.home / "Downloads";
    const char* video = std::getenv("XDG_VIDEOS_DIR");
    bases.video = (video && *video) ? fs::path(video) : bases.home.empty() ? fs::path() : bases.home / "Videos";
    bases.app_data = std::move(app_data);
    return bases;
}

fs::path download_destination(const fs::path& folder, std::string_view suggested,
                              const std::function<bool(const fs::path&)>& taken) {
    // Both separators count, so "../x\\b.txt" is reduced to "b.txt" and the name cannot climb out
    // of `folder`.
    size_t slash = suggested.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
    // Control characters go before the test for dots: a ".." with a control byte between its dots
    // becomes plain ".." here and is then replaced.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (name.empty() || name == "." || name == "..") name = "download";
    fs::path plain(name);
    // Only the last extension is split off, so a second "a.tar.gz" becomes "a.tar (1).gz".
    std::string stem = plain.stem().string();
    std::string ext = plain.extension().string();
    fs::path candidate = folder / name;
    // The bound ends the search at " (9999)", even if `taken` keeps saying yes.
    for (int n = 1; taken(candidate) && n < 10000; ++n) candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

fs::path named_base_directory(const ScopeBases& bases, std::string_view name) {
    if (name == "appData" || name == "appLocalData" || name == "appConfig") return bases.app_data;
    if (name == "home") return bases.home;
    if (name == "temp") return bases.temp;
    if (name == "download") return bases.download;
    if (name == "video") return bases.video;
    return {};
}

const Capability& app_capability() {
    static const Capability capability = [] {
        Capability c;
        c.identifier = "default";
        c.windows = {"bot-host", "ipctest", "main", "minimap", "palette"};
        for (const ModuleGrant& grant : granted_commands())
            for (const char* command : grant.commands)
                c.commands.insert(std::string("plugin:") + grant.module + "|" + command);
        c.fs_scope.allow = {"$DOWNLOAD", "$DOWNLOAD/*", "$HOME", "$HOME/*", "$TEMP", "$TEMP/*", "$TEMP",
                            "$TEMP/*", "$TEMP", "$TEMP/*", "**", "$HOME/**", "$DOWNLOAD/**", "$TEMP/**",
                            "C:/**", "D:/**", "E:/**", "F:/**", "G:/**"};
        c.opener_urls = {"mailto:*", "tel:*", "http://*", "https://*"};
        return c;
    }();
    return capability;
}

const PathScope& asset_protocol_scope() {
    static const PathScope scope{{"**", "$TEMP/**", "$HOME/**", "C:/**", "D:/**", "E:/**"}, {}};
    return scope;
}

Result<int> open_asset_file(const fs::path& path) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return make_error("not found");
    struct stat info {};
    // The type is read from the open descriptor, not from the path, so it describes the very file
    // that will be served even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return make_error("not found");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return make_error("not found");
    }
    // The caller now owns the descriptor and must close it; the failure branches above close it
    // themselves.
    return fd;
}

bool path_pattern_matches(std::string_view pattern, std::string_view path) {
    return match_parts(split_components(pattern), 0, split_components(path), 0);
}

bool wildcard_matches(std::string_view pattern, std::string_view text) { return glob_component(pattern, text); }

std::string expand_scope_pattern(std::string_view pattern, const ScopeBases& bases) {
    struct Var {
        std::string_view name;
        const fs::path* base;
    };
    const Var vars[] = {{"$HOME", &bases.home},
                        {"$TEMP", &bases.temp},
                        {"$DOWNLOAD", &bases.download},
                        {"$APPDATA", &bases.app_data}};
    for (const Var& var : vars) {
        if (pattern.substr(0, var.name.size()) != var.name) continue;
        std::string_view rest = pattern.substr(var.name.size());
        // The variable must end at a slash or at the end of the pattern, so "$HOMEPAGE/x" is not
        // taken for "$HOME".
        if (!rest.empty() && rest.front() != '/') continue;
        // A base folder that is unknown matches nothing.
        if (var.base->empty()) return std::string("\x01unresolved");
        std::string base = var.base->lexically_normal().string();
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return base + std::string(rest);
    }
    return std::string(pattern);
}

// The window is tested before the command, so a window outside the capability gets the same kind
// of refusal for every command. Labels may match by wildcard, but a command must equal a granted
// name exactly.
Result<void> check_plugin_command(const Capability& capability, std::string_view label, std::string_view full_name) {
    bool window_granted = false;
    for (const std::string& pattern : capability.windows)
        if (wildcard_matches(pattern, label)) window_granted = true;
    if (!window_granted)
        return make_error(std::string(full_name) + " not allowed on window \"" + std::string(label) +
                          "\": no capability applies to it");
    if (!capability.commands.count(std::string(full_name)))
        return make_error(std::string(full_name) + " not allowed: the capability does not grant it");
    return {};
}

Result<fs::path> check_path_scope(const PathScope& scope, const ScopeBases& bases, const fs::path& path) {
    if (path.empty()) return make_error("forbidden path: empty");
    // System calls stop at the first NUL, so the path opened would differ from the text matched
    // here.
    if (path.string().find('\0') != std::string::npos) return make_error("forbidden path: contains NUL");
    if (!path.is_absolute()) return make_error("forbidden path: " + path.string() + " is not absolute");
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, so a file about to be
    // created can be checked too.
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = path.lexically_normal();
    // A trailing slash would split into an extra empty component and make "/home/a/" miss the
    // pattern "/home/a".
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    auto matches_any = [&](const std::vector<std::string>& patterns) {
        for (const std::string& pattern : patterns)
            if (path_pattern_matches(expand_scope_pattern(pattern, bases), text)) return true;
        return false;
    };
    // Deny wins over allow, and a path that no allow pattern matches is refused, so an empty allow
    // list refuses everything.
    if (matches_any(scope.deny) || !matches_any(scope.allow))
        return make_error("forbidden path: " + path.string() + ", maybe it is not allowed on the scope");
    return fs::path(text);
}

Result<void> check_opener_url(const Capability& capability, std::string_view url) {
    for (const std::string& pattern : capability.opener_urls)
        if (wildcard_matches(pattern, url)) return {};
    return make_error("Not allowed to open url " + std::string(url));
}

}  // namespace morvask::shell
