#pragma once
// The application's command table, assembled from one registration function per
// command group.

#include "shell/dispatcher.h"

namespace morvask::app {

// One registration function per command group, each in its own commands_<group>.cpp.
void add_diagnostic_commands(shell::CommandTable& table);  // debug_log, start_ipc_heartbeat
void add_file_commands(shell::CommandTable& table);        // general file commands
void add_lint_commands(shell::CommandTable& table);        // lint_blo_file, lint_zpk_file, convert_bmp_to_zpk
void add_archive_commands(shell::CommandTable& table);     // listing, scanning, extraction, export, placement
void add_sprite_commands(shell::CommandTable& table);      // rendering, thumbnails, entry cache
void add_image_commands(shell::CommandTable& table);       // palette conversion, blending, image information
void add_media_commands(shell::CommandTable& table);       // recording remux and re-encode
void add_map_commands(shell::CommandTable& table);         // compiled maps: compile, read, extract textures
void add_server_commands(shell::CommandTable& table);      // local zone server, runtime, configuration, bots
void add_server_release_commands(shell::CommandTable& table);  // server releases, extraction, game install, asset and script sync
void add_install_commands(shell::CommandTable& table);     // asset packs, legacy client, clean-up, admin key and proxy
void add_udp_commands(shell::CommandTable& table);         // UDP bridge sockets, raw send and poll
void add_net_commands(shell::CommandTable& table);         // game client, account login, zone list and directory, probes

// Every command of the application.
shell::CommandTable build_command_table();

}  // namespace morvask::app
