/*
 * Gives the format suites a temporary folder, a printer for findings and a builder that turns a
 * header, frame records and payload into sprite bytes. sprite_bytes writes a zeroed header through
 * the put helpers, then appends palette, user data, records and frame data in that order. Nothing
 * is checked or derived on the way, so a test can describe a sprite whose counts and sizes
 * contradict its contents.
 */
#pragma once
// Small builders shared by the format suites.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/byte_io.h"

namespace morvask::formats::testing {

// A private folder under the system temporary folder, removed with its contents.
class TempDir {
public:
    // mkdtemp creates the folder and replaces the X characters in place, hence the writable
    // buffer. On failure path_ is left empty.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvask-formats-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace morvask::formats::testing

#include <vector>

#include "formats/zpk_codec.h"
#include "formats/zpk_lint.h"

namespace morvask::formats {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// Finding and not in the testing one.
inline void PrintTo(const Finding& f, std::ostream* os) {
    *os << "{" << f.rule << ", " << severity_text(f.severity) << ", \"" << f.message << "\"}";
}
}  // namespace morvask::formats

namespace morvask::formats::testing {

// Overwrites bytes in place without a bounds check; the buffer must already reach at + 2.
inline void put16(Bytes& b, size_t at, uint16_t v) { store_u16_le(b.data() + at, v); }
inline void put32(Bytes& b, size_t at, uint32_t v) { store_u32_le(b.data() + at, v); }
// Writes no terminator and does not clip, so text longer than its field would run into the next
// one.
inline void put_text(Bytes& b, size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// A sprite laid out field by field from the format's tables, independent of the writer.
// header.version picks the layout; header.data_size is written as given, so tests can
// make it disagree with `frame_data`.
inline Bytes sprite_bytes(const ZpkHeader& h, const std::vector<ZpkFrameInfo>& frames, const Bytes& frame_data,
                          const Bytes& user_data = {}, uint8_t palette_fill = 0) {
    // Counts the header without the 2 version bytes: version 4 has 127, so its palette starts at
    // 129.
    const size_t header_size = h.version == 2 ? 30 : h.version == 3 ? 56 : h.version == 4 ? 127 : 182;
    Bytes b(2 + header_size, 0);
    put16(b, 0, h.version);
    if (h.version == 5) {
        // Version 5 puts the data size first, which moves the frame count from offset 2 to 6.
        put32(b, 2, h.data_size);
        put16(b, 6, h.frame_count);
        put16(b, 8, h.animation_time);
        put16(b, 10, h.width);
        put16(b, 12, h.height);
        put16(b, 14, h.row_count);
        put16(b, 16, h.column_count);
        put16(b, 18, h.light_count);
        put16(b, 20, h.shadow_count);
        put16(b, 22, h.user_data_size);
        put16(b, 24, h.y_sort_adjust);
        put32(b, 26, h.compression_flags);
        put16(b, 30, h.blit_mode);
        put16(b, 32, h.row_meaning);
        put16(b, 34, h.unknown20);
        b[36] = h.max_solid_index;
        b[37] = h.sort_transform;
        b[38] = h.user_palette_start;
        b[39] = h.user_palette;
        put_text(b, 40, h.category);
        put_text(b, 72, h.description);
    } else {
        put16(b, 2, h.frame_count);
        put16(b, 4, h.animation_time);
        put16(b, 6, h.width);
        put16(b, 8, h.height);
        put16(b, 10, h.row_count);
        put16(b, 12, h.column_count);
        put16(b, 14, h.light_count);
        put16(b, 16, h.shadow_count);
        put16(b, 18, h.user_data_size);
        // Before version 5 the flags are one byte, so the cast drops higher bits: 0x1100 would be
        // written as 0.
        b[20] = static_cast<uint8_t>(h.compression_flags);
        b[21] = h.max_solid_index;
        if (h.version == 2) {
            // Bytes 22 to 27 stay zero in version 2.
            put32(b, 28, h.data_size);
        } else {
            put32(b, 22, h.data_size);
            put_text(b, 26, h.category);
            b[42] = static_cast<uint8_t>(h.blit_mode);
            b[43] = static_cast<uint8_t>(h.row_meaning);
            put16(b, 44, h.y_sort_adjust);
            b[46] = h.sort_transform;
            b[47] = h.user_palette_start;
            b[48] = h.user_palette;
            if (h.version == 4) put_text(b, 49, h.description);
        }
    }
    // The palette is 256 entries of 4 bytes.
    b.insert(b.end(), 1024, palette_fill);
    b.insert(b.end(), user_data.begin(), user_data.end());
    ByteWriter records;
    // Writes the records it is given, 12 bytes each, whatever h.frame_count says.
    for (const ZpkFrameInfo& f : frames) {
        records.i16_le(f.x);
        records.i16_le(f.y);
        records.i16_le(f.width);
        records.i16_le(f.height);
        records.u32_le(f.offset);
    }
    b.insert(b.end(), records.bytes().begin(), records.bytes().end());
    b.insert(b.end(), frame_data.begin(), frame_data.end());
    return b;
}

}  // namespace morvask::formats::testing
