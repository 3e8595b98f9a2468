#pragma once
// Reading server game packets: little-endian fields at payload offsets, fixed and
// NUL-terminated texts decoded as UTF-8 with replacement, and record lists.

#include <cstdint>
#include <string>

#include "base/byte_io.h"

namespace morvask::net {

// Fields at offsets the caller has checked against size().
struct Payload {
    ByteView bytes;

    size_t size() const { return bytes.size(); }
    uint8_t u8(size_t at) const { return bytes[at]; }
    bool flag(size_t at) const { return bytes[at] != 0; }
    uint16_t u16(size_t at) const { return load_u16_le(bytes.data() + at); }
    int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const { return load_u32_le(bytes.data() + at); }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    // The bytes before the first NUL of the `width` bytes at `at` (all when there is none).
    std::string fixed_text(size_t at, size_t width) const;
};

// Text from `at` to the next NUL or the end; `next` is the position after the NUL.
struct TerminatedText {
    std::string text;
    size_t next = 0;
    bool terminated = false;
};
TerminatedText terminated_text(ByteView bytes, size_t at);

std::string lossy_text(ByteView bytes);

// Calls `read(record_offset)` for each whole record of `record_size` bytes; when
// `separator` is given, a byte equal to it after a record is skipped.
template <class Read>
void for_each_record(ByteView bytes, size_t record_size, int separator, Read read) {
    size_t pos = 0;
    while (record_size <= bytes.size() - pos) {
        read(pos);
        pos += record_size;
        if (separator >= 0 && pos < bytes.size() && bytes[pos] == separator) ++pos;
    }
}

}  // namespace morvask::net
