#include "net/client/assets.h"

namespace morvask::net {

void run_asset_timers(NetClient&) {}

}  // namespace morvask::net
