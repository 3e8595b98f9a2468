/*
 * Checks the conversion of 8-bit BMP sheets into ZPK sprites, entirely in memory. A test usually
 * draws palette indices with sheet(), wraps them in a BMP with make_bmp(), says with grid() how
 * the sheet is cut into cells, and hands both to build_zpk_from_bmp(). The sprite is then read
 * back through parsed() and frame_data_of(), so expectations cover header fields, frame records
 * and payload bytes, while refusals are compared by their exact error text. The BMP reader and the
 * sheet encoder are also called directly, without the steps around them.
 */
#include "formats/zpk_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/zpk_codec.h"
#include "formats/zpk_lint.h"
#include "test_support.h"

namespace morvask::formats {
namespace {

using testing::bytes_of;

// Tests fill this by position ({width, height, pixels, top_down}), so reordering the fields
// silently changes their meaning. pixels must hold at least width * height bytes, because
// make_bmp() reads that many without checking.
struct BmpSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes pixels;  // top row first
    bool top_down = false;
    // Only the header field changes with this value; rows are still written as one byte per pixel.
    // The same goes for info_size, which lets a test fake an unsupported header without building
    // one.
    uint16_t bits = 8;
    uint32_t info_size = 40;
    // A smaller table also moves the pixel data forward: 2 colours put it at 54 + 8 = 62 instead
    // of 1078.
    uint32_t colours = 256;
};

// An 8-bit BMP: headers, a colour table where colour k is (k, 255 - k, k / 2), padded rows.
Bytes make_bmp(const BmpSpec& s) {
    // BMP rows are padded to a multiple of 4 bytes: width 3 gives 4, width 5 gives 8.
    const uint32_t stride = (s.width + 3) / 4 * 4;
    const uint32_t data_offset = 54 + 4 * s.colours;
    ByteWriter out;
    out.append(std::string_view("BM"));
    out.u32_le(data_offset + stride * s.height);
    out.u32_le(0);
    out.u32_le(data_offset);
    out.u32_le(s.info_size);
    out.u32_le(s.width);
    // A negative height is how BMP marks rows stored from the top down.
    out.i32_le(s.top_down ? -int32_t(s.height) : int32_t(s.height));
    out.u16_le(1);
    out.u16_le(s.bits);
    // The fields so far take 30 bytes; these 24 bring the headers to the 54 that data_offset
    // counts on.
    out.zeros(24);
    for (uint32_t k = 0; k < s.colours; ++k) {
        out.u8(uint8_t(k));
        out.u8(uint8_t(255 - k));
        out.u8(uint8_t(k / 2));
        out.u8(0);
    }
    for (uint32_t i = 0; i < s.height; ++i) {
        // Bottom-up files start with the last row: with height 3, i = 0 writes row 2.
        const uint32_t row = s.top_down ? i : s.height - 1 - i;
        out.append(ByteView(s.pixels.data() + size_t(row) * s.width, s.width));
        out.zeros(stride - s.width);
    }
    return out.take();
}

// Rows come before columns here, although width comes before height. The sheet has to measure
// frame_width * columns by frame_height * rows, or the build is refused.
ZpkConvertParams grid(uint32_t frame_width, uint32_t frame_height, uint32_t rows, uint32_t columns) {
    ZpkConvertParams p;
    p.frame_width = frame_width;
    p.frame_height = frame_height;
    p.rows = rows;
    p.columns = columns;
    return p;
}

// A sheet of w x h pixels with the given (x, y, index) pixels set.
Bytes sheet(uint32_t w, uint32_t h, std::initializer_list<std::tuple<uint32_t, uint32_t, uint8_t>> set = {}) {
    Bytes pixels(size_t(w) * h, 0);
    for (auto [x, y, index] : set) pixels[size_t(y) * w + x] = index;
    return pixels;
}

// A parse failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller then carries on with an empty structure, so check frames.size() before
// indexing where that matters.
ZpkStructure parsed(const Bytes& sprite) {
    Result<ZpkStructure> s = parse_zpk_structure(sprite);
    EXPECT_TRUE(s.ok()) << s.error();
    return s.ok() ? *s : ZpkStructure{};
}

// Takes everything up to the end of the sprite, so comparing the result with an exact byte list
// also catches stray trailing bytes.
Bytes frame_data_of(const Bytes& sprite) {
    const ZpkStructure s = parsed(sprite);
    return Bytes(sprite.begin() + static_cast<std::ptrdiff_t>(s.frame_data_offset), sprite.end());
}

TEST(BmpSheet, ReadsBothRowOrdersAndThePalette) {
    const Bytes pixels = sheet(3, 2, {{0, 0, 1}, {2, 1, 7}});
    Result<IndexedSheet> up = read_bmp_sheet_bytes(make_bmp({3, 2, pixels}));
    Result<IndexedSheet> down = read_bmp_sheet_bytes(make_bmp({3, 2, pixels, true}));
    ASSERT_TRUE(up.ok()) << up.error();
    ASSERT_TRUE(down.ok()) << down.error();
    EXPECT_EQ(up->pixels, pixels);
    EXPECT_EQ(down->pixels, pixels);
    EXPECT_EQ(up->width, 3u);
    EXPECT_EQ(up->height, 2u);
    // Colour 9 was written as (9, 255 - 9, 9 / 2, 0); the reader keeps the byte order but returns
    // 255 in the fourth place.
    EXPECT_EQ((std::vector<uint8_t>(up->palette.begin() + 4 * 9, up->palette.begin() + 4 * 10)),
              (std::vector<uint8_t>{9, 246, 4, 255}));

    // Colours past the pixel data offset are not read; rows past the end stay 0.
    BmpSpec short_table{2, 3, sheet(2, 3, {{0, 0, 5}, {1, 2, 6}})};
    short_table.colours = 2;
    Bytes bytes = make_bmp(short_table);
    bytes.resize(bytes.size() - 4);  // the top row (stored last) is cut
    Result<IndexedSheet> cut = read_bmp_sheet_bytes(bytes);
    ASSERT_TRUE(cut.ok()) << cut.error();
    // Pixel 5 was in the lost top row and reads as 0, while pixel 6 in the bottom row, stored
    // first, survives.
    EXPECT_EQ(cut->pixels, sheet(2, 3, {{1, 2, 6}}));
    EXPECT_EQ(cut->palette[4 * 1 + 3], 255);
    // Colour 2 lies past the two-entry table, so its entry stays zero, including the fourth byte
    // that colours read from the file get as 255.
    EXPECT_EQ(cut->palette[4 * 2 + 3], 0);
}

TEST(BuildZpk, RefusesBadSheetsWithTheWritersTexts) {
    BmpSpec rgb{4, 4, sheet(4, 4)};
    rgb.bits = 24;
    BmpSpec v5_header{4, 4, sheet(4, 4)};
    v5_header.info_size = 124;
    Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    Bytes truncated_headers = {'B', 'M', 0x10, 0, 0, 0};
    Bytes table_cut = make_bmp({4, 4, sheet(4, 4)});
    // Byte 100 is past the 54 header bytes but inside the colour table, so the header checks pass
    // and the table check is the one that fails.
    table_cut.resize(100);
    Bytes huge = make_bmp({1, 1, sheet(1, 1)});
    // Offsets 18 and 22 are the width and height fields. The height stays positive as a signed
    // value, so it is not taken for a top-down image.
    store_u32_le(huge.data() + 18, 0xFFFFFFFFu);
    store_u32_le(huge.data() + 22, 0x7FFFFFFFu);
    ZpkConvertParams v3 = grid(4, 4, 1, 1);
    v3.version = 3;

    // The prefix shows which stage refused: BMP reading, or ZPK writing; the dimension and version
    // checks add none. Cases aimed at the writer use sheets that match their grid, otherwise the
    // dimension check would answer first. 65536 * 65536 would wrap to 0 in 32 bits, and 65537
    // would become 1 in 16 bits.
    const std::tuple<const char*, Bytes, ZpkConvertParams, std::string> cases[] = {
        {"24-bit", make_bmp(rgb), grid(4, 4, 1, 1),
         "Failed to extract BMP data: Expected 8-bit indexed BMP, got 24 bits per pixel"},
        {"124-byte info header", make_bmp(v5_header), grid(4, 4, 1, 1),
         "Failed to extract BMP data: Only BITMAPINFOHEADER is supported"},
        {"PNG", png, grid(4, 4, 1, 1), "Failed to extract BMP data: Not a valid BMP file"},
        {"empty", {}, grid(4, 4, 1, 1), "Failed to extract BMP data: Not a valid BMP file"},
        {"headers cut", truncated_headers, grid(4, 4, 1, 1),
         "Failed to extract BMP data: BMP headers truncated: need 30 bytes, have 6"},
        {"colour table cut", table_cut, grid(4, 4, 1, 1),
         "Failed to extract BMP data: colour table truncated: 256 colours end at byte 1078, file has 100"},
        {"width x height past 32 bits", huge, grid(1, 1, 1, 1),
         "Failed to extract BMP data: image 4294967295x2147483647 is larger than the 268435456 pixels a sheet may have"},
        {"dimensions", make_bmp({100, 50, sheet(100, 50)}), grid(32, 32, 1, 3),
         "Image dimensions (100x50) don't match expected (96x32)"},
        {"products computed wide", make_bmp({4, 4, sheet(4, 4)}), grid(65536, 4, 1, 65536),
         "Image dimensions (4x4) don't match expected (4294967296x4)"},
        {"version 3", make_bmp({4, 4, sheet(4, 4)}), v3, "unsupported ZPK output version 3 (4 or 5)"},
        {"40000 frames", make_bmp({200, 200, sheet(200, 200)}), grid(1, 1, 200, 200),
         "Failed to write ZPK: frame count 40000 out of range 1-32767 (game reads it signed)"},
        {"65537 rows are not one", make_bmp({1, 65537, sheet(1, 65537)}), grid(1, 1, 65537, 1),
         "Failed to write ZPK: frame count 65537 out of range 1-32767 (game reads it signed)"},
        {"frame wider than a record holds", make_bmp({40000, 1, sheet(40000, 1)}), grid(40000, 1, 1, 1),
         "Failed to write ZPK: frame size 40000x1 out of range (at most 32767 pixels a side: frame records are "
         "signed 16-bit)"},
    };
    // The ASSERT has to come first, because error() is only meaningful once the build is known to
    // have failed.
    for (const auto& [what, bmp, params, error] : cases) {
        Result<Bytes> sprite = build_zpk_from_bmp(bmp, params);
        ASSERT_FALSE(sprite.ok()) << what;
        EXPECT_EQ(sprite.error(), error) << what;
    }
}

TEST(BuildZpk, TrimsCellsAndSharesPayloads) {
    // Four 8x8 cells: a lone pixel 9 at (5,7), an empty cell, a copy of the first, empty.
    const Bytes pixels = sheet(32, 8, {{5, 7, 9}, {16 + 5, 7, 9}});
    Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({32, 8, pixels}), grid(8, 8, 1, 4));
    ASSERT_TRUE(sprite.ok()) << sprite.error();
    const ZpkStructure s = parsed(*sprite);
    EXPECT_EQ(s.header.version, 4);
    EXPECT_EQ(s.header.frame_count, 4);
    EXPECT_EQ(s.header.max_solid_index, 9);
    EXPECT_EQ(s.header.compression_flags, 0u);
    EXPECT_EQ(s.header.data_size, 4u);
    ASSERT_EQ(s.frames.size(), 4u);
    auto record = [](const ZpkFrameInfo& f) { return std::tuple{f.x, f.y, f.width, f.height, f.offset}; };
    EXPECT_EQ(record(s.frames[0]), (std::tuple<int16_t, int16_t, int16_t, int16_t, uint32_t>{5, 7, 1, 1, 0}));
    EXPECT_EQ(record(s.frames[1]), (std::tuple<int16_t, int16_t, int16_t, int16_t, uint32_t>{0, 0, 0, 1, 3}));
    EXPECT_EQ(record(s.frames[2]), record(s.frames[0]));
    EXPECT_EQ(record(s.frames[3]), record(s.frames[1]));
    // The lone pixel takes three bytes and the empty cell one, which is why the empty record's
    // offset is 3. The two repeated cells add nothing, so data_size is 4 rather than 8.
    EXPECT_EQ(frame_data_of(*sprite), (Bytes{2, 0x01, 9, 0}));
    // The palette as the writer stores it: blue, green, red, 255.
    EXPECT_EQ(s.palette[4 * 9], 9);
    EXPECT_EQ(s.palette[4 * 9 + 3], 255);
}

