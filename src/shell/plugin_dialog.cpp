// The dialog plugin: native message, question, open-file and save-file dialogs.

#include "shell/plugins.h"

namespace morvask::shell {

Plugin dialog_plugin() { return Plugin{"dialog", nullptr, ""}; }

}  // namespace morvask::shell
