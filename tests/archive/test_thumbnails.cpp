// Thumbnails: sizing, colouring, PNG data URLs and the batch.

#include <gtest/gtest.h>

#include "archive/blo_archive.h"
#include "archive/thumbnails.h"
#include "base/base64.h"
#include "fixtures.h"
#include "image/png_codec.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// Checks and strips the prefix, then undoes base64 and PNG, so that tests compare pixels and not
// encoded text. A picture that fails to decode is reported here and comes back as a default
// DecodedImage.
image::DecodedImage png_of(const std::string& data_url) {
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(data_url.substr(0, prefix.size()), prefix);
    auto png = base64_decode(data_url.substr(prefix.size()));
    EXPECT_TRUE(png);
    auto decoded = image::decode_image(*png);
    EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error());
    return decoded ? *decoded : image::DecodedImage{};
}

// Gives 1 to 200 and never 0, because index 0 is drawn transparent. Neighbouring pixels in a row
// differ, so reading the wrong source pixel shows up as another colour.
auto gradient = [](uint32_t x, uint32_t y) { return 1 + (x + y) % 200; };

}  // namespace

TEST(ThumbnailSize, ScalingTable) {
    struct Case {
        uint32_t w, h, max, out_w, out_h;
    };
    // The longer side becomes max and the other follows in integer arithmetic: 40 x 10 with max 20
    // gives 20 and 10 * 20 / 40 = 5. For 1000 x 1 with max 10 the division gives 0, which is
    // raised to 1.
    const Case cases[] = {
        {40, 10, 128, 40, 10},  // fits: never scaled up
        {40, 10, 20, 20, 5},
        {10, 40, 20, 5, 20},
        {30, 30, 20, 20, 20},   // equal sides take the height branch
        {20, 20, 20, 20, 20},
        {1000, 1, 10, 10, 1},   // the short side would be 0: drawn 1 pixel wide
        {1, 1000, 10, 1, 10},
        {7, 3, 0, 1, 1},        // maxSize 0: a 1 x 1 picture
    };
    for (const auto& c : cases) {
        ThumbnailSize s = thumbnail_size(c.w, c.h, c.max);
        EXPECT_EQ(s.width, c.out_w) << c.w << "x" << c.h << " max " << c.max;
        EXPECT_EQ(s.height, c.out_h) << c.w << "x" << c.h << " max " << c.max;
    }
}

TEST(ThumbnailSize, NearestNeighbourTakesThePixelUnderTheTopLeftCorner) {
    // 4 x 2 source, pixels numbered 0..7 in the red channel.
    Bytes src(4 * 2 * 4, 0);
    for (int i = 0; i < 8; ++i) src[i * 4] = uint8_t(i);
    // Output columns 0 and 1 read source columns 0 * 4 / 2 = 0 and 1 * 4 / 2 = 2. A pixel takes
    // four bytes, so half[4] is the red byte of the second one.
    Bytes half = scale_nearest_rgba(src, 4, 2, 2, 1);
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[4], 2);
    Bytes three = scale_nearest_rgba(src, 4, 2, 3, 2);  // x * 4 / 3 -> 0, 1, 2
    EXPECT_EQ((Bytes{three[0], three[4], three[8], three[12], three[16], three[20]}), (Bytes{0, 1, 2, 4, 5, 6}));
}

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied first, so that nothing cached from an earlier test's archive can answer for this
        // one.
        clear_blo_cache();
        SpriteSpec s;
        // Frame 2 has no width and so no pixels. Frame 3 has a negative width, which means
        // mirrored: it is stored as indexes 0, 9 and shown as 9, 0.
        s.frames = {frame_of(40, 10, gradient), frame_of(10, 40, gradient), frame_of(0, 3, gradient),
                    frame_of(-2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0 : 9; })};
        SpriteSpec raw;
        raw.no_compression = true;
        raw.frames = {frame_of(2, 1, [](uint32_t x, uint32_t) { return x; })};
        SpriteSpec none;
        archive = dir.file("thumbs.blo");
        write_file(archive, make_blo(2, {{"a.zpk", make_zpk(s)}, {"raw.zpk", make_zpk(raw)}, {"none.zpk", make_zpk(none)},
                                         {"small.zpk", Bytes(20, 0)}}));
    }
    TempDir dir;
    std::string archive;
};