TEST(BuildZpk, MarksEmptySheetsAndKeepsRawCellsWhole) {
    Result<Bytes> empty = build_zpk_from_bmp(make_bmp({8, 4, sheet(8, 4)}), grid(4, 4, 1, 2));
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(parsed(*empty).header.max_solid_index, 0);
    // Flag 0x10 appears when the whole sheet is empty; the previous test has two empty cells among
    // four and expects no flags.
    EXPECT_EQ(parsed(*empty).header.compression_flags, 0x10u);
    EXPECT_EQ(frame_data_of(*empty), Bytes{0});

    ZpkConvertParams raw = grid(2, 2, 1, 2);
    raw.no_compression = true;
    Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({4, 2, sheet(4, 2)}), raw);
    ASSERT_TRUE(sprite.ok()) << sprite.error();
    const ZpkStructure s = parsed(*sprite);
    EXPECT_EQ(s.header.compression_flags, 0x80u);
    EXPECT_EQ(s.frames[0].width, 2);
    EXPECT_EQ(s.frames[1].offset, 4u);
    // Without compression the cells are neither trimmed nor shared: two identical blank 2x2 cells
    // still take 4 bytes each, and 0x10 is not set.
    EXPECT_EQ(frame_data_of(*sprite), Bytes(8, 0));
}

