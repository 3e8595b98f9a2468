// Request records, frame batches (JSON and raw), RGBA light rendering.

#include <gtest/gtest.h>

#include "archive/blo_archive.h"
#include "archive/sprite_batches.h"
#include "archive/thumbnails.h"
#include "base/base64.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// Reduces strict parsing and typed decoding to one string: "ok", the decoder's error, or the
// parser's error behind "parse: ". The prefix shows which stage refused the input.
template <class T>
std::string decode_error(const std::string& json) {
    auto parsed = parse_json_strict(json);
    if (!parsed) return "parse: " + parsed.error();
    auto r = try_json_decode<T>(*parsed);
    return r ? "ok" : r.error();
}

// Each test gets an archive with one good sprite and one entry of 40 zero bytes that fails to
// decode. The sprite's own bytes are kept in hero, so a test can also decode it without going
// through the archive.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_blo_cache();
        SpriteSpec s;
        // The formula numbers the pixels 1 to 6 row by row: x = 2, y = 1 gives 1 + 2 + 3 = 6. No
        // pixel has index 0, which could be transparent. The second frame has no width and so
        // stands for the empty-frame case.
        s.frames = {frame_of(3, 2, [](uint32_t x, uint32_t y) { return 1 + x + 3 * y; }, 4, -2),
                    frame_of(0, 5, [](uint32_t, uint32_t) { return 0; })};
        hero = make_zpk(s);
        archive = dir.file("sprites.blo");
        write_file(archive, make_blo(2, {{"hero.zpk", hero}, {"broken.zpk", Bytes(40, 0)}}));
    }
    TempDir dir;
    std::string archive;
    Bytes hero;
};

}  // namespace

TEST(SpriteRequests, ObjectsArraysAndTheirErrorTexts) {
    struct Case {
        std::string json, expected;
    };
    // A request may be an object or an array in field order. Unknown keys are ignored, while a
    // missing field, a short array, a wrong type or a number out of range is refused. A repeated
    // key is already refused by the parser, hence the prefix in the last case.
    const Case batch[] = {
        {R"({"blo_path":"a","entry_name":"b","index":3,"extra":1})", "ok"},
        {R"(["a","b",3])", "ok"},
        {R"({"blo_path":"a","entry_name":"b"})", "missing field `index`"},
        {R"(["a","b"])", "invalid length 2, expected struct ZpkBatchRequest with 3 elements"},
        {R"("a")", "invalid type: string \"a\", expected struct ZpkBatchRequest"},
        {R"({"blo_path":"a","entry_name":"b","index":-1})",
         "invalid type: integer `-1`, expected u32 (an integer from 0 to 4294967295)"},
        {R"({"blo_path":"a","blo_path":"a","entry_name":"b","index":1})", "parse: duplicate field `blo_path`"},
    };
    for (const auto& c : batch) EXPECT_EQ(decode_error<ZpkBatchRequest>(c.json), c.expected) << c.json;

    EXPECT_EQ(decode_error<ZpkRenderRequest>(R"(["p","e",1,[]])"), "ok");
    EXPECT_EQ(decode_error<ZpkRenderRequest>(R"(["p","e",1])"),
              "invalid length 3, expected struct ZpkRenderRequest with 4 elements");
    EXPECT_EQ(decode_error<ZpkThumbnailRequest>(R"(["id","p","e",0])"), "ok");
    EXPECT_EQ(decode_error<ZpkThumbnailRequest>(R"(["id","p","e"])"),
              "invalid length 3, expected struct ZpkThumbnailRequest with 4 elements");
    // The light permutation is signed, so -5 decodes; light_colour deals with values outside its
    // table.
    EXPECT_EQ(decode_error<ZpkRgbaRequest>(R"(["p","e",1,[0,2],-5])"), "ok");
    EXPECT_EQ(decode_error<ZpkRgbaRequest>(R"(["p","e",1,[0,2]])"),
              "invalid length 4, expected struct ZpkRgbaRequest with 5 elements");

    // Only light_gamma may be left out, and it then becomes 1.0.
    auto params = json_decode<ZpkRgbaParams>(*parse_json_strict(R"({"light_alpha_scale":0.5,"bake_alpha":2,"glow_boost":1})"));
    EXPECT_FLOAT_EQ(params.light_gamma, 1.0f);
    EXPECT_FLOAT_EQ(params.bake_alpha, 2.0f);
    EXPECT_FLOAT_EQ(json_decode<ZpkRgbaParams>(*parse_json_strict("[1,1,1,2.5]")).light_gamma, 2.5f);
    // Three elements suffice because the fourth is optional, although the error for two still
    // speaks of 4.
    EXPECT_EQ(decode_error<ZpkRgbaParams>("[1,1,1]"), "ok");
    EXPECT_EQ(decode_error<ZpkRgbaParams>("[1,1]"), "invalid length 2, expected struct ZpkRgbaParams with 4 elements");
    EXPECT_EQ(decode_error<ZpkRgbaParams>(R"({"light_alpha_scale":1,"bake_alpha":1})"), "missing field `glow_boost`");
    // An explicit null is not the same as an absent field: the default does not apply and decoding
    // fails.
    EXPECT_NE(decode_error<ZpkRgbaParams>(R"({"light_alpha_scale":1,"bake_alpha":1,"glow_boost":1,"light_gamma":null})"),
              "ok");
}

