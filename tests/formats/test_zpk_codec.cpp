/*
 * Checks the sprite codec from both ends: parsing headers and section offsets, encoding rows, and
 * decoding or scanning frames. Sprites for the parser come from sprite_bytes, so reader and
 * builder check each other; the encoder is held against hand-written bytes. Decoder and scanner
 * get the same broken inputs and must refuse with the same text. A random round trip then joins
 * encoder, decoder and scanner.
 */
#include "formats/zpk_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "test_support.h"

namespace morvask::formats {
namespace {

using testing::bytes_of;
using testing::sprite_bytes;

// Leaves the other fields at their defaults, so a test sets just what it checks.
ZpkHeader header_of(uint16_t version) {
    ZpkHeader h;
    h.version = version;
    return h;
}

// For version 4 the palette starts at 129, the records at 129 + 1024 = 1153, and the frame data
// after two 12-byte records at 1177. The other versions differ by their header size alone.
TEST(ZpkStructure, PlacesTheSectionsByVersion) {
    struct Case {
        uint16_t version;
        uint64_t palette, frame_info, frame_data;
    };
    for (const Case c : {Case{4, 129, 1153, 1177}, Case{5, 184, 1208, 1232}, Case{2, 32, 1056, 1080},
                         Case{3, 58, 1082, 1106}}) {
        ZpkHeader h = header_of(c.version);
        h.frame_count = 2;
        h.data_size = 2;
        // The second record holds 1, 2, 3, 4 and 1 so that swapped fields show up, and 0xAB marks
        // the palette bytes.
        const Bytes bytes = sprite_bytes(h, {{0, 0, 0, 1, 0}, {1, 2, 3, 4, 1}}, {0, 0}, {}, 0xAB);
        Result<ZpkStructure> s = parse_zpk_structure(bytes);
        ASSERT_TRUE(s.ok()) << s.error();
        // Without user data the two sections start at the same place, so the expected record
        // offset serves for the user data offset too.
        EXPECT_EQ(s->user_data_offset, c.frame_info) << c.version;
        EXPECT_EQ(s->frame_data_offset, c.frame_data) << c.version;
        // The bytes on both sides of the palette are 0. A palette read one byte early would
        // therefore fail at its front, and one read a byte late would fail at its back.
        EXPECT_EQ(bytes[c.palette - 1], 0) << c.version;
        EXPECT_EQ(s->palette.front(), 0xAB);
        EXPECT_EQ(s->palette.back(), 0xAB);
        ASSERT_EQ(s->frames.size(), 2u);
        EXPECT_EQ(s->frames[1].x, 1);
        EXPECT_EQ(s->frames[1].y, 2);
        EXPECT_EQ(s->frames[1].width, 3);
        EXPECT_EQ(s->frames[1].height, 4);
        EXPECT_EQ(s->frames[1].offset, 1u);
    }
}

TEST(ZpkStructure, CountsUserDataAndRefusesShortFiles) {
    ZpkHeader h = header_of(4);
    h.frame_count = 1;
    h.user_data_size = 3;
    Bytes bytes = sprite_bytes(h, {{0, 0, 1, 1, 0}}, {}, {7, 8, 9});
    Result<ZpkStructure> s = parse_zpk_structure(bytes);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->user_data_offset, 1153u);
    // Palette end 1153, plus 3 bytes of user data, plus one 12-byte record gives 1168, which is
    // also the whole file since there is no frame data.
    EXPECT_EQ(s->frame_data_offset, 1153u + 3 + 12);

    // The last byte belongs to the frame record, so one byte less is enough for a refusal.
    bytes.pop_back();
    s = parse_zpk_structure(bytes);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "file too short: header+palette+userData(3)+frameInfo(1x12) needs 1168 bytes, have 1167");
}

