// The readers: header checks, ranges that leave the file, slices, extraction and clean-up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "image/png_codec.h"
#include "imap/imap_readers.h"

using namespace imap_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class ImapReaders : public ScratchFolder {
protected:
    // Extracted textures go to a folder outside the scratch folder, so they need a clean-up of
    // their own. This override hides the base version, which must be called here or the scratch
    // folder would stay behind.
    void TearDown() override {
        (void)imap::cleanup_temp_textures();
        ScratchFolder::TearDown();
    }
    std::string map_with_textures(size_t count, const std::string& name = "map.imap") {
        std::vector<imap::CompiledTexture> table;
        std::vector<Bytes> blobs;
        two_by_two_textures(count, table, blobs);
        return file(name, hand_made_imap(kManifest, table, blobs));
    }
};

// Every reader's first failure on a file, the batch reader without the version check.
std::vector<std::string> reader_errors(const std::string& path) {
    std::vector<std::string> errors;
    // The lambda is generic because the four readers return different result types. A success is
    // noted as "ok", so the list has four entries in a fixed order.
    auto note = [&](const auto& result) { errors.push_back(result ? "ok" : result.error()); };
    note(imap::load_compiled_map(path));
    note(imap::load_imap_manifest(path));
    note(imap::load_imap_textures_batch(path, 0, 10));
    note(imap::extract_imap_textures_to_temp(path));
    return errors;
}

TEST_F(ImapReaders, HeaderChecks) {
    // Both lengths are zero, so the header is the whole file: 64 bytes, the smallest size that
    // passes the size check. That lets the copy with a bad first byte get as far as the magic
    // check.
    Bytes header_only = imap::encode_imap_header(imap::make_imap_header(0, 0));
    Bytes bad_magic = header_only;
    bad_magic[0] = 'X';
    // One byte short of a full header.
    const std::string short_file = file("short.imap", Bytes(header_only.begin(), header_only.begin() + 63));
    for (const auto& error : reader_errors(short_file)) EXPECT_EQ(error, "Invalid .imap file: too small");
    for (const auto& error : reader_errors(file("magic.imap", bad_magic))) EXPECT_EQ(error, "Invalid .imap file: bad magic bytes");
    for (const auto& error : reader_errors(path("absent.imap"))) EXPECT_THAT(error, StartsWith("Failed to read .imap file: "));
    // A folder exists but can't be read as a file, and must give the same kind of error as an
    // absent one.
    for (const auto& error : reader_errors(root_.string())) EXPECT_THAT(error, StartsWith("Failed to read .imap file: "));

    std::vector<imap::CompiledTexture> table;
    std::vector<Bytes> blobs;
    two_by_two_textures(2, table, blobs);
    auto errors = reader_errors(file("v2.imap", hand_made_imap(kManifest, table, blobs, 2)));
    EXPECT_EQ(errors, (std::vector<std::string>{"Unsupported .imap version: 2 (expected 1)",
                                                "Unsupported .imap version: 2 (expected 1)", "ok",
                                                "Unsupported .imap version: 2 (expected 1)"}));
}

