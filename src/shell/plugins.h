#pragma once
// The shell's plugin commands, registered under their full names
// ("plugin:<module>|<command>") and reached only through the capability check.

#include "shell/shell_app.h"

namespace morvask::shell {

// Core modules every application has: event, window, webview, app, path.
void add_core_commands(CommandTable& table);
void add_event_commands(CommandTable& table);
void add_window_commands(CommandTable& table);
void add_app_commands(CommandTable& table);
void add_path_commands(CommandTable& table);

// Hands a URL to the desktop's default handler (xdg-open, argument vector, time limit).
Result<void> open_url_with_desktop(const std::string& url);

// The opener's page script that hands web links to "plugin:opener|open_url".
std::string opener_page_script();

// The plugins the application registers, in its order.
Plugin opener_plugin();
Plugin dialog_plugin();
Plugin fs_plugin();
Plugin updater_plugin();
Plugin process_plugin();

}  // namespace morvask::shell
