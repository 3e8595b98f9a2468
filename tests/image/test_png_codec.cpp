/*
 * Sends images through the encoder and back through the decoder, and checks that damaged or
 * oversized input is refused. Pixels come from a gradient or a constant fill, become PNG or BMP
 * bytes, and decode_image must turn those into RGBA at four bytes a pixel. Bad input is made by
 * cutting or patching encoded bytes, or by writing a header by hand. Each result is asserted
 * before it is dereferenced, so a failed step ends its test. The tests share no state.
 */
#include "image/png_codec.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <string>

namespace morvask::image {
namespace {

// The four channels follow different formulas of x and y, so swapped channels, rows or columns
// show up in a whole-buffer compare. Alpha varies too: at x = 12 it is 255 - 36 = 219.
Bytes gradient_rgba(uint32_t w, uint32_t h) {
    Bytes rgba(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 17);
            p[1] = uint8_t(y * 29);
            p[2] = uint8_t(x + y);
            p[3] = uint8_t(255 - x * 3);
        }
    return rgba;
}

// stb hands over the encoded image in pieces, so each call must append to the buffer rather than
// replace it.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(PngCodec, RoundTripsRgbaExactly) {
    Bytes rgba = gradient_rgba(13, 7);
    auto png = encode_png_rgba(13, 7, rgba);
    ASSERT_TRUE(png) << png.error();
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 13u);
    EXPECT_EQ(decoded->height, 7u);
    EXPECT_EQ(decoded->rgba, rgba);
}

TEST(PngCodec, EncodesOtherChannelCountsAndReportsThem) {
    for (int channels : {1, 2, 3, 4}) {
        Bytes pixels(size_t(5) * 3 * channels, 200);
        auto png = encode_png(5, 3, channels, pixels);
        ASSERT_TRUE(png) << png.error();
        auto header = read_image_header(*png);
        ASSERT_TRUE(header) << header.error();
        EXPECT_EQ(header->channels, channels);
        auto decoded = decode_image(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->rgba[0], 200);
        // Two and four channels carry their own alpha, here 200 like the rest; one and three have
        // none, so the decoder fills in 255.
        EXPECT_EQ(decoded->rgba[3], channels % 2 == 0 ? 200 : 255);
    }
}

TEST(PngCodec, RefusesShortBuffersAndZeroSizes) {
    // 63 bytes, one short of the 64 that 4 x 4 needs. The 0 x 4 call needs no bytes at all, so
    // there it is the zero width that must be refused.
    Bytes rgba(4 * 4 * 4 - 1);
    EXPECT_FALSE(encode_png_rgba(4, 4, rgba));
    EXPECT_FALSE(encode_png_rgba(0, 4, rgba));
}

TEST(PngCodec, DecodesOtherFormatsThroughTheSniffedDecoder) {
    Bytes rgba = gradient_rgba(6, 4);
    Bytes bmp;
    ASSERT_TRUE(stbi_write_bmp_to_func(append_to, &bmp, 6, 4, 4, rgba.data()));
    auto decoded = decode_image(bmp);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 6u);
    EXPECT_EQ(decoded->height, 4u);
    EXPECT_EQ(decoded->rgba, rgba);
}

// The decoder library misreads 16-bit PNM (and once overran its buffer on one), so those
// are refused; 8-bit grey PNM widens to RGBA.
TEST(PngCodec, PnmDepths) {
    std::string pgm = "P5\n2 1\n255\n\x12\xAB";
    auto decoded = decode_image(Bytes(pgm.begin(), pgm.end()));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->rgba, (Bytes{0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}));

    // A maximum value above 255 means two bytes a sample, so these four bytes are two pixels.
    std::string wide = "P5\n2 1\n65535\n\x12\x34\xAB\xCD";
    auto refused = decode_image(Bytes(wide.begin(), wide.end()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "16-bit PNM images are not supported");
    // The last 8 is a literal of its own because a hex escape would otherwise take it in as a
    // further digit.
    std::string crash = "P5\n6 4\n25255\nLL\xe2\xe2iiLL\xe2\xe2iiLL88\x1a\x1aLL85\nLL\xe2\xe2\xe2LiLiii\xe2L80L\x1a\x1aLL88\x1a\x1a" "8";
    EXPECT_FALSE(decode_image(Bytes(crash.begin(), crash.end())));
}

TEST(PngCodec, RejectsGarbageAndTruncation) {
    Bytes junk = {1, 2, 3, 4, 5};
    EXPECT_FALSE(decode_image(junk));
    EXPECT_FALSE(decode_image(Bytes{}));
    auto png = encode_png_rgba(8, 8, gradient_rgba(8, 8));
    ASSERT_TRUE(png);
    // In a PNG, 8 bytes is the bare signature, 20 stops inside the header chunk, and 33 stops
    // right after it, before any pixel data.
    for (size_t cut : {size_t(8), size_t(20), size_t(33), png->size() / 2}) {
        Bytes truncated(png->begin(), png->begin() + long(cut));
        EXPECT_FALSE(decode_image(truncated)) << cut;
    }
}

// A header that claims a huge image is refused before any pixel buffer is made.
TEST(PngCodec, RefusesHugeDeclaredSizesBeforeAllocating) {
    // BMP header declaring 30000 x 30000 pixels of 32 bits, with no pixel data behind it.
    Bytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Pixel data would start at 54, which is the 14-byte file header plus the 40-byte info header.
    store_u32_le(&bmp[10], 54);
    store_u32_le(&bmp[14], 40);
    store_u32_le(&bmp[18], 30000);
    store_u32_le(&bmp[22], 30000);
    store_u16_le(&bmp[26], 1);
    store_u16_le(&bmp[28], 32);
    auto decoded = decode_image(bmp);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("too large"), std::string::npos) << decoded.error();

    // A PNG whose header is rewritten to 40000 x 1.
    auto png = encode_png_rgba(1, 1, Bytes(4, 9));
    ASSERT_TRUE(png);
    Bytes big = *png;
    // The width is stored big-endian at bytes 16 to 19: 0x00009C40 is 40000. The height stays 1.
    big[16] = 0; big[17] = 0; big[18] = 0x9C; big[19] = 0x40;
    EXPECT_FALSE(decode_image(big));
}

TEST(PngCodec, SizeCap) {
    EXPECT_TRUE(image_size_allowed(8192, 8192));
    // Very few pixels, but one side is over the limit, so the sides are capped apart from the
    // area.
    EXPECT_FALSE(image_size_allowed(kMaxImageSide + 1, 1));
    EXPECT_FALSE(image_size_allowed(20000, 20000));
}

}  // namespace
}  // namespace morvask::image