TEST(BuildZpk, WritesVersionFiveAndTheSettings) {
    ZpkConvertParams p = grid(2, 2, 1, 1);
    p.version = 5;
    p.animation_time = 120;
    p.y_sort_adjust = 7;
    p.category = std::string(40, 'c');
    p.description = "a tree";
    p.blit_mode = 0x0203;
    p.sort_transform = 4;
    p.authored_flags = 0x01;
    Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({2, 2, sheet(2, 2, {{1, 1, 3}})}), p);
    ASSERT_TRUE(sprite.ok()) << sprite.error();
    // After the 184 header bytes come 256 palette entries of 4 bytes, one 12-byte frame record
    // (four 16-bit values and a 32-bit offset) and the 3-byte payload of a lone pixel.
    ASSERT_EQ(sprite->size(), 184u + 1024 + 12 + 3);
    const ZpkHeader h = parsed(*sprite).header;
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.animation_time, 120);
    EXPECT_EQ(h.y_sort_adjust, 7);
    EXPECT_EQ(h.category, std::string(31, 'c'));
    EXPECT_EQ(h.description, "a tree");
    EXPECT_EQ(h.blit_mode, 0x0203);
    EXPECT_EQ(h.sort_transform, 4);
    EXPECT_EQ(h.compression_flags, 0x01u);
    EXPECT_EQ(h.max_solid_index, 3);

    // With no version set the writer falls back to 4, whose fields are narrower: the category is
    // cut to 15 characters instead of 31, and 0x0203 keeps only its low byte.
    p.version.reset();
    sprite = build_zpk_from_bmp(make_bmp({2, 2, sheet(2, 2, {{1, 1, 3}})}), p);
    ASSERT_TRUE(sprite.ok()) << sprite.error();
    const ZpkHeader h4 = parsed(*sprite).header;
    EXPECT_EQ(h4.version, 4);
    EXPECT_EQ(h4.category, std::string(15, 'c'));
    EXPECT_EQ(h4.blit_mode, 0x03);
}

