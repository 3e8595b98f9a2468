#include "image/palette.h"

#include <algorithm>
#include <array>
#include <map>

namespace morvask::image {

namespace {

struct Box {
    std::vector<Rgb> entries;
    int range[3] = {0, 0, 0};
    int range_sum = 0;
};

Box make_box(std::vector<Rgb> entries) {
    Box box{std::move(entries)};
    if (box.entries.empty()) return box;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const Rgb& c : box.entries) {
        const int v[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    for (int i = 0; i < 3; ++i) box.range[i] = hi[i] - lo[i];
    box.range_sum = box.range[0] + box.range[1] + box.range[2];
    return box;
}

uint8_t channel(const Rgb& c, int which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

// A stable sort by one channel: counting sort keeps entries with equal values in order.
void stable_sort_by_channel(std::vector<Rgb>& entries, int which) {
    std::array<size_t, 257> start{};
    for (const Rgb& c : entries) ++start[size_t(channel(c, which)) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<Rgb> sorted(entries.size());
    for (const Rgb& c : entries) sorted[start[channel(c, which)]++] = c;
    entries = std::move(sorted);
}

int split_channel(const Box& box) {
    if (box.range[0] >= box.range[1] && box.range[0] >= box.range[2]) return 0;
    if (box.range[2] > box.range[1]) return 2;
    return 1;
}

}  // namespace

std::vector<Rgb> collect_palette_pixels(ByteView rgba, bool preserve_transparency) {
    std::vector<Rgb> entries;
    entries.reserve(rgba.size() / 4);
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        Rgb c{rgba[i], rgba[i + 1], rgba[i + 2]};
        if (c == kTransparencyKey) continue;
        if (preserve_transparency && rgba[i + 3] < kOpaqueAlpha) continue;
        entries.push_back(c);
    }
    return entries;
}

Rgb box_colour(const std::vector<Rgb>& entries) {
    const size_t n = entries.size();
    if (n == 0) return {};
    // A colour with more than half the entries is the majority candidate of a vote.
    Rgb candidate = entries[0];
    size_t votes = 0;
    for (const Rgb& c : entries) {
        if (votes == 0) candidate = c;
        votes += c == candidate ? 1 : size_t(-1);
    }
    size_t count = size_t(std::count(entries.begin(), entries.end(), candidate));
    if (double(count) > double(n) * 0.5) return candidate;
    if (n <= 5) {
        std::map<Rgb, size_t> counts;
        for (const Rgb& c : entries) ++counts[c];
        Rgb best{};
        size_t best_count = 0;
        for (const auto& [colour, k] : counts)
            if (k >= best_count) {
                best = colour;
                best_count = k;
            }
        return best;
    }
    uint64_t sum[3] = {0, 0, 0};
    for (const Rgb& c : entries) {
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
    }
    return Rgb{uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

Palette build_median_cut_palette(ByteView rgba, uint32_t max_colors, bool preserve_transparency) {
    const uint32_t t = preserve_transparency ? 1 : 0;
    const size_t target = max_colors > t ? max_colors - t : 0;
    std::vector<Rgb> entries = collect_palette_pixels(rgba, preserve_transparency);

    std::vector<Box> boxes;
    if (!entries.empty() && target > 0) {
        boxes.push_back(make_box(std::move(entries)));
        while (boxes.size() < target) {
            size_t chosen = boxes.size();
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].entries.size() < 2) continue;
                // ">=": on equal range sums the later box wins.
                if (chosen == boxes.size() || boxes[i].range_sum >= boxes[chosen].range_sum) chosen = i;
            }
            if (chosen == boxes.size()) break;
            Box box = std::move(boxes[chosen]);
            boxes.erase(boxes.begin() + long(chosen));
            stable_sort_by_channel(box.entries, split_channel(box));
            const size_t half = box.entries.size() / 2;
            std::vector<Rgb> lower(box.entries.begin(), box.entries.begin() + long(half));
            std::vector<Rgb> upper(box.entries.begin() + long(half), box.entries.end());
            boxes.push_back(make_box(std::move(lower)));
            boxes.push_back(make_box(std::move(upper)));
        }
    }

    Palette palette(max_colors);
    if (t == 1 && max_colors > 0) palette[0] = kTransparencyKey;
    for (size_t i = 0; i < boxes.size() && t + i < max_colors; ++i) palette[t + i] = box_colour(boxes[i].entries);
    return palette;
}

uint8_t nearest_palette_index(Rgb colour, const Palette& palette) {
    int best = 0;
    int best_distance = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = int(colour.r) - palette[i].r, dg = int(colour.g) - palette[i].g, db = int(colour.b) - palette[i].b;
        const int distance = dr * dr + dg * dg + db * db;
        if (i == 0 || distance < best_distance) {
            best = int(i);
            best_distance = distance;
            if (distance == 0) break;
        }
    }
    return uint8_t(best);
}

PaletteSearch::PaletteSearch(const Palette& palette) {
    by_sum_.reserve(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        const Rgb& c = palette[i];
        by_sum_.push_back({c.r, c.g, c.b, c.r + c.g + c.b, int(i)});
    }
    std::stable_sort(by_sum_.begin(), by_sum_.end(), [](const Entry& a, const Entry& b) { return a.sum < b.sum; });
    size_t position = 0;
    for (int value = 0; value < 766; ++value) {
        while (position < by_sum_.size() && by_sum_[position].sum < value) ++position;
        start_[value] = int(position);
    }
}

uint8_t PaletteSearch::nearest(Rgb colour) const {
    if (by_sum_.empty()) return 0;
    const int r = colour.r, g = colour.g, b = colour.b, sum = r + g + b;
    int best_index = -1;
    int best_distance = 0;
    auto consider = [&](const Entry& e) {
        const int dr = r - e.r, dg = g - e.g, db = b - e.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (best_index < 0 || distance < best_distance || (distance == best_distance && e.index < best_index)) {
            best_index = e.index;
            best_distance = distance;
        }
    };
    // Entries whose sums differ by ds lie at least ds^2 / 3 away: once ds^2 > 3 x best,
    // nothing further in that direction can be as near.
    auto beyond = [&](int ds) { return best_index >= 0 && ds * ds > 3 * best_distance; };
    const int count = int(by_sum_.size());
    int up = start_[sum], down = start_[sum] - 1;
    while (up < count || down >= 0) {
        if (up < count) {
            if (beyond(by_sum_[up].sum - sum)) {
                up = count;
            } else {
                consider(by_sum_[up++]);
            }
        }
        if (down >= 0) {
            if (beyond(sum - by_sum_[down].sum)) {
                down = -1;
            } else {
                consider(by_sum_[down--]);
            }
        }
    }
    return uint8_t(best_index);
}

Bytes map_to_palette(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                     bool preserve_transparency) {
    const size_t count = size_t(width) * height;
    const PaletteSearch search(palette);
    Bytes indices(count);
    // Neighbouring pixels often share a colour; remember the last answer.
    Rgb last{};
    uint8_t last_index = 0;
    bool have_last = false;
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* px = &rgba[p * 4];
        if (preserve_transparency && px[3] < kOpaqueAlpha) {
            indices[p] = 0;
            continue;
        }
        Rgb c{px[0], px[1], px[2]};
        if (!have_last || !(c == last)) {
            last = c;
            last_index = search.nearest(c);
            have_last = true;
        }
        indices[p] = last_index;
    }
    return indices;
}

