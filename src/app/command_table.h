#pragma once
// The application's command table, assembled from one registration function per
// command group.

#include "shell/dispatcher.h"

namespace morvask::app {

void add_diagnostic_commands(shell::CommandTable& table);

// Every command of the application.
shell::CommandTable build_command_table();

}  // namespace morvask::app