TEST(ZpkHeaderParser, RefusesWithItsTexts) {
    // The version is readable and supported, but 100 bytes cannot hold the 129 that version 4
    // needs.
    Bytes v4_short(100, 0);
    v4_short[0] = 4;
    // The version is little-endian: 0x34, 0x12 reads as 0x1234, which is 4660. Unsupported
    // versions are refused before the length is looked at, so two bytes are enough for those rows.
    const std::pair<Bytes, std::string> cases[] = {
        {{}, "file shorter than 2-byte version field"},
        {{4}, "file shorter than 2-byte version field"},
        {{6, 0}, "unsupported ZPK version 6"},
        {{1, 0}, "unsupported ZPK version 1"},
        {{0x34, 0x12}, "unsupported ZPK version 4660"},
        {v4_short, "file too short for v4 header: need 129 bytes, have 100"},
        {Bytes{5, 0, 1}, "file too short for v5 header: need 184 bytes, have 3"},
    };
    for (const auto& [bytes, error] : cases) {
        Result<ZpkHeader> h = parse_zpk_header(bytes);
        ASSERT_FALSE(h.ok()) << error;
        EXPECT_EQ(h.error(), error);
    }
}

TEST(ZpkHeaderParser, ReadsEachVersionsFields) {
    // Version 2: dataSize at 28; the reserved bytes before it are not read.
    Bytes v2 = sprite_bytes([] { ZpkHeader h = header_of(2); h.data_size = 0x01020304; h.width = 9;
                                 h.compression_flags = 0x90; h.max_solid_index = 7; return h; }(), {}, {});
    // Non-zero filler in 22 to 27 would surface in the values below if the parser took these bytes
    // for a field.
    std::fill(v2.begin() + 22, v2.begin() + 28, uint8_t{0xEE});
    Result<ZpkHeader> h2 = parse_zpk_header(v2);
    ASSERT_TRUE(h2.ok());
    EXPECT_EQ(h2->header_size, 30);
    // Four different bytes make a wrong byte order or a shifted offset visible.
    EXPECT_EQ(h2->data_size, 0x01020304u);
    EXPECT_EQ(h2->width, 9);
    EXPECT_EQ(h2->compression_flags, 0x90u);
    EXPECT_EQ(h2->max_solid_index, 7);
    // Fields that version 2 does not store must come back empty or zero.
    EXPECT_EQ(h2->category, "");
    EXPECT_EQ(h2->blit_mode, 0);
    EXPECT_EQ(h2->y_sort_adjust, 0);
    EXPECT_EQ(h2->sort_transform, 0);
    EXPECT_EQ(h2->user_palette, 0);

    // Version 4: a category field without a NUL reads whole; the description is there.
    ZpkHeader in4 = header_of(4);
    // Sixteen characters fill bytes 26 to 41 completely. The next byte is the blit mode, so
    // reading on for a terminator would add a character.
    in4.category = "ABCDEFGHIJKLMNOP";
    in4.description = "a tree";
    in4.blit_mode = 3;
    in4.row_meaning = 2;
    // Above 0x7FFF, so a signed reading would not compare equal.
    in4.y_sort_adjust = 0xBEEF;
    in4.sort_transform = 5;
    in4.user_palette_start = 6;
    in4.user_palette = 7;
    Result<ZpkHeader> h4 = parse_zpk_header(sprite_bytes(in4, {}, {}));
    ASSERT_TRUE(h4.ok());
    EXPECT_EQ(h4->category, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h4->description, "a tree");
    EXPECT_EQ(h4->blit_mode, 3);
    EXPECT_EQ(h4->row_meaning, 2);
    EXPECT_EQ(h4->y_sort_adjust, 0xBEEF);
    EXPECT_EQ(h4->sort_transform, 5);
    EXPECT_EQ(h4->user_palette_start, 6);
    EXPECT_EQ(h4->user_palette, 7);

    // Version 3 has no description; version 5 has wide flags and unknown20.
    in4.version = 3;
    // in4 still has its description, but the builder does not write one for version 3 and the
    // parser must not look for it.
    EXPECT_EQ(parse_zpk_header(sprite_bytes(in4, {}, {}))->description, "");
    ZpkHeader in5 = header_of(5);
    in5.frame_count = 3;
    in5.data_size = 77;
    // Needs more than one byte, which shows that version 5 flags are read wider than the single
    // byte of older versions.
    in5.compression_flags = 0x1234;
    in5.blit_mode = 0x0102;
    in5.unknown20 = 9;
    in5.max_solid_index = 200;
    // 0xFF can never occur in UTF-8, so the parsed text holds U+FFFD in its place.
    in5.category = "weapons\xFF";
    in5.light_count = 4;
    in5.shadow_count = 5;
    Result<ZpkHeader> h5 = parse_zpk_header(sprite_bytes(in5, {}, {}));
    ASSERT_TRUE(h5.ok());
    EXPECT_EQ(h5->frame_count, 3);
    EXPECT_EQ(h5->data_size, 77u);
    EXPECT_EQ(h5->compression_flags, 0x1234u);
    EXPECT_EQ(h5->blit_mode, 0x0102);
    EXPECT_EQ(h5->unknown20, 9);
    EXPECT_EQ(h5->max_solid_index, 200);
    EXPECT_EQ(h5->category, "weapons\xEF\xBF\xBD");
    EXPECT_EQ(h5->light_count, 4);
    EXPECT_EQ(h5->shadow_count, 5);
}

