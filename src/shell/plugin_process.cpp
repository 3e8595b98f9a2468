// The process plugin: exit and restart on the front end's request.

#include "shell/plugins.h"

namespace morvask::shell {

Plugin process_plugin() { return Plugin{"process", nullptr, ""}; }

}  // namespace morvask::shell
