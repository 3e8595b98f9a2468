/*
 * Four independent ways to scale an RGBA image, each returning a new image of the requested size
 * and leaving the source untouched. The Lanczos path first works out the weights for every target
 * column and row, then runs a horizontal and a vertical pass over them. The other three go through
 * the target pixel by pixel and map each position back to source coordinates. An empty source is
 * not an error: the result has the requested size and no pixel is written to it.
 */
#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace morvask::image {

namespace {

// Product of sin(px)/px and sin(px/3)/(px/3) folded into one fraction. It is zero from distance 3
// outwards and negative between 1 and 2, which is why filtered values can leave the byte range.
double lanczos3(double x) {
    x = std::abs(x);
    // At zero the fraction below would be 0/0, so its limit is returned instead.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The taps of one target position along an axis: first source index and normalised weights.
struct Taps {
    uint32_t first = 0;
    std::vector<float> weights;
};

// Both sizes must be non-zero. Halving 100 pixels to 50 gives scale 2 and support 6, so target 0
// has its centre at 1.0 and takes source pixels 0 to 7.
std::vector<Taps> lanczos_taps(uint32_t source, uint32_t target) {
    const double scale = double(source) / double(target);
    // When growing, the filter keeps its natural width of 3 source pixels per side. When
    // shrinking, it widens with the scale so that no source pixel is stepped over.
    const double filter_scale = std::max(scale, 1.0);
    const double support = 3.0 * filter_scale;
    std::vector<Taps> all(target);
    for (uint32_t i = 0; i < target; ++i) {
        const double centre = (i + 0.5) * scale;
        // The window is cut at the image borders, so targets near an edge have fewer taps than
        // those in the middle.
        const int64_t lo = std::max<int64_t>(0, int64_t(std::floor(centre - support)));
        const int64_t hi = std::min<int64_t>(int64_t(source) - 1, int64_t(std::ceil(centre + support)));
        Taps& taps = all[i];
        taps.first = uint32_t(lo);
        double total = 0;
        std::vector<double> raw;
        for (int64_t s = lo; s <= hi; ++s) {
            const double w = lanczos3((double(s) + 0.5 - centre) / filter_scale);
            raw.push_back(w);
            total += w;
        }
        if (total == 0) {
            // Cannot happen for a sane scale; fall back to the nearest pixel.
            taps.first = uint32_t(std::min<int64_t>(int64_t(centre), int64_t(source) - 1));
            taps.weights = {1.0f};
            continue;
        }
        // Dividing by the total makes the weights sum to 1, which keeps flat areas at their value
        // even where the window was cut at a border.
        for (double w : raw) taps.weights.push_back(float(w / total));
    }
    return all;
}

// Clamping comes before the cast because converting an out-of-range float to a byte is undefined.
uint8_t to_byte(float value) { return uint8_t(std::clamp(std::round(value), 0.0f, 255.0f)); }

}  // namespace

RgbaImage resize_lanczos3(const RgbaImage& source, uint32_t width, uint32_t height) {
    const uint32_t sw = source.width, sh = source.height;
    if (width == 0 || height == 0 || sw == 0 || sh == 0) return RgbaImage{width, height, Bytes(size_t(width) * height * 4)};
    // Horizontal pass into floats, then the vertical pass into bytes.
    const auto columns = lanczos_taps(sw, width);
    // The intermediate image has the target width but still the source height. It stays in floats
    // so that overshoot from the first pass is neither rounded nor clipped before the second.
    std::vector<float> middle(size_t(width) * sh * 4);
    for (uint32_t y = 0; y < sh; ++y) {
        const uint8_t* row = &source.rgba[size_t(y) * sw * 4];
        float* out = &middle[size_t(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x) {
            const Taps& taps = columns[x];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                const uint8_t* px = row + (size_t(taps.first) + k) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += taps.weights[k] * px[c];
            }
            for (int c = 0; c < 4; ++c) out[size_t(x) * 4 + c] = acc[c];
        }
    }
    const auto rows = lanczos_taps(sh, height);
    RgbaImage result{width, height, Bytes(size_t(width) * height * 4)};
    // One whole target row is accumulated at a time, so the vertical pass reads the intermediate
    // image row by row rather than jumping down columns.
    std::vector<float> acc(size_t(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const Taps& taps = rows[y];
        for (size_t k = 0; k < taps.weights.size(); ++k) {
            const float* in = &middle[(size_t(taps.first) + k) * width * 4];
            const float w = taps.weights[k];
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * in[i];
        }
        uint8_t* out = &result.rgba[size_t(y) * width * 4];
        for (size_t i = 0; i < acc.size(); ++i) out[i] = to_byte(acc[i]);
    }
    return result;
}

RgbaImage resize_nearest(const RgbaImage& source, uint32_t width, uint32_t height) {
    RgbaImage result{width, height, Bytes(size_t(width) * height * 4)};
    if (source.width == 0 || source.height == 0) return result;
    for (uint32_t y = 0; y < height; ++y) {
        // The centre (y + 0.5) * source / target is doubled above and below to stay in integers.
        // Going from 4 rows to 2, y = 0 gives 1 * 4 / 4 = row 1 and y = 1 gives 3 * 4 / 4 = row 3.
        const uint32_t sy = uint32_t(std::min<uint64_t>((uint64_t(y) * 2 + 1) * source.height / (uint64_t(height) * 2),
                                                        source.height - 1));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t sx = uint32_t(std::min<uint64_t>((uint64_t(x) * 2 + 1) * source.width / (uint64_t(width) * 2),
                                                            source.width - 1));
            std::copy_n(&source.rgba[(size_t(sy) * source.width + sx) * 4], 4, &result.rgba[(size_t(y) * width + x) * 4]);
        }
    }
    return result;
}

RgbaImage resample_wrapped_tent(const RgbaImage& source, uint32_t width, uint32_t height) {
    const int64_t w = source.width, h = source.height;
    RgbaImage result{width, height, Bytes(size_t(width) * height * 4)};
    if (w == 0 || h == 0) return result;
    const double sx = double(w) / width, sy = double(h) / height;
    // The radius is half the scale but at least 0.5. Going from 8 columns to 2, the scale is 4 and
    // the radius 2, so target 0 is centred on 2.0 and columns 1, 2 and 3 weigh 0.5, 1 and 0.5.
    const double rx = std::max(sx / 2, 0.5), ry = std::max(sy / 2, 0.5);
    // Converting a NaN or an out-of-range double to an integer is undefined, so both are brought
    // into range first.
    auto saturate = [](double v) {
        if (std::isnan(v)) return int64_t(0);
        return int64_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
    };
    // The remainder takes the sign of v, so n is added before the second one: -1 with n = 4 gives
    // -1, then 3.
    auto wrap = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
    for (uint32_t j = 0; j < height; ++j) {
        const double cy = (j + 0.5) * sy;
        const int64_t y0 = saturate(std::floor(cy - ry)), y1 = saturate(std::ceil(cy + ry));
        for (uint32_t i = 0; i < width; ++i) {
            const double cx = (i + 0.5) * sx;
            const int64_t x0 = saturate(std::floor(cx - rx)), x1 = saturate(std::ceil(cx + rx));
            double sums[4] = {0, 0, 0, 0};
            double weight_sum = 0;
            for (int64_t y = y0; y <= y1; ++y) {
                const double wy = 1.0 - std::min(std::abs(double(y) - cy) / ry, 1.0);
                const size_t row = size_t(wrap(y, h)) * size_t(w);
                for (int64_t x = x0; x <= x1; ++x) {
                    const double wx = 1.0 - std::min(std::abs(double(x) - cx) / rx, 1.0);
                    const double weight = wx * wy;
                    if (!(weight > 0)) continue;
                    const uint8_t* px = &source.rgba[(row + size_t(wrap(x, w))) * 4];
                    for (int c = 0; c < 4; ++c) sums[c] += weight * px[c];
                    weight_sum += weight;
                }
            }
            uint8_t* out = &result.rgba[(size_t(j) * width + i) * 4];
            // The sums are divided by the weight actually gathered. With equal source and target
            // sizes each centre lies at i + 0.5, exactly one radius from both neighbours, so all
            // weights are 0 and the pixel is copied below.
            if (weight_sum > 0) {
                for (int c = 0; c < 4; ++c) out[c] = uint8_t(std::clamp(std::round(sums[c] / weight_sum), 0.0, 255.0));
            } else {
                const int64_t px = int64_t(std::trunc(cx)) % w, py = int64_t(std::trunc(cy)) % h;
                std::copy_n(&source.rgba[(size_t(py) * size_t(w) + size_t(px)) * 4], 4, out);
            }
        }
    }
    return result;
}

RgbaImage resize_box_average(const RgbaImage& source, uint32_t width, uint32_t height) {
    const uint64_t sw = source.width, sh = source.height;
    RgbaImage result{width, height, Bytes(size_t(width) * height * 4)};
    // The size limits also guarantee that each box holds at least one source pixel, so the
    // division by count further down never meets zero.
    if (sw == 0 || sh == 0 || width == 0 || height == 0 || width > sw || height > sh) return result;
    for (uint32_t j = 0; j < height; ++j) {
        // A box ends where the next one starts, so nothing is counted twice or missed. Shrinking 5
        // rows to 2 gives the ranges 0 to 1 and 2 to 4.
        const uint64_t ya = j * sh / height, yb = (j + 1) * sh / height;
        for (uint32_t i = 0; i < width; ++i) {
            const uint64_t xa = i * sw / width, xb = (i + 1) * sw / width;
            uint64_t sums[4] = {0, 0, 0, 0};
            for (uint64_t y = ya; y < yb; ++y)
                for (uint64_t x = xa; x < xb; ++x) {
                    const uint8_t* px = &source.rgba[(y * sw + x) * 4];
                    for (int c = 0; c < 4; ++c) sums[c] += px[c];
                }
            const uint64_t count = (yb - ya) * (xb - xa);
            uint8_t* out = &result.rgba[(size_t(j) * width + i) * 4];
            // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2
            // = 4.
            for (int c = 0; c < 4; ++c) out[c] = uint8_t((sums[c] + count / 2) / count);
        }
    }
    return result;
}

}  // namespace morvask::image
