#include "image/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace morvask::image {
namespace {

Bytes rgba_of(const std::vector<Rgb>& colours, uint8_t alpha = 255) {
    Bytes out;
    for (const Rgb& c : colours) out.insert(out.end(), {c.r, c.g, c.b, alpha});
    return out;
}

Rgb grey(uint8_t v) { return {v, v, v}; }

TEST(MedianCut, GreyRampOfSixteenColoursKeepsTheSplitOrder) {
    std::vector<Rgb> ramp;
    for (int v = 0; v < 256; ++v) ramp.push_back(grey(uint8_t(v)));
    Palette palette = build_median_cut_palette(rgba_of(ramp), 16, false);
    const uint8_t expected[16] = {167, 183, 135, 151, 231, 247, 199, 215, 39, 55, 7, 23, 103, 119, 71, 87};
    ASSERT_EQ(palette.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i], grey(expected[i])) << i;
}

TEST(MedianCut, SplitChannelFollowsTheWidestRangeWithItsTies) {
    struct Case { const char* name; std::vector<Rgb> pixels; Palette expected; };
    const Case cases[] = {
        // Ranges 40/40/40: red.
        {"red", {{0, 0, 0}, {10, 30, 30}, {30, 10, 40}, {40, 40, 10}}, {{10, 30, 30}, {40, 40, 10}}},
        // Ranges 10/40/40: green (blue must be strictly wider).
        {"green", {{0, 0, 0}, {2, 30, 30}, {7, 10, 40}, {10, 40, 10}}, {{7, 10, 40}, {10, 40, 10}}},
        // Ranges 10/30/40: blue.
        {"blue", {{0, 0, 0}, {2, 22, 30}, {7, 8, 40}, {10, 30, 10}}, {{10, 30, 10}, {7, 8, 40}}},
    };
    for (const auto& c : cases) EXPECT_EQ(build_median_cut_palette(rgba_of(c.pixels), 2, false), c.expected) << c.name;
}

TEST(MedianCut, EqualRangeSumsSplitTheLaterBox) {
    Palette palette = build_median_cut_palette(rgba_of({grey(0), grey(10), grey(100), grey(110)}), 3, false);
    EXPECT_EQ(palette, (Palette{grey(10), grey(100), grey(110)}));
}

TEST(MedianCut, SameColourBoxesStillSplitIntoDuplicates) {
    Palette palette = build_median_cut_palette(rgba_of({grey(9), grey(9), grey(9), grey(9)}), 4, false);
    EXPECT_EQ(palette, (Palette{grey(9), grey(9), grey(9), grey(9)}));
}

TEST(BoxColour, MajorityMostFrequentOrMean) {
    EXPECT_EQ(box_colour({{10, 0, 0}, {0, 200, 0}}), (Rgb{10, 0, 0}));
    const Rgb a{1, 2, 3}, b{200, 100, 50}, c{90, 91, 92};
    EXPECT_EQ(box_colour({a, b, a, a, c, a}), a);  // 4 of 6 is a majority
    // 3 of 6 is not: the truncated mean of (1,2,3)x3 and (200,100,50),(90,91,92),(90,91,92).
    EXPECT_EQ(box_colour({a, b, a, c, a, c}), (Rgb{uint8_t((3 + 200 + 180) / 6), uint8_t((6 + 100 + 182) / 6),
                                                   uint8_t((9 + 50 + 184) / 6)}));
    // Five entries without a majority: the most frequent; on a tie the later in RGB order.
    EXPECT_EQ(box_colour({a, b, b, c, c}), b);
    EXPECT_EQ(box_colour({a, a, b, c, c}), c);
    EXPECT_EQ(box_colour({a, c, b, a, a, c}), (Rgb{uint8_t((3 + 200 + 180) / 6), uint8_t((6 + 100 + 182) / 6),
                                                   uint8_t((9 + 50 + 184) / 6)}));
    EXPECT_EQ(box_colour({c}), c);
}

