#include "image/seamless_blend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvask::image {
namespace {

Bytes image_of(uint32_t w, uint32_t h, auto colour) {
    Bytes out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            auto c = colour(x, y);
            std::copy(c.begin(), c.end(), &out[(size_t(y) * w + x) * 4]);
        }
    return out;
}

const uint8_t* at(const Bytes& image, uint32_t w, uint32_t x, uint32_t y) { return &image[(size_t(y) * w + x) * 4]; }

TEST(BlendChannel, RoundsHalvesAwayFromZeroAndClamps) {
    EXPECT_EQ(blend_channel(11, 40, 0.5f), 26);    // 25.5
    EXPECT_EQ(blend_channel(255, 26, 0.5f), 141);  // 140.5
    EXPECT_EQ(blend_channel(10, 20, 0.0f), 10);
    EXPECT_EQ(blend_channel(200, 250, 3.0f), 255);
    EXPECT_EQ(blend_channel(10, 200, -1.0f), 0);
    EXPECT_EQ(blend_channel(100, 50, -0.5f), 125);  // pushed away from the other side
}

// Red varies by row, green by column: the row pass moves red, the column pass green.
TEST(SeamlessBlend, FourByFourWithBandTwo) {
    const uint8_t rows[4] = {0, 11, 40, 255};
    const uint8_t cols[4] = {100, 3, 50, 201};
    Bytes image = image_of(4, 4, [&](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 4>{rows[y], cols[x], 7, uint8_t(13 * x + y)};
    });
    ASSERT_TRUE(apply_seamless_blend(image, 4, 4, 2, 1.0f));
    const uint8_t rows_after[4] = {0, 26, 40, 141};
    const uint8_t cols_after[4] = {100, 27, 50, 114};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t* p = at(image, 4, x, y);
            EXPECT_EQ(p[0], rows_after[y]) << x << "," << y;
            EXPECT_EQ(p[1], cols_after[x]) << x << "," << y;
            EXPECT_EQ(p[2], 7);
            EXPECT_EQ(p[3], uint8_t(13 * x + y));
        }
}

TEST(SeamlessBlend, BandOfOneOrZeroChangesNothing) {
    Bytes image = image_of(5, 3, [](uint32_t x, uint32_t y) { return std::array<uint8_t, 4>{uint8_t(x * 40), uint8_t(y * 90), 3, 9}; });
    for (uint32_t bw : {0u, 1u}) {
        Bytes copy = image;
        ASSERT_TRUE(apply_seamless_blend(copy, 5, 3, bw, 7.5f));
        EXPECT_EQ(copy, image);
    }
}

TEST(SeamlessBlend, BufferChecksAndLimits) {
    Bytes image(4 * 4 * 4 + 3, 50);
    image[64] = 1;
    image[66] = 3;
    ASSERT_TRUE(apply_seamless_blend(image, 4, 4, 3, 1.0f));
    EXPECT_EQ(image[64], 1);  // bytes past the image come back as they were
    EXPECT_EQ(image[66], 3);

    Bytes short_buffer(4 * 4 * 4 - 1, 0);
    auto refused = apply_seamless_blend(short_buffer, 4, 4, 2, 1.0f);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Failed to create image buffer");
    Bytes any(8, 0);
    EXPECT_EQ(apply_seamless_blend(any, 0x80000000u, 0x80000000u, 2, 1.0f).error(), "Failed to create image buffer");

    // Bands wider than the image, or an image empty on one side only, are refused.
    Bytes small(4 * 3 * 4, 0);
    EXPECT_FALSE(apply_seamless_blend(small, 4, 3, 4, 1.0f));
    EXPECT_FALSE(apply_seamless_blend(small, 0, 3, 2, 1.0f));
    EXPECT_FALSE(apply_seamless_blend(small, 4, 0, 2, 1.0f));
    EXPECT_TRUE(apply_seamless_blend(small, 4, 3, 3, 1.0f));
    EXPECT_TRUE(apply_seamless_blend(small, 0, 0, 2, 1.0f));
    // A band that is negative as a signed value leaves the image as it is.
    EXPECT_TRUE(apply_seamless_blend(small, 4, 3, 0x80000000u, 1.0f));
}

TEST(Neighbourhood, WrapsAndTruncates) {
    // 3x3 with red summing to 1023 over the 8 neighbours of the centre.
    Bytes image = image_of(3, 3, [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x == 1 && y == 1 ? 0 : (x == 0 && y == 0 ? 127 : 128)), 0, 0, 9};
    });
    EXPECT_EQ(sample_neighbourhood_average(image, 3, 3, 1, 1, 1), (std::array<uint8_t, 4>{127, 0, 0, 255}));
    // At a corner the neighbourhood wraps to the far side: the same eight pixels.
    Bytes ramp = image_of(3, 3, [](uint32_t x, uint32_t y) { return std::array<uint8_t, 4>{uint8_t(10 * (3 * y + x)), 0, 0, 1}; });
    EXPECT_EQ(sample_neighbourhood_average(ramp, 3, 3, 0, 0, 1)[0], (360 - 0) / 8);
    EXPECT_EQ(sample_neighbourhood_average(ramp, 3, 3, 2, 1, 0), (std::array<uint8_t, 4>{50, 0, 0, 1}));
}

