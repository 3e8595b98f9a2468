// The reliable streams: the input is a program of frames (data, chunk, ack, notice on any
// stream, with any sequence and body) and clock steps, fed to the client in order.

#include <cstddef>
#include <cstdint>

#include "base/clock.h"
#include "net_fuzz_env.h"
#include "net/client/connection.h"
#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"

namespace {

using namespace morvask;
using namespace morvask::net;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeClock clock;
    NetClient client(fuzz::null_socket_env(clock, 7u));
    (void)connect_zone(client, "fuzz:1");
    client.state = ConnState::Connected;
    client.download_active = true;  // progress reports during reassembly
    size_t pos = 0;
    while (pos + 4 <= size) {
        uint8_t op = data[pos];
        uint16_t seq = uint16_t((data[pos + 1] << 8) | data[pos + 2]);
        size_t length = std::min<size_t>(data[pos + 3], size - pos - 4);
        const uint8_t* body = data + pos + 4;
        pos += 4 + length;
        uint8_t stream = op & 3;
        Bytes frame = {0x00, 0x00, uint8_t(seq >> 8), uint8_t(seq)};
        frame.insert(frame.end(), body, body + length);
        switch ((op >> 2) % 7) {
            case 0: frame[1] = uint8_t(0x09 + stream); break;
            case 1: frame[1] = uint8_t(0x0D + stream); break;
            case 2: frame[1] = uint8_t(0x15 + stream); break;
            case 3: frame[1] = uint8_t(0x11 + stream); break;
            case 4: (void)send_reliable(client, stream, ByteView(body, length), (op & 0x80) != 0); continue;
            case 5: clock.advance(std::chrono::milliseconds(seq % 3000)); client_tick(client); continue;
            case 6: if (op & 0x40) client.streams[stream].recv_seq = seq; continue;
        }
        handle_datagram(client, frame);
    }
    client_tick(client);
    return 0;
}