TEST(BuildZpk, KeepsBandIndicesOutOfMaxSolidIndex) {
    ZpkConvertParams p = grid(4, 1, 1, 1);
    p.light_count = 8;
    p.shadow_count = 8;
    Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({4, 1, Bytes{3, 250, 0, 0}}), p);
    ASSERT_TRUE(sprite.ok()) << sprite.error();
    // Light and shadow take 16 entries, 240 to 255 counted from the palette's top. Index 250 falls
    // among them, leaving 3 as the highest solid index.
    EXPECT_EQ(parsed(*sprite).header.max_solid_index, 3);
}

TEST(BuildZpk, TheGateNamesEveryBlockingFinding) {
    ZpkConvertParams p = grid(4, 1, 1, 1);
    p.light_count = 200;
    p.shadow_count = 100;
    Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({4, 1, Bytes{3, 0, 0, 0}}), p);
    ASSERT_FALSE(sprite.ok());
    // 200 + 100 leaves no room below the band, so its boundary is 0 and pixel 3 no longer counts
    // as solid. The maximum is then 0, which itself lies in the band, hence two findings in one
    // message.
    EXPECT_EQ(sprite.error(),
              "ZPK failed the lint gate and was NOT written to the BLO: [V2] lightCount 200 + shadowCount 100 exceeds "
              "the 256-entry palette; [V1] maxSolidIndex 0 lands inside the light/shadow band (boundary 0)");
}

