#pragma once
// System packets of the zone protocol: first byte 0x00, second the type, multi-byte fields
// big-endian (the client's disconnect packet carries its connection id little-endian).
// Also the sequence rules of the four reliable streams.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/byte_io.h"

namespace morvask::net {

namespace system_type {
inline constexpr uint8_t kConnectRequest = 0x01;
inline constexpr uint8_t kInitial = 0x02;
inline constexpr uint8_t kCluster = 0x03;
inline constexpr uint8_t kDisconnect = 0x05;
inline constexpr uint8_t kKeepAlive = 0x06;
inline constexpr uint8_t kClockSyncRequest = 0x07;
inline constexpr uint8_t kClockSyncReply = 0x08;
inline constexpr uint8_t kDataFrame = 0x09;         // + stream
inline constexpr uint8_t kChunkFrame = 0x0D;        // + stream
inline constexpr uint8_t kOutOfOrderNotice = 0x11;  // + stream
inline constexpr uint8_t kAck = 0x15;               // + stream
inline constexpr uint8_t kStreamCluster = 0x19;     // 0x19 to 0x1C
}  // namespace system_type

inline constexpr uint8_t kStreamCount = 4;
inline constexpr size_t kConnectRequestSize = 14;
inline constexpr uint32_t kConnectRequestVersion = 496;
inline constexpr size_t kScInitialMinSize = 21;
inline constexpr size_t kClockSyncRequestSize = 40;
inline constexpr size_t kClockSyncReplyMinBody = 38;

Bytes encode_connect_request(int32_t conn_id);
Bytes encode_disconnect(int32_t conn_id);
Bytes encode_keep_alive_echo();
// The data frame written into `out` (replacing its contents, reusing its capacity).
void write_data_frame(Bytes& out, uint8_t stream, uint16_t sequence, ByteView payload);
// The 4-byte acknowledgement and out-of-order notice frames, without allocating.
std::array<uint8_t, 4> ack_frame(uint8_t stream, uint16_t sequence);
std::array<uint8_t, 4> out_of_order_notice_frame(uint8_t stream, uint16_t sequence);
Bytes encode_data_frame(uint8_t stream, uint16_t sequence, ByteView payload);
Bytes encode_ack(uint8_t stream, uint16_t sequence);
Bytes encode_out_of_order_notice(uint8_t stream, uint16_t sequence);
// `echo` is the low 16 bits of the tick counter; `interval` the reported update interval.
Bytes encode_clock_sync_request(uint16_t echo, uint32_t interval, uint64_t datagrams_sent,
                                uint64_t datagrams_received);

// The update interval the clock sync request reports: 100 when none was measured, else the
// average rounded half away from zero and clamped to 20..100.
uint32_t clock_sync_interval(double update_interval_ms);

// The server's connect reply, read from the whole datagram (type bytes included).
struct ScInitial {
    int32_t conn_id = 0;
    uint32_t crc_seed = 0;
    uint8_t crc_len = 0;
    int16_t crypt_flags = 0;  // little-endian on the wire
    int32_t udp_max = 0;
};
std::optional<ScInitial> parse_sc_initial(ByteView datagram);

// Body of a clock sync reply (after the two type bytes).
struct ClockSyncReply {
    uint16_t echo = 0;
    int32_t server_time = 0;
};
std::optional<ClockSyncReply> parse_clock_sync_reply(ByteView body);

// Inner packets of a cluster body: u8 length, then that many bytes; stops at the first
// packet that would run past the end.
std::vector<ByteView> parse_cluster(ByteView body);

enum class SequenceOrder { in_order, ahead, behind };

// Where a received sequence stands against the expected one (u16, wrapping).
SequenceOrder classify_sequence(uint16_t received, uint16_t expected);
// A cumulative acknowledgement `ack` covers `pending` when equal or within the half before it.
bool ack_covers(uint16_t ack, uint16_t pending);
// A server notice carrying `up_to` asks for `pending` when it lies within the half before it.
bool notice_selects(uint16_t up_to, uint16_t pending);

}  // namespace morvask::net
