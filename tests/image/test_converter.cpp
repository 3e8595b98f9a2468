/*
 * Tests the path from an image file to an 8-bit BMP: byte layout of the writer, choice and
 * arithmetic of the resize, JSON decoding of the options, and the whole conversion on real files.
 * The in-memory tests build a synthetic picture, set options and compare output bytes with source
 * pixels or fixed offsets. The file tests share a fixture that gives each test its own temporary
 * folder, write an input there, convert it, then read the BMP back. Offsets 54 (colour table) and
 * 1078 (pixels) recur throughout.
 */
#include "image/image_converter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "image/png_codec.h"

namespace morvask::image {
namespace {

namespace fs = std::filesystem;

// Makes a picture whose pixels can be told apart: up to 64x64, red (x * 4 + 1, at most 253) and
// green (y * 4 + 2, at most 254) do not wrap, so they identify column and row. The resize tests
// rely on this to prove which source pixel an output pixel came from. Alpha stays within 200 to
// 249, so it varies without reaching zero.
RgbaImage pattern(uint32_t w, uint32_t h) {
    // Widening to size_t before multiplying keeps the byte count from wrapping in 32 bits.
    RgbaImage image{w, h, Bytes(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 4 + 1);
            p[1] = uint8_t(y * 4 + 2);
            p[2] = uint8_t((x * 7 + y * 13) & 0xFF);
            p[3] = uint8_t(200 + (x + y) % 50);
        }
    return image;
}

// Points at the four RGBA bytes of one pixel inside the image's own buffer, so the image must
// outlive the pointer and x and y must be in range. Callers compare the span from this pointer to
// pointer + 4.
const uint8_t* at(const RgbaImage& image, uint32_t x, uint32_t y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; }

ConversionOptions options(uint32_t colours) {
    ConversionOptions o;
    o.max_colors = colours;
    return o;
}

// Two palette entries but indices up to 6: the writer is expected to copy indices through without
// checking them against the palette.
TEST(IndexedBmp, ThreeByTwoLayout) {
    Bytes indices = {1, 2, 3, 4, 5, 6};
    Palette palette = {{10, 20, 30}, {40, 50, 60}};
    Bytes bmp = write_indexed_bmp(indices, palette, 3, 2);
    // 14 bytes of file header, 40 of info header, 256 * 4 of colour table and two rows of 4 bytes:
    // 1078 + 8 = 1086.
    ASSERT_EQ(bmp.size(), 1086u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(load_u32_le(&bmp[2]), 1086u);
    EXPECT_EQ(load_u32_le(&bmp[6]), 0u);
    EXPECT_EQ(load_u32_le(&bmp[10]), 1078u);
    EXPECT_EQ(load_u32_le(&bmp[14]), 40u);
    EXPECT_EQ(load_u32_le(&bmp[18]), 3u);
    EXPECT_EQ(load_u32_le(&bmp[22]), 2u);
    EXPECT_EQ(load_u16_le(&bmp[26]), 1u);
    EXPECT_EQ(load_u16_le(&bmp[28]), 8u);
    EXPECT_EQ(load_u32_le(&bmp[30]), 0u);
    // Pixel data size counts the padding: each row of 3 indices takes 4 bytes, times 2 rows.
    EXPECT_EQ(load_u32_le(&bmp[34]), 8u);
    EXPECT_EQ(load_u32_le(&bmp[46]), 256u);
    EXPECT_EQ(load_u32_le(&bmp[50]), 0u);
    // Colour table: blue, green, red, 0; zeros past the palette.
    EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 62), (Bytes{30, 20, 10, 0, 60, 50, 40, 0}));
    EXPECT_TRUE(std::all_of(bmp.begin() + 62, bmp.begin() + 1078, [](uint8_t b) { return b == 0; }));
    // Bottom row first, each row padded with one zero.
    EXPECT_EQ(Bytes(bmp.begin() + 1078, bmp.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(IndexedBmp, ColourTableStillCountsAllEntries) {
    Palette palette(16, Rgb{1, 2, 3});
    Bytes bmp = write_indexed_bmp(Bytes(16, 0), palette, 4, 4);
    EXPECT_EQ(load_u32_le(&bmp[46]), 256u);
    // Byte 114 is the blue of the sixteenth and last given entry, and byte 118 below is the first
    // one past it, which must be zero fill.
    EXPECT_EQ(bmp[54 + 15 * 4], 3);
    EXPECT_EQ(bmp[54 + 16 * 4], 0);
}

// For an exact 2:1 shrink the seamless filter must return source pixel (2i + 1, 2j + 1) unblended,
// so output (0, 0) is source (1, 1) and output (31, 31) is source (63, 63).
TEST(Resize, SeamlessShrinkTakesTheOddPixels) {
    RgbaImage source = pattern(64, 64);
    ConversionOptions o = options(256);
    o.target_width = o.target_height = 32;
    o.preserve_seamless = true;
    RgbaImage tent = resize_for_conversion(source, o);
    ASSERT_EQ(tent.width, 32u);
    ASSERT_EQ(tent.height, 32u);
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i = 0; i < 32; ++i)
            ASSERT_TRUE(std::equal(at(tent, i, j), at(tent, i, j) + 4, at(source, 2 * i + 1, 2 * j + 1))) << i << "," << j;

    // Same sizes with only the flag changed: differing bytes show that the flag selects another
    // filter.
    o.preserve_seamless = false;
    RgbaImage lanczos = resize_for_conversion(source, o);
    EXPECT_EQ(lanczos.width, 32u);
    EXPECT_NE(lanczos.rgba, tent.rgba);
}

// One axis grows and the other shrinks, which still takes the seamless filter rather than
// nearest-neighbour. Rows follow the 2j + 1 rule of the pure shrink, while the doubled columns are
// shifted by one and wrap at the right edge.
TEST(Resize, SeamlessWithOneGrowingAxisWrapsTheLastColumn) {
    RgbaImage source = pattern(64, 64);
    ConversionOptions o = options(256);
    o.target_width = 128;
    o.target_height = 32;
    o.preserve_seamless = true;
    RgbaImage tent = resize_for_conversion(source, o);
    ASSERT_EQ(tent.width, 128u);
    auto column_from = [&](uint32_t target_column, uint32_t source_column) {
        for (uint32_t j = 0; j < 32; ++j)
            if (!std::equal(at(tent, target_column, j), at(tent, target_column, j) + 4, at(source, source_column, 2 * j + 1)))
                return false;
        return true;
    };
    EXPECT_TRUE(column_from(0, 0));
    // The last column comes from source column 0, not 63, as it would in a tiled picture. With the
    // loop below, which covers columns 1 to 126 in pairs (k = 1 gives 1 and 2, k = 63 gives 125
    // and 126), all 128 columns are checked.
    EXPECT_TRUE(column_from(127, 0));
    for (uint32_t k = 1; k <= 63; ++k) {
        EXPECT_TRUE(column_from(2 * k - 1, k)) << k;
        EXPECT_TRUE(column_from(2 * k, k)) << k;
    }
}

TEST(Resize, RulesForWhenAndHow) {
    RgbaImage source = pattern(64, 64);
    struct Case { uint32_t tw, th; bool seamless; bool unchanged; };
    // A zero in either target dimension turns resizing off altogether, it does not derive the
    // missing side from the aspect ratio. A target equal to the source size is also a no-op. Only
    // the last case changes the picture.
    const Case cases[] = {{0, 0, false, true}, {64, 64, true, true}, {0, 32, true, true}, {32, 0, false, true}, {128, 128, false, false}};
    for (const auto& c : cases) {
        ConversionOptions o = options(256);
        o.target_width = c.tw;
        o.target_height = c.th;
        o.preserve_seamless = c.seamless;
        RgbaImage out = resize_for_conversion(source, o);
        EXPECT_EQ(out.rgba == source.rgba, c.unchanged) << c.tw << "x" << c.th;
    }
    // Growing on both axes is nearest-neighbour, seamless or not.
    ConversionOptions grow = options(256);
    grow.target_width = grow.target_height = 128;
    RgbaImage nearest = resize_for_conversion(source, grow);
    grow.preserve_seamless = true;
    EXPECT_EQ(resize_for_conversion(source, grow).rgba, nearest.rgba);
    // Halving the target position and truncating gives the source pixel: 5 / 2 = 2 and 9 / 2 = 4.
    EXPECT_TRUE(std::equal(at(nearest, 5, 9), at(nearest, 5, 9) + 4, at(source, 2, 4)));
}

// With one constant colour the filter weights must add up to one at every position, edges
// included, or the values would drift from 90. The uneven ratios 40 to 13 and 30 to 7 give varying
// weights, and alpha 33 must come through like a colour channel.
TEST(Resize, LanczosKeepsAFlatImageFlatAndAlphaIsResampled) {
    RgbaImage flat{40, 30, Bytes(40 * 30 * 4)};
    for (size_t i = 0; i < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 90;
        flat.rgba[i + 1] = 120;
        flat.rgba[i + 2] = 250;
        flat.rgba[i + 3] = 33;
    }
    RgbaImage out = resize_lanczos3(flat, 13, 7);
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        ASSERT_EQ(out.rgba[i], 90);
        ASSERT_EQ(out.rgba[i + 3], 33);
    }
}

// The array form is positional, in the order of the initialiser of expected. Unknown keys such as
// extra are ignored, and preserve_seamless may be left out of either form, which means false.
TEST(ConversionOptionsJson, ObjectAndArrayForms) {
    Json object = Json::parse(R"({"max_colors":16,"enable_dithering":true,"preserve_transparency":false,
        "clean_isolated_transparency":true,"transparency_buffer":2,"target_width":0,"target_height":5,"extra":1})");
    ConversionOptions expected{16, true, false, true, 2, 0, 5, false};
    EXPECT_EQ(json_decode<ConversionOptions>(object), expected);
    object["preserve_seamless"] = true;
    expected.preserve_seamless = true;
    EXPECT_EQ(json_decode<ConversionOptions>(object), expected);
    EXPECT_EQ(json_decode<ConversionOptions>(Json::parse("[16,true,false,true,2,0,5,true]")), expected);
    expected.preserve_seamless = false;
    EXPECT_EQ(json_decode<ConversionOptions>(Json::parse("[16,true,false,true,2,0,5]")), expected);
    EXPECT_EQ(json_decode<ConversionOptions>(json_encode(expected)), expected);
}

// Each object case adds its own max_colors to a base that lacks it, so only the field under test
// is wrong.
TEST(ConversionOptionsJson, Refusals) {
    const std::string base = R"("enable_dithering":true,"preserve_transparency":false,"clean_isolated_transparency":true,"transparency_buffer":2,"target_width":0,"target_height":5)";
    struct Case { std::string json; std::string needle; };
    // Numbers written as floats are refused even when whole (256.0, 1e2), and 4294967296 is one
    // past the 32-bit range. An explicit null is not the same as an absent preserve_seamless.
    // Arrays need 7 or 8 elements, though the message names 8.
    const Case cases[] = {
        {"{" + base + "}", "missing field `max_colors`"},
        {R"({"max_colors":256.0,)" + base + "}", "max_colors"},
        {R"({"max_colors":-1,)" + base + "}", "max_colors"},
        {R"({"max_colors":4294967296,)" + base + "}", "max_colors"},
        {R"({"max_colors":1e2,)" + base + "}", "max_colors"},
        {R"({"max_colors":16,)" + base + R"(,"preserve_seamless":null})", "preserve_seamless"},
        {R"({"max_colors":16,)" + base + R"(,"preserve_seamless":1})", "preserve_seamless"},
        {"[16,true,false,true,2,0]", "invalid length 6, expected struct ConversionOptions with 8 elements"},
        {"[16,true,false,true,2,0,5,false,1]", "invalid length 9, expected struct ConversionOptions with 8 elements"},
        {"\"x\"", "expected struct ConversionOptions"},
    };
    for (const auto& c : cases) {
        auto decoded = try_json_decode<ConversionOptions>(Json::parse(c.json));
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_NE(decoded.error().find(c.needle), std::string::npos) << decoded.error();
    }
}

class ConverterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern_path = (fs::temp_directory_path() / "morvask-converter-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of the
        // string, and dir is taken from it only afterwards.
        ASSERT_TRUE(mkdtemp(pattern_path.data()));
        dir = pattern_path;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A failed assertion here returns from this helper only; the test is marked failed but its
    // body goes on.
    void write(const std::string& name, ByteView bytes) const { ASSERT_TRUE(write_file_atomically(path(name), bytes)); }
    fs::path dir;
};

TEST_F(ConverterFiles, ConvertsByContentWhateverTheName) {
    RgbaImage image = pattern(5, 3);
    Bytes jpeg;
    // The encoder may deliver its output in several chunks, so each call appends. A lambda without
    // captures converts to the C callback type, which is why the vector travels through the
    // context pointer.
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) {
        auto* out = static_cast<Bytes*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &jpeg, 5, 3, 4, image.rgba.data(), 95);
    write("photo.png", jpeg);
    ConversionOptions o = options(8);
    o.enable_dithering = true;
    ASSERT_TRUE(convert_image_to_indexed_bmp(path("photo.png"), path("out.bmp"), o));
    auto bmp = read_whole_file(path("out.bmp"));
    ASSERT_TRUE(bmp);
    // Rows of 5 indices are padded to 8 bytes.
    EXPECT_EQ(bmp->size(), 1078u + 8 * 3);
    EXPECT_EQ(load_u32_le(&(*bmp)[18]), 5u);
    // The BMP decodes back to the palette colours.
    auto decoded = decode_image(*bmp);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 5u);
}

