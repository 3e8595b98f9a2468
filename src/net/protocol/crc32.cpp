#include "net/protocol/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace morvask::net {

uint32_t crc32(ByteView bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB per call; larger buffers go in slices.
    size_t offset = 0;
    while (offset < bytes.size()) {
        size_t slice = std::min<size_t>(bytes.size() - offset, 1u << 30);
        crc = ::crc32(crc, bytes.data() + offset, static_cast<uInt>(slice));
        offset += slice;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t seeded_crc32(uint32_t seed, ByteView bytes) {
    uint8_t seed_bytes[4];
    store_u32_le(seed_bytes, seed);
    uLong crc = ::crc32(0L, Z_NULL, 0);
    crc = ::crc32(crc, seed_bytes, 4);
    if (!bytes.empty()) crc = ::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<uint32_t>(crc);
}

void write_with_crc(Bytes& out, ByteView bytes, const CrcState& state, uint8_t crc_len) {
    out.assign(bytes.begin(), bytes.end());
    if (crc_len == 0 || crc_len > 4) return;
    uint32_t crc = seeded_crc32(state.seed, bytes);
    for (int i = crc_len - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

Bytes append_crc(ByteView bytes, const CrcState& state, uint8_t crc_len) {
    Bytes out;
    write_with_crc(out, bytes, state, crc_len);
    return out;
}

bool verify_crc(ByteView datagram, const CrcState& state, uint8_t crc_len) {
    if (crc_len == 0 || !state.enabled) return true;
    if (datagram.size() < crc_len || crc_len > 4) return false;
    size_t body = datagram.size() - crc_len;
    uint32_t crc = seeded_crc32(state.seed, datagram.first(body));
    uint32_t carried = 0;
    for (size_t i = body; i < datagram.size(); ++i) carried = (carried << 8) | datagram[i];
    uint32_t mask = crc_len == 4 ? 0xFFFFFFFFu : ((1u << (8 * crc_len)) - 1);
    return carried == (crc & mask);
}

}  // namespace morvask::net
