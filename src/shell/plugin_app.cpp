// The app and path modules: identity of the application, and path helpers on the back
// end's own rules so pages and commands agree on paths.

#include "shell/plugins.h"

namespace morvask::shell {

namespace fs = std::filesystem;

// Version, name and identifier are read from the configuration on each call, through the injected
// ShellServices. The shell version and the null bundle type are constants and need no state.
void add_app_commands(CommandTable& table) {
    table.add(sync_command(
        "plugin:app|version", [](ShellServices& s) { return s.config.version; }, state<ShellServices>()));
    table.add(sync_command(
        "plugin:app|name", [](ShellServices& s) { return s.config.product_name; }, state<ShellServices>()));
    table.add(sync_command(
        "plugin:app|identifier", [](ShellServices& s) { return s.config.identifier; }, state<ShellServices>()));
    table.add(sync_command("plugin:app|shell_version", [] { return std::string("1.0.0"); }));
    table.add(sync_command("plugin:app|bundle_type", [] { return Json(nullptr); }));
}

void add_path_commands(CommandTable& table) {
    table.add(sync_command(
        "plugin:path|join",
        [](const std::vector<std::string>& paths) {
            // The path operator inserts separators, and an absolute part replaces what came
            // before: "/a" and "b" give "/a/b", but "/a" and "/b" give "/b". Any ".." is kept,
            // unlike in resolve.
            fs::path out;
            for (const std::string& p : paths) out /= p;
            return out.string();
        },
        arg<std::vector<std::string>>("paths")));
    table.add(sync_command(
        "plugin:path|dirname",
        [](const std::string& path) -> Result<std::string> {
            fs::path p(path);
            // Two cases have no parent: a bare name such as "file", and the root, whose
            // parent_path is the root itself.
            if (!p.has_parent_path() || p.parent_path() == p) return make_error("Path does not have a parent");
            return p.parent_path().string();
        },
        arg<std::string>("path")));
    table.add(sync_command(
        "plugin:path|basename",
        [](const std::string& path, const std::optional<std::string>& ext) -> Result<std::string> {
            std::string name = fs::path(path).filename().string();
            // A path ending in a separator, such as "a/b/", has an empty file name and gives this
            // error.
            if (name.empty()) return make_error("Could not get file name");
            // The suffix is removed only if something remains: "a.txt" with ".txt" gives "a",
            // while a file named just ".txt" keeps its name. The dot is not implied, so "txt"
            // would leave "a.".
            if (ext && !ext->empty() && name.size() > ext->size() &&
                name.compare(name.size() - ext->size(), ext->size(), *ext) == 0)
                name.resize(name.size() - ext->size());
            return name;
        },
        arg<std::string>("path"), arg<std::optional<std::string>>("ext")));
    table.add(sync_command(
        "plugin:path|extname",
        [](const std::string& path) -> Result<std::string> {
            // Only the last extension counts, so "a.tar.gz" gives "gz". A name like ".profile" has
            // none and gives the error. The check for empty also keeps the substr call within
            // range.
            std::string ext = fs::path(path).extension().string();
            if (ext.empty()) return make_error("Could not get file extension");
            return ext.substr(1);
        },
        arg<std::string>("path")));
    // Works on the text alone, without touching the disk or following links: "/a/b/../c" becomes
    // "/a/c".
    table.add(sync_command(
        "plugin:path|normalize", [](const std::string& path) { return fs::path(path).lexically_normal().string(); },
        arg<std::string>("path")));
    table.add(sync_command(
        "plugin:path|is_absolute", [](const std::string& path) { return fs::path(path).is_absolute(); },
        arg<std::string>("path")));
    table.add(sync_command(
        "plugin:path|resolve",
        [](const std::vector<std::string>& paths) {
            // Starts from the process's current folder, so relative parts become absolute; an
            // absolute part discards that start. The result need not exist.
            fs::path out = fs::current_path();
            for (const std::string& p : paths) out /= p;
            return out.lexically_normal().string();
        },
        arg<std::vector<std::string>>("paths")));
    // Base folders by name (see named_base_directory).
    table.add(sync_command(
        "plugin:path|resolve_directory",
        [](ShellServices& s, const std::string& directory, const std::optional<std::string>& path) -> Result<std::string> {
            // An empty base is how an unknown name shows itself, so it is tested before anything
            // is appended.
            fs::path base = named_base_directory(s.bases, directory);
            if (base.empty()) return make_error("unknown path");
            return (path ? base / *path : base).string();
        },
        state<ShellServices>(), arg<std::string>("directory"), arg<std::optional<std::string>>("path")));
}

}  // namespace morvask::shell
