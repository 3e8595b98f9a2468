#include "image/palette.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>

namespace morvask::image {

namespace {

// A box is a run [begin, end) of one shared array of entries; splitting sorts the run in
// place and cuts it in two, so no box owns memory of its own.
struct Box {
    size_t begin = 0, end = 0;
    int range[3] = {0, 0, 0};
    int range_sum = 0;
    size_t size() const { return end - begin; }
};

// The smallest and largest value of each channel over the entries seen so far.
struct ChannelBounds {
    uint8_t lo_r = 255, lo_g = 255, lo_b = 255, hi_r = 0, hi_g = 0, hi_b = 0;

    void add(Rgb c) {
        lo_r = std::min(lo_r, c.r);
        hi_r = std::max(hi_r, c.r);
        lo_g = std::min(lo_g, c.g);
        hi_g = std::max(hi_g, c.g);
        lo_b = std::min(lo_b, c.b);
        hi_b = std::max(hi_b, c.b);
    }

    // The box of the run [begin, end) whose entries these bounds saw; an empty run has no range.
    Box box(size_t begin, size_t end) const {
        Box box{begin, end};
        if (begin == end) return box;
        box.range[0] = hi_r - lo_r;
        box.range[1] = hi_g - lo_g;
        box.range[2] = hi_b - lo_b;
        box.range_sum = box.range[0] + box.range[1] + box.range[2];
        return box;
    }
};

// The box of the run [begin, end), whose entries are at `entries`.
Box make_box(const Rgb* entries, size_t begin, size_t end) {
    ChannelBounds bounds;
    for (size_t i = 0, n = end - begin; i < n; ++i) bounds.add(entries[i]);
    return bounds.box(begin, end);
}

uint8_t channel(const Rgb& c, int which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

int split_channel(const Box& box) {
    if (box.range[0] >= box.range[1] && box.range[0] >= box.range[2]) return 0;
    if (box.range[2] > box.range[1]) return 2;
    return 1;
}

// Sorts the box's run stably by its widest channel (a counting sort keeps entries with equal
// values in order) and answers its lower and upper halves. `scratch` is at least as long.
std::pair<Box, Box> split_box(std::vector<Rgb>& all, const Box& box, std::vector<Rgb>& scratch) {
    const int which = split_channel(box);
    std::array<size_t, 257> start{};
    for (size_t i = box.begin; i < box.end; ++i) ++start[size_t(channel(all[i], which)) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (size_t i = box.begin; i < box.end; ++i) scratch[start[channel(all[i], which)]++] = all[i];
    // The copy back also measures both halves, so the run is read once more, not three times.
    const size_t half = box.size() / 2;
    ChannelBounds lower, upper;
    Rgb* run = all.data() + box.begin;
    for (size_t k = 0; k < half; ++k) lower.add(run[k] = scratch[k]);
    for (size_t k = half, n = box.size(); k < n; ++k) upper.add(run[k] = scratch[k]);
    return {lower.box(box.begin, box.begin + half), upper.box(box.begin + half, box.end)};
}

}  // namespace

std::vector<Rgb> collect_palette_pixels(ByteView rgba, bool preserve_transparency) {
    std::vector<Rgb> entries(rgba.size() / 4);
    size_t kept = 0;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const Rgb c{rgba[i], rgba[i + 1], rgba[i + 2]};
        const bool skipped = c == kTransparencyKey || (preserve_transparency && rgba[i + 3] < kOpaqueAlpha);
        entries[kept] = c;
        kept += skipped ? 0 : 1;
    }
    entries.resize(kept);
    return entries;
}

Rgb box_colour(std::span<const Rgb> entries) {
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
        std::vector<Rgb> scratch(entries.size());
        boxes.push_back(make_box(entries.data(), 0, entries.size()));
        while (boxes.size() < target) {
            size_t chosen = boxes.size();
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].size() < 2) continue;
                // ">=": on equal range sums the later box wins.
                if (chosen == boxes.size() || boxes[i].range_sum >= boxes[chosen].range_sum) chosen = i;
            }
            if (chosen == boxes.size()) break;
            const Box box = boxes[chosen];
            boxes.erase(boxes.begin() + long(chosen));
            auto [lower, upper] = split_box(entries, box, scratch);
            boxes.push_back(lower);
            boxes.push_back(upper);
        }
    }

    Palette palette(max_colors);
    if (t == 1 && max_colors > 0) palette[0] = kTransparencyKey;
    for (size_t i = 0; i < boxes.size() && t + i < max_colors; ++i) palette[t + i] =
            box_colour(std::span<const Rgb>(entries.data() + boxes[i].begin, boxes[i].size()));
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
    if (palette.empty()) return;
    // A repeated colour never wins over its first index, so each colour is kept once.
    std::vector<Entry> distinct;
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        const Rgb& c = palette[i];
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const Entry& e) { return e.r == c.r && e.g == c.g && e.b == c.b; });
        if (!seen) distinct.push_back({c.r, c.g, c.b, uint8_t(i)});
    }
    constexpr int kCells = kCellsPerSide * kCellsPerSide * kCellsPerSide;
    std::vector<std::vector<Entry>> cells(kCells);
    tbb::parallel_for(tbb::blocked_range<int>(0, kCells, 64), [&](const tbb::blocked_range<int>& range) {
        std::vector<int> least(distinct.size());
        for (int cell = range.begin(); cell != range.end(); ++cell) {
            const int lo[3] = {(cell / (kCellsPerSide * kCellsPerSide)) << kCellBits,
                               ((cell / kCellsPerSide) % kCellsPerSide) << kCellBits, (cell % kCellsPerSide) << kCellBits};
            const int hi[3] = {lo[0] + (1 << kCellBits) - 1, lo[1] + (1 << kCellBits) - 1, lo[2] + (1 << kCellBits) - 1};
            // Every colour of the cell is at most `bound` from some entry: entries that are
            // farther than that from the whole cell are never the nearest.
            int bound = std::numeric_limits<int>::max();
            for (size_t k = 0; k < distinct.size(); ++k) {
                const int v[3] = {distinct[k].r, distinct[k].g, distinct[k].b};
                int near = 0, far = 0;
                for (int c = 0; c < 3; ++c) {
                    const int below = lo[c] - v[c], above = v[c] - hi[c];
                    const int gap = std::max({below, above, 0});
                    const int reach = std::max(std::abs(v[c] - lo[c]), std::abs(v[c] - hi[c]));
                    near += gap * gap;
                    far += reach * reach;
                }
                least[k] = near;
                bound = std::min(bound, far);
            }
            for (size_t k = 0; k < distinct.size(); ++k)
                if (least[k] <= bound) cells[size_t(cell)].push_back(distinct[k]);
        }
    });
    cell_start_.reserve(kCells + 1);
    for (const auto& cell : cells) {
        cell_start_.push_back(uint32_t(entries_.size()));
        entries_.insert(entries_.end(), cell.begin(), cell.end());
    }
    cell_start_.push_back(uint32_t(entries_.size()));
}

