#pragma once
// The palette converter: any image file in, an 8-bit palette BMP out (the sprite sheet
// writer's input). Read, decode, resize on request, build a median-cut palette, map the
// pixels, optionally clean isolated transparency, write the BMP.

#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"
#include "image/palette.h"
#include "image/resample.h"

namespace morvask::image {

// BMP layout of write_indexed_bmp.
namespace bmp_layout {
inline constexpr uint32_t kFileHeaderSize = 14;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kColourTableEntries = 256;
inline constexpr uint32_t kColourTableSize = kColourTableEntries * 4;
inline constexpr uint32_t kPixelDataOffset = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;  // 1078
inline constexpr uint16_t kBitsPerPixel = 8;
}  // namespace bmp_layout

inline constexpr uint32_t kMaxPaletteColors = 256;

struct ConversionOptions {
    uint32_t max_colors = 256;
    bool enable_dithering = false;
    bool preserve_transparency = false;
    bool clean_isolated_transparency = false;
    uint32_t transparency_buffer = 0;
    uint32_t target_width = 0;
    uint32_t target_height = 0;
    bool preserve_seamless = false;

    bool operator==(const ConversionOptions&) const = default;
};

// Checks the options against the limits of the palette and the size caps; the error is
// the command's text.
Result<void> check_conversion_options(const ConversionOptions& options);

// Resizes by the converter's rule: nothing when a target side is 0 or the size is
// unchanged; the wrap-around tent when seamless and an axis shrinks; else Lanczos3 when
// an axis shrinks and nearest-neighbour when none does.
RgbaImage resize_for_conversion(RgbaImage image, const ConversionOptions& options);

// The BMP bytes: 256-entry colour table (zeros past the palette), rows bottom-up, each
// padded with zeros to a multiple of 4 bytes.
Bytes write_indexed_bmp(ByteView indices, const Palette& palette, uint32_t width, uint32_t height);

// Steps after decoding, in memory: resize, palette, mapping, clean-up, BMP bytes.
Result<Bytes> convert_rgba_to_indexed_bmp(RgbaImage image, const ConversionOptions& options);

// The whole pipeline from file to file; nothing is written unless every step succeeded.
Result<void> convert_image_to_indexed_bmp(const std::string& input_path, const std::string& output_path,
                                          const ConversionOptions& options);

}  // namespace morvask::image

namespace morvask {

// Object form by snake_case key ("preserve_seamless" may be absent), or array form of 7
// or 8 values in field order.
template <>
struct JsonCodec<image::ConversionOptions> {
    static image::ConversionOptions decode(const Json& value);
    static Json encode(const image::ConversionOptions& options);
};

}  // namespace morvask