TEST(MedianCut, TransparencyKeyAndExcludedPixels) {
    // Fully transparent: magenta followed by black, every pixel maps to 0.
    Bytes clear = rgba_of({grey(50), grey(60)}, 0);
    Palette palette = build_median_cut_palette(clear, 4, true);
    EXPECT_EQ(palette, (Palette{kTransparencyKey, {}, {}, {}}));
    EXPECT_EQ(map_to_palette(clear, 2, 1, palette, true), (Bytes{0, 0}));

    // max_colors 1 with transparency: only the key, and opaque pixels map to it too.
    Bytes opaque = rgba_of({grey(50), grey(60)});
    palette = build_median_cut_palette(opaque, 1, true);
    EXPECT_EQ(palette, (Palette{kTransparencyKey}));
    EXPECT_EQ(map_to_palette(opaque, 2, 1, palette, true), (Bytes{0, 0}));

    // Opaque magenta is never an entry, but maps to the key.
    Bytes with_magenta = rgba_of({kTransparencyKey, grey(80)});
    palette = build_median_cut_palette(with_magenta, 3, true);
    EXPECT_EQ(palette, (Palette{kTransparencyKey, grey(80), {}}));
    EXPECT_EQ(map_to_palette(with_magenta, 2, 1, palette, true), (Bytes{0, 1}));

    // Alpha 128 is opaque, 127 transparent.
    Bytes edge = {80, 80, 80, 128, 80, 80, 80, 127};
    EXPECT_EQ(collect_palette_pixels(edge, true).size(), 1u);
    EXPECT_EQ(collect_palette_pixels(edge, false).size(), 2u);
    EXPECT_EQ(map_to_palette(edge, 2, 1, palette, true), (Bytes{1, 0}));
}

TEST(NearestColour, FirstSmallestDistanceOverEveryEntry) {
    Palette palette = {grey(10), grey(20), grey(20), {}};
    EXPECT_EQ(nearest_palette_index(grey(15), palette), 0);  // tie: the first
    EXPECT_EQ(nearest_palette_index(grey(19), palette), 1);
    EXPECT_EQ(nearest_palette_index(grey(2), palette), 3);   // unfilled black entries take part
    EXPECT_EQ(nearest_palette_index(grey(2), Palette{}), 0);
}

// The pruned search must give the literal scan's answer, ties included.
TEST(NearestColour, FastSearchAgreesWithTheLiteralScan) {
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (int round = 0; round < 20; ++round) {
        Palette palette(size_t(1 + next() % 256));
        // Coarse values make equal distances and duplicate entries common.
        for (auto& c : palette) c = round % 2 ? Rgb{uint8_t(next() & 0xF0), uint8_t(next() & 0xF0), uint8_t(next() & 0xF0)}
                                              : Rgb{next(), next(), next()};
        PaletteSearch search(palette);
        for (int i = 0; i < 3000; ++i) {
            Rgb colour{next(), next(), next()};
            ASSERT_EQ(search.nearest(colour), nearest_palette_index(colour, palette)) << round << " " << i;
        }
    }
    EXPECT_EQ(PaletteSearch(Palette{}).nearest(grey(3)), 0);
}

// A palette that maps every grey to itself, except that 95..104 are all grey 105: a
// pixel of 100 maps to index 95 with an error of -5, and its neighbours show the shares.
TEST(FloydSteinberg, NegativeErrorSharesTruncateTowardZero) {
    Palette palette;
    for (int k = 0; k < 256; ++k) palette.push_back(grey(uint8_t(k >= 95 && k <= 104 ? 105 : k)));
    Bytes rgba = rgba_of({grey(200), grey(100), grey(200), grey(200), grey(200), grey(200)});
    Bytes indices = map_to_palette_dithered(rgba, 3, 2, palette, false);
    // -5 gives -2 (7/16) right, 0 (3/16) below-left, -1 (5/16) below, 0 (1/16) below-right.
    EXPECT_EQ(indices, (Bytes{200, 95, 198, 200, 199, 200}));
    EXPECT_EQ(map_to_palette(rgba, 3, 2, palette, false), (Bytes{200, 95, 200, 200, 200, 200}));
}

TEST(FloydSteinberg, TransparentPixelsDropTheirErrorAndValuesClamp) {
    Palette palette = {kTransparencyKey, grey(0), grey(255)};
    // The middle pixel is transparent: the error of the first does not pass through it.
    Bytes rgba = {100, 100, 100, 255, 10, 10, 10, 0, 130, 130, 130, 255};
    EXPECT_EQ(map_to_palette_dithered(rgba, 3, 1, palette, true), (Bytes{1, 0, 2}));
    // Without the transparent pixel the error of 100 pushes the next pixel up.
    Bytes chained = {100, 100, 100, 255, 100, 100, 100, 255};
    EXPECT_EQ(map_to_palette_dithered(chained, 2, 1, palette, true), (Bytes{1, 2}));
}

