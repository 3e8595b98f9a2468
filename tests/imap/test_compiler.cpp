// The compiler: texture collection and loading, per-texture failures, the file layout.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cmath>

#include "fixtures.h"
#include "image/png_codec.h"
#include "imap/imap_readers.h"

using namespace imap_test;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// stb may call this several times for one image, so the pieces are joined in order.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

using ImapCompiler = ScratchFolder;

TEST(ImapHeaderLayout, OffsetsFollowTheFrameLengths) {
    // Everything follows from the 64-byte header: the manifest starts at 64, the table at 64 + 100
    // = 164, and the texture data at 164 + 40 = 204. Each offset is stored just before its length,
    // little-endian.
    const Bytes header = imap::encode_imap_header(imap::make_imap_header(100, 40));
    ASSERT_EQ(header.size(), 64u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "IMAP");
    EXPECT_EQ(load_u32_le(&header[4]), 1u);
    EXPECT_EQ(load_u64_le(&header[8]), 64u);
    EXPECT_EQ(load_u64_le(&header[16]), 100u);
    EXPECT_EQ(load_u64_le(&header[24]), 164u);
    EXPECT_EQ(load_u64_le(&header[32]), 40u);
    EXPECT_EQ(load_u64_le(&header[40]), 204u);
    // The tail of the header, bytes 48 to 63, is written as zeros.
    EXPECT_EQ(Bytes(header.begin() + 48, header.end()), Bytes(16, 0));
}

TEST_F(ImapCompiler, SharedTextureIsStoredOnceAndReadsBack) {
    auto in = input();
    in.objects = {object_showing("a", "tex"), object_showing("b", "tex")};
    // A third use of the same texture, this time by a floor tile. Its rotation is left unset and
    // must come back unset, not as zero.
    in.floor_tiles = {{"f", "tex", 0, 0, std::nullopt, 2.0}};
    in.embedded_textures["tex"] = embedded(3, 2);
    // No object or tile refers to this one, so it must not reach the file; the count of 1 below
    // depends on that.
    in.embedded_textures["unused"] = embedded(1, 1);
    auto summary = imap::compile_map(in);
    ASSERT_TRUE(summary) << summary.error();
    const uint64_t size = fs::file_size(in.output_path);
    EXPECT_EQ(*summary, "Compiled map saved to " + in.output_path + " (1 textures, " + std::to_string(size) + " bytes)");

    auto loaded = imap::load_compiled_map(in.output_path);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->textures.size(), 1u);
    EXPECT_EQ(loaded->textures[0].id, "tex");
    EXPECT_EQ(loaded->textures[0].width, 3u);
    EXPECT_EQ(*base64_decode(loaded->textures[0].rgba_base64), pixels(3, 2));
    EXPECT_EQ(loaded->manifest.name, "Test map");
    EXPECT_EQ(loaded->manifest.version, 1u);
    EXPECT_EQ(loaded->manifest.objects.size(), 2u);
    EXPECT_EQ(loaded->manifest.floor_tiles.at(0).scale, 2.0);
    EXPECT_FALSE(loaded->manifest.floor_tiles.at(0).rotation);
}

TEST_F(ImapCompiler, TextureFilesOfAnyFormatAndTheirFailures) {
    const Bytes rgb = pixels(4, 4);
    Bytes jpeg;
    // JPEG is lossy, so this test checks which textures were stored and leaves their pixels alone.
    stbi_write_jpg_to_func(append_to, &jpeg, 4, 4, 4, rgb.data(), 90);
    auto png = image::encode_png_rgba(5, 3, pixels(5, 3));
    auto in = input();
    // Each id names both the object and its texture. The id "nowhere" gets no path below, which
    // gives the missing-data error.
    for (const char* id : {"jpeg", "png", "tiny", "junk", "absent", "nowhere"}) in.objects.push_back(object_showing(id, id));
    // The two bad files fail at different steps: 5 bytes is refused for its size, while 40 bytes
    // gets past that check and fails in the decoder.
    in.texture_paths = {{"jpeg", file("a.jpg", jpeg)},     {"png", file("b.png", *png)},
                        {"tiny", file("tiny.png", Bytes(5, 1))}, {"junk", file("junk.png", Bytes(40, 7))},
                        {"absent", path("missing.png")}};
    auto summary = imap::compile_map(in);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_THAT(*summary, StartsWith("Compiled map saved to " + in.output_path + " (2 textures, "));
    EXPECT_THAT(*summary, HasSubstr(". WARNING: 4 texture(s) were skipped due to errors: "));
    EXPECT_THAT(*summary, HasSubstr("absent: File does not exist: " + path("missing.png")));
    EXPECT_THAT(*summary, HasSubstr("junk: Failed to decode image " + path("junk.png") + ": "));
    EXPECT_THAT(*summary, HasSubstr("nowhere: Missing texture path or embedded data for: nowhere"));
    EXPECT_THAT(*summary, HasSubstr("tiny: File too small (5 bytes): " + path("tiny.png")));

    auto info = imap::load_imap_manifest(in.output_path);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->texture_ids, (std::vector<std::string>{"jpeg", "png"}));
    // Objects whose texture was skipped stay in the map.
    EXPECT_EQ(info->manifest.objects.size(), 6u);
}

