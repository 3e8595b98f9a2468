// debug_log: the front end's own diagnostic lines, written beside the back end's.

#include "app/command_table.h"
#include "base/log.h"

namespace morvask::app {

void add_diagnostic_commands(shell::CommandTable& table) {
    table.add(shell::sync_command(
        "debug_log", [](const std::string& msg) { log_plain(msg); }, shell::arg<std::string>("msg")));
}

}  // namespace morvask::app
