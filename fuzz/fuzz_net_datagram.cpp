// Received datagrams of the game client: the input is split into datagrams (u16 length,
// then bytes) and each goes through the receive path of one tick, with the CRC trailer
// switched on or off by the first byte.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/clock.h"
#include "net/client/connection.h"
#include "net/client/datagram.h"
#include "net/client/tick.h"

namespace {

using namespace morvask;
using namespace morvask::net;

// The target function owns this queue and fills it, while the socket given to the client takes
// datagrams from the front, so they are received in input order.
struct Inbox {
    std::deque<Bytes> datagrams;
};

class InboxSocket final : public DatagramSocket {
public:
    explicit InboxSocket(Inbox* inbox) : inbox_(inbox) {}
    Result<void> send(ByteView) override { return {}; }
    std::optional<size_t> receive(std::span<uint8_t> buffer) override {
        if (inbox_->datagrams.empty()) return std::nullopt;
        Bytes d = std::move(inbox_->datagrams.front());
        inbox_->datagrams.pop_front();
        // The datagram has already left the queue here, so one larger than the buffer is lost, and
        // the caller sees the same empty result as for an empty inbox. Datagrams behind it wait
        // for a later receive call.
        if (d.size() > buffer.size()) return std::nullopt;
        std::copy(d.begin(), d.end(), buffer.begin());
        return d.size();
    }

private:
    Inbox* inbox_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The clock and the inbox are declared before the client and so destroyed after it; the
    // environment and its sockets hold plain pointers to both.
    FakeClock clock;
    Inbox inbox;
    NetEnvironment env;
    env.clock = &clock;
    env.random_u32 = [] { return 0x01020304u; };
    env.log = [](std::string_view) {};
    env.open_socket = [&inbox](const std::string&) -> Result<std::unique_ptr<DatagramSocket>> {
        return std::unique_ptr<DatagramSocket>(std::make_unique<InboxSocket>(&inbox));
    };
    NetClient client(std::move(env));
    (void)connect_zone(client, "fuzz:1");
    // Bit 0 picks the branch. When it is set, the top three bits give a crc_len of 0 to 7: 0x61
    // gives 3. Otherwise the remaining bits pick one of five states: 0x0C gives 6 % 5 = 1.
    if (data[0] & 1) {
        client.state = ConnState::Connected;
        client.crc_len = data[0] >> 5;
        client.send_crc = client.recv_crc = CrcState{0x5EED, true};
    } else {
        client.state = static_cast<ConnState>((data[0] >> 1) % 5);
    }
    size_t pos = 1;
    while (pos + 2 <= size) {
        // The length is big-endian, so bytes 01 02 mean 258. It is then cut to the bytes left,
        // which lets a truncated last datagram still be delivered, and a length of zero queues an
        // empty one.
        size_t length = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        length = std::min(length, size - pos);
        inbox.datagrams.emplace_back(data + pos, data + pos + length);
        pos += length;
        // The size is read after the insert, so it is at least 1 and an empty queue cannot match.
        // The tick after the loop handles a remainder of fewer than eight.
        if (inbox.datagrams.size() % 8 == 0) {
            clock.advance(std::chrono::milliseconds(400));
            client_tick(client);
        }
    }
    client_tick(client);
    return 0;
}
