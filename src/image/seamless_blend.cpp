/*
 * Edits an RGBA buffer in place, either by blending opposite edges into each other or by dabbing
 * with a soft brush. Each public edit first checks that the buffer can hold the stated dimensions,
 * because the pixel access beneath it does no bounds checking. Both kinds of edit end in the same
 * per-channel blend. They read from the buffer they are writing to, so the order in which rows,
 * columns and dabs are visited is part of the result.
 */
#include "image/seamless_blend.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvask::image {

namespace {

constexpr const char* kBufferError = "Failed to create image buffer";

// The product of two 32-bit sizes fits in 64 bits, but four times that product may not, hence the
// test before multiplying.
bool buffer_holds(const Bytes& rgba, uint32_t width, uint32_t height) {
    const uint64_t needed = uint64_t(width) * uint64_t(height);
    return needed <= UINT64_MAX / 4 && needed * 4 <= rgba.size();
}

uint8_t* pixel(Bytes& rgba, uint32_t width, int64_t x, int64_t y) {
    return &rgba[(size_t(y) * width + size_t(x)) * 4];
}

void blend_pixel(uint8_t* target, const uint8_t* towards, float f) {
    // Stopping at three channels is what leaves alpha alone.
    for (int c = 0; c < 3; ++c) target[c] = blend_channel(target[c], towards[c], f);
}

int64_t wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

Result<void> check_radius(uint32_t radius) {
    // Zero would divide by zero in the brush falloff. At the upper limit the largest squared
    // distance is 2 * 32767 * 32767 = 2147352578, which still fits a signed 32-bit integer.
    if (radius == 0 || radius > kMaxBrushRadius)
        return make_error("Failed to apply brush: radius must be between 1 and " + std::to_string(kMaxBrushRadius) +
                          ", got " + std::to_string(radius));
    return {};
}

// Only offsets that land inside the image are visited; the order of the rest is kept.
void brush_dab(Bytes& rgba, uint32_t width, uint32_t height, uint32_t cx, uint32_t cy, uint32_t radius, float strength,
               int32_t n) {
    const int64_t r = int64_t(radius);
    // The centre itself may lie outside the image. With width 4 and cx = 5, dx ends at -2, which
    // is column 3; a centre further away than the radius leaves the range empty.
    const int64_t dy_lo = std::max(-r, -int64_t(cy)), dy_hi = std::min(r, int64_t(height) - 1 - int64_t(cy));
    const int64_t dx_lo = std::max(-r, -int64_t(cx)), dx_hi = std::min(r, int64_t(width) - 1 - int64_t(cx));
    const float r_float = float(radius);
    for (int64_t dy = dy_lo; dy <= dy_hi; ++dy) {
        for (int64_t dx = dx_lo; dx <= dx_hi; ++dx) {
            const int32_t d2 = int32_t(dx * dx + dy * dy);
            // The offsets span a square, and this cuts it down to a disc.
            if (int64_t(d2) > r * r) continue;
            const uint32_t px = uint32_t(int64_t(cx) + dx), py = uint32_t(int64_t(cy) + dy);
            // The mean is taken from the live buffer, so pixels blended earlier in this dab
            // influence later ones. Splitting the loop across threads or reversing it would change
            // the output.
            const auto mean = sample_neighbourhood_average(rgba, width, height, px, py, n);
            // The pull is the full strength at the centre and falls linearly to 0 at the rim: with
            // radius 4, a pixel at distance 2 gets half the strength.
            const float w = (1.0f - std::sqrt(float(d2)) / r_float) * strength;
            blend_pixel(pixel(rgba, width, px, py), mean.data(), w);
        }
    }
}

}  // namespace

uint8_t blend_channel(uint8_t c, uint8_t o, float f) {
    const float cf = float(c), of = float(o);
    const float difference = of - cf;
    const float product = difference * f;
    float value = std::round(product + cf);
    // A NaN strength, or an infinite one multiplied by a zero difference, ends up here and leaves
    // the channel unchanged.
    if (std::isnan(value)) return c;
    return uint8_t(std::clamp(value, 0.0f, 255.0f));
}

