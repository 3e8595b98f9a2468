// Listings (JSON records and the raw listing) and the folder scan.

#include <gtest/gtest.h>

#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// Clears the process-wide cache of opened archives before each test, so a listing starts from the
// file on disk and not from an archive opened by an earlier test.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override { clear_blo_cache(); }
    TempDir dir;
};

}  // namespace

TEST_F(ListingTest, KindsStoredCaseAndJsonShape) {
    std::string path = dir.file("v1.blo");
    // Kinds are matched without regard to case while names keep their stored case. Three version 1
    // records take 66 bytes after the 8-byte header, so data begins at 74, and each later offset
    // adds the size before it: 74 + 2 = 76, then 76 + 1 = 77.
    write_file(path, make_blo(1, {{"Wall.ZPK", bytes_of("ww")}, {"boom.WAV", bytes_of("b")}, {"readme.txt", {}}}));
    auto listing = read_blo_contents(path);
    ASSERT_TRUE(listing) << listing.error();
    EXPECT_EQ(json_encode(*listing).dump(),
              R"({"path":")" + path + R"(","version":1,"entries":[)"
              R"({"name":"Wall.ZPK","offset":74,"size":2,"file_type":"zpk"},)"
              R"({"name":"boom.WAV","offset":76,"size":1,"file_type":"wav"},)"
              R"({"name":"readme.txt","offset":77,"size":0,"file_type":"unknown"}]})");
    auto missing = read_blo_contents(dir.file("none.blo"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "BLO file does not exist: " + dir.file("none.blo"));
}

TEST_F(ListingTest, RawListingBytesOfASmallArchive) {
    std::string path = dir.file("r.blo");
    write_file(path, make_blo(2, {{"a.zpk", bytes_of("AAA")}, {"B.wav", bytes_of("BB")}}));
    Bytes raw = read_all_blo_contents_binary({path});
    // The layout is an archive count, then per archive a 16-bit path length, the path, the version
    // and the entry count. An entry is a 16-bit name length, the name, offset, size and a kind
    // byte, here 0 for zpk and 1 for wav.
    ByteWriter expected;
    expected.u32_le(1);
    expected.u16_le(uint16_t(path.size()));
    expected.append(std::string_view(path));
    expected.u32_le(2);
    expected.u32_le(2);
    expected.u16_le(5);
    expected.append(std::string_view("a.zpk"));
    // Version 2 records are 40 bytes, so data starts at 8 + 2 * 40 = 88, and the second entry
    // follows three bytes later at 91.
    expected.u32_le(88);
    expected.u32_le(3);
    expected.u8(0);
    expected.u16_le(5);
    expected.append(std::string_view("B.wav"));
    expected.u32_le(91);
    expected.u32_le(2);
    expected.u8(1);
    EXPECT_EQ(raw, expected.bytes());
    auto decoded = decode_raw_listing(raw);
    ASSERT_TRUE(decoded) << decoded.error();
    // Comparing JSON dumps checks that the raw form loses nothing the JSON listing shows.
    EXPECT_EQ(json_encode(*decoded).dump(), json_encode(std::vector<BloContents>{*read_blo_contents(path)}).dump());
}

TEST_F(ListingTest, ManyArchivesLeaveOutWhatDoesNotOpen) {
    std::string good = dir.file("good.blo");
    std::string tiny = dir.file("tiny.blo");
    write_file(good, make_blo(2, {{"x.zpk", bytes_of("x")}}));
    write_file(tiny, Bytes{1, 0, 0, 0});
    // Unreadable archives vanish without a record or an error, so a caller has to match results by
    // path and not by position.
    auto listed = read_all_blo_contents({dir.file("missing.blo"), good, tiny});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, good);
    Bytes raw = read_all_blo_contents_binary({dir.file("missing.blo"), good, tiny});
    EXPECT_EQ(load_u32_le(raw.data()), 1u);
    EXPECT_EQ(read_all_blo_contents_binary({}), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(read_all_blo_contents({}).empty());

    // Order follows the request, not completion, over many archives.
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(dir.file("many" + std::to_string(i) + ".blo"));
        write_file(paths.back(), make_blo(2, {{"e" + std::to_string(i), {}}}));
    }
    auto all = read_all_blo_contents(paths);
    ASSERT_EQ(all.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(all[i].entries[0].name, "e" + std::to_string(i));
}

TEST_F(ListingTest, ShortDirectoryAndFullWidthNames) {
    std::string path = dir.file("w.blo");
    // A 32-character name fills its field and leaves no room for a terminating NUL, so the reader
    // must stop at the field's width or it would run into the numbers behind it.
    Bytes blo = make_blo(2, {{std::string(32, 'N'), bytes_of("1")}, {"b", bytes_of("2")}});
    // Bytes 4 to 7 hold the entry count. It now claims five, but the file is 90 bytes long and a
    // third record would begin at byte 88, so only the two whole records are listed.
    store_u32_le(blo.data() + 4, 5);
    write_file(path, blo);
    auto listing = read_blo_contents(path);
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->entries.size(), 2u);
    EXPECT_EQ(listing->entries[0].name, std::string(32, 'N'));
}

