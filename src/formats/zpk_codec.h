#pragma once
// ZPK sprites: a versioned header, a 256-colour palette, user data, one 12-byte record per
// frame and the frames' pixel data, raw or as rows of short runs.
//
//   u16 version (2..5) | header (30, 56, 127 or 182 bytes) | palette (1024) |
//   user data (userDataSize) | frame records (12 x frameCount) | frame data (dataSize)
//
// A coded frame is a row-length table (one byte per row; 255 then a u16 for 255 and more)
// followed by the rows; a row is tokens t, each skipping t >> 4 transparent pixels and
// then copying t & 15 literal indices.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::formats {

namespace zpk_layout {
constexpr uint64_t kVersionSize = 2;
constexpr uint64_t kPaletteSize = 1024;
constexpr uint64_t kPaletteEntries = 256;
constexpr uint64_t kFrameInfoSize = 12;
constexpr uint16_t kMinVersion = 2;
constexpr uint16_t kMaxVersion = 5;
constexpr uint64_t kHeaderSizeV2 = 30;
constexpr uint64_t kHeaderSizeV3 = 56;
constexpr uint64_t kHeaderSizeV4 = 127;
constexpr uint64_t kHeaderSizeV5 = 182;
// Field widths of the text fields.
constexpr uint64_t kCategoryWidthV3V4 = 16;
constexpr uint64_t kCategoryWidthV5 = 32;
constexpr uint64_t kDescriptionWidth = 48;
// Run-length coding.
constexpr uint8_t kExtendedRowLength = 255;
constexpr unsigned kMaxRun = 15;
// The most pixels one decoded frame may have: coded frames expand, so a few bytes could
// otherwise ask for gigabytes.
constexpr uint64_t kMaxDecodedFramePixels = uint64_t(1) << 26;

// Field offsets from the start of the file.
namespace v2to4 {
inline constexpr size_t kFrameCount = 2, kAnimationTime = 4, kWidth = 6, kHeight = 8, kRowCount = 10, kColumnCount = 12,
                 kLightCount = 14, kShadowCount = 16, kUserDataSize = 18, kCompressionFlags = 20,
                 kMaxSolidIndex = 21;
inline constexpr size_t kDataSizeV2 = 28;
inline constexpr size_t kDataSize = 22, kCategory = 26, kBlitMode = 42, kRowMeaning = 43, kYSortAdjust = 44,
                 kSortTransform = 46, kUserPaletteStart = 47, kUserPalette = 48, kDescriptionV4 = 49;
}  // namespace v2to4
namespace v5 {
inline constexpr size_t kDataSize = 2, kFrameCount = 6, kAnimationTime = 8, kWidth = 10, kHeight = 12, kRowCount = 14,
                 kColumnCount = 16, kLightCount = 18, kShadowCount = 20, kUserDataSize = 22, kYSortAdjust = 24,
                 kCompressionFlags = 26, kBlitMode = 30, kRowMeaning = 32, kUnknown20 = 34, kMaxSolidIndex = 36,
                 kSortTransform = 37, kUserPaletteStart = 38, kUserPalette = 39, kCategory = 40, kDescription = 72;
}  // namespace v5
}  // namespace zpk_layout

namespace zpk_flags {
constexpr uint32_t kDupeRowsVertically = 0x01;
constexpr uint32_t kDupeRowsHorizontally = 0x02;
constexpr uint32_t kColumnsAreHalfRotation = 0x04;
constexpr uint32_t kColumnsAreQuarterRotation = 0x08;
constexpr uint32_t kNoPixels = 0x10;
constexpr uint32_t kRowsAreHalfRotation = 0x20;
constexpr uint32_t kRowsAreQuarterRotation = 0x40;
constexpr uint32_t kNoCompression = 0x80;
constexpr uint32_t kUnknown8 = 0x100;
constexpr uint32_t kMirrorRotationMask = 0x6F;
}  // namespace zpk_flags

// Header size (the bytes after the version field) of a readable version.
std::optional<uint64_t> zpk_header_size(uint16_t version);

// The parsed header; a field that the version does not have is 0 or empty.
struct ZpkHeader {
    uint16_t version = 0;
    uint16_t header_size = 0;
    uint16_t frame_count = 0;
    uint16_t animation_time = 0;
    uint16_t width = 0;   // one sheet cell
    uint16_t height = 0;
    uint16_t row_count = 0;
    uint16_t column_count = 0;
    uint16_t light_count = 0;
    uint16_t shadow_count = 0;
    uint16_t user_data_size = 0;
    uint32_t data_size = 0;
    uint32_t compression_flags = 0;
    uint8_t max_solid_index = 0;
    uint16_t y_sort_adjust = 0;
    uint16_t blit_mode = 0;
    uint16_t row_meaning = 0;
    uint16_t unknown20 = 0;
    uint8_t sort_transform = 0;
    uint8_t user_palette_start = 0;
    uint8_t user_palette = 0;
    std::string category;
    std::string description;
};

// One frame record. Negative width or height marks a mirrored frame; the codec uses the
// magnitudes.
struct ZpkFrameInfo {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint32_t offset = 0;  // from the start of the frame data

    uint32_t pixel_width() const { return width < 0 ? uint32_t(-int32_t(width)) : uint32_t(width); }
    uint32_t pixel_height() const { return height < 0 ? uint32_t(-int32_t(height)) : uint32_t(height); }
};

struct ZpkStructure {
    ZpkHeader header;
    std::array<uint8_t, zpk_layout::kPaletteSize> palette{};  // blue, green, red, unused per colour
    std::vector<ZpkFrameInfo> frames;
    uint64_t user_data_offset = 0;   // 2 + headerSize + 1024
    uint64_t frame_data_offset = 0;  // user data offset + userDataSize + 12 x frameCount
};

struct ZpkDecodedFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;                       // width x height indices, rows top to bottom
    uint64_t consumed = 0;              // bytes used from the frame's offset
    bool trailing_transparency = false; // some row ends with a token of zero literals
};

// What a strict decode learns without keeping the pixels.
struct ZpkFrameScan {
    uint64_t consumed = 0;
    bool trailing_transparency = false;
    std::bitset<256> used_indices;  // every index some pixel has, 0 included
};

// Texts as the game stores them: the field up to its first NUL, invalid UTF-8 as U+FFFD.
// The field must lie inside `bytes`.
std::string read_fixed_string(ByteView bytes, size_t offset, size_t width);

// Errors: "file shorter than 2-byte version field", "unsupported ZPK version <n>",
// "file too short for v<n> header: need <n> bytes, have <n>".
Result<ZpkHeader> parse_zpk_header(ByteView bytes);

// Header, palette and frame records; dataSize is not held against the bytes present.
Result<ZpkStructure> parse_zpk_structure(ByteView bytes);

// The strict decoder over the frame data block. Its error texts name the failing row and
// say "truncated" or "beyond frameData end" where bytes run out. Frames over
// kMaxDecodedFramePixels are refused.
Result<ZpkDecodedFrame> decode_zpk_frame(ByteView frame_data, const ZpkFrameInfo& frame, bool no_compression);

// The same checks and texts as decode_zpk_frame, without building the pixels.
Result<ZpkFrameScan> scan_zpk_frame(ByteView frame_data, const ZpkFrameInfo& frame, bool no_compression);

// Codes width x height indices (rows top to bottom) as the row-length table and rows.
// No trailing-transparency tokens are written. Rows must stay under 65536 coded bytes,
// which holds for every width up to 61439.
Bytes encode_zpk_frame(ByteView pixels, uint32_t width, uint32_t height);

}  // namespace morvask::formats
