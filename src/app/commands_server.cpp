// Local zone server commands: the server's configuration files, its process and output,
// the runtime choice, bot processes and their snapshots. Bodies live in src/server/.

#include "app/command_table.h"
#include "base/path_text.h"
#include "server/bot_processes.h"
#include "server/bot_snapshots.h"
#include "server/runtime_detection.h"
#include "server/runtime_download.h"
#include "server/server_config.h"
#include "server/server_host.h"
#include "server/zone_files.h"
#include "server/zone_process.h"
#include "server/zone_start.h"

namespace morvask::app {

namespace {

// Packs the app handle into the two callbacks the server functions work with, so they receive a
// ServerHost instead of an AppHandle. Both lambdas capture the handle by value; a reference
// capture would dangle if the host outlived the command's call.
server::ServerHost host_of(const shell::AppHandle& app) {
    server::ServerHost host;
    host.emit = [app](std::string_view event, const Json& payload) { app.emit(event, payload); };
    // The folder is looked up at each call, not once when the host is made, so the caller gets the
    // outcome of that moment.
    host.app_data_dir = [app] { return app.app_data_dir(); };
    return host;
}

// Hands over the function itself; nothing is installed by this call.
server::RuntimeInstaller runtime_installer() { return server::install_private_runtime; }

}  // namespace

// Each entry ties a command name to a lambda and then to extractors, which fill the lambda's
// parameters from left to right. The two lists must agree in order and number. Argument names such
// as "serverPath" are the keys the caller sends, so renaming one breaks that caller.
void add_server_commands(shell::CommandTable& table) {
    using std::string;
    using std::optional;
    using Strings = std::vector<std::string>;

    // the server process
    table.add(shell::async_command(
        "start_zone_server",
        [](const shell::AppHandle& app, const string& dir) {
            return server::start_zone_server(host_of(app), dir, runtime_installer());
        },
        shell::app(), shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command("stop_zone_server", [] { server::stop_zone_server(); }));
    // Both names end in the same stop, so the forced variant does no more than the plain one. The
    // target is given as a string and must match the entry above.
    table.alias("force_kill_zone_server", "stop_zone_server");
    table.add(shell::sync_command("is_server_running", [] { return server::is_server_running(); }));
    table.add(shell::sync_command("get_server_pid", [] { return server::get_server_pid(); }));

    // the runtime
    table.add(shell::sync_command(
        "detect_runtime",
        [](const shell::AppHandle& app, const optional<string>& dir) { return server::detect_runtime(host_of(app), dir); },
        shell::app(), shell::arg<optional<PathText>>("serverPath")));
    table.add(shell::async_command(
        "ensure_dotnet_runtime",
        [](const shell::AppHandle& app, const string& dir) { return server::ensure_dotnet_runtime(host_of(app), dir); },
        shell::app(), shell::arg<PathText>("serverPath")));
    // Reduces the list to yes or no: one listed runtime gives true, an empty list gives false, and
    // versions play no part.
    table.add(shell::sync_command("check_dotnet_installed", [] { return !server::list_system_runtimes().empty(); }));
    table.add(shell::sync_command("check_wsl_installed", [] { return server::wsl_installed(); }));

    // bots
    table.add(shell::sync_command(
        "os_bots_available",
        [](const shell::AppHandle& app) { return server::find_bots_checkout(host_of(app)).has_value(); }, shell::app()));
    table.add(shell::sync_command(
        "os_bots_spawn",
        [](const shell::AppHandle& app, const string& addr, const string& server_dir, uint32_t count, const string& brain,
           const optional<string>& skill, const optional<string>& cmds, bool say_thoughts, bool ovd,
           const optional<string>& auth_pw, bool private_teams) {
            // The braces fill BotSpawnRequest by position, so this order has to follow its
            // declaration. skill and cmds share a type, as do say_thoughts and ovd; swapping such
            // a pair would still compile and put each value in the wrong field.
            return server::spawn_bots(host_of(app), server::BotSpawnRequest{addr, server_dir, count, brain, skill, cmds,
                                                                             say_thoughts, ovd, auth_pw, private_teams});
        },
        shell::app(), shell::arg<string>("addr"), shell::arg<PathText>("serverDir"), shell::arg<uint32_t>("count"),
        shell::arg<string>("brain"), shell::arg<optional<string>>("skill"), shell::arg<optional<string>>("cmds"),
        shell::arg<bool>("sayThoughts"), shell::arg<bool>("ovd"), shell::arg<optional<string>>("authPw"),
        shell::arg<bool>("privateTeams")));
    table.add(shell::sync_command("os_bots_stop", [] { return server::stop_bots(); }));
    table.add(shell::sync_command("os_bots_running", [] { return server::bots_running(); }));
    // serverDir is optional; an empty value is passed on as it is, which leaves the choice of
    // folder to bot_snapshots.
    table.add(shell::sync_command(
        "os_bots_snapshots",
        [](const shell::AppHandle& app, const optional<string>& dir) { return server::bot_snapshots(host_of(app), dir); },
        shell::app("appHandle"), shell::arg<optional<PathText>>("serverDir")));
    table.add(shell::sync_command(
        "zone_arena_caps",
        [](const string& dir, const string& zone_config) -> Result<Json> {
            auto caps = server::zone_arena_caps(dir, zone_config);
            // An error leaves here, because the indexing below reads a value that a failed result
            // does not have.
            if (!caps) return std::move(caps).take_error();
            // The caps go out as a bare array and are told apart by position only: caps of 8, 4
            // and 2 become [8,4,2].
            return Json::array({(*caps)[0], (*caps)[1], (*caps)[2]});
        },
        shell::arg<PathText>("serverDir"), shell::arg<string>("zoneConfig")));

    // server.xml
    table.add(shell::sync_command(
        "read_server_config", [](const string& dir) { return server::read_server_config(dir); },
        shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "write_server_config",
        [](const string& dir, const server::ServerConfig& config) { return server::write_server_config(dir, config); },
        shell::arg<PathText>("serverPath"), shell::arg<server::ServerConfig>("config")));
    table.add(shell::sync_command(
        "open_server_xml", [](const string& dir) { return server::open_server_xml(dir); }, shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "validate_server_path",
        [](const string& path, const shell::AppHandle& app) {
            // The passwords are loaded for each check and passed in, so validate_server_path is
            // given no host. The handle comes second in this lambda, and the extractors below
            // follow that order.
            return server::validate_server_path(path, server::load_server_passwords(host_of(app)));
        },
        shell::arg<PathText>("path"), shell::app()));

    // scripts.xml, game types, zone level files
    table.add(shell::sync_command(
        "list_game_types", [](const string& dir) -> Result<Strings> { return server::list_game_types(dir); },
        shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "sync_scripts_xml", [](const string& dir) { return server::sync_scripts_xml(dir); }, shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "list_zone_configs", [](const string& dir) -> Result<Strings> { return server::list_zone_configs(dir); },
        shell::arg<PathText>("serverPath")));
    table.add(shell::sync_command(
        "read_zone_level_config",
        [](const string& dir, const string& cfg) { return server::read_zone_level_config(dir, cfg); },
        shell::arg<PathText>("serverPath"), shell::arg<string>("cfgName")));
    // Takes the same serverPath and cfgName as read_zone_level_config, so a config that was read
    // can be edited and written back under the same pair.
    table.add(shell::sync_command(
        "write_zone_level_config",
        [](const string& dir, const string& cfg, const server::LevelConfig& config) {
            return server::write_zone_level_config(dir, cfg, config);
        },
        shell::arg<PathText>("serverPath"), shell::arg<string>("cfgName"), shell::arg<server::LevelConfig>("config")));
}

}  // namespace morvask::app
