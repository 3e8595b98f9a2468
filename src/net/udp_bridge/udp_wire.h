#pragma once
// The bridge's raw bodies, little-endian and packed, records back to back:
//   send frame:       u32 socket id, u32 length n, n bytes (one datagram)
//   datagram record:  u8 0, u32 socket id, f64 receive time (ms since the epoch), u32 n, n bytes
//   death record:     u8 1, u32 socket id, u32 n, n bytes of UTF-8 reason

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::net {

namespace udp_wire {
inline constexpr size_t kFrameHeader = 8;
inline constexpr uint8_t kDatagramRecord = 0;
inline constexpr uint8_t kDeathRecord = 1;
inline constexpr size_t kDatagramRecordHeader = 17;
inline constexpr size_t kDeathRecordHeader = 9;
inline constexpr const char* kTruncatedFrame = "udp_send: truncated frame";
}  // namespace udp_wire

// Walks the frames of a send body in order, handing each to `send`. A frame whose payload
// runs past the end stops the walk with "udp_send: truncated frame" (earlier frames were
// handed over); fewer than 8 trailing bytes are ignored.
Result<void> for_each_send_frame(ByteView body, const std::function<void(uint32_t id, ByteView payload)>& send);

void append_datagram_record(Bytes& out, uint32_t id, double received_ms, ByteView datagram);
void append_death_record(Bytes& out, uint32_t id, std::string_view reason);

}  // namespace morvask::net
