#include "image/palette.h"

#include <sys/mman.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <type_traits>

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

// An uninitialised array of `count` trivially copyable T in memory mapped for it alone.
// Large arrays ask for transparent huge pages: filling fresh memory costs a page fault per
// 4 KiB page otherwise, which on virtual machines takes longer than the sort itself.
template <class T>
class LargeBuffer {
public:
    explicit LargeBuffer(size_t count) : count_(count) {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t bytes = std::max<size_t>(count * sizeof(T), 1);
        if (bytes < kHugePage) {
            data_ = static_cast<T*>(::operator new(bytes));
            return;
        }
        // Map one huge page more than needed and keep the aligned part.
        mapped_ = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* raw = ::mmap(nullptr, mapped_ + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) ::munmap(raw, aligned - start);
        if (const size_t tail = start + kHugePage - aligned) ::munmap(reinterpret_cast<void*>(aligned + mapped_), tail);
        data_ = reinterpret_cast<T*>(aligned);
        (void)::madvise(data_, mapped_, MADV_HUGEPAGE);  // a hint: without it the buffer works the same
    }
    ~LargeBuffer() {
        if (mapped_) ::munmap(data_, mapped_);
        else ::operator delete(data_);
    }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    T* data() { return data_; }
    size_t size() const { return count_; }

private:
    static constexpr size_t kHugePage = size_t(2) << 20;
    T* data_ = nullptr;
    size_t count_ = 0;
    size_t mapped_ = 0;
};

// Writes the palette entries of `rgba` (see collect_palette_pixels) to `out`, which holds
// one per pixel; answers how many there are.
size_t collect_entries(ByteView rgba, bool preserve_transparency, Rgb* out) {
    size_t kept = 0;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const Rgb c{rgba[i], rgba[i + 1], rgba[i + 2]};
        const bool skipped = c == kTransparencyKey || (preserve_transparency && rgba[i + 3] < kOpaqueAlpha);
        out[kept] = c;
        kept += skipped ? 0 : 1;
    }
    return kept;
}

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

    void merge(const ChannelBounds& other) {
        lo_r = std::min(lo_r, other.lo_r);
        hi_r = std::max(hi_r, other.hi_r);
        lo_g = std::min(lo_g, other.lo_g);
        hi_g = std::max(hi_g, other.hi_g);
        lo_b = std::min(lo_b, other.lo_b);
        hi_b = std::max(hi_b, other.hi_b);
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
// values in order) and answers its lower and upper halves. The run's own range of `scratch`
// is used, so runs that do not overlap can be split at the same time.
std::pair<Box, Box> split_box(Rgb* all, const Box& box, Rgb* scratch) {
    const int which = split_channel(box);
    Rgb* run = all + box.begin;
    Rgb* sorted = scratch + box.begin;
    const size_t n = box.size();
    std::array<size_t, 257> start{};
    for (size_t i = 0; i < n; ++i) ++start[size_t(channel(run[i], which)) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (size_t i = 0; i < n; ++i) sorted[start[channel(run[i], which)]++] = run[i];
    // The copy back also measures both halves, so the run is read once more, not three times.
    const size_t half = n / 2;
    ChannelBounds lower, upper;
    for (size_t k = 0; k < half; ++k) lower.add(run[k] = sorted[k]);
    for (size_t k = half; k < n; ++k) upper.add(run[k] = sorted[k]);
    return {lower.box(box.begin, box.begin + half), upper.box(box.begin + half, box.end)};
}

// Runs at least this long are split on the worker pool, in chunks of kSplitChunk entries.
constexpr size_t kParallelSplitMin = size_t(1) << 16;
constexpr size_t kSplitChunk = size_t(1) << 14;

// split_box on the worker pool, with the same result: each chunk counts its values, an
// entry's place is the count of smaller values plus the count of its value in earlier
// chunks plus its rank within its own chunk, so equal values keep their order.
std::pair<Box, Box> split_box_parallel(Rgb* all, const Box& box, Rgb* scratch) {
    const int which = split_channel(box);
    const size_t n = box.size();
    const size_t chunks = (n + kSplitChunk - 1) / kSplitChunk;
    Rgb* run = all + box.begin;
    Rgb* sorted = scratch + box.begin;
    auto each_chunk = [&](auto&& body) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, chunks, 1), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t c = range.begin(); c != range.end(); ++c) body(c, c * kSplitChunk, std::min(n, (c + 1) * kSplitChunk));
        });
    };
    std::vector<std::array<size_t, 256>> next(chunks);
    each_chunk([&](size_t c, size_t begin, size_t end) {
        std::array<size_t, 256> counts{};
        for (size_t i = begin; i < end; ++i) ++counts[channel(run[i], which)];
        next[c] = counts;
    });
    size_t position = 0;
    for (size_t value = 0; value < 256; ++value)
        for (size_t c = 0; c < chunks; ++c) {
            const size_t count = next[c][value];
            next[c][value] = position;
            position += count;
        }
    each_chunk([&](size_t c, size_t begin, size_t end) {
        std::array<size_t, 256> place = next[c];
        for (size_t i = begin; i < end; ++i) sorted[place[channel(run[i], which)]++] = run[i];
    });
    const size_t half = n / 2;
    std::vector<ChannelBounds> lower(chunks), upper(chunks);
    each_chunk([&](size_t c, size_t begin, size_t end) {
        ChannelBounds low, high;
        for (size_t k = begin; k < std::min(end, half); ++k) low.add(run[k] = sorted[k]);
        for (size_t k = std::max(begin, half); k < end; ++k) high.add(run[k] = sorted[k]);
        lower[c] = low;
        upper[c] = high;
    });
    for (size_t c = 1; c < chunks; ++c) {
        lower[0].merge(lower[c]);
        upper[0].merge(upper[c]);
    }
    return {lower[0].box(box.begin, box.begin + half), upper[0].box(box.begin + half, box.end)};
}

