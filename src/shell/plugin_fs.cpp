// The file-system plugin: file access for the pages within the capability's scope.

#include "shell/plugins.h"

namespace morvask::shell {

Plugin fs_plugin() { return Plugin{"fs", nullptr, ""}; }

}  // namespace morvask::shell