// Treats the bytes as a frame one pixel high and as wide as the row.
Bytes encode_row(const Bytes& row) { return encode_zpk_frame(row, static_cast<uint32_t>(row.size()), 1); }

// A row is a length followed by tokens whose high nibble counts transparent pixels and whose low
// nibble counts the literals that follow. For 0, 0, 5, 0, 0 the token is 0x21 and then 5, so the
// length is 2; the zeros at the end are not coded.
TEST(ZpkEncoder, CodesRowsAsTheTableShows) {
    // A nibble holds at most 15, so 17 literals split into 15 and 2: two tokens and 17 pixels make
    // 19 bytes.
    Bytes seventeen(17, 3);
    Bytes expected_seventeen = {19, 0x0F};
    expected_seventeen.insert(expected_seventeen.end(), 15, 3);
    expected_seventeen.push_back(0x02);
    expected_seventeen.insert(expected_seventeen.end(), 2, 3);
    // Twenty zeros become 0xF0 for 15 of them and 0x51 for the other 5 plus one literal, 3 bytes
    // in all.
    Bytes twenty_zeros_one(20, 0);
    twenty_zeros_one.push_back(1);

    const std::pair<Bytes, Bytes> cases[] = {
        {{0, 0, 5, 0, 0}, {2, 0x21, 5}},
        {twenty_zeros_one, {3, 0xF0, 0x51, 1}},
        {seventeen, expected_seventeen},
        {{0, 0, 0}, {0}},
        {{4}, {2, 0x01, 4}},
    };
    for (const auto& [row, coded] : cases) EXPECT_EQ(encode_row(row), coded) << ::testing::PrintToString(row);

    // A 300-byte row payload: the table entry 255, then 300 as u16.
    Bytes alternating(299, 0);
    // The 150 nines at even positions each cost a token and a literal: 0x01 for the first, 0x11
    // for the rest, 300 bytes together.
    for (size_t i = 0; i < alternating.size(); i += 2) alternating[i] = 9;
    const Bytes long_row = encode_row(alternating);
    ASSERT_EQ(long_row.size(), 303u);
    // 255 announces a 16-bit length, and 44 + 1 * 256 = 300.
    EXPECT_EQ(Bytes(long_row.begin(), long_row.begin() + 3), (Bytes{255, 44, 1}));

    // The length table has one entry per row, so no rows give no bytes, while three rows of width
    // 0 still give three zero lengths.
    EXPECT_EQ(encode_zpk_frame({}, 5, 0), Bytes{});
    EXPECT_EQ(encode_zpk_frame({}, 0, 3), (Bytes{0, 0, 0}));
    // Two rows: both lengths first, then both payloads.
    EXPECT_EQ(encode_zpk_frame(Bytes{1, 0, 0, 2}, 2, 2), (Bytes{2, 2, 0x01, 1, 0x11, 2}));
}