std::pair<Box, Box> split_any_box(Rgb* all, const Box& box, Rgb* scratch) {
    return box.size() >= kParallelSplitMin ? split_box_parallel(all, box, scratch) : split_box(all, box, scratch);
}

// The boxes of the first levels of splitting (at most kPresplitDepth, fewer for small
// palettes), split ahead on the worker pool whether or not the cut will take them, stored as a complete binary tree (children of node
// i at 2i + 1 and 2i + 2). A split depends only on its own run, and a run is rearranged only
// by the splits of its own box and its ancestors, so a split made ahead is the one the cut
// would make; a box split ahead that the cut keeps whole has its run reordered, which leaves
// its colour unchanged.
constexpr int kPresplitDepth = 9;

struct SplitTree {
    int depth = 0;
    std::vector<Box> boxes;
    std::vector<uint8_t> split;  // whether node i's children are filled in
};

void presplit(Rgb* all, Rgb* scratch, SplitTree& tree, size_t node, int depth) {
    const Box& box = tree.boxes[node];
    if (depth == tree.depth || box.size() < 2) return;
    auto [lower, upper] = split_any_box(all, box, scratch);
    tree.boxes[2 * node + 1] = lower;
    tree.boxes[2 * node + 2] = upper;
    tree.split[node] = 1;
    tbb::parallel_invoke([&] { presplit(all, scratch, tree, 2 * node + 1, depth + 1); },
                         [&] { presplit(all, scratch, tree, 2 * node + 2, depth + 1); });
}

}  // namespace

std::vector<Rgb> collect_palette_pixels(ByteView rgba, bool preserve_transparency) {
    std::vector<Rgb> entries(rgba.size() / 4);
    entries.resize(collect_entries(rgba, preserve_transparency, entries.data()));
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
    LargeBuffer<Rgb> entries(rgba.size() / 4);
    const size_t entry_count = collect_entries(rgba, preserve_transparency, entries.data());

    std::vector<Box> boxes;
    if (entry_count > 0 && target > 0) {
        LargeBuffer<Rgb> scratch(entry_count);
        SplitTree tree;
        tree.depth = std::min(kPresplitDepth, int(std::bit_width(target)) + 1);
        const size_t tree_nodes = (size_t(2) << tree.depth) - 1;
        tree.boxes.resize(tree_nodes);
        tree.split.resize(tree_nodes);
        tree.boxes[0] = make_box(entries.data(), 0, entry_count);
        if (target > 1) presplit(entries.data(), scratch.data(), tree, 0, 0);
        // Each box with its node in the tree; kNoNode below the tree.
        constexpr size_t kNoNode = std::numeric_limits<size_t>::max();
        std::vector<size_t> nodes;
        boxes.push_back(tree.boxes[0]);
        nodes.push_back(0);
        while (boxes.size() < target) {
            size_t chosen = boxes.size();
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].size() < 2) continue;
                // ">=": on equal range sums the later box wins.
                if (chosen == boxes.size() || boxes[i].range_sum >= boxes[chosen].range_sum) chosen = i;
            }
            if (chosen == boxes.size()) break;
            const Box box = boxes[chosen];
            const size_t node = nodes[chosen];
            boxes.erase(boxes.begin() + long(chosen));
            nodes.erase(nodes.begin() + long(chosen));
            if (node != kNoNode && tree.split[node]) {
                boxes.push_back(tree.boxes[2 * node + 1]);
                boxes.push_back(tree.boxes[2 * node + 2]);
                nodes.push_back(2 * node + 1);
                nodes.push_back(2 * node + 2);
                continue;
            }
            auto [lower, upper] = split_any_box(entries.data(), box, scratch.data());
            boxes.push_back(lower);
            boxes.push_back(upper);
            nodes.push_back(kNoNode);
            nodes.push_back(kNoNode);
        }
    }

    Palette palette(max_colors);
    if (t == 1 && max_colors > 0) palette[0] = kTransparencyKey;
    const size_t coloured = std::min(boxes.size(), target);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, coloured, 1), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i != range.end(); ++i)
            palette[t + i] = box_colour(std::span<const Rgb>(entries.data() + boxes[i].begin, boxes[i].size()));
    });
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