TEST(BuildZpk, EverySpriteItWritesLintsClean) {
    // The fixed seed makes each run repeat the same sheets, so a printed round number is enough to
    // reproduce a failure. Adding or reordering random() calls changes all the sheets that follow.
    std::mt19937 random(99);
    for (int round = 0; round < 60; ++round) {
        const uint32_t fw = 1 + random() % 12, fh = 1 + random() % 12, rows = 1 + random() % 3, cols = 1 + random() % 4;
        const uint32_t w = fw * cols, h = fh * rows;
        Bytes pixels(size_t(w) * h, 0);
        const unsigned density = random() % 4;
        // Density 0 leaves the sheet blank and 3 fills about three quarters of it. Index 1 is
        // favoured to produce runs of equal pixels among otherwise arbitrary values.
        for (uint8_t& px : pixels) px = random() % 4 < density ? uint8_t(random() % 4 == 0 ? 1 : random()) : 0;
        if (round % 5 == 0) pixels = Bytes(size_t(w) * h, 0);
        ZpkConvertParams p = grid(fw, fh, rows, cols);
        // Version, row order and forced blank sheets cycle with periods 2, 3 and 5, so 60 rounds
        // meet each combination twice.
        if (round % 2) p.version = 5;
        const bool top_down = round % 3 == 0;
        Result<Bytes> sprite = build_zpk_from_bmp(make_bmp({w, h, pixels, top_down}), p);
        ASSERT_TRUE(sprite.ok()) << sprite.error();
        EXPECT_TRUE(lint_zpk(*sprite, true, 0x10).empty()) << round;
        EXPECT_TRUE(lint_zpk(*sprite, false, 0).empty()) << round;

        // The same image stored the other way round gives the same bytes.
        Result<Bytes> flipped = build_zpk_from_bmp(make_bmp({w, h, pixels, !top_down}), p);
        ASSERT_TRUE(flipped.ok());
        EXPECT_EQ(*flipped, *sprite);

        // Every frame decodes back to its cell's trimmed pixels.
        const ZpkStructure s = parsed(*sprite);
        const Bytes data = frame_data_of(*sprite);
        for (uint32_t i = 0; i < s.frames.size(); ++i) {
            const ZpkFrameInfo& f = s.frames[i];
            Result<ZpkDecodedFrame> d = decode_zpk_frame(data, f, false);
            ASSERT_TRUE(d.ok()) << d.error();
            // Frames are numbered along the rows: with 3 columns, frame 4 is column 1 of row 1.
            // The record's x and y are relative to that cell, so both offsets are needed to find
            // the source pixel.
            const uint32_t cell_x = (i % cols) * fw, cell_y = (i / cols) * fh;
            for (uint32_t y = 0; y < d->height; ++y)
                for (uint32_t x = 0; x < d->width; ++x)
                    ASSERT_EQ(d->pixels[size_t(y) * d->width + x],
                              pixels[size_t(cell_y + f.y + y) * w + cell_x + f.x + x]);
        }
    }
}

TEST(EncodeZpkSheet, ChecksTheGridBeforeBuilding) {
    ZpkEncodeParams p;
    p.frame_width = 2;
    p.frame_height = 2;
    p.rows = 0;
    p.columns = 3;
    const ZpkPalette palette{};
    // Zero rows would also make the 12 bytes a size mismatch, so this text shows that the frame
    // count is checked first. Called directly, the encoder reports without the "Failed to write
    // ZPK: " prefix.
    Result<Bytes> out = encode_zpk_sheet(p, Bytes(12), palette);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "frame count 0 out of range 1-32767 (game reads it signed)");
    p.rows = 1;
    // One row of three 2x2 frames needs 1 * 3 * 4 = 12 bytes, so 11 is one short.
    out = encode_zpk_sheet(p, Bytes(11), palette);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "pixel data size mismatch: expected 12 bytes, got 11");
    EXPECT_TRUE(encode_zpk_sheet(p, Bytes(12), palette).ok());
}

}  // namespace
}  // namespace morvask::formats
