#include "net/protocol/system_packets.h"

#include <cstring>

#include <cmath>

namespace morvask::net {

namespace {

Bytes header(uint8_t type, size_t reserve) {
    Bytes out;
    out.reserve(reserve);
    out.push_back(0x00);
    out.push_back(type);
    return out;
}

}  // namespace

Bytes encode_connect_request(int32_t conn_id) {
    ByteWriter w(header(system_type::kConnectRequest, kConnectRequestSize));
    w.u32_be(4);
    w.u32_be(static_cast<uint32_t>(conn_id));
    w.u32_be(kConnectRequestVersion);
    return w.take();
}

Bytes encode_disconnect(int32_t conn_id) {
    ByteWriter w(header(system_type::kDisconnect, 8));
    w.u32_le(static_cast<uint32_t>(conn_id));
    w.u8(0x00);
    w.u8(0x06);
    return w.take();
}

Bytes encode_keep_alive_echo() { return header(system_type::kKeepAlive, 2); }

void write_data_frame(Bytes& out, uint8_t stream, uint16_t sequence, ByteView payload) {
    out.resize(4 + payload.size());
    out[0] = 0x00;
    out[1] = static_cast<uint8_t>(system_type::kDataFrame + stream);
    out[2] = static_cast<uint8_t>(sequence >> 8);
    out[3] = static_cast<uint8_t>(sequence);
    if (!payload.empty()) std::memcpy(out.data() + 4, payload.data(), payload.size());
}

namespace {

std::array<uint8_t, 4> short_frame(uint8_t type, uint16_t sequence) {
    return {0x00, type, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
}

}  // namespace

std::array<uint8_t, 4> ack_frame(uint8_t stream, uint16_t sequence) {
    return short_frame(static_cast<uint8_t>(system_type::kAck + stream), sequence);
}

std::array<uint8_t, 4> out_of_order_notice_frame(uint8_t stream, uint16_t sequence) {
    return short_frame(static_cast<uint8_t>(system_type::kOutOfOrderNotice + stream), sequence);
}

Bytes encode_data_frame(uint8_t stream, uint16_t sequence, ByteView payload) {
    ByteWriter w(header(static_cast<uint8_t>(system_type::kDataFrame + stream), 4 + payload.size()));
    w.u16_be(sequence);
    w.append(payload);
    return w.take();
}

Bytes encode_ack(uint8_t stream, uint16_t sequence) {
    ByteWriter w(header(static_cast<uint8_t>(system_type::kAck + stream), 4));
    w.u16_be(sequence);
    return w.take();
}

Bytes encode_out_of_order_notice(uint8_t stream, uint16_t sequence) {
    ByteWriter w(header(static_cast<uint8_t>(system_type::kOutOfOrderNotice + stream), 4));
    w.u16_be(sequence);
    return w.take();
}

Bytes encode_clock_sync_request(uint16_t echo, uint32_t interval, uint64_t datagrams_sent,
                                uint64_t datagrams_received) {
    ByteWriter w(header(system_type::kClockSyncRequest, kClockSyncRequestSize));
    w.u16_be(echo);
    for (int i = 0; i < 5; ++i) w.u32_be(interval);
    w.u32_be(static_cast<uint32_t>(datagrams_sent >> 32));
    w.u32_be(static_cast<uint32_t>(datagrams_sent));
    w.u32_be(static_cast<uint32_t>(datagrams_received >> 32));
    w.u32_be(static_cast<uint32_t>(datagrams_received));
    return w.take();
}

uint32_t clock_sync_interval(double update_interval_ms) {
    if (!(update_interval_ms > 0)) return 100;
    double rounded = std::round(update_interval_ms);  // halves away from zero
    if (rounded < 20) return 20;
    if (rounded > 100) return 100;
    return static_cast<uint32_t>(rounded);
}

std::optional<ScInitial> parse_sc_initial(ByteView datagram) {
    if (datagram.size() < kScInitialMinSize) return std::nullopt;
    ByteReader r(datagram);
    r.skip(2);
    ScInitial out;
    out.conn_id = *r.i32_be();
    out.crc_seed = *r.u32_be();
    out.crc_len = *r.u8();
    out.crypt_flags = *r.i16_le();
    out.udp_max = *r.i32_be();
    return out;
}

std::optional<ClockSyncReply> parse_clock_sync_reply(ByteView body) {
    if (body.size() < kClockSyncReplyMinBody) return std::nullopt;
    return ClockSyncReply{load_u16_be(body.data()), static_cast<int32_t>(load_u32_be(body.data() + 2))};
}

std::vector<ByteView> parse_cluster(ByteView body) {
    std::vector<ByteView> packets;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t length = body[pos];
        if (length > body.size() - pos - 1) break;
        packets.push_back(body.subspan(pos + 1, length));
        pos += 1 + length;
    }
    return packets;
}

SequenceOrder classify_sequence(uint16_t received, uint16_t expected) {
    if (received == expected) return SequenceOrder::in_order;
    if (expected < received || (received <= 999 && expected > 64000)) return SequenceOrder::ahead;
    return SequenceOrder::behind;
}

bool ack_covers(uint16_t ack, uint16_t pending) {
    return pending == ack || static_cast<uint16_t>(pending - ack) >= 32768;
}

bool notice_selects(uint16_t up_to, uint16_t pending) { return static_cast<uint16_t>(up_to - pending) < 32768; }

}  // namespace morvask::net
