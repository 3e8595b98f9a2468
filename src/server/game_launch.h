#pragma once
// The game client "Tessaril.exe": started from the install folder (through wine, which runs
// the Windows client here) and ended again. Only clients this application started are
// tracked, looked at and ended.

#include <string>

#include "base/result.h"

namespace morvask::server {

// Errors: "Tessaril.exe not found in morvask install path", "Failed to launch Morvask: {}".
// A client this application started that still runs is left as it is (no second start).
Result<void> launch_morvask(const std::string& morvask_path);

// Ends every client this application started (their whole process groups).
void kill_morvask();

// Whether a client this application started still runs.
bool our_client_running();

}  // namespace morvask::server