uint8_t PaletteSearch::nearest(Rgb colour) const {
    if (entries_.empty()) return 0;
    const size_t cell = (size_t(colour.r >> kCellBits) * kCellsPerSide + size_t(colour.g >> kCellBits)) * kCellsPerSide +
                        size_t(colour.b >> kCellBits);
    const Entry* e = entries_.data() + cell_start_[cell];
    const Entry* end = entries_.data() + cell_start_[cell + 1];
    int best_distance = std::numeric_limits<int>::max();
    uint8_t best_index = 0;
    for (; e != end; ++e) {
        const int dr = int(colour.r) - e->r, dg = int(colour.g) - e->g, db = int(colour.b) - e->b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {  // entries are in index order: ties keep the lowest
            best_distance = distance;
            best_index = e->index;
        }
    }
    return best_index;
}

namespace {

constexpr uint32_t kRowsPerBand = 16;
}  // namespace

Bytes map_to_palette(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                     bool preserve_transparency) {
    const size_t count = size_t(width) * height;
    const PaletteSearch search(palette);
    Bytes indices(count);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, height, kRowsPerBand), [&](const tbb::blocked_range<uint32_t>& rows) {
        // Neighbouring pixels often share a colour; remember the last answer.
        Rgb last{};
        uint8_t last_index = 0;
        bool have_last = false;
        const size_t end = size_t(rows.end()) * width;
        for (size_t p = size_t(rows.begin()) * width; p < end; ++p) {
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
    });
    return indices;
}

Bytes map_to_palette_dithered(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                              bool preserve_transparency) {
    const size_t count = size_t(width) * height;
    std::vector<int16_t> buffer(count * 3);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 1 << 14), [&](const tbb::blocked_range<size_t>& pixels) {
        for (size_t p = pixels.begin(); p != pixels.end(); ++p)
            for (int c = 0; c < 3; ++c) buffer[p * 3 + c] = int16_t(rgba[p * 4 + c]);
    });

    auto diffuse = [&](size_t p, const int16_t err[3], int f) {
        for (int c = 0; c < 3; ++c) buffer[p * 3 + c] = int16_t(buffer[p * 3 + c] + (err[c] * f) / 16);
    };

    // Each pixel's error reaches the pixels after it, so the mapping itself runs in raster
    // order; the search it asks is built on the pool.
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