ZpkFrameInfo frame(int16_t width, int16_t height, uint32_t offset = 0) { return {0, 0, width, height, offset}; }

TEST(ZpkDecoder, DecodesRowsAndNotesTrailingTransparency) {
    // Length 3, then 0x11 skips one pixel and copies the 7, and 0x20 skips the last two. Ending on
    // a skip sets trailing_transparency; consumed is the length byte plus 3.
    Result<ZpkDecodedFrame> d = decode_zpk_frame(Bytes{3, 0x11, 7, 0x20}, frame(4, 1), false);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->pixels, (Bytes{0, 7, 0, 0}));
    EXPECT_TRUE(d->trailing_transparency);
    EXPECT_EQ(d->consumed, 4u);

    // Mirrored records decode by their magnitudes; bytes after the frame are not looked at.
    d = decode_zpk_frame(Bytes{0xAA, 2, 0, 0x01, 5, 0xEE}, frame(-2, -2, 1), false);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->width, 2u);
    EXPECT_EQ(d->pixels, (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(d->consumed, 4u);
    EXPECT_FALSE(d->trailing_transparency);

    // A skip landing exactly on the width is accepted.
    d = decode_zpk_frame(Bytes{1, 0x40}, frame(4, 1), false);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d->trailing_transparency);

    // Height 0 at the very end of the data: an empty frame of no bytes.
    d = decode_zpk_frame(Bytes{1, 2}, frame(4, 0, 2), false);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->consumed, 0u);
    EXPECT_TRUE(d->pixels.empty());

    // Raw frames.
    d = decode_zpk_frame(Bytes{9, 0, 1, 2, 3, 4}, frame(2, 2, 1), true);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->pixels, (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(d->consumed, 4u);
}

TEST(ZpkDecoder, RefusesWithTheRowAndTheCause) {
    struct Case {
        Bytes data;
        ZpkFrameInfo frame;
        bool raw;
        const char* error;
    };
    // Some rows traced: two table bytes for three rows fail at row 2; 0x41 skips 4 of 4 columns
    // and its literal reaches 5; 0x03 wants three literals where the declared length of 2 leaves
    // one byte.
    const Case cases[] = {
        {{1, 2, 3, 4}, frame(1, 1, 10), false, "frame offset 10 beyond frameData end 4"},
        {{1, 2}, frame(4, 3, 2), false, "row-length table truncated at row 0/3"},
        {{0, 0}, frame(4, 3), false, "row-length table truncated at row 2/3"},
        {{255, 1}, frame(4, 1), false, "0xFF extended row length truncated at row 0"},
        {{5, 0x01, 1}, frame(4, 1), false, "row 0 payload truncated: needs 5 bytes, 2 available"},
        {{1, 0x41}, frame(4, 1), false, "row 0: literal run reaches column 5 (width 4)"},
        {{1, 0x50}, frame(4, 1), false, "row 0: transparent run reaches column 5 (width 4)"},
        {{2, 0x03, 1}, frame(4, 1), false, "row 0: literal bytes overrun declared row length 2"},
        {{0, 1, 0x30}, frame(2, 2), false, "row 1: transparent run reaches column 3 (width 2)"},
        {{9, 1, 2, 3}, frame(2, 3, 1), true, "uncompressed frame needs 6 bytes at offset 1, only 3 available"},
    };
    // The scanner has to refuse exactly what the decoder refuses, in the same words, since both
    // results are held against one text.
    for (const Case& c : cases) {
        Result<ZpkDecodedFrame> d = decode_zpk_frame(c.data, c.frame, c.raw);
        Result<ZpkFrameScan> s = scan_zpk_frame(c.data, c.frame, c.raw);
        ASSERT_FALSE(d.ok()) << c.error;
        ASSERT_FALSE(s.ok()) << c.error;
        EXPECT_EQ(d.error(), c.error);
        EXPECT_EQ(s.error(), c.error);
    }
}

