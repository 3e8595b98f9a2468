// Local zone server commands around releases and the game: the release look-up, download and
// install, archive extraction, the game install's detection, launch and kill, and the asset
// and script syncs. Bodies live in src/server/.

#include "app/command_table.h"
#include "base/path_text.h"
#include "commands/lossy_utf8.h"
#include "server/asset_sync.h"
#include "server/game_launch.h"
#include "server/install_detect.h"
#include "server/releases.h"
#include "server/runtime_download.h"
#include "server/script_sync.h"
#include "server/server_archive.h"
#include "server/server_install.h"

namespace morvask::app {

namespace {

// Builds the same two callbacks as host_of in commands_server.cpp, which is local to that file; a
// change to how a host is filled has to be made in both. The handle is captured by value so that
// the host can outlast the call.
server::ServerHost release_host(const shell::AppHandle& app) {
    server::ServerHost host;
    host.emit = [app](std::string_view event, const Json& payload) { app.emit(event, payload); };
    host.app_data_dir = [app] { return app.app_data_dir(); };
    return host;
}

// A file name on Linux can hold bytes that are not UTF-8, such as 0xFF, which a JSON string cannot
// carry. A path therefore passes through lossy_utf8 on its way out, while an error is returned
// untouched. The converted text is meant for the answer and may differ from the name on disk.
Result<std::string> as_text(Result<std::string> path) {
    if (!path) return path;
    return commands::lossy_utf8(*path);
}

}  // namespace

void add_server_release_commands(shell::CommandTable& table) {
    using std::optional;
    using std::string;
    using shell::AppHandle;
    using shell::arg;

    table.add(shell::async_command("get_latest_server_release", [] { return server::fetch_latest_server_release(); }));
    table.add(shell::async_command(
        "download_server_release",
        [](const AppHandle& app) { return as_text(server::download_server_release(release_host(app), server::install_private_runtime)); }, shell::app()));
    table.add(shell::async_command(
        "extract_server_zip",
        [](const AppHandle& app, const string& zip, const optional<string>& dest) {
            return as_text(server::extract_server_zip(release_host(app), zip, dest));
        },
        shell::app(), arg<PathText>("zipPath"), arg<optional<PathText>>("destPath")));

    table.add(shell::sync_command("detect_steam_morvask_path", []() -> optional<string> {
        optional<string> found = server::detect_steam_morvask_path();
        // Finding nothing is a normal answer, not an error: the optional stays empty, and only a
        // filled one may be dereferenced.
        if (found) found = commands::lossy_utf8(*found);
        return found;
    }));
    table.add(shell::sync_command(
        "launch_morvask", [](const string& path) { return server::launch_morvask(path); }, arg<PathText>("morvaskPath")));
    // Passes on no outcome of the call, so the answer does not tell whether a process was ended.
    table.add(shell::sync_command("kill_morvask", [] { server::kill_morvask(); }));

    table.add(shell::async_command(
        "sync_morvask_assets",
        [](const AppHandle& app, const string& game, const string& dir) {
            return server::sync_morvask_assets(release_host(app), game, dir);
        },
        shell::app(), arg<PathText>("morvaskPath"), arg<PathText>("serverPath")));
    table.add(shell::async_command(
        "check_assets_stale",
        [](const string& game, const string& dir) -> Result<Json> {
            auto counts = server::check_assets_stale(game, dir);
            // A Result holding the pair is not a Result<Json>, so the error is wrapped again for
            // the new type.
            if (!counts) return make_error(counts.error());
            // Position carries the meaning: a pair of 3 and 120 is sent as [3,120].
            return Json::array({counts->first, counts->second});
        },
        arg<PathText>("morvaskPath"), arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "list_asset_files",
        [](const string& dir, const string& extension) -> Result<std::vector<string>> {
            auto names = server::list_asset_files(dir, extension);
            if (!names) return names;
            // Rewrites the names in place, so their order and number stay as list_asset_files gave
            // them.
            for (string& name : *names) name = commands::lossy_utf8(name);
            return names;
        },
        arg<PathText>("serverPath"), arg<string>("extension")));
    table.add(shell::async_command(
        "sync_github_folders",
        [](const AppHandle& app, const string& dir) { return server::sync_github_folders(release_host(app), dir); },
        shell::app(), arg<PathText>("serverPath")));
}

}  // namespace morvask::app