TEST_F(BatchTest, EmptyBatchesAnswerTheirEmptyForms) {
    EXPECT_TRUE(render_zpk_frames_batch({}).empty());
    // Copies the answer's view into Bytes for comparison. Inside this test the name hides the
    // bytes_of helper used elsewhere.
    auto bytes_of = [](const BatchAnswer& answer) { return Bytes(answer.view().begin(), answer.view().end()); };
    // A 4-byte little-endian directory length of 2, the directory "[]", and no blob after it.
    EXPECT_EQ(bytes_of(render_zpk_frames_batch_binary({})), (Bytes{0x02, 0x00, 0x00, 0x00, 0x5B, 0x5D}));
    EXPECT_EQ(bytes_of(render_zpk_rgba_batch({}, ZpkRgbaParams{1, 1, 1, 1})), (Bytes{0x02, 0x00, 0x00, 0x00, 0x5B, 0x5D}));
}

TEST_F(BatchTest, JsonFrameBatch) {
    // Results keep the request order, here 9 before 4, and are not sorted by index. An empty frame
    // list asks for all frames, so both frames of the sprite come back.
    auto results = render_zpk_frames_batch({{archive, "hero.zpk", 9, {}}, {archive, "missing.zpk", 4, {}}});
    ASSERT_EQ(results.size(), 2u);
    Json ok = json_encode(results[0]);
    EXPECT_EQ(ok["index"], 9);
    EXPECT_EQ(ok["success"], true);
    EXPECT_EQ(ok["palette_base64"], base64_encode(default_palette()));
    EXPECT_EQ(ok["frames"][0].dump(),
              R"({"width":3,"height":2,"x":4,"y":-2,"pixels_base64":")" + base64_encode(Bytes{1, 2, 3, 4, 5, 6}) + "\"}");
    EXPECT_EQ(ok["frames"][1]["pixels_base64"], "");
    EXPECT_EQ(ok["error"], nullptr);
    // A failed record keeps the same keys as a success, with nulls and an empty frame list in
    // place of the data.
    EXPECT_EQ(json_encode(results[1]).dump(),
              R"({"index":4,"success":false,"palette_base64":null,"frames":[],"header":null,"error":"Entry 'missing.zpk' not found in ')" +
                  archive + "'\"}");
}