TEST_F(ThumbnailTest, ScaledPictureKeepsTheFrameSizeInTheAnswer) {
    // The limit of 20 shrinks only the PNG, to 20 x 5. The width and height in the answer stay
    // those of the frame, 40 x 10.
    auto t = extract_zpk_thumbnail(archive, "a.zpk", 0, 20);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->width, 40u);
    EXPECT_EQ(t->height, 10u);
    EXPECT_EQ(t->frame_count, 4);
    auto png = png_of(t->data_url);
    EXPECT_EQ(png.width, 20u);
    EXPECT_EQ(png.height, 5u);
    // Pixel (1, 1) of the thumbnail is source pixel (2, 2): index 5, palette (b, g, r) = (5, 250, 2).
    const uint8_t* p = png.rgba.data() + (1 * 20 + 1) * 4;
    // The index comes from the gradient, 1 + (2 + 2) % 200 = 5. The palette holds blue first, so
    // its bytes appear in reverse order in the RGBA picture.
    EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3]}), (Bytes{2, 250, 5, 255}));

    // The upper-case name must still find a.zpk, and a 10 x 40 frame within the limit of 128 keeps
    // its size.
    auto full = extract_zpk_thumbnail(archive, "A.ZPK", 1, 128);
    ASSERT_TRUE(full);
    auto fpng = png_of(full->data_url);
    EXPECT_EQ(fpng.width, 10u);
    EXPECT_EQ(fpng.height, 40u);
}

TEST_F(ThumbnailTest, FrameChoiceEmptyFramesAndTransparency) {
    auto last = extract_zpk_thumbnail(archive, "a.zpk", 99, 64);  // beyond the last: the last frame
    ASSERT_TRUE(last);
    EXPECT_EQ(last->width, 2u);
    auto mirrored = png_of(last->data_url);
    EXPECT_EQ(mirrored.rgba[3], 255);  // mirrored: index 9 comes first
    EXPECT_EQ(mirrored.rgba[7], 0);

    // An empty frame is a success, not an error. Its stored height of 3 is not reported: both
    // sides are 0, while frame_count still covers the whole sprite.
    auto empty = extract_zpk_thumbnail(archive, "a.zpk", 2, 64);
    ASSERT_TRUE(empty);
    EXPECT_EQ(json_encode(*empty).dump(), R"({"data_url":"","width":0,"height":0,"frame_count":4})");

    auto raw = extract_zpk_thumbnail(archive, "raw.zpk", 0, 64);
    ASSERT_TRUE(raw);
    auto rpng = png_of(raw->data_url);
    EXPECT_EQ(rpng.rgba[3], 0);  // index 0 transparent even without compression
    EXPECT_EQ(rpng.rgba[7], 255);
}

TEST_F(ThumbnailTest, ErrorTexts) {
    struct Case {
        std::string path, name, error;
    };
    // Offset of the first frame record, 1153. The sprite without frames ends exactly there, so the
    // same number is both the offset and the data length in the expected message, and the 12 bytes
    // of a record do not fit.
    const uint64_t record = 129 + 1024;
    const Case cases[] = {
        {dir.file("gone.blo"), "a.zpk", "BLO file does not exist: " + dir.file("gone.blo")},
        {archive, "x.zpk", "Entry 'x.zpk' not found in '" + archive + "'"},
        {archive, "small.zpk", "ZPK data too small: 20 bytes for 'small.zpk'"},
        {archive, "none.zpk",
         "Frame info offset " + std::to_string(record) + " + 12 exceeds ZPK data length " + std::to_string(record)},
    };
    for (const auto& c : cases) {
        auto r = extract_zpk_thumbnail(c.path, c.name, 0, 32);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST_F(ThumbnailTest, BatchKeepsRequestOrderAndPerRequestFailures) {
    // The failing request stands in the middle, so a batch that stopped at the first failure or
    // dropped failed entries would lose or shift the third result.
    auto results = extract_zpk_thumbnails_batch(
        {{"first", archive, "a.zpk", 0}, {"second", dir.file("missing.blo"), "a.zpk", 0}, {"third", archive, "raw.zpk", 0}},
        16);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].request_id, "first");
    EXPECT_TRUE(results[0].success);
    EXPECT_EQ(results[0].width, 40u);
    // A failed request has null in its picture fields, which tells it apart from an empty frame
    // with its "" and 0.
    EXPECT_EQ(json_encode(results[1]).dump(),
              R"({"request_id":"second","success":false,"data_url":null,"width":null,"height":null,"frame_count":null,"error":"BLO file does not exist: )" +
                  dir.file("missing.blo") + "\"}");
    EXPECT_TRUE(results[2].success);
    EXPECT_EQ(results[2].error, std::nullopt);
    EXPECT_TRUE(extract_zpk_thumbnails_batch({}, 16).empty());
}
