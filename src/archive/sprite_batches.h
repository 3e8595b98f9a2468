#pragma once
// Batches of sprite decodes on the worker pool: palette-index frames as JSON or as one
// raw answer (u32 J, a compact JSON directory of J bytes, then a blob), and RGBA frames
// with the light band coloured (the same raw framing, RGBA pixels in the blob).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "archive/batch_limits.h"
#include "archive/sprite_requests.h"
#include "archive/zpk_display.h"
#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::archive {

struct ZpkFrameData {
    uint32_t width = 0;
    uint32_t height = 0;
    int16_t x = 0;
    int16_t y = 0;
    std::string pixels_base64;
    static constexpr auto json_fields =
        std::tuple{field("width", &ZpkFrameData::width), field("height", &ZpkFrameData::height),
                   field("x", &ZpkFrameData::x), field("y", &ZpkFrameData::y),
                   field("pixels_base64", &ZpkFrameData::pixels_base64)};
};

struct ZpkRenderResult {
    uint32_t index = 0;
    bool success = false;
    std::optional<std::string> palette_base64;
    std::vector<ZpkFrameData> frames;
    std::optional<ZpkHeaderInfo> header;
    std::optional<std::string> error;
    static constexpr auto json_fields =
        std::tuple{field("index", &ZpkRenderResult::index), field("success", &ZpkRenderResult::success),
                   field("palette_base64", &ZpkRenderResult::palette_base64), field("frames", &ZpkRenderResult::frames),
                   field("header", &ZpkRenderResult::header), field("error", &ZpkRenderResult::error)};
};

struct ZpkBlobFrame {
    uint32_t w = 0;
    uint32_t h = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint64_t o = 0;
    uint64_t s = 0;
    static constexpr auto json_fields =
        std::tuple{field("w", &ZpkBlobFrame::w), field("h", &ZpkBlobFrame::h), field("x", &ZpkBlobFrame::x),
                   field("y", &ZpkBlobFrame::y), field("o", &ZpkBlobFrame::o), field("s", &ZpkBlobFrame::s)};
};

// A raw batch answer, allocated at its final size without being cleared first: every
// byte of it is written once, so a large render does not clear megabytes on one thread
// before the parallel writes.
struct BatchAnswer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    ByteView view() const { return {bytes.get(), size}; }
};

// Both take at most `limits.max_pixels` decoded pixels per call; requests past it get
// their failure record.
std::vector<ZpkRenderResult> render_zpk_frames_batch(const std::vector<ZpkRenderRequest>& requests,
                                                     const BatchLimits& limits = {});
BatchAnswer render_zpk_frames_batch_binary(const std::vector<ZpkRenderRequest>& requests,
                                           const BatchLimits& limits = {});

// ---- RGBA light rendering ------------------------------------------------------------

struct LightColour {
    std::array<float, 3> rgb{255, 255, 255};
    float brightness = 1.0f;
};
// Colour and brightness of a light permutation (white at 1.0 outside 0..95).
LightColour light_colour(int32_t permutation);

struct RgbaFrame {
    uint32_t width = 0, height = 0;
    int16_t x = 0, y = 0;
    Bytes rgba;
};

// One RGBA colour per palette index of a sprite: shadow band removed, light band in the
// light colour with an alpha ramp scaled by `light_factor`.
using RgbaColourTable = std::array<std::array<uint8_t, 4>, 256>;
RgbaColourTable rgba_colour_table(const ZpkDisplaySprite& sprite, const LightColour& light, float light_factor);
// Writes 4 bytes per index to `out`.
void write_rgba(ByteView indices, const RgbaColourTable& colours, uint8_t* out);

// Colours the decoded frames of one sprite with rgba_colour_table.
std::vector<RgbaFrame> render_rgba_with_light(const ZpkDisplaySprite& sprite, const LightColour& light, float light_factor);

// Each frame's RGBA pixels are written once, straight into the answer; at most
// `limits.max_pixels` decoded pixels per call.
BatchAnswer render_zpk_rgba_batch(const std::vector<ZpkRgbaRequest>& requests, const ZpkRgbaParams& params,
                                  const BatchLimits& limits = {});

// ---- the raw render answer -----------------------------------------------------------

// Splits a raw render answer into its directory (parsed) and blob; checks that every
// offset and length in the directory lies inside the blob.
struct RenderAnswer {
    Json directory;
    Bytes blob;
};
Result<RenderAnswer> decode_render_answer(ByteView raw);

}  // namespace morvask::archive
