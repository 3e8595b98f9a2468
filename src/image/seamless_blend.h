#pragma once
// In-place edits of RGBA buffers for the texture tools: the edge blend that makes a
// texture tile smoothly, and a soft round brush that pulls pixels towards the average of
// their surroundings. Alpha is never changed; bytes past width x height x 4 are kept.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::image {

// Largest brush radius: squared distances stay within signed 32 bits.
inline constexpr uint32_t kMaxBrushRadius = 32767;

using StrokePoint = std::pair<uint32_t, uint32_t>;

// c' = roundf((o - c) x f + c) in 32-bit floats, clamped to 0..255.
uint8_t blend_channel(uint8_t c, uint8_t o, float f);

// Pulls the `blend_width` outer rows, then columns, towards the opposite side.
Result<void> apply_seamless_blend(Bytes& rgba, uint32_t width, uint32_t height, uint32_t blend_width, float strength);

// One dab centred on (x, y), neighbourhood radius 3.
Result<void> apply_brush_blend(Bytes& rgba, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t radius,
                               float strength);

// One dab per point in order, neighbourhood radius 1, each on the previous result.
Result<void> apply_brush_stroke_batch(Bytes& rgba, uint32_t width, uint32_t height,
                                      const std::vector<StrokePoint>& strokes, uint32_t radius, float strength);

// Integer mean of the (2n + 1)^2 - 1 neighbours of (x, y), wrapping around the edges,
// with alpha 255; the pixel itself when n is 0.
std::array<uint8_t, 4> sample_neighbourhood_average(ByteView rgba, uint32_t width, uint32_t height, uint32_t x,
                                                    uint32_t y, int32_t n);

}  // namespace morvask::image