// A gradient with noise, a transparent corner and scattered half-transparent pixels, wide
// and tall enough to span several row bands and wavefront blocks.
Bytes banded_fixture(uint32_t w, uint32_t h, uint32_t seed) {
    Bytes out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            uint8_t* p = &out[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(std::clamp(int((x * 255) / w) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int((y * 255) / h) - noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(((x ^ y) * 7) & 255) + noise / 2, 0, 255));
            p[3] = (x < w / 5 && y < h / 4) ? 0 : ((x + y) % 17 == 0 ? 100 : 255);
        }
    return out;
}

uint64_t fnv1a(const Bytes& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The palette and both mappings (computed on the worker pool) give exactly the bytes of the
// single-threaded pass in raster order, pinned here by their digests.
TEST(PaletteConversion, ParallelMappingKeepsTheRasterOrderBytes) {
    struct Case {
        uint32_t colours;
        bool transparency;
        uint64_t palette, plain, dithered;
    };
    const Case cases[] = {
        {256, true, 0xc1e51946578bb674ull, 0x4de51edb469efbacull, 0x2c762b7c108fade3ull},
        {256, false, 0xed7bdfe93dbf3187ull, 0x58c9767c0016d4f7ull, 0xd7d490d9cc375470ull},
        {16, true, 0x99956ad2ae4e34f3ull, 0xb18571708b9b3560ull, 0xec54495a28d303aaull},
        {16, false, 0xa119633e299b95e6ull, 0x91d2a499aff2bb44ull, 0x69ce1040f25f1c67ull},
        {2, true, 0x19015df36d00f82bull, 0xc0f3fe4a3c4f9491ull, 0x1ba7e828bb9cf71dull},
        {2, false, 0x31bf5c8abaf2ba12ull, 0x98b12ab5ad437d82ull, 0x77a4923369943edfull},
    };
    const uint32_t w = 300, h = 200;
    const Bytes image = banded_fixture(w, h, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + (c.transparency ? " with transparency" : ""));
        const Palette palette = build_median_cut_palette(image, c.colours, c.transparency);
        Bytes palette_bytes;
        for (const Rgb& entry : palette) palette_bytes.insert(palette_bytes.end(), {entry.r, entry.g, entry.b});
        EXPECT_EQ(fnv1a(palette_bytes), c.palette);
        EXPECT_EQ(fnv1a(map_to_palette(image, w, h, palette, c.transparency)), c.plain);
        EXPECT_EQ(fnv1a(map_to_palette_dithered(image, w, h, palette, c.transparency)), c.dithered);
    }
    // Degenerate shapes: nothing to map, one column, one row.
    const Palette palette = build_median_cut_palette(image, 16, true);
    EXPECT_TRUE(map_to_palette_dithered(ByteView(), 0, 0, palette, true).empty());
    EXPECT_TRUE(map_to_palette(ByteView(), 0, 5, palette, true).empty());
    const Bytes column = banded_fixture(1, 70, 3), row = banded_fixture(150, 1, 3);
    EXPECT_EQ(map_to_palette_dithered(column, 1, 70, palette, false).size(), 70u);
    EXPECT_EQ(map_to_palette_dithered(row, 150, 1, palette, false).size(), 150u);
}

// Few values per channel in red and green, so most entries tie on a split channel and only
// their order decides which half they join.
Bytes coarse_fixture(uint32_t w, uint32_t h, uint32_t seed) {
    Bytes out(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i * 4] = uint8_t((seed >> 24) & 0xE0);
        out[i * 4 + 1] = uint8_t((seed >> 16) & 0xC0);
        out[i * 4 + 2] = uint8_t(seed >> 8);
        out[i * 4 + 3] = 255;
    }
    return out;
}

