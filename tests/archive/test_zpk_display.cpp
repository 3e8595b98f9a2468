// The lenient sprite decoder, its frame transforms and the category commands.

#include <gtest/gtest.h>

#include "archive/blo_archive.h"
#include "archive/zpk_display.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// The buffer starts as zeros, so a 0 in the result is either a skipped pixel or one the decoder
// never reached.
Bytes decode_rows(const Bytes& data, uint32_t width, uint32_t rows) {
    Bytes buffer(size_t(width) * rows, 0);
    decode_frame_lenient(data, 0, buffer.data(), buffer.size(), width, rows);
    return buffer;
}

// Frame i is filled with 10 + i and has x = i, so a test can tell from either value which frame it
// was given.
SpriteSpec three_frames(uint16_t version = 4) {
    SpriteSpec s;
    s.version = version;
    for (int i = 0; i < 3; ++i) s.frames.push_back(frame_of(2, 2, [i](uint32_t, uint32_t) { return 10 + i; }, int16_t(i)));
    return s;
}

}  // namespace

TEST(ZpkDisplay, HeaderErrorTexts) {
    struct Case {
        Bytes entry;
        std::string error;
    };
    // With 33 bytes this gets past the size check that stops the 31-byte entry, and fails only
    // where the palette is needed. The version is the u16 at the start of the entry.
    Bytes v5_short(33, 0);
    store_u16_le(v5_short.data(), 5);
    Bytes v7(64, 0);
    store_u16_le(v7.data(), 7);
    Bytes frames_cut = make_zpk(three_frames());
    // Three frame records of 12 bytes need 36 bytes from offset 1153, and only 20 are left.
    frames_cut.resize(129 + 1024 + 20);
    const Case cases[] = {
        {Bytes(31, 0), "ZPK data too small: 31 bytes"},
        {v5_short, "ZPK data too small for palette"},
        {v7, "Unsupported ZPK version: 7"},
        {frames_cut, "ZPK data too small for frame info"},
    };
    for (const auto& c : cases) {
        auto r = decode_zpk_entry(c.entry, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(ZpkDisplay, IndexListsPickFramesAndClampToTheLast) {
    for (uint16_t version : {2, 3, 4, 5}) {
        Bytes zpk = make_zpk(three_frames(version));
        // An empty index list asks for every frame of the sprite.
        auto all = decode_zpk_entry(zpk, {});
        ASSERT_TRUE(all) << version << all.error();
        ASSERT_EQ(all->frames.size(), 3u);
        EXPECT_EQ(all->frames[1].pixels, Bytes(4, 11));
        // The result follows the request, not the sprite: index 7 is clamped to the last frame, 2,
        // and the repeated index yields that frame twice before frame 0.
        auto picked = decode_zpk_entry(zpk, {7, 7, 0});
        ASSERT_TRUE(picked);
        ASSERT_EQ(picked->frames.size(), 3u);
        EXPECT_EQ(picked->frames[0].x, 2);
        EXPECT_EQ(picked->frames[1].x, 2);
        EXPECT_EQ(picked->frames[2].x, 0);
        EXPECT_EQ(picked->palette, default_palette());
    }
}

TEST(ZpkDisplay, NoFramesAndRecordsBeyondTheEntry) {
    SpriteSpec s;
    s.version = 4;
    Bytes zpk = make_zpk(s);
    auto none = decode_zpk_entry(zpk, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->frames.empty());
    EXPECT_TRUE(decode_zpk_entry(zpk, {4})->frames.empty());  // no 12 bytes after the frame info start
    // With 12 bytes that happen to follow, they are read as a record of frame 0.
    ByteWriter extra;
    // A record holds x, y, width and height as signed 16-bit values and then a u32. Here x is -1,
    // y is 2, the width is 0 and the height is 5. The zero width makes the frame empty, so its
    // height is reported as 0 too, while x is kept.
    extra.i16_le(-1);
    extra.i16_le(2);
    extra.i16_le(0);
    extra.i16_le(5);
    extra.u32_le(0);
    zpk.insert(zpk.end(), extra.bytes().begin(), extra.bytes().end());
    // Index 4 is clamped to frame 0 although the sprite has no frames, which is why the appended
    // bytes are read at all.
    auto one = decode_zpk_entry(zpk, {4});
    ASSERT_TRUE(one);
    ASSERT_EQ(one->frames.size(), 1u);
    EXPECT_EQ(one->frames[0].width, 0u);
    EXPECT_EQ(one->frames[0].height, 0u);
    EXPECT_EQ(one->frames[0].x, -1);
    EXPECT_TRUE(one->frames[0].pixels.empty());
}

TEST(ZpkDisplay, MirroredAndUpsideDownFrames) {
    // The ones digit tells the column and the tens digit the row, so the expected lists show
    // directly how pixels moved.
    auto fill = [](uint32_t x, uint32_t y) { return 1 + x + 10 * y; };
    SpriteSpec s;
    // The sign of a size gives the direction and its absolute value the size. A negative width
    // reverses each row, a negative height reverses the order of the rows, and the last frame has
    // both: rows 1, 2 and 11, 12 become 12, 11 and 2, 1.
    s.frames = {frame_of(-5, 3, fill), frame_of(4, -2, fill), frame_of(-1, 2, fill), frame_of(-2, -2, fill)};
    auto sprite = decode_zpk_entry(make_zpk(s), {});
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->frames[0].width, 5u);
    EXPECT_EQ(sprite->frames[0].height, 3u);
    EXPECT_EQ(sprite->frames[0].pixels, (Bytes{5, 4, 3, 2, 1, 15, 14, 13, 12, 11, 25, 24, 23, 22, 21}));
    EXPECT_EQ(sprite->frames[1].pixels, (Bytes{11, 12, 13, 14, 1, 2, 3, 4}));
    EXPECT_EQ(sprite->frames[2].pixels, (Bytes{1, 11}));
    EXPECT_EQ(sprite->frames[3].pixels, (Bytes{12, 11, 2, 1}));

    Bytes odd{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Both helpers work in place. With an odd count the middle row, and then the middle column,
    // stays where it is.
    flip_frame_rows(odd.data(), 3, 3);
    EXPECT_EQ(odd, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    mirror_frame_rows(odd.data(), 3, 3);
    EXPECT_EQ(odd, (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(ZpkDisplay, LenientRowDecoding) {
    struct Case {
        const char* what;
        Bytes data;
        uint32_t width, rows;
        Bytes expected;
    };
    // The data starts with one length per row, and the row bytes follow. In a token the high four
    // bits count pixels to skip and the low four bits count the literals after it. In the first
    // case the lengths are 3 and 2; 0x02 copies 7 and 8, and 0x11 skips one pixel and copies 9. A
    // length byte of 255 announces a little-endian u16 length if two more bytes follow.
    const Case cases[] = {
        {"plain rows", {3, 2, 0x02, 7, 8, 0x11, 9}, 3, 2, {7, 8, 0, 0, 9, 0}},
        {"literals past the width stop at it and end the row; the row length skips the rest",
         {4, 2, 0x14, 1, 2, 3, 0x01, 6}, 2, 2, {0, 1, 6, 0}},
        {"row length 0 consumes nothing", {0, 2, 0x01, 5}, 2, 2, {0, 0, 5, 0}},
        {"a row claiming more bytes than remain is cut", {9, 0x03, 4, 5}, 3, 1, {4, 5, 0}},
        {"rows beyond the lengths read stay 0", {2}, 2, 3, {0, 0, 0, 0, 0, 0}},
        {"255 with one byte after it is a length of 255", {255, 0x01}, 2, 1, {0, 0}},
        {"255 as the last byte is a length of 255", {255}, 2, 1, {0, 0}},
        {"255 with a u16 length", {255, 3, 0, 0x02, 1, 2}, 2, 1, {1, 2}},
        {"a token past the row length takes no literals", {1, 0x02, 7}, 2, 1, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_rows(c.data, c.width, c.rows), c.expected) << c.what;
}

TEST(ZpkDisplay, NoCompressionFrameCutShortKeepsZeroTail) {
    SpriteSpec s;
    s.no_compression = true;
    s.frames = {frame_of(3, 2, [](uint32_t x, uint32_t y) { return 1 + x + 3 * y; })};
    Bytes zpk = make_zpk(s);
    // Uncompressed pixels are stored one byte each at the end of this entry, so the cut removes
    // the values 5 and 6. The decoder keeps what is there and leaves the rest at 0 instead of
    // failing.
    zpk.resize(zpk.size() - 2);
    auto sprite = decode_zpk_entry(zpk, {});
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->header.no_compression);
    EXPECT_EQ(sprite->frames[0].pixels, (Bytes{1, 2, 3, 4, 0, 0}));
}

TEST(ZpkDisplay, HeaderInfoByVersion) {
    SpriteSpec s;
    s.version = 3;
    // The value must come back signed: read as unsigned, 0xFFF6 would be 65526.
    s.y_sort_adjust = -10;  // 0xFFF6 at bytes 44 and 45
    s.light_count = 3;
    s.shadow_count = 2;
    s.user_data_size = 7;
    s.frames = {frame_of(2, 1, [](uint32_t, uint32_t) { return 9; })};
    auto v3 = decode_zpk_entry(make_zpk(s), {});
    ASSERT_TRUE(v3);
    EXPECT_EQ(json_encode(v3->header).dump(),
              R"({"width":2,"height":1,"row_count":1,"column_count":1,"animation_time":100,"y_sort_adjust":-10,)"
              R"("shadow_count":2,"light_count":3,"row_meaning":4,"blit_mode":3,"no_compression":false})");
    // The same settings written as version 2 come back with y_sort_adjust and blit_mode at 0,
    // while the pixels decode as before.
    s.version = 2;
    auto v2 = decode_zpk_entry(make_zpk(s), {});
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->header.y_sort_adjust, 0);
    EXPECT_EQ(v2->header.blit_mode, 0);
    EXPECT_EQ(v2->frames[0].pixels, (Bytes{9, 9}));
    s.version = 5;
    s.no_compression = true;
    auto v5 = decode_zpk_entry(make_zpk(s), {});
    ASSERT_TRUE(v5);
    EXPECT_EQ(v5->header.y_sort_adjust, -10);
    EXPECT_EQ(v5->header.blit_mode, 1);
    EXPECT_EQ(v5->header.row_meaning, 2);
    EXPECT_TRUE(v5->header.no_compression);
}

TEST(ZpkDisplay, PixelBudgetRefusesHugeRequestsBeforeAllocating) {
    SpriteSpec s;
    s.frames = {frame_of(2, 2, [](uint32_t, uint32_t) { return 1; })};
    Bytes zpk = make_zpk(s);
    // Claim a 32767 x 32767 frame (about 1 Gi pixels) with no data behind it.
    store_u16_le(zpk.data() + 129 + 1024 + 4, 32767);
    // The width and height lie 4 and 6 bytes into the first frame record, which starts at 129 +
    // 1024.
    store_u16_le(zpk.data() + 129 + 1024 + 6, 32767);
    auto r = decode_zpk_entry(zpk, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Sprite frames exceed the pixel budget of 67108864 pixels per request");
    // Many repeats of a small frame count against the budget too.
    SpriteSpec big;
    big.frames = {frame_of(64, 64, [](uint32_t, uint32_t) { return 1; })};
    EXPECT_TRUE(decode_zpk_entry(make_zpk(big), std::vector<uint32_t>(1000, 0)));
    // The budget is counted over the whole request, repeats included. A 64 x 64 frame has 4096
    // pixels and 67108864 / 4096 = 16384, so 16385 repeats are one too many. The 1000 repeats
    // above use only 4096000 pixels.
    EXPECT_FALSE(decode_zpk_entry(make_zpk(big), std::vector<uint32_t>(16385, 0)));
}

TEST(ZpkDisplay, DecodeThroughTheArchiveTable) {
    clear_blo_cache();
    TempDir dir;
    std::string path = dir.file("s.blo");
    write_file(path, make_blo(2, {{"hero.zpk", make_zpk(three_frames())}, {"tiny.zpk", Bytes(31, 0)}}));
    // The explicit length 9 keeps the NUL after the eight characters of the name. The lookup must
    // ignore both that NUL and the difference in case.
    auto ok = decode_zpk_frames(path, std::string("HERO.zpk\0", 9), {1});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->frames[0].pixels, Bytes(4, 11));
    EXPECT_EQ(decode_zpk_frames(path, "ghost.zpk", {}).error(), "Entry 'ghost.zpk' not found in '" + path + "'");
    EXPECT_EQ(decode_zpk_frames(path, "tiny.zpk", {}).error(), "ZPK data too small: 31 bytes");
    // A missing archive gives the system's open error here, unlike the thumbnail and category
    // calls, which say that the file does not exist.
    EXPECT_EQ(decode_zpk_frames(dir.file("none.blo"), "x", {}).error(),
              "Failed to open BLO file: No such file or directory (os error 2)");
}

TEST(ZpkCategories, CategoryFieldsAndCommands) {
    TempDir dir;
    SpriteSpec v4;
    v4.category = "weapons";
    SpriteSpec v5;
    v5.version = 5;
    // This text has 31 characters and must come back whole, without a cut or trailing bytes.
    v5.category = std::string("long-category-of-32-bytes-max!!");
    SpriteSpec v2;
    v2.version = 2;
    std::string path = dir.file("cats.blo");
    // The entries cover two versions with a category, one that yields an empty category, one too
    // short to read, and one that is not a sprite.
    write_file(path, make_blo(2, {{"FOO.ZPK", make_zpk(v4)},
                                  {"bar.zpk", make_zpk(v5)},
                                  {"old.zpk", make_zpk(v2)},
                                  {"tiny.zpk", Bytes{4, 0}},
                                  {"sound.wav", bytes_of("RIFF")}}));
    EXPECT_EQ(*extract_zpk_category(path, "foo.zpk"), "weapons");
    EXPECT_EQ(*extract_zpk_category(path, "BAR.zpk"), "long-category-of-32-bytes-max!!");
    EXPECT_EQ(*extract_zpk_category(path, "old.zpk"), "");
    // Asked for by name, the two-byte entry is an error. The listing of the whole archive below
    // keeps it with an empty category instead, so one bad sprite does not hide the others.
    EXPECT_EQ(extract_zpk_category(path, "tiny.zpk").error(), "ZPK data too small");
    EXPECT_EQ(extract_zpk_category(path, "nope.zpk").error(), "Entry 'nope.zpk' not found");
    EXPECT_EQ(extract_zpk_category(dir.file("x.blo"), "a").error(), "BLO file does not exist: " + dir.file("x.blo"));

    auto all = extract_all_categories_from_blo(path);
    ASSERT_TRUE(all);
    // Names keep the case stored in the archive and the order of its entries, and sound.wav is
    // left out.
    EXPECT_EQ(json_encode(*all).dump(),
              R"([{"entry_name":"FOO.ZPK","category":"weapons"},)"
              R"({"entry_name":"bar.zpk","category":"long-category-of-32-bytes-max!!"},)"
              R"({"entry_name":"old.zpk","category":""},{"entry_name":"tiny.zpk","category":""}])");

    write_file(dir.file("small.blo"), Bytes(5, 0));
    EXPECT_EQ(extract_all_categories_from_blo(dir.file("small.blo")).error(), "BLO file too small");

    // A missing archive does not fail the batch: it keeps its place, with a null mtime and an
    // empty category list.
    auto batch = get_blo_categories_batch({dir.file("missing.blo"), path});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(json_encode(batch[0]).dump(),
              R"({"blo_path":")" + dir.file("missing.blo") + R"(","mtime":null,"categories":[]})");
    EXPECT_TRUE(batch[1].mtime.has_value());
    EXPECT_EQ(batch[1].categories.size(), 4u);
}
