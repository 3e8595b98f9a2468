// The opener plugin: web, mail and phone links go to the desktop's default handler.

#include "shell/plugins.h"

namespace morvask::shell {

Plugin opener_plugin() { return Plugin{"opener", nullptr, ""}; }

}  // namespace morvask::shell