TEST(Brush, RadiusTwoTouchesThirteenPixelsWithZeroWeightAtTheRim) {
    // A busy pattern, so a pixel with a non-zero weight changes.
    auto make = [] {
        return image_of(9, 9, [](uint32_t x, uint32_t y) {
            return std::array<uint8_t, 4>{uint8_t((x * 31 + y * 17) % 251), uint8_t((x * 7 + y * 101) % 253), 0, 77};
        });
    };
    Bytes before = make();
    Bytes after = make();
    ASSERT_TRUE(apply_brush_blend(after, 9, 9, 4, 4, 2, 1.0f));
    int changed = 0;
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            const int dx = int(x) - 4, dy = int(y) - 4;
            const bool inner = dx * dx + dy * dy < 4;
            const bool differs = !std::equal(at(before, 9, x, y), at(before, 9, x, y) + 4, at(after, 9, x, y));
            if (!inner) {
                EXPECT_FALSE(differs) << x << "," << y;  // rim (weight 0) and outside stay
            }
            changed += differs;
            EXPECT_EQ(at(after, 9, x, y)[3], 77);
        }
    EXPECT_GT(changed, 0);
    EXPECT_LE(changed, 9);

    Bytes flat = image_of(9, 9, [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x == 4 && y == 4 ? 200 : 40), 0, 0, 5};
    });
    ASSERT_TRUE(apply_brush_blend(flat, 9, 9, 4, 4, 1, 1.0f));
    // Radius 1: (4,3), (3,4) and (5,4), (4,5) get weight 0; the centre gets 1 and becomes
    // the mean of its 48 neighbours, all 40.
    EXPECT_EQ(at(flat, 9, 4, 4)[0], 40);
    EXPECT_EQ(at(flat, 9, 4, 3)[0], 40);
}

TEST(Brush, CentresOffTheImage) {
    auto make = [] {
        return image_of(6, 6, [](uint32_t x, uint32_t y) { return std::array<uint8_t, 4>{uint8_t(x * 40), uint8_t(y * 40), 0, 255}; });
    };
    Bytes image = make();
    // More than r outside: nothing changes, including a centre that would wrap in 32 bits.
    for (auto [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{20, 2}, {2, 20}, {0xFFFFFFFFu, 2}, {2, 0xFFFFFFFEu}}) {
        ASSERT_TRUE(apply_brush_blend(image, 6, 6, x, y, 2, 1.0f));
        EXPECT_EQ(image, make()) << x << "," << y;
    }
    // Just outside the right edge: only the part of the disc inside changes.
    ASSERT_TRUE(apply_brush_blend(image, 6, 6, 6, 3, 3, 1.0f));
    EXPECT_NE(image, make());
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_TRUE(std::equal(at(image, 6, x, y), at(image, 6, x, y) + 4, at(make(), 6, x, y)));
}

TEST(Brush, StrokeOnAOnePixelStripWrapsOntoItsOwnColumn) {
    Bytes strip = image_of(1, 5, [](uint32_t, uint32_t y) { return std::array<uint8_t, 4>{uint8_t(y * 50), 0, 0, 255}; });
    Bytes expected = strip;
    // Centre (0,2) with radius 1 and n = 1: neighbours are rows 1..3 of column 0, three
    // times each minus the pixel itself: (50*3 + 100*2 + 150*3) / 8 = 100.
    ASSERT_TRUE(apply_brush_stroke_batch(strip, 1, 5, {{0, 2}}, 1, 1.0f));
    EXPECT_EQ(strip[2 * 4], 100);
    Bytes unchanged = expected;
    ASSERT_TRUE(apply_brush_stroke_batch(unchanged, 1, 5, {}, 0, 1.0f));
    EXPECT_EQ(unchanged, expected);
}

TEST(Brush, BufferAndRadiusLimits) {
    Bytes image(3 * 3 * 4 + 2, 9);
    ASSERT_TRUE(apply_brush_blend(image, 3, 3, 1, 1, 2, 0.5f));
    EXPECT_EQ(image[36], 9);
    Bytes short_buffer(3 * 3 * 4 - 1, 9);
    EXPECT_EQ(apply_brush_blend(short_buffer, 3, 3, 1, 1, 2, 0.5f).error(), "Failed to create image buffer");
    EXPECT_EQ(apply_brush_stroke_batch(short_buffer, 3, 3, {{1, 1}}, 2, 0.5f).error(), "Failed to create image buffer");
    for (uint32_t radius : {0u, kMaxBrushRadius + 1, 0xFFFFFFFFu}) {
        auto refused = apply_brush_blend(image, 3, 3, 1, 1, radius, 1.0f);
        ASSERT_FALSE(refused) << radius;
        EXPECT_EQ(refused.error().rfind("Failed to apply brush: radius must be between 1 and 32767", 0), 0u);
        EXPECT_FALSE(apply_brush_stroke_batch(image, 3, 3, {{1, 1}}, radius, 1.0f));
    }
    // The largest radius costs no more than the image itself.
    ASSERT_TRUE(apply_brush_blend(image, 3, 3, 1, 1, kMaxBrushRadius, 1.0f));
    // Images smaller than the neighbourhood wrap onto themselves.
    Bytes tiny(2 * 2 * 4, 60);
    ASSERT_TRUE(apply_brush_blend(tiny, 2, 2, 0, 0, 2, 1.0f));
    EXPECT_EQ(tiny[0], 60);
}

}  // namespace
}  // namespace morvask::image