TEST_F(ListingTest, RawListingDecoderRefusesDamagedBytes) {
    EXPECT_FALSE(decode_raw_listing(Bytes{1, 0}));
    // One archive is announced with a 5-byte path, of which a single byte is present.
    EXPECT_FALSE(decode_raw_listing(Bytes{1, 0, 0, 0, 5, 0, 'a'}));
    EXPECT_FALSE(decode_raw_listing(Bytes{0, 0, 0, 0, 9}));  // trailing byte
    // An entry count far beyond the bytes present is refused before anything is reserved.
    EXPECT_FALSE(decode_raw_listing(Bytes{1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ListingTest, ScanFindsArchiveFilesByExtension) {
    write_file(dir.file("top/a.BLO"), make_blo(2, {{"1", {}}, {"2", {}}}));
    write_file(dir.file("top/b.lvb"), make_blo(1, {{"1", {}}}));
    write_file(dir.file("top/c.blo.bak"), make_blo(1, {}));
    write_file(dir.file("top/sub/d.blo"), make_blo(2, {}));
    // Five bytes are too few for the 8-byte header. The scan still lists the file, with version
    // and entry count 0.
    write_file(dir.file("top/x.blo"), Bytes(5, 1));
    // A name that is nothing but ".blo" is not listed, which is why the total is 4 and not 5.
    write_file(dir.file("top/.blo"), Bytes(8, 0));
    std::string top = dir.file("top");
    auto scan = scan_blo_directory(top);
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(scan->directory, top);
    EXPECT_EQ(scan->total_count, 4u);
    std::map<std::string, BloFileInfo> by_name;
    for (const auto& f : scan->files) by_name[f.name] = f;
    // This must stop the test on a wrong count, because operator[] below would quietly insert an
    // empty record for a missing name.
    ASSERT_EQ(by_name.size(), 4u);
    EXPECT_EQ(by_name["a.BLO"].version, 2u);
    EXPECT_EQ(by_name["a.BLO"].entry_count, 2u);
    EXPECT_EQ(by_name["a.BLO"].path, top + "/a.BLO");
    EXPECT_EQ(by_name["b.lvb"].version, 1u);
    EXPECT_EQ(by_name["d.blo"].path, top + "/sub/d.blo");
    EXPECT_EQ(by_name["x.blo"].size, 5u);
    EXPECT_EQ(by_name["x.blo"].version, 0u);
    EXPECT_EQ(by_name["x.blo"].entry_count, 0u);
    EXPECT_FALSE(by_name.count("c.blo.bak"));

    auto not_dir = scan_blo_directory(dir.file("top/a.BLO"));
    ASSERT_FALSE(not_dir);
    EXPECT_EQ(not_dir.error(), "Path is not a directory: " + dir.file("top/a.BLO"));
    auto missing = scan_blo_directory(dir.file("nowhere"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Directory does not exist: " + dir.file("nowhere"));
}

TEST_F(ListingTest, ScanDoesNotLoopOnLinkCycles) {
    write_file(dir.file("loop/one.blo"), make_blo(2, {}));
    std::filesystem::create_directories(dir.file("loop/inner"));
    // One link leads back to the top folder and the other to the folder that holds it. A scan that
    // followed them without end would never finish, and one that went round even once more would
    // count one.blo twice.
    std::filesystem::create_directory_symlink(dir.file("loop"), dir.file("loop/inner/back"));
    std::filesystem::create_directory_symlink(dir.file("loop/inner"), dir.file("loop/inner/self"));
    auto scan = scan_blo_directory(dir.file("loop"));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->total_count, 1u);
}

TEST_F(ListingTest, ScanStopsAtItsDepthAndEntryLimits) {
    write_file(dir.file("t/top.blo"), make_blo(2, {}));
    write_file(dir.file("t/a/b/deep.blo"), make_blo(2, {}));
    // The limits are depth and then entries. With depth 1 the folder a is within reach but a/b is
    // not, and the deeper file is dropped without an error.
    auto shallow = scan_blo_directory(dir.file("t"), ScanLimits{1, 1000});
    ASSERT_TRUE(shallow) << shallow.error();
    EXPECT_EQ(shallow->total_count, 1u) << "a/b is deeper than one level";

    for (int i = 0; i < 5; ++i) write_file(dir.file("many/" + std::to_string(i) + ".blo"), make_blo(2, {}));
    // Running out of entries is an error, unlike running out of depth. The limit is inclusive:
    // five files fail with 4 and pass with 5 below.
    auto cut = scan_blo_directory(dir.file("many"), ScanLimits{32, 4});
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(),
              "Failed to read directory " + dir.file("many") + ": the scan stopped after 4 entries; choose a smaller folder");
    EXPECT_TRUE(scan_blo_directory(dir.file("many"), ScanLimits{32, 5}));
}

// The listing written as text is byte for byte what encoding the record gives, names with
// quotes, controls and non-ASCII included; the kept listing follows the archive's changes.
TEST_F(ListingTest, JsonTextMatchesTheRecordAndFollowsTheArchive) {
    const std::string path = dir.file("q\"uote\\d \xC3\xA4.blo");
    // The names mix quotes, backslashes, control characters and the byte 0xFF, which is never
    // valid in UTF-8. The text writer has to agree with the record encoder on all of them.
    write_file(path, make_blo(2, {{"a\"b\\c.zpk", bytes_of("1")},
                                  {std::string("tab\tnl\nbell\x07\x1f.wav"), bytes_of("22")},
                                  {"\xC3\x84rm\xFF.zpk", bytes_of("333")}}));
    auto text = read_blo_contents_json(path);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(**text, json_encode(*read_blo_contents(path)).dump());
    // The missing archive is left out, and a path asked for twice is listed twice.
    EXPECT_EQ(read_all_blo_contents_json({dir.file("none.blo"), path, path}),
              json_encode(read_all_blo_contents({dir.file("none.blo"), path, path})).dump());
    EXPECT_EQ(read_all_blo_contents_json({}), "[]");
    // Compares addresses, not contents: a second call on an unchanged archive must hand out the
    // same string object.
    EXPECT_EQ(read_blo_contents_json(path)->get(), text->get()) << "a warm listing is the kept one";

    // Same size, new contents: the listing is made again.
    write_file(path, make_blo(2, {{"x\"y\\z.zpk", bytes_of("1")},
                                  {std::string("TAB\tNL\nBELL\x07\x1f.wav"), bytes_of("22")},
                                  {"\xC3\x84RM\xFF.zpk", bytes_of("333")}}));
    auto again = read_blo_contents_json(path);
    ASSERT_TRUE(again);
    EXPECT_NE(**again, **text);
    EXPECT_EQ(**again, json_encode(*read_blo_contents(path)).dump());
    // The raw listing must follow the rewritten archive too.
    EXPECT_EQ(read_all_blo_contents_binary({path}), encode_raw_listing({*read_blo_contents(path)}));
}