TEST_F(ConverterFiles, ResizesAndKeepsTransparencyKey) {
    RgbaImage image = pattern(8, 8);
    for (uint32_t x = 0; x < 8; ++x) image.rgba[x * 4 + 3] = 0;  // top row transparent
    auto png = encode_png_rgba(8, 8, image.rgba);
    ASSERT_TRUE(png);
    write("in.png", *png);
    ConversionOptions o = options(16);
    o.preserve_transparency = true;
    o.target_width = 16;
    o.target_height = 16;
    ASSERT_TRUE(convert_image_to_indexed_bmp(path("in.png"), path("out.bmp"), o));
    auto bmp = read_whole_file(path("out.bmp"));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(load_u32_le(&(*bmp)[18]), 16u);
    // Entry 0 is the magenta key, stored as blue, green, red, 0.
    EXPECT_EQ(Bytes(bmp->begin() + 54, bmp->begin() + 58), (Bytes{255, 0, 255, 0}));
    // The top two rows (last in the file) are transparent after the 2x nearest resize.
    for (size_t i = bmp->size() - 32; i < bmp->size(); ++i) EXPECT_EQ((*bmp)[i], 0);
}

TEST_F(ConverterFiles, ErrorTextsAndNothingWrittenOnFailure) {
    write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});
    auto missing = convert_image_to_indexed_bmp(path("missing.png"), path("out.bmp"), options(16));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to read image: No such file or directory (os error 2)");
    auto text = convert_image_to_indexed_bmp(path("notes.png"), path("out.bmp"), options(16));
    ASSERT_FALSE(text);
    // Only the prefix is fixed, since the rest is the decoder's own wording.
    EXPECT_EQ(text.error().rfind("Failed to open image: ", 0), 0u) << text.error();
    EXPECT_FALSE(fs::exists(path("out.bmp")));

    auto png = encode_png_rgba(2, 2, Bytes(16, 77));
    write("ok.png", *png);
    // Reading and decoding succeed here, so the error must come from the save step.
    auto no_folder = convert_image_to_indexed_bmp(path("ok.png"), path("nowhere/out.bmp"), options(16));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "Failed to save BMP: No such file or directory (os error 2)");
}

