// The process plugin: exit and restart on the front end's request.

#include "shell/plugins.h"

namespace morvask::shell {

Plugin process_plugin() {
    Plugin plugin;
    plugin.name = "process";
    plugin.add_commands = [](CommandTable& table) {
        // Both commands are wrapped in on_event_loop, like the window commands, because they act
        // on the same window host.
        table.add(on_event_loop(sync_command(
            "plugin:process|exit",
            [](ShellServices& services, const std::optional<int>& code) -> Result<void> {
                // The host pointer can be null while the application is not running, so it is
                // checked before use.
                if (!services.windows) return make_error("the application is not running");
                // A page that gives no code exits with 0, the usual sign of success.
                services.windows->exit(code.value_or(0));
                return {};
            },
            state<ShellServices>(), arg<std::optional<int>>("code"))));
        table.add(on_event_loop(sync_command(
            "plugin:process|restart",
            [](ShellServices& services) -> Result<void> {
                if (!services.windows) return make_error("the application is not running");
                services.windows->restart();
                return {};
            },
            state<ShellServices>())));
    };
    return plugin;
}

}  // namespace morvask::shell
