/*
 * Tests how image bytes are recognised, decoded, encoded and reduced to fewer channels, and how
 * thumbnail sizes are worked out. Sniffing looks at leading bytes alone, while the as-named
 * functions let the path's extension choose the codec. Encoded samples are made in memory, so no
 * test touches the disk.
 */
#include "image/image_format.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

namespace morvask::image {
namespace {

// A plain literal converts to a view that ends at its first NUL, so signatures containing zero
// bytes are passed with an explicit length.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The signature must be complete: seven of the eight PNG bytes are Unknown, and RIFF counts as
// WebP only with WEBP at offset 8. The AVIF literal is split because the f of ftyp would otherwise
// be read as part of the hex escape.
TEST(SniffImageFormat, LeadingBytesTable) {
    struct Case { Bytes bytes; const char* format; };
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, "Png"},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, "Unknown"},
        {{0xFF, 0xD8, 0xFF, 0xE0}, "Jpeg"},
        {bytes_of("GIF89a..."), "Gif"},
        {bytes_of("GIF87a"), "Gif"},
        {bytes_of("GIF88a"), "Unknown"},
        {bytes_of("RIFF\x10\x20\x30\x40WEBPVP8 "), "WebP"},
        {bytes_of("RIFF\x10\x20\x30\x40WAVE"), "Unknown"},
        {bytes_of(std::string_view("MM\0\x2A", 4)), "Tiff"},
        {bytes_of(std::string_view("II\x2A\0", 4)), "Tiff"},
        {bytes_of("DDS |"), "Dds"},
        {bytes_of("BM\x36\x04"), "Bmp"},
        {{0, 0, 1, 0, 1, 0}, "Ico"},
        {bytes_of("#?RADIANCE\n"), "Hdr"},
        {bytes_of(std::string_view("\0\0\0\x1C" "ftypavif", 12)), "Avif"},
        {{0x76, 0x2F, 0x31, 0x01, 2}, "OpenExr"},
        {bytes_of("qoif"), "Qoi"},
        {bytes_of("P1 "), "Pnm"}, {bytes_of("P4"), "Pnm"}, {bytes_of("P7\n"), "Pnm"},
        {bytes_of("P8"), "Unknown"}, {bytes_of("P0"), "Unknown"},
        {bytes_of("farbfeld"), "Farbfeld"},
        {{}, "Unknown"},
        {{0, 0, 2, 0}, "Unknown"},  // TGA has no signature
    };
    for (const auto& c : cases) EXPECT_EQ(sniff_image_format(c.bytes), c.format) << c.format;
}

TEST(Thumbnail, BoxAndSize) {
    // The height is truncated: 300 * 333 / 1000 = 99.9 gives 99.
    EXPECT_EQ(thumbnail_box(1000, 333, 300), (std::pair<uint32_t, uint32_t>{300, 99}));
    struct Case { uint32_t w, h, m, tw, th; };
    // The picture is then fitted into that box, so the truncated height narrows the width as well:
    // 1000 * 99 / 333 gives 297, not 300. Small pictures are not enlarged, and neither side drops
    // below 1, even for a limit of 0.
    const Case cases[] = {
        {1000, 333, 300, 297, 99}, {100, 50, 300, 100, 50}, {500, 500, 128, 128, 128},
        {333, 1000, 300, 99, 297}, {300, 300, 300, 300, 300}, {4000, 1, 100, 1, 1}, {50, 40, 0, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail_size(c.w, c.h, c.m), (std::pair<uint32_t, uint32_t>{c.tw, c.th})) << c.w << "x" << c.h << " " << c.m;
}

TEST(DecodeAsNamed, GoesByTheExtension) {
    Bytes rgba(4 * 3 * 4, 120);
    auto png = encode_png_rgba(4, 3, rgba);
    ASSERT_TRUE(png);
    Bytes jpeg, bmp, tga;
    stbi_write_jpg_to_func(append_to, &jpeg, 4, 3, 4, rgba.data(), 90);
    stbi_write_bmp_to_func(append_to, &bmp, 4, 3, 4, rgba.data());
    stbi_write_tga_to_func(append_to, &tga, 4, 3, 4, rgba.data());
    // Cases hold pointers to the buffers above, which must outlive the table.
    struct Case { std::string path; const Bytes* bytes; bool ok; };
    // Extension case is ignored, but content that disagrees with the extension is refused. A dot
    // in a folder name, as in /x.d/noext, does not count as an extension.
    const Case cases[] = {
        {"/x/shot.png", &*png, true},  {"/x/SHOT.PNG", &*png, true},  {"/x/shot.jpg", &*png, false},
        {"/x/photo.jpeg", &jpeg, true}, {"/x/photo.png", &jpeg, false}, {"/x/a.bmp", &bmp, true},
        {"/x/a.tga", &tga, true},       {"/x/a.tga", &*png, false},     {"/x/noext", &*png, false},
        {"/x.d/noext", &*png, false},   {"/x/a.webp", &*png, false},   {"/x/notes.txt", &*png, false},
    };
    for (const auto& c : cases) {
        auto decoded = decode_image_as_named(c.path, *c.bytes);
        EXPECT_EQ(bool(decoded), c.ok) << c.path << (decoded ? "" : ": " + decoded.error());
        if (decoded) {
            EXPECT_EQ(decoded->width, 4u);
        }
    }
}

TEST(EncodeAsNamed, ByExtension) {
    Bytes rgba(2 * 2 * 4, 200);
    for (const char* path : {"a.png", "a.BMP", "a.tga", "a.jpg", "a.jpeg"}) {
        auto encoded = encode_image_as_named(path, 2, 2, rgba);
        ASSERT_TRUE(encoded) << path;
        // decode_image gets no name, so each encoding, TGA included, must be recognisable from its
        // bytes.
        auto decoded = decode_image(*encoded);
        ASSERT_TRUE(decoded) << path;
        EXPECT_EQ(decoded->width, 2u);
    }
    EXPECT_FALSE(encode_image_as_named("a.webp", 2, 2, rgba));
    EXPECT_FALSE(encode_image_as_named("a", 2, 2, rgba));
    // 3x2 needs 24 bytes and the buffer has 16, so the size mismatch is refused.
    EXPECT_FALSE(encode_image_as_named("a.bmp", 3, 2, rgba));
}

// One channel keeps red as it is, without computing a luminance, and two channels keep red and
// alpha, not red and green.
TEST(RgbaToChannels, KeepsTheRightBytes) {
    Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(rgba_to_channels(rgba, 1), (Bytes{1, 5}));
    EXPECT_EQ(rgba_to_channels(rgba, 2), (Bytes{1, 4, 5, 8}));
    EXPECT_EQ(rgba_to_channels(rgba, 3), (Bytes{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(rgba_to_channels(rgba, 4), rgba);
}

}  // namespace
}  // namespace morvask::image