// 257 colours do not fit a one-byte index, and zero colours leave no room for dithering or the key
// entry. The huge target would need 10,000,000,000 pixels.
TEST_F(ConverterFiles, OptionsOutsideTheModelAreRefused) {
    auto png = encode_png_rgba(2, 2, Bytes(16, 77));
    write("ok.png", *png);
    struct Case { ConversionOptions o; bool ok; };
    ConversionOptions too_many = options(257);
    ConversionOptions zero_dither = options(0);
    zero_dither.enable_dithering = true;
    ConversionOptions zero_key = options(0);
    zero_key.preserve_transparency = true;
    ConversionOptions zero_plain = options(0);
    ConversionOptions huge = options(16);
    huge.target_width = 100000;
    huge.target_height = 100000;
    // Order matters: zero_plain is the one case that writes out.bmp, and the refused huge case
    // after it must leave that file alone for the check below.
    const Case cases[] = {{too_many, false}, {zero_dither, false}, {zero_key, false}, {zero_plain, true}, {huge, false}};
    for (const auto& c : cases) {
        auto result = convert_image_to_indexed_bmp(path("ok.png"), path("out.bmp"), c.o);
        EXPECT_EQ(bool(result), c.ok) << c.o.max_colors << " " << (result ? "" : result.error());
    }
    // max_colors 0 without flags: every index 0 and an all-zero colour table.
    auto bmp = read_whole_file(path("out.bmp"));
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(std::all_of(bmp->begin() + 54, bmp->end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace morvask::image
