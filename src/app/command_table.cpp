/*
 * Builds the application's command table by passing one local table through the registration
 * function of each command group in turn; a group that is not called here contributes no commands.
 */
#include "app/command_table.h"

namespace morvask::app {

shell::CommandTable build_command_table() {
    shell::CommandTable table;
    add_diagnostic_commands(table);
    add_archive_commands(table);
    add_sprite_commands(table);
    add_file_commands(table);
    add_lint_commands(table);
    add_image_commands(table);
    add_media_commands(table);
    add_map_commands(table);
    add_server_commands(table);
    add_install_commands(table);
    add_udp_commands(table);
    add_server_release_commands(table);
    add_net_commands(table);
    return table;
}

}  // namespace morvask::app
