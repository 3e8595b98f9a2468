/*
 * Sorts received datagrams by their first byte: anything but 0 is a game opcode and goes to
 * dispatch_game_packet, while 0 marks a system packet whose second byte is its type. A cluster is
 * unpacked and each part comes back through handle_datagram as if it had arrived alone. In the
 * other direction send_raw adds the trailer and counts what was sent.
 */
#include "net/client/datagram.h"

#include "net/client/connection.h"
#include "net/client/dispatcher.h"
#include "net/client/reliable.h"
#include "net/client/text.h"
#include "net/client/tick.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {

namespace {

// Clusters and reliable payloads nest packets inside packets; a hostile nesting is cut
// off at this depth instead of running the stack deep.
constexpr int kMaxNesting = 64;
// One count per thread, shared by all clients handled on it, so threads do not disturb each
// other's depth.
thread_local int nesting = 0;

void handle_server_disconnect(NetClient& client, ByteView body) {
    std::string reason = "Server disconnected";
    // The code is a signed big-endian 16-bit number after four other bytes, so at least 6 bytes
    // are needed. 00 07 in that place gives "reason 7" and FF FF gives "reason -1"; a shorter body
    // keeps the general text.
    if (body.size() > 5) reason = cat("Server disconnect (reason ", static_cast<int16_t>(load_u16_be(body.data() + 4)), ")");
    client.socket.reset();
    client.state = ConnState::Disconnected;
    client.push(Disconnected{reason});
}

// Reads d[1] unchecked, so the caller must pass at least two bytes, as handle_datagram does.
void handle_system_packet(NetClient& client, ByteView d) {
    uint8_t type = d[1];
    ByteView body = d.subspan(2);
    using namespace system_type;
    if (type == kInitial) {
        handle_sc_initial(client, d);
    } else if (type == kCluster || (type >= kStreamCluster && type < kStreamCluster + kStreamCount)) {
        for (ByteView inner : parse_cluster(body)) handle_datagram(client, inner);
    } else if (type == kDisconnect) {
        handle_server_disconnect(client, body);
    } else if (type == kKeepAlive) {
        (void)send_raw(client, encode_keep_alive_echo());
    } else if (type == kClockSyncReply) {
        handle_clock_sync_reply(client, body);
    } else if (type >= kDataFrame && type < kDataFrame + kStreamCount) {
        // Each stream has its own type number, counted up from a base. Subtracting the base gives
        // the stream index, so kDataFrame itself means stream 0; the chunk, notice and ack ranges
        // work the same way.
        handle_reliable_data(client, static_cast<uint8_t>(type - kDataFrame), body);
    } else if (type >= kChunkFrame && type < kChunkFrame + kStreamCount) {
        handle_reliable_chunk(client, static_cast<uint8_t>(type - kChunkFrame), body);
    } else if (type >= kOutOfOrderNotice && type < kOutOfOrderNotice + kStreamCount) {
        handle_out_of_order_notice(client, static_cast<uint8_t>(type - kOutOfOrderNotice), body);
    } else if (type >= kAck && type < kAck + kStreamCount) {
        handle_ack(client, static_cast<uint8_t>(type - kAck), body);
    } else {
        client.push(RawPacket{true, type, body.size()});
    }
}

}  // namespace

void handle_datagram(NetClient& client, ByteView d) {
    // Tested before Depth exists, so a refused packet leaves the count alone. With a limit of 64,
    // the 64th level is still handled and the 65th is dropped. From there the destructor lowers
    // the count on every way out, exceptions included.
    if (nesting >= kMaxNesting) return;
    struct Depth {
        Depth() { ++nesting; }
        ~Depth() { --nesting; }
    } depth;
    if (!d.empty() && d[0] != 0) {
        dispatch_game_packet(client, d[0], d.subspan(1));
        return;
    }
    // What gets here is empty or starts with 0, so this catches the empty datagram and a lone zero
    // byte.
    if (d.size() < 2) {
        client.log(cat("[NET:dispatch] Could not identify packet, len=", d.size(), " first_bytes=", hex_list_upper(d)));
        return;
    }
    handle_system_packet(client, d);
}

Result<void> send_raw(NetClient& client, ByteView datagram) {
    if (!client.socket) return make_error(kNoSocketText);
    Result<void> sent = {};
    // Both conditions must hold; before the server's reply crc_len is 0 and the datagram leaves
    // unchanged.
    if (client.send_crc.enabled && client.crc_len != 0) {
        write_with_crc(client.send_buffer, datagram, client.send_crc, client.crc_len);
        sent = client.socket->send(client.send_buffer);
    } else {
        sent = client.socket->send(datagram);
    }
    // Failed sends are not counted.
    if (sent) client.datagrams_sent += 1;
    return sent;
}

}  // namespace morvask::net