TEST_F(BatchTest, RawFrameBatchWithAFailedMiddleRequest) {
    // Index 1 is used twice, and the index is only echoed, so duplicates do no harm. The last
    // request asks for frames 1 and 0, and its answer must keep that order.
    BatchAnswer raw = render_zpk_frames_batch_binary(
        {{archive, "hero.zpk", 1, {0}}, {archive, "missing.zpk", 2, {}}, {archive, "hero.zpk", 1, {1, 0}}});
    auto answer = decode_render_answer(raw.view());
    ASSERT_TRUE(answer) << answer.error();
    const Json& dir = answer->directory;
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(dir[1].dump(), R"({"i":2,"ok":false,"error":"Entry 'missing.zpk' not found in ')" + archive + "'\"}");
    // Pairs are offset and size within the blob. A palette takes 1024 bytes, so the first
    // request's pixels start at 1024 and end at 1030.
    EXPECT_EQ(dir[0]["pal"].dump(), "[0,1024]");
    EXPECT_EQ(dir[0]["frames"].dump(), R"([{"w":3,"h":2,"x":4,"y":-2,"o":1024,"s":6}])");
    // The second success has its own palette copy after the first request's bytes.
    EXPECT_EQ(dir[2]["pal"].dump(), "[1030,1024]");
    // 1030 + 1024 = 2054. The empty frame takes no bytes, so the frame after it has the same
    // offset, and the blob ends at 2060. The failed request in the middle adds nothing.
    EXPECT_EQ(dir[2]["frames"].dump(),
              R"([{"w":0,"h":0,"x":0,"y":0,"o":2054,"s":0},{"w":3,"h":2,"x":4,"y":-2,"o":2054,"s":6}])");
    EXPECT_EQ(answer->blob.size(), 2060u);
    EXPECT_EQ(Bytes(answer->blob.begin() + 1024, answer->blob.begin() + 1030), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(dir[0]["header"]["width"], 3);
    // The first four bytes give the directory's length, which must account for everything between
    // this prefix and the blob.
    EXPECT_EQ(load_u32_le(raw.bytes.get()), raw.size - 4 - answer->blob.size());
}

TEST(LightColour, PermutationTable) {
    struct Case {
        int32_t p;
        float r, g, b, brightness;
    };
    // The cases sit on the edges of the table. White runs from full brightness at 0 down to 0.05
    // at 23, 24 starts again at full brightness in red, and 95 is the last valid value. On either
    // side of the range the answer is white at full brightness.
    const Case cases[] = {
        {0, 255, 255, 255, 1.0f}, {23, 255, 255, 255, 0.05f}, {24, 255, 0, 0, 1.0f},
        {95, 0, 64, 255, 0.05f},  {-1, 255, 255, 255, 1.0f},  {96, 255, 255, 255, 1.0f},
    };
    for (const auto& c : cases) {
        LightColour l = light_colour(c.p);
        EXPECT_EQ(l.rgb, (std::array<float, 3>{c.r, c.g, c.b})) << c.p;
        EXPECT_NEAR(l.brightness, c.brightness, 1e-6) << c.p;
    }
}

namespace {

// A 1-row sprite showing the indices `row`, rendered with the given bands and factor.
Bytes rgba_of(const Bytes& row, uint16_t light, uint16_t shadow, bool no_compression, int32_t permutation, float factor) {
    ZpkDisplaySprite sprite;
    sprite.palette = default_palette();
    sprite.header.light_count = light;
    sprite.header.shadow_count = shadow;
    sprite.header.no_compression = no_compression;
    // The frame is as wide as the row and one pixel high, so pixel i of the output belongs to
    // row[i].
    sprite.frames.push_back(ZpkDisplayFrame{row, uint32_t(row.size()), 1, 0, 0});
    return render_rgba_with_light(sprite, light_colour(permutation), factor)[0].rgba;
}

// The index counts pixels, not bytes, and must stay below rgba.size() / 4.
std::array<uint8_t, 4> px(const Bytes& rgba, size_t i) { return {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}; }
// Restates the colours of default_palette(), so the two have to change together. Index 7 gives 7 /
// 2 = 3, 255 - 7 = 248, and 7.
std::array<uint8_t, 4> palette_colour(uint8_t k, uint8_t alpha) { return {uint8_t(k / 2), uint8_t(255 - k), k, alpha}; }

}  // namespace

TEST(RgbaLight, BandsAlphaRampAndPaletteColours) {
    // With 2 shadow and 3 light indices the bands are counted down from 256: shadow is 254 and
    // 255, light is 251 to 253, and 250 is the first ordinary colour below them. The row touches
    // both sides of each border.
    const Bytes row{254, 255, 251, 252, 253, 250, 0, 1, 7};
    Bytes rgba = rgba_of(row, 3, 2, false, 0, 1.0f);
    EXPECT_EQ(px(rgba, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(px(rgba, 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // The light band drops the palette colour and takes the light's colour, with an alpha that
    // rises by 4 per index: 68, 72, 76.
    EXPECT_EQ(px(rgba, 2), (std::array<uint8_t, 4>{255, 255, 255, 68}));
    EXPECT_EQ(px(rgba, 3), (std::array<uint8_t, 4>{255, 255, 255, 72}));
    EXPECT_EQ(px(rgba, 4), (std::array<uint8_t, 4>{255, 255, 255, 76}));
    EXPECT_EQ(px(rgba, 5), palette_colour(250, 255));
    EXPECT_EQ(px(rgba, 6), (std::array<uint8_t, 4>{0, 0, 0, 0}));  // row-encoded: index 0 transparent
    EXPECT_EQ(px(rgba, 7), palette_colour(1, 255));                // factor 1.0: index 1 opaque
    EXPECT_EQ(px(rgba, 8), palette_colour(7, 255));

    Bytes dim = rgba_of(row, 3, 2, false, 23, 0.85f);
    // Brightness scales the colour and the factor scales the alpha. Both round to nearest: 12.75
    // becomes 13 and 57.8 becomes 58.
    EXPECT_EQ(px(dim, 2), (std::array<uint8_t, 4>{13, 13, 13, 58}));  // 255 * 0.05 -> 13; 68 * 0.85 -> 58
    // With a light band, the lowest visible index is softened once the factor falls below 1.0,
    // while index 7 stays opaque.
    EXPECT_EQ(px(dim, 7), palette_colour(1, 163));                    // 0.85 * 192 -> 163
    EXPECT_EQ(px(dim, 8), palette_colour(7, 255));
    EXPECT_EQ(px(rgba_of(row, 3, 2, false, 24, 1.0f), 2), (std::array<uint8_t, 4>{255, 0, 0, 68}));
    // The blue light is 0, 64, 255; times 0.05 that is 0, 3.2, 12.75, rounded to 0, 3, 13.
    EXPECT_EQ(px(rgba_of(row, 3, 2, false, 95, 1.0f), 2), (std::array<uint8_t, 4>{0, 3, 13, 68}));

    // NoCompression keeps index 0 as an opaque palette colour (or factor * 192 with a light band).
    EXPECT_EQ(px(rgba_of({0}, 0, 0, true, 0, 0.5f), 0), palette_colour(0, 255));
    // The softened index is 0 here and not 1, because index 0 is visible in this mode: 0.5 * 192 =
    // 96.
    EXPECT_EQ(px(rgba_of({0}, 3, 0, true, 0, 0.5f), 0), palette_colour(0, 96));
    // A shadow band of more than 256 indices hides everything.
    Bytes all(256);
    // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    // 256 - 300 is negative, so the start of the band has to be held at 0 or no index would match
    // properly. Hidden pixels have zero colour as well as zero alpha.
    Bytes hidden = rgba_of(all, 0, 300, true, 0, 1.0f);
    EXPECT_EQ(hidden, Bytes(256 * 4, 0));
    // Large factors cap the ramp at 255.
    EXPECT_EQ(px(rgba_of({253}, 3, 2, false, 0, 100.0f), 0)[3], 255);
}

TEST_F(BatchTest, RgbaBatchLayout) {
    BatchAnswer raw = render_zpk_rgba_batch({{archive, "hero.zpk", 5, {0}, 0}, {archive, "nope.zpk", 6, {}, 0},
                                             {archive, "broken.zpk", 7, {}, 0}, {archive, "hero.zpk", 8, {}, 30}},
                                            ZpkRgbaParams{1.0f, 1.0f, 0.0f, 1.0f});
    auto answer = decode_render_answer(raw.view());
    ASSERT_TRUE(answer) << answer.error();
    const Json& dir = answer->directory;
    ASSERT_EQ(dir.size(), 4u);
    // Six pixels of four bytes make 24. The two failed requests add nothing, so the last request
    // starts at offset 24 and the blob ends at 48.
    EXPECT_EQ(dir[0]["frames"].dump(), R"([{"w":3,"h":2,"x":4,"y":-2,"o":0,"s":24}])");
    // The colours are already in the pixels, so this answer carries no palette, unlike the raw
    // frame batch.
    EXPECT_FALSE(dir[0].contains("pal"));
    EXPECT_EQ(dir[1]["ok"], false);
    EXPECT_EQ(dir[2]["error"], "Unsupported ZPK version: 0");
    EXPECT_EQ(dir[3]["i"], 8);
    EXPECT_EQ(dir[3]["frames"].dump(),
              R"([{"w":3,"h":2,"x":4,"y":-2,"o":24,"s":24},{"w":0,"h":0,"x":0,"y":0,"o":48,"s":0}])");
    ASSERT_EQ(answer->blob.size(), 48u);
    EXPECT_EQ(px(answer->blob, 0), palette_colour(1, 255));
}

// A batch takes at most its pixel cap: requests past it get their failure record and the
// answer holds only the pixels of those that fit.
TEST_F(BatchTest, BatchesStopAtTheirPixelCapWithFailureRecords) {
    // Two sprites use exactly 12 pixels and still fit, while a third would reach 18. The byte
    // limit is far too large to matter here.
    const BatchLimits two_sprites{1 << 20, 12};  // hero decodes 6 pixels
    const std::string over = batch_pixels_text(12);

    std::vector<ZpkRgbaRequest> rgba;
    std::vector<ZpkRenderRequest> frames;
    std::vector<ZpkThumbnailRequest> thumbs;
    for (uint32_t i = 0; i < 4; ++i) {
        rgba.push_back({archive, "hero.zpk", i, {}, 0});
        frames.push_back({archive, "hero.zpk", i, {}});
        thumbs.push_back({std::to_string(i), archive, "hero.zpk", 0});
    }
    auto count_refused = [&](const Json& directory) {
        int refused = 0;
        for (const Json& element : directory)
            if (!element["ok"].get<bool>()) refused += element["error"] == over ? 1 : 100;
        return refused;
    };
    // The temporary answer lives only until the end of this statement. What is decoded here is
    // read later, so it has to own its data and not point into the view.
    auto rgba_answer = decode_render_answer(render_zpk_rgba_batch(rgba, {1, 1, 0, 1}, two_sprites).view());
    ASSERT_TRUE(rgba_answer) << rgba_answer.error();
    EXPECT_EQ(count_refused(rgba_answer->directory), 2);
    // Two sprites of 6 pixels, at 4 bytes each.
    EXPECT_EQ(rgba_answer->blob.size(), 2u * 6 * 4);

    auto frame_answer = decode_render_answer(render_zpk_frames_batch_binary(frames, two_sprites).view());
    ASSERT_TRUE(frame_answer) << frame_answer.error();
    EXPECT_EQ(count_refused(frame_answer->directory), 2);
    // Palettes do not count against the pixel cap, yet each answered request still carries its
    // 1024 bytes.
    EXPECT_EQ(frame_answer->blob.size(), 2u * (1024 + 6));

    int json_refused = 0;
    for (const auto& r : render_zpk_frames_batch(frames, two_sprites)) json_refused += r.error == over;
    EXPECT_EQ(json_refused, 2);
    int thumbs_refused = 0;
    // Thumbnails obey the same cap and use the same refusal text.
    for (const auto& r : extract_zpk_thumbnails_batch(thumbs, 8, two_sprites)) thumbs_refused += r.error == over;
    EXPECT_EQ(thumbs_refused, 2);

    // Without a cap in reach every request is answered.
    auto all = decode_render_answer(render_zpk_rgba_batch(rgba, {1, 1, 0, 1}).view());
    ASSERT_TRUE(all);
    EXPECT_EQ(count_refused(all->directory), 0);
}

// The pixels written straight into the answer are those of the one-sprite renderer.
TEST_F(BatchTest, RgbaBatchPixelsMatchTheSpriteRenderer) {
    const std::vector<ZpkRgbaRequest> requests = {{archive, "hero.zpk", 7, {}, 30}, {archive, "broken.zpk", 8, {}, 0},
                                                  {archive, "hero.zpk", 9, {1, 0}, 60}};
    auto answer = decode_render_answer(render_zpk_rgba_batch(requests, {0.5f, 1, 0, 1}).view());
    ASSERT_TRUE(answer) << answer.error();
    // Request 1 is the broken entry, so only 0 and 2 have pixels to compare.
    for (size_t r : {size_t(0), size_t(2)}) {
        // Decodes the sprite from the bytes held by the fixture with the same frame list, so the
        // expected pixels do not pass through the batch code.
        auto sprite = decode_zpk_entry(hero, requests[r].frame_indices);
        ASSERT_TRUE(sprite);
        // With the other parameters at 1, 0 and 1, the factor is just the light alpha scale of
        // 0.5.
        auto expected = render_rgba_with_light(*sprite, light_colour(requests[r].light_permutation), 0.5f);
        const Json& frames = answer->directory[r]["frames"];
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            // Offsets count from the start of the blob, so the second sprite's frames are checked
            // behind the first one's, including the empty frame that comes first in its list.
            const uint64_t o = frames[k]["o"], s = frames[k]["s"];
            EXPECT_EQ(Bytes(answer->blob.begin() + o, answer->blob.begin() + o + s), expected[k].rgba) << r << "/" << k;
            EXPECT_EQ(frames[k]["w"], expected[k].width);
        }
    }
    EXPECT_FALSE(answer->directory[1]["ok"].get<bool>());
}
