/*
 * Splits a send body into its frames and appends datagram and death records to a growing buffer.
 * Payloads are handed on as views into the caller's body, not copies.
 */
#include "net/udp_bridge/udp_wire.h"

#include <cstring>

namespace morvask::net {

Result<void> for_each_send_frame(ByteView body, const std::function<void(uint32_t id, ByteView payload)>& send) {
    size_t p = 0;
    while (body.size() - p >= udp_wire::kFrameHeader) {
        const uint32_t id = load_u32_le(body.data() + p);
        const uint32_t length = load_u32_le(body.data() + p + 4);
        // Subtracting from the bytes left avoids an addition that a huge length could overflow. In
        // a 20-byte body, a first frame of length 12 just fits and 13 is refused.
        if (body.size() - p - udp_wire::kFrameHeader < length) return make_error(udp_wire::kTruncatedFrame);
        send(id, body.subspan(p + udp_wire::kFrameHeader, length));
        p += udp_wire::kFrameHeader + length;
    }
    return {};
}

void append_datagram_record(Bytes& out, uint32_t id, double received_ms, ByteView datagram) {
    const size_t at = out.size();
    out.resize(at + udp_wire::kDatagramRecordHeader + datagram.size());
    uint8_t* p = out.data() + at;
    p[0] = udp_wire::kDatagramRecord;
    store_u32_le(p + 1, id);
    uint64_t bits;
    // Takes the double's bit pattern, so that storing its low half first gives a little-endian
    // f64.
    std::memcpy(&bits, &received_ms, 8);
    store_u32_le(p + 5, uint32_t(bits));
    store_u32_le(p + 9, uint32_t(bits >> 32));
    store_u32_le(p + 13, uint32_t(datagram.size()));
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!datagram.empty()) std::memcpy(p + udp_wire::kDatagramRecordHeader, datagram.data(), datagram.size());
}

void append_death_record(Bytes& out, uint32_t id, std::string_view reason) {
    ByteWriter writer(std::move(out));
    writer.u8(udp_wire::kDeathRecord);
    writer.u32_le(id);
    writer.u32_le(uint32_t(reason.size()));
    writer.append(reason);
    out = writer.take();
}

}  // namespace morvask::net