Bytes map_to_palette_dithered(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                              bool preserve_transparency) {
    const size_t count = size_t(width) * height;
    std::vector<int16_t> buffer(count * 3);
    for (size_t p = 0; p < count; ++p)
        for (int c = 0; c < 3; ++c) buffer[p * 3 + c] = int16_t(rgba[p * 4 + c]);

    auto diffuse = [&](size_t p, const int16_t err[3], int f) {
        for (int c = 0; c < 3; ++c) buffer[p * 3 + c] = int16_t(buffer[p * 3 + c] + (err[c] * f) / 16);
    };

    const PaletteSearch search(palette);
    Bytes indices(count);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t p = size_t(y) * width + x;
            if (preserve_transparency && rgba[p * 4 + 3] < kOpaqueAlpha) {
                indices[p] = 0;
                continue;
            }
            Rgb v{uint8_t(std::clamp<int>(buffer[p * 3], 0, 255)), uint8_t(std::clamp<int>(buffer[p * 3 + 1], 0, 255)),
                  uint8_t(std::clamp<int>(buffer[p * 3 + 2], 0, 255))};
            const uint8_t k = search.nearest(v);
            indices[p] = k;
            const Rgb chosen = palette.empty() ? Rgb{} : palette[k];
            const int16_t err[3] = {int16_t(v.r - chosen.r), int16_t(v.g - chosen.g), int16_t(v.b - chosen.b)};
            if (x + 1 < width) diffuse(p + 1, err, 7);
            if (y + 1 < height) {
                const size_t below = p + width;
                if (x > 0) diffuse(below - 1, err, 3);
                diffuse(below, err, 5);
                if (x + 1 < width) diffuse(below + 1, err, 1);
            }
        }
    }
    return indices;
}

Bytes clean_isolated_transparency(ByteView indices, uint32_t width, uint32_t height, uint32_t radius) {
    Bytes result(indices.begin(), indices.begin() + long(size_t(width) * height));
    const int32_t b = int32_t(radius);
    if (b <= 0 || width == 0 || height == 0) return result;
    // Beyond the image's larger side a wider neighbourhood counts the same pixels.
    const int64_t r = std::min<int64_t>(b, std::max(width, height));

    // Summed-area table of non-zero indices, so each neighbourhood costs four reads.
    const size_t stride = size_t(width) + 1;
    std::vector<uint32_t> sums(stride * (size_t(height) + 1), 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t row = 0;
        for (uint32_t x = 0; x < width; ++x) {
            row += indices[size_t(y) * width + x] != 0 ? 1 : 0;
            sums[(size_t(y) + 1) * stride + x + 1] = sums[size_t(y) * stride + x + 1] + row;
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        const int64_t y0 = std::max<int64_t>(0, int64_t(y) - r), y1 = std::min<int64_t>(height - 1, int64_t(y) + r);
        for (uint32_t x = 0; x < width; ++x) {
            if (indices[size_t(y) * width + x] != 0) continue;
            const int64_t x0 = std::max<int64_t>(0, int64_t(x) - r), x1 = std::min<int64_t>(width - 1, int64_t(x) + r);
            const uint64_t total = uint64_t((y1 - y0 + 1) * (x1 - x0 + 1)) - 1;
            const uint64_t opaque = uint64_t(sums[size_t(y1 + 1) * stride + size_t(x1 + 1)]) -
                                    sums[size_t(y0) * stride + size_t(x1 + 1)] -
                                    sums[size_t(y1 + 1) * stride + size_t(x0)] + sums[size_t(y0) * stride + size_t(x0)];
            if (opaque > total / 2) result[size_t(y) * width + x] = 1;
        }
    }
    return result;
}

}  // namespace morvask::image
