#pragma once
// The in-protocol asset check: the server's asset list compared with the files under the
// game install folder, the requests for missing files, their download and the end of the
// check.

#include "net/client/net_client.h"

namespace morvask::net {

// The two timer steps of client_tick: the flush of the batched asset list after a quiet
// period, and the time-out of a file request.
void run_asset_timers(NetClient& client);

}  // namespace morvask::net