TEST(ZpkDecoder, RefusesToExpandHugeFramesButScansThem) {
    // 4096 empty rows of width 32767 would be 128 Mi pixels from 4 KiB of input.
    const Bytes table(4096, 0);
    Result<ZpkDecodedFrame> d = decode_zpk_frame(table, frame(32767, 4096), false);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error(), "frame 32767x4096 has more than the 67108864 pixels a decoded frame may have");
    Result<ZpkFrameScan> s = scan_zpk_frame(table, frame(32767, 4096), false);
    ASSERT_TRUE(s.ok());
    // Each row costs its zero length byte and nothing more.
    EXPECT_EQ(s->consumed, 4096u);
    // Pixels the rows leave out are transparent and count as a use of index 0.
    EXPECT_TRUE(s->used_indices.test(0));
    EXPECT_EQ(s->used_indices.count(), 1u);
}

TEST(ZpkCodec, DecodeOfEncodeGivesTheFrameBack) {
    // The fixed seed gives the same 600 frames on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 600; ++round) {
        // Both sizes can be 0, so empty frames take part too.
        const uint32_t w = random() % 48;
        const uint32_t h = random() % 12;
        // Mostly transparent pixels with runs of colour, so both token kinds get long runs.
        const unsigned density = random() % 5;
        Bytes pixels(size_t(w) * h);
        // Density 0 leaves the frame fully transparent, and 4 colours about four pixels in five.
        for (uint8_t& p : pixels) p = (random() % 5) < density ? static_cast<uint8_t>(random() % 256) : 0;
        const Bytes coded = encode_zpk_frame(pixels, w, h);
        Bytes data = {0xC0, 0xDE};  // the frame sits at an offset, with bytes after it
        data.insert(data.end(), coded.begin(), coded.end());
        data.push_back(0x77);
        const ZpkFrameInfo info{0, 0, int16_t(w), int16_t(h), 2};

        Result<ZpkDecodedFrame> decoded = decode_zpk_frame(data, info, false);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->pixels, pixels);
        // Must stop before the 0x77 that follows the frame.
        EXPECT_EQ(decoded->consumed, coded.size());
        // The encoder leaves out zeros at the end of a row, so its own output never sets this.
        EXPECT_FALSE(decoded->trailing_transparency);

        Result<ZpkFrameScan> scan = scan_zpk_frame(data, info, false);
        ASSERT_TRUE(scan.ok());
        std::bitset<256> used;
        // Index 0 is included whenever a pixel is transparent; a frame without pixels leaves the
        // set empty.
        for (uint8_t p : pixels) used.set(p);
        EXPECT_EQ(scan->used_indices, used);
        EXPECT_EQ(scan->consumed, coded.size());
    }
}

TEST(FixedString, StopsAtTheFirstNulOrTheFieldEnd) {
    // The explicit length 9 keeps the text from ending at its embedded NUL.
    const Bytes bytes = bytes_of(std::string("xxab\0cdyy", 9));
    EXPECT_EQ(read_fixed_string(bytes, 2, 5), "ab");
    // The three bytes from 5 hold no NUL, so the field end stops the read before the last y.
    EXPECT_EQ(read_fixed_string(bytes, 5, 3), "cdy");
    EXPECT_EQ(read_fixed_string(bytes, 0, 0), "");
}

}  // namespace
}  // namespace morvask::formats
