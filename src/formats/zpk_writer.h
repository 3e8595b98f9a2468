#pragma once
// The sprite writer: an 8-bit palette BMP sheet of rows x columns equal cells becomes one
// ZPK sprite (version 4 or 5), each cell trimmed to its visible pixels, identical payloads
// shared, then linted in strict mode and refused on any Visual or Crash finding.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::formats {

namespace bmp_layout {
constexpr uint64_t kInfoHeaderOffset = 14;
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER, the only one read
constexpr uint64_t kPixelOffsetField = 10;
constexpr uint64_t kWidthField = 18;
constexpr uint64_t kHeightField = 22;
constexpr uint64_t kBitsPerPixelField = 28;
constexpr uint64_t kHeadersNeeded = 30;  // through the bits-per-pixel field
constexpr uint64_t kColourTableOffset = 54;
// The largest sheet accepted; far above any sprite sheet, well below a memory hazard.
constexpr uint64_t kMaxSheetPixels = uint64_t(1) << 28;
}  // namespace bmp_layout

using ZpkPalette = std::array<uint8_t, 1024>;  // blue, green, red, fourth byte per colour

// An 8-bit sheet: palette colours the file supplies are blue, green, red, 255; the others
// are zero. Pixels are width x height indices, top row first, without row padding.
struct IndexedSheet {
    uint32_t width = 0;
    uint32_t height = 0;
    ZpkPalette palette{};
    Bytes pixels;
};

// Reads a BMP held in memory. Errors: "Not a valid BMP file", "Only BITMAPINFOHEADER is
// supported", "Expected 8-bit indexed BMP, got <n> bits per pixel", and texts for files cut
// short inside their headers or colour table, or sheets too large to hold.
Result<IndexedSheet> read_bmp_sheet_bytes(ByteView bytes);

// Reads a BMP file: the system's text when the file cannot be read, else as above.
Result<IndexedSheet> read_bmp_sheet(const std::string& path);

// The settings of one sprite for encode_zpk_sheet. Sizes are 32-bit so that a caller's
// values reach the range checks unshortened.
struct ZpkEncodeParams {
    std::string category;
    std::string description;
    uint32_t frame_width = 0;
    uint32_t frame_height = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t animation_time = 0;
    uint16_t y_sort_adjust = 0;
    uint16_t light_count = 0;
    uint16_t shadow_count = 0;
    uint16_t blit_mode = 0;
    bool no_compression = false;
    uint16_t version = 4;  // 5 writes version 5, anything else version 4
    uint8_t sort_transform = 0;
    uint8_t authored_flags = 0;

    bool operator==(const ZpkEncodeParams&) const = default;
};

// Builds the sprite's bytes (no lint). Errors, in this order: "frame count <n> out of range
// 1-32767 (game reads it signed)", "pixel data size mismatch: expected <n> bytes, got <n>",
// and a frame side over 32767 (frame records are signed 16-bit).
Result<Bytes> encode_zpk_sheet(const ZpkEncodeParams& params, ByteView pixels, const ZpkPalette& palette);

// The settings of build_zpk_from_bmp; absent optionals mean 0 (version: 4).
struct ZpkConvertParams {
    uint32_t frame_width = 0;
    uint32_t frame_height = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t animation_time = 0;
    uint16_t y_sort_adjust = 0;
    std::string category;
    std::string description;
    bool no_compression = false;
    std::optional<uint16_t> light_count;
    std::optional<uint16_t> shadow_count;
    std::optional<uint16_t> blit_mode;
    std::optional<uint8_t> sort_transform;
    std::optional<uint16_t> version;
    std::optional<uint8_t> authored_flags;
};

// BMP bytes to sprite bytes through the lint gate. Errors: "Failed to extract BMP data: ...",
// "Image dimensions (WxH) don't match expected (WxH)", "unsupported ZPK output version <n>
// (4 or 5)", "Failed to write ZPK: ...", "ZPK failed the lint gate and was NOT written to
// the BLO: [rule] message; ...".
Result<Bytes> build_zpk_from_bmp(ByteView bmp, const ZpkConvertParams& params);

}  // namespace morvask::formats