TEST_F(ImapCompiler, OneSkippedTextureEndsTheSummaryWithItsWarning) {
    auto in = input();
    in.objects = {object_showing("a", "good"), object_showing("b", "small")};
    in.embedded_textures["good"] = embedded(1, 1);
    in.texture_paths["small"] = file("small.png", Bytes(5, 0));
    auto summary = imap::compile_map(in);
    ASSERT_TRUE(summary) << summary.error();
    // Matching the end of the text shows that nothing, such as a separator, follows the last
    // error.
    EXPECT_THAT(*summary, EndsWith(" bytes). WARNING: 1 texture(s) were skipped due to errors: small: File too small (5 bytes): " +
                                   path("small.png")));
}

TEST_F(ImapCompiler, EmbeddedTextureIsStoredAsSent) {
    auto in = input();
    in.objects = {object_showing("a", "short"), object_showing("b", "bad")};
    // Six bytes where 4 x 4 RGBA would take 64. The compiler doesn't compare the two, so the table
    // records 6 and those bytes come back unchanged.
    in.embedded_textures["short"] = {base64_encode(Bytes{1, 2, 3, 4, 5, 6}), 4, 4};
    in.embedded_textures["bad"] = {"not base64!", 1, 1};
    auto summary = imap::compile_map(in);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_THAT(*summary, HasSubstr("bad: Failed to decode embedded texture bad: "));
    auto file = imap::open_imap_file(in.output_path);
    auto table = imap::read_imap_texture_table(*file);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ((*table)[0].uncompressed_size, 6u);
    EXPECT_EQ(*imap::read_imap_texture(*file, (*table)[0]), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(ImapCompiler, LargeEmbeddedTexturesReadBackAndKeepTheDecodersRefusals) {
    // 200 x 200 RGBA: its base64 text runs over several of the slices the compiler decodes
    // one at a time, and its last group holds one byte (two padding characters).
    Bytes rgba(size_t(200) * 200 * 4);
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The shift keeps the top
    // five bits, which gives bytes from 0 to 31.
    uint32_t seed = 5;
    for (uint8_t& b : rgba) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 27);
    const std::string text = base64_encode(rgba);
    // 160000 bytes is 53333 groups of three and one byte over, so the text has 53334 * 4 = 213336
    // characters. That is more than 3 * 65536 = 196608 and ends in two padding characters.
    ASSERT_GT(text.size(), size_t(3) * 65536);
    ASSERT_TRUE(text.ends_with("=="));

    // Puts padding where more text follows. Index 65535 is the last character of the first 65536,
    // so a decoder working on that stretch alone could take it for a proper ending.
    auto with_equals_at = [&](size_t at) {
        std::string bad = text;
        bad[at] = '=';
        return bad;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text differs from the good one in one way. In the last case B stands for the value 1,
    // whose low bit falls among the four bits that a group with two padding characters throws
    // away; the decoder insists that those are zero.
    const Case refused[] = {
        {"padding at the end of an inner slice", with_equals_at(65535)},
        {"padding inside a later slice", with_equals_at(3 * 65536 + 10)},
        {"a stray symbol in the last slice", text.substr(0, text.size() - 4) + "A!=="},
        {"a length not a multiple of 4", text.substr(0, text.size() - 1)},
        {"hidden bits under the padding", text.substr(0, text.size() - 3) + "B=="},
    };
    auto in = input();
    in.objects = {object_showing("a", "big")};
    in.embedded_textures["big"] = {text, 200, 200};
    for (const Case& c : refused) {
        // The description serves as object id and texture id, so the summary names each case in
        // its error.
        in.objects.push_back(object_showing(c.what, c.what));
        in.embedded_textures[c.what] = {c.text, 200, 200};
    }
    auto summary = imap::compile_map(in);
    ASSERT_TRUE(summary) << summary.error();
    // The expected message is what base64_decode says about the whole text, so decoding in slices
    // must not change the wording of an error.
    for (const Case& c : refused)
        EXPECT_THAT(*summary, HasSubstr(std::string(c.what) + ": Failed to decode embedded texture " + c.what + ": " +
                                        base64_decode(c.text).error()))
            << c.what;
    auto file = imap::open_imap_file(in.output_path);
    auto table = imap::read_imap_texture_table(*file);
    ASSERT_TRUE(table);
    // The good texture is stored even though five others in the same map failed.
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ((*table)[0].uncompressed_size, rgba.size());
    EXPECT_EQ(*imap::read_imap_texture(*file, (*table)[0]), rgba);
}

TEST_F(ImapCompiler, RefusalsWriteNoFile) {
    auto all_fail = input();
    // Texture x has neither a path nor embedded data, and y has a path to a file that isn't there.
    // With no texture left the compile fails as a whole, and the errors are joined with "; ".
    all_fail.objects = {object_showing("a", "x"), object_showing("b", "y")};
    all_fail.texture_paths["y"] = path("nope.png");
    auto failed = imap::compile_map(all_fail);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "All textures failed to load. Errors: x: Missing texture path or embedded data for: x; y: "
                              "File does not exist: " + path("nope.png"));
    EXPECT_FALSE(fs::exists(all_fail.output_path));

    auto infinite = input();
    infinite.objects = {object_showing("a", "x")};
    // JSON has no way to write infinity, so the compiler must refuse it, and the error says which
    // object and field held it. The texture itself is good, which leaves the hue as the cause.
    infinite.objects[0].hue = INFINITY;
    infinite.embedded_textures["x"] = embedded(1, 1);
    auto refused = imap::compile_map(infinite);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), StartsWith("Failed to serialize manifest: "));
    EXPECT_THAT(refused.error(), HasSubstr("objects[0].hue"));
    EXPECT_FALSE(fs::exists(infinite.output_path));

    // The compiler doesn't create a missing parent folder, so the write itself fails.
    auto no_folder = input("missing/map.imap");
    auto unwritable = imap::compile_map(no_folder);
    ASSERT_FALSE(unwritable);
    EXPECT_THAT(unwritable.error(), StartsWith("Failed to write .imap file: "));
}

