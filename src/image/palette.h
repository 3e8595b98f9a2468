#pragma once
// Colour reduction of the palette converter: a median-cut palette, mapping pixels to
// palette indices (plain or with Floyd-Steinberg error diffusion) and the clean-up of
// isolated transparent pixels. Every step is deterministic to the bit: the split order,
// the tie-breaks and the integer arithmetic decide which colours a sprite gets.

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_io.h"

namespace morvask::image {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    auto operator<=>(const Rgb&) const = default;
};

using Palette = std::vector<Rgb>;

// The transparency key: palette index 0 when transparency is preserved.
inline constexpr Rgb kTransparencyKey{255, 0, 255};
// Pixels with alpha below this are transparent.
inline constexpr uint8_t kOpaqueAlpha = 128;

// One entry per contributing pixel of an RGBA buffer, in raster order: pure magenta is
// never an entry, and neither is a transparent pixel when transparency is preserved.
std::vector<Rgb> collect_palette_pixels(ByteView rgba, bool preserve_transparency);

// The colour that stands for a box of entries: a majority colour, else for small boxes
// the most frequent (ties: the last in RGB order), else the truncated mean.
Rgb box_colour(std::span<const Rgb> entries);
inline Rgb box_colour(const std::vector<Rgb>& entries) { return box_colour(std::span<const Rgb>(entries)); }

// Exactly `max_colors` entries; with `preserve_transparency` entry 0 is the key.
Palette build_median_cut_palette(ByteView rgba, uint32_t max_colors, bool preserve_transparency);

// Index of the first palette entry at the smallest squared distance; 0 for an empty palette.
uint8_t nearest_palette_index(Rgb colour, const Palette& palette);

// The same answer as nearest_palette_index, found faster: the colour cube is cut into
// 16 x 16 x 16 cells, and each cell keeps the palette entries that can be nearest to some
// colour inside it (an entry whose least distance to the cell exceeds another entry's
// greatest distance to it never is), each distinct colour once at its lowest index, in
// index order, so a scan of the cell's list with a strict "nearer" keeps the lowest index
// on ties. Built once per palette (in parallel on the worker pool), then read-only.
class PaletteSearch {
public:
    explicit PaletteSearch(const Palette& palette);
    uint8_t nearest(Rgb colour) const;

    struct Entry {
        uint8_t r, g, b, index;
    };

private:
    static constexpr int kCellBits = 4;  // cells of 16 values per channel
    static constexpr int kCellsPerSide = 256 >> kCellBits;
    std::vector<uint32_t> cell_start_;  // kCellsPerSide^3 + 1 positions into entries_
    std::vector<Entry> entries_;
};

// One index byte per pixel, rows top to bottom. The plain map runs on the worker pool in
// bands of rows; the dithered one in raster order (each pixel's error reaches the next).
Bytes map_to_palette(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                     bool preserve_transparency);
Bytes map_to_palette_dithered(ByteView rgba, uint32_t width, uint32_t height, const Palette& palette,
                              bool preserve_transparency);

// Index-0 pixels whose neighbourhood of radius `radius` (read as signed 32-bit) is more
// than half non-zero become index 1. Decisions read the image as it was before.
Bytes clean_isolated_transparency(ByteView indices, uint32_t width, uint32_t height, uint32_t radius);

}  // namespace morvask::image