// Pictures large enough that the first splits run on the worker pool and the upper levels
// are split ahead of the cut: the palettes are the ones the one-box-at-a-time cut gives,
// pinned by their digests (a misplaced tie or a box split ahead from a stale run changes them).
TEST(MedianCut, LargePicturesGiveTheSerialCutsPalette) {
    struct Case {
        int fixture;
        uint32_t colours;
        bool transparency;
        uint64_t digest;
    };
    const Case cases[] = {
        {0, 256, true, 0x486f00eea9d5e483ull}, {0, 256, false, 0x39beb059f1b28f05ull},
        {0, 16, true, 0xdadcf8b750a82da3ull},  {0, 16, false, 0x52ff0f02aefbc780ull},
        {0, 2, true, 0x18f75cf36cf8a1f3ull},   {0, 2, false, 0x66a817a1c88c76cfull},
        {1, 256, true, 0x417b39b74140aec4ull}, {1, 256, false, 0x6247033d8a84b988ull},
        {1, 16, true, 0xeb66323f90cf800cull},  {1, 16, false, 0x65788d709fd09568ull},
        {1, 2, true, 0xf26fc3eecf6f6399ull},   {1, 2, false, 0x870b32173d6f47b3ull},
    };
    const Bytes images[2] = {banded_fixture(640, 512, 11), coarse_fixture(512, 400, 5)};
    for (const Case& c : cases) {
        SCOPED_TRACE("fixture " + std::to_string(c.fixture) + ", " + std::to_string(c.colours) +
                     (c.transparency ? " with transparency" : ""));
        const Palette palette = build_median_cut_palette(images[c.fixture], c.colours, c.transparency);
        ASSERT_EQ(palette.size(), c.colours);
        Bytes palette_bytes;
        for (const Rgb& entry : palette) palette_bytes.insert(palette_bytes.end(), {entry.r, entry.g, entry.b});
        EXPECT_EQ(fnv1a(palette_bytes), c.digest);
    }
}

TEST(CleanIsolatedTransparency, CountsInBoundsNeighboursAgainstTheOriginal) {
    // 3x3 with b = 1. Corner (0,0) has 3 neighbours: 2 opaque is enough.
    Bytes corner = {0, 5, 0,
                    5, 0, 0,
                    0, 0, 0};
    Bytes cleaned = clean_isolated_transparency(corner, 3, 3, 1);
    EXPECT_EQ(cleaned[0], 1);
    // Centre (1,1) has 8 neighbours with 2 opaque: stays.
    EXPECT_EQ(cleaned[4], 0);

    Bytes inner = {5, 5, 5,
                   5, 0, 0,
                   0, 0, 0};
    EXPECT_EQ(clean_isolated_transparency(inner, 3, 3, 1)[4], 0);  // 4 of 8 is not enough
    inner[5] = 7;
    EXPECT_EQ(clean_isolated_transparency(inner, 3, 3, 1)[4], 1);  // 5 of 8

    // No cascade: decisions read the original, so a changed pixel does not count.
    Bytes no_cascade = {5, 5, 0,
                        5, 0, 0};
    EXPECT_EQ(clean_isolated_transparency(no_cascade, 3, 2, 1), (Bytes{5, 5, 0, 5, 1, 0}));
}

TEST(CleanIsolatedTransparency, RadiusZeroNegativeOrHuge) {
    Bytes image = {0, 9, 9, 9};
    EXPECT_EQ(clean_isolated_transparency(image, 2, 2, 0), image);
    EXPECT_EQ(clean_isolated_transparency(image, 2, 2, 0x80000000u), image);
    // A radius far beyond the image counts the same pixels as one that just covers it.
    EXPECT_EQ(clean_isolated_transparency(image, 2, 2, 0x7FFFFFFFu), (Bytes{1, 9, 9, 9}));
    EXPECT_EQ(clean_isolated_transparency(image, 2, 2, 1), (Bytes{1, 9, 9, 9}));
}

// The summed-area shortcut against the literal neighbourhood count.
TEST(CleanIsolatedTransparency, MatchesTheDirectCountOnARandomImage) {
    const uint32_t w = 23, h = 17;
    Bytes image(w * h);
    uint32_t seed = 12345;
    for (auto& v : image) {
        seed = seed * 1103515245 + 12345;
        v = (seed >> 16) % 3 == 0 ? 0 : uint8_t((seed >> 8) % 5);
    }
    for (int32_t b : {1, 2, 3, 7}) {
        Bytes expected = image;
        for (int32_t y = 0; y < int32_t(h); ++y)
            for (int32_t x = 0; x < int32_t(w); ++x) {
                if (image[y * w + x] != 0) continue;
                int total = 0, opaque = 0;
                for (int32_t dy = -b; dy <= b; ++dy)
                    for (int32_t dx = -b; dx <= b; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        int32_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= int32_t(w) || ny >= int32_t(h)) continue;
                        ++total;
                        opaque += image[ny * w + nx] != 0;
                    }
                if (opaque > total / 2) expected[y * w + x] = 1;
            }
        EXPECT_EQ(clean_isolated_transparency(image, w, h, uint32_t(b)), expected) << b;
    }
}

}  // namespace
}  // namespace morvask::image