TEST_F(ImapReaders, RangesOutsideTheFileAreRefused) {
    // A file that is valid apart from the one header field each case overwrites.
    Bytes good = hand_made_imap(kManifest, {}, {});
    struct Case {
        size_t field;
        uint64_t value;
        const char* error;
    };
    // 1 << 20 runs far past the end of this small file. With UINT64_MAX, adding offset and length
    // would wrap round to a small number, so a plain sum could look valid. A length of 3 stays
    // inside the file but cuts the compressed frame short, so the failure comes one step later.
    const Case cases[] = {
        {imap::layout::kManifestLength, 1u << 20, "Invalid .imap file: the manifest lies outside the file"},
        {imap::layout::kManifestOffset, UINT64_MAX, "Invalid .imap file: the manifest lies outside the file"},
        {imap::layout::kTableLength, UINT64_MAX, "Invalid .imap file: the texture table lies outside the file"},
        {imap::layout::kManifestLength, 3, "Failed to decompress manifest: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Bytes broken = good;
        // Writes the value as eight little-endian bytes, lowest first: 1 << 20 puts 0x10 in the
        // third byte and zeros in the others.
        for (int i = 0; i < 8; ++i) broken[c.field + i] = uint8_t(c.value >> (8 * i));
        auto info = imap::load_imap_manifest(file("broken.imap", broken));
        ASSERT_FALSE(info);
        EXPECT_THAT(info.error(), StartsWith(c.error));
    }
    // The text is broken JSON in a sound frame, so decompression succeeds and the parser is what
    // fails.
    auto garbage = imap::load_imap_manifest(file("garbage.imap", hand_made_imap("{\"name\":", {}, {})));
    ASSERT_FALSE(garbage);
    EXPECT_THAT(garbage.error(), StartsWith("Failed to parse manifest: "));
}

TEST_F(ImapReaders, BadTexturesFailTheWholeLoad) {
    std::vector<imap::CompiledTexture> table;
    std::vector<Bytes> blobs;
    two_by_two_textures(2, table, blobs);
    struct Case {
        std::function<void(imap::CompiledTexture&)> spoil;
        std::string error;
    };
    // The first two ranges leave the file, the first by an offset so large that adding the size
    // would wrap. The third cuts the frame by three bytes. The last declares 4 bytes where the 2 x
    // 2 texture unpacks to 16.
    const Case cases[] = {
        {[](auto& t) { t.offset = UINT64_MAX - 2; }, "Invalid texture data bounds for: t01"},
        {[](auto& t) { t.compressed_size += 1000; }, "Invalid texture data bounds for: t01"},
        {[](auto& t) { t.compressed_size -= 3; }, "Failed to decompress texture t01: "},
        {[](auto& t) { t.uncompressed_size = 4; }, "Failed to decompress texture t01: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Works on a copy, so the damage from one case doesn't carry over into the next.
        auto spoiled = table;
        c.spoil(spoiled[1]);
        const std::string p = file("bad.imap", hand_made_imap(kManifest, spoiled, blobs));
        auto whole = imap::load_compiled_map(p);
        ASSERT_FALSE(whole);
        EXPECT_THAT(whole.error(), StartsWith(c.error));
        auto batch = imap::load_imap_textures_batch(p, 1, 1);
        ASSERT_FALSE(batch);
        EXPECT_THAT(batch.error(), StartsWith(c.error));
        // The batch reader looks only at the entries in its slice, so t00 still loads from a file
        // whose t01 is bad.
        EXPECT_TRUE(imap::load_imap_textures_batch(p, 0, 1));
    }
}

TEST_F(ImapReaders, BatchSlices) {
    const std::string p = map_with_textures(12);
    struct Case {
        uint64_t start, size;
        std::vector<std::string> ids;
    };
    // A slice is cut at the end of the list, and a start at or past the end gives an empty list,
    // not an error. The huge sizes guard against overflow: 11 + UINT64_MAX wraps to 10, which
    // would put the end before the start.
    const Case cases[] = {
        {10, 5, {"t10", "t11"}}, {12, 1, {}}, {0, 0, {}}, {3, 2, {"t03", "t04"}},
        {UINT64_MAX, UINT64_MAX, {}}, {11, UINT64_MAX, {"t11"}},
    };
    for (const auto& c : cases) {
        auto batch = imap::load_imap_textures_batch(p, c.start, c.size);
        ASSERT_TRUE(batch) << batch.error();
        std::vector<std::string> ids;
        for (const auto& t : *batch) ids.push_back(t.id);
        EXPECT_EQ(ids, c.ids) << c.start << " + " << c.size;
    }
    auto batch = imap::load_imap_textures_batch(p, 10, 1);
    // Texture t10 was made with seed 11, so this shows that the batch returned its pixels and not
    // just its id.
    EXPECT_EQ(*base64_decode(batch->at(0).rgba_base64), pixels(2, 2, 11));
}

TEST_F(ImapReaders, ExtractionNamesFilesAfterTheirIds) {
    std::vector<imap::CompiledTexture> table;
    std::vector<Bytes> blobs;
    two_by_two_textures(4, table, blobs);
    // Slashes, spaces and colons become underscores, and .png is added even to an id that already
    // ends in it. "a:b" and "a/b" both turn into a_b, so one needs another name, and "a_b_2" is
    // there to occupy a likely choice.
    table[0].id = "walls/brick 01.png";
    table[1].id = "a:b";
    table[2].id = "a/b";
    table[3].id = "a_b_2";
    auto result = imap::extract_imap_textures_to_temp(file("named.imap", hand_made_imap(kManifest, table, blobs)));
    ASSERT_TRUE(result) << result.error();
    auto folder = imap::temp_textures_folder();
    ASSERT_EQ(result->texture_paths.size(), 4u);
    EXPECT_EQ(result->texture_paths[0], std::make_pair(std::string("walls/brick 01.png"), *folder + "/walls_brick_01.png.png"));
    EXPECT_EQ(result->texture_paths[1].second, *folder + "/a_b.png");
    std::set<std::string> distinct;
    for (const auto& [id, p] : result->texture_paths) {
        distinct.insert(p);
        auto png = image::decode_image(content(p));
        ASSERT_TRUE(png) << id;
        EXPECT_EQ(png->width, 2u);
    }
    EXPECT_EQ(distinct.size(), 4u);  // colliding names get files of their own
    // The folder must be open to its owner and to nobody else.
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ImapReaders, ExtractionLeavesOutFailedTextures) {
    std::vector<imap::CompiledTexture> table;
    std::vector<Bytes> blobs;
    two_by_two_textures(3, table, blobs);
    // Cuts the end off the frame of t01 alone. The offsets stay as they were, so its neighbours
    // still read correctly.
    table[1].compressed_size -= 4;
    const std::string p = file("partial.imap", hand_made_imap(kManifest, table, blobs));
    // A partial failure still counts as success, and the skipped texture is reported on stderr, so
    // that output has to be captured to be checked.
    testing::internal::CaptureStderr();
    auto result = imap::extract_imap_textures_to_temp(p);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->texture_paths.size(), 2u);
    EXPECT_EQ(result->texture_paths[0].first, "t00");
    EXPECT_EQ(result->texture_paths[1].first, "t02");
    EXPECT_THAT(log, StartsWith("[extract_imap] Warning: Failed to decompress texture t01: "));
    // One failed texture gives exactly one line of log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    // Too few pixels for the declared size, in every texture.
    for (auto& t : table) t.width = 100;
    // Undoes the earlier damage so that t01 decompresses again. All three then fail at the same
    // later step, since 100 x 2 needs 800 bytes and each holds 16.
    table[1].compressed_size += 4;
    auto none = imap::extract_imap_textures_to_temp(file("none.imap", hand_made_imap(kManifest, table, blobs)));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "All textures failed to extract: Failed to create image buffer for t00; Failed to create "
                            "image buffer for t01; Failed to create image buffer for t02");
    // A map without textures extracts nothing and succeeds.
    auto empty = imap::extract_imap_textures_to_temp(map_with_textures(0, "empty.imap"));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->texture_paths.empty());
}

TEST_F(ImapReaders, CleanupRemovesExtractedFilesAndRepeats) {
    auto result = imap::extract_imap_textures_to_temp(map_with_textures(2));
    ASSERT_TRUE(result) << result.error();
    // Makes sure there is something to remove; without it the checks after the clean-up could pass
    // on a folder that never existed.
    ASSERT_TRUE(fs::exists(result->texture_paths[0].second));
    EXPECT_TRUE(imap::cleanup_temp_textures());
    EXPECT_FALSE(fs::exists(*imap::temp_textures_folder()));
    // The folder is already gone, and a repeated clean-up must report success, as TearDown may run
    // one more after it.
    EXPECT_TRUE(imap::cleanup_temp_textures());
}

}  // namespace