Result<void> apply_seamless_blend(Bytes& rgba, uint32_t width, uint32_t height, uint32_t blend_width, float strength) {
    if (!buffer_holds(rgba, width, height)) return make_error(kBufferError);
    const uint32_t bw = blend_width == 0 ? 1 : blend_width;
    // A width of 2^31 or more turns negative as a signed number and counts as nothing to do, as
    // does an image with no rows and no columns.
    if (int32_t(bw) <= 0 || (width == 0 && height == 0)) return {};
    // Keeps the unsigned row and column arithmetic below from wrapping under zero.
    if (bw > width || bw > height)
        return make_error("Failed to apply seamless blend: blend width " + std::to_string(bw) +
                          " is larger than the image (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    // With bw = 4 and strength 1 the factors are 0, 0.25, 0.5 and 0.75. A blend width of 1 has
    // only k = 0 and so changes nothing.
    auto f = [&](uint32_t k) { return float(k) / float(bw) * strength; };
    for (uint32_t k = 0; k < bw; ++k) {
        const float fk = f(k);
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* near = pixel(rgba, width, x, k);
            blend_pixel(near, pixel(rgba, width, x, height - 1 - k), fk);
            // This reads the near pixel after the line above has updated it, so the two calls
            // cannot be swapped.
            blend_pixel(pixel(rgba, width, x, height - bw + k), near, fk);
        }
    }
    // The column pass works on the output of the row pass, so the corners are blended twice.
    for (uint32_t k = 0; k < bw; ++k) {
        const float fk = f(k);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* near = pixel(rgba, width, k, y);
            blend_pixel(near, pixel(rgba, width, width - 1 - k, y), fk);
            blend_pixel(pixel(rgba, width, width - bw + k, y), near, fk);
        }
    }
    return {};
}

Result<void> apply_brush_blend(Bytes& rgba, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t radius,
                               float strength) {
    if (!buffer_holds(rgba, width, height)) return make_error(kBufferError);
    if (auto ok = check_radius(radius); !ok) return ok;
    brush_dab(rgba, width, height, x, y, radius, strength, 3);
    return {};
}

Result<void> apply_brush_stroke_batch(Bytes& rgba, uint32_t width, uint32_t height,
                                      const std::vector<StrokePoint>& strokes, uint32_t radius, float strength) {
    if (!buffer_holds(rgba, width, height)) return make_error(kBufferError);
    // With no points the radius is never looked at, so an empty batch succeeds even with a radius
    // that would otherwise be refused.
    if (strokes.empty()) return {};
    if (auto ok = check_radius(radius); !ok) return ok;
    for (const auto& [x, y] : strokes) brush_dab(rgba, width, height, x, y, radius, strength, 1);
    return {};
}

// Width and height must be non-zero, since both are used as divisors when wrapping. In an image
// narrower than 2n + 1, wrapping visits some pixels more than once, and the centre pixel can then
// count as its own neighbour.
std::array<uint8_t, 4> sample_neighbourhood_average(ByteView rgba, uint32_t width, uint32_t height, uint32_t x,
                                                    uint32_t y, int32_t n) {
    uint64_t sums[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int64_t dy = -int64_t(n); dy <= n; ++dy) {
        const int64_t row = wrap(int64_t(y) + dy, height);
        for (int64_t dx = -int64_t(n); dx <= n; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int64_t column = wrap(int64_t(x) + dx, width);
            const uint8_t* p = &rgba[(size_t(row) * width + size_t(column)) * 4];
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
            ++count;
        }
    }
    // Reached when n is 0 or negative, because no offset was counted; it also avoids dividing by
    // zero.
    if (count == 0) {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // The division truncates: a sum of 15 over 8 neighbours gives 1.
    return {uint8_t(sums[0] / count), uint8_t(sums[1] / count), uint8_t(sums[2] / count), 255};
}

}  // namespace morvask::image
