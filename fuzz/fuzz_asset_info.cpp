// A series of SC_AssetInfo packets (each a u16 little-endian length, then its payload),
// then the flush and the check of the list: the kept list stays within its bounds and
// every event serialises to JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/clock.h"
#include "net_fuzz_env.h"
#include "net/client/assets.h"
#include "net/client/dispatcher.h"
#include "net/client/net_client.h"
#include "net/client/pump.h"
#include "net/client/tick.h"

namespace {

using namespace morvask;
using namespace morvask::net;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FakeClock clock;
    NetClient client(fuzz::null_socket_env(clock, 1u));
    client.state = static_cast<ConnState>(data[0] % 5);
    size_t pos = 1;
    while (pos < size) {
        size_t length = data[pos];
        if (pos + 1 < size) length |= size_t(data[pos + 1]) << 8;
        pos += 2;
        length = std::min(length, size - std::min(pos, size));
        dispatch_game_packet(client, 39, ByteView(data + std::min(pos, size), length));
        pos += length;
        if (client.asset_info_batch.size() > kMaxAssetInfoEntries ||
            client.asset_info_name_bytes > kMaxAssetInfoNameBytes)
            std::abort();
    }
    clock.advance(std::chrono::seconds(2));
    client_tick(client);
    run_asset_check(client);
    std::vector<ClientEvent> events = drain_events(client);
    (void)events_to_json(events).dump();
    return 0;
}
