#pragma once
// The IPC heartbeat: "ipc-heartbeat" with 1, 2, 3 ... every 4 ms, so the front end can see
// how promptly events from a back-end thread reach the page.

#include <string>
#include <string_view>

#include "base/clock.h"
#include "shell/app_handle.h"

namespace morvask::app {

// Emits until an emission fails (the calling window is gone), then returns.
void ipc_heartbeat_thread(shell::WindowRef window, Clock& clock);

}  // namespace morvask::app
