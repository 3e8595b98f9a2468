#include "app/command_table.h"

namespace morvask::app {

shell::CommandTable build_command_table() {
    shell::CommandTable table;
    add_diagnostic_commands(table);
    return table;
}

}  // namespace morvask::app
