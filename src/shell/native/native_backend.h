#pragma once
// The native backend: GTK 3 windows with one WebKitGTK web view each. The front end is
// served from memory at app://localhost/, calls are POSTs to ipc://localhost/<command>,
// files by path at asset://localhost/<percent-encoded path>, and events reach the page
// through evaluate_javascript on the UI thread.

#include "shell/shell_app.h"

namespace morvask::shell::native {

// Whether a display can be opened (initialises GTK when it can).
bool display_available();

// Runs the application's windows until the loop ends; returns the exit code.
int run_native(ShellApp& app);

}  // namespace morvask::shell::native
