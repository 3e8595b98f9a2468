#pragma once
// The CRC-32 of the zone protocol: the plain checksum of a buffer (files of the asset
// check) and the per-connection seeded trailer that both directions carry once the
// server asks for it.

#include <cstdint>

#include "base/byte_io.h"

namespace morvask::net {

// The trailer state of one direction. The checksum table is zlib's (built once per
// process), so only the seed and the switch live here.
struct CrcState {
    uint32_t seed = 0;
    bool enabled = false;
};

// The standard reflected CRC-32 (polynomial 0xEDB88320); an empty buffer gives 0.
uint32_t crc32(ByteView bytes);

// CRC-32 over the seed's four bytes (least significant first) followed by `bytes`.
uint32_t seeded_crc32(uint32_t seed, ByteView bytes);

// `bytes` followed by the low `crc_len` bytes of the seeded CRC, most significant first;
// nothing is appended for a length of 0 or above 4.
Bytes append_crc(ByteView bytes, const CrcState& state, uint8_t crc_len);

// `out` = `bytes` followed by the trailer as append_crc gives it, reusing out's capacity.
void write_with_crc(Bytes& out, ByteView bytes, const CrcState& state, uint8_t crc_len);

// True when the trailer of `datagram` matches (always true when disabled or crc_len 0).
bool verify_crc(ByteView datagram, const CrcState& state, uint8_t crc_len);

}  // namespace morvask::net