TEST_F(ImapCompiler, MapWithoutTexturesAndReproducibleBytes) {
    // A map that asks for no textures is not the same as one whose textures all failed: it
    // compiles, with a count of 0.
    auto empty = input();
    auto summary = imap::compile_map(empty);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_THAT(*summary, HasSubstr(" (0 textures, "));

    auto first = input("first.imap");
    auto second = input("second.imap");
    // The same three textures go in with a different insertion order each time. The seed is the
    // first letter of the id, so both inputs hold equal pixels for each id.
    for (const char* id : {"zeta", "alpha", "mid"}) first.embedded_textures[id] = embedded(2, 2, uint8_t(id[0]));
    for (const char* id : {"mid", "zeta", "alpha"}) second.embedded_textures[id] = embedded(2, 2, uint8_t(id[0]));
    first.objects = {object_showing("1", "zeta"), object_showing("2", "alpha"), object_showing("3", "mid")};
    second.objects = first.objects;
    // The output path differs on purpose: the bytes must match all the same, so the path can't be
    // part of the file.
    second.output_path = path("first.imap.again");
    ASSERT_TRUE(imap::compile_map(first));
    ASSERT_TRUE(imap::compile_map(second));
    EXPECT_EQ(content(first.output_path), content(second.output_path));
    auto info = imap::load_imap_manifest(first.output_path);
    // Textures are stored sorted by id, not in the order in which the objects use them.
    EXPECT_EQ(info->texture_ids, (std::vector<std::string>{"alpha", "mid", "zeta"}));
}

}  // namespace
