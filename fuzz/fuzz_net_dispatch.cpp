// Server game packets: the first byte picks the opcode, the rest is the payload. Every
// event produced must serialise to JSON (texts are valid UTF-8 after lossy decoding).

#include <cstddef>
#include <cstdint>

#include "base/clock.h"
#include "net_fuzz_env.h"
#include "net/client/dispatcher.h"
#include "net/client/net_client.h"
#include "net/client/pump.h"

namespace {

using namespace morvask;
using namespace morvask::net;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    FakeClock clock;
    NetClient client(fuzz::null_socket_env(clock, 1u));
    client.state = static_cast<ConnState>(data[0] % 5);
    client.download_queue = {"a.cfg", "b.lvl"};
    client.download_files = client.download_queue;
    client.files_total = 2;
    dispatch_game_packet(client, data[1], ByteView(data + 2, size - 2));
    // The same bytes as the asset download and as the login answer, whatever the opcode.
    dispatch_game_packet(client, 38, ByteView(data + 2, size - 2));
    dispatch_game_packet(client, 1, ByteView(data + 2, size - 2));
    clock.advance(std::chrono::seconds(2));
    client.morvask_path.reset();
    std::vector<ClientEvent> events = drain_events(client);
    (void)events_to_json(events).dump();
    return 0;
}
