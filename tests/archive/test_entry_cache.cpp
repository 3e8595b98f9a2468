// The on-disk entry cache: keys, files, index.json, statistics, flush and clear.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/blo_archive.h"
#include "archive/entry_cache.h"
#include "base/json.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;
namespace fs = std::filesystem;

namespace {

// The archive and the cache live in two separate temporary folders, so files listed in the cache
// folder can only come from the cache or from the test itself.
class EntryCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache state belongs to the process, not to the fixture, so it is reset before and
        // after each test.
        zpk_cache_reset_for_tests();
        ASSERT_TRUE(zpk_cache_init(app_data.path()));
        archive = dir.file("man.blo");
        write_file(archive, make_blo(2, {{"a", bytes_of("x")}}));
        // Taken once, from the archive as first written. `store` passes this stamp on, so a test
        // that rewrites the archive has to take a new one, or its entries will count as stale.
        version = archive_version_of(*stat_file_stamp(archive));
    }
    void TearDown() override { zpk_cache_reset_for_tests(); }

    fs::path cache_dir() const { return app_data.path() / "zpk_cache"; }
    fs::path index_file() const { return cache_dir() / "index.json"; }
    Result<void> store(const std::string& name, const Bytes& bytes) { return zpk_cache_store(archive, name, bytes, version); }

    TempDir dir, app_data;
    std::string archive;
    ArchiveVersion version;
};

}  // namespace

TEST(EntryCacheKey, DigestsAreLowerHexAndNeverShared) {
    std::string k = zpk_cache_key("C:\\data\\man.blo", "wall.zpk");
    // 64 hex digits are a 32-byte digest. The key also serves as a file name, so it must hold no
    // character from the path or the entry name.
    EXPECT_EQ(k.size(), 64u);
    EXPECT_EQ(k.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(k, zpk_cache_key("C:\\data\\man.blo", "wall.zpk"));
    // Equal key texts "a::b::c" from different (path, name) pairs still get different digests.
    EXPECT_NE(zpk_cache_key("a", "b::c"), zpk_cache_key("a::b", "c"));
    // The path is hashed as given, without case folding, also outside ASCII.
    EXPECT_NE(zpk_cache_key("Ä.blo", "x"), zpk_cache_key("ä.blo", "x"));
}

TEST_F(EntryCacheTest, StoreLookupReplaceAndStatistics) {
    ASSERT_TRUE(store("wall.zpk", bytes_of("12345")));
    EXPECT_EQ(zpk_cache_lookup(archive, "wall.zpk"), bytes_of("12345"));
    EXPECT_TRUE(fs::exists(cache_dir() / (zpk_cache_key(archive, "wall.zpk") + ".zpk")));
    // Unlike find_entry of an archive, the cache tells upper from lower case in entry names;
    // another spelling is simply a miss.
    EXPECT_EQ(zpk_cache_lookup(archive, "WALL.zpk"), std::nullopt);
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{1, 5}));
    ASSERT_TRUE(store("wall.zpk", bytes_of("12")));
    // A replacement takes the old size off the total before adding the new one: 2 bytes in one
    // entry, not 7 and not two entries.
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{1, 2}));
    EXPECT_EQ(zpk_cache_lookup(archive, "wall.zpk"), bytes_of("12"));
    // Two pairs with the same key text keep two files.
    ASSERT_TRUE(zpk_cache_store("a", "b::c", bytes_of("one"), version));
    // There is no archive at these paths. Storing relies on the version passed in, while a lookup
    // compares with the archive on disk, so only the statistics are checked here.
    ASSERT_TRUE(zpk_cache_store("a::b", "c", bytes_of("two"), version));
    EXPECT_EQ(get_zpk_cache_stats().first, 3u);
    // With fewer than a hundred records and no flush, index.json has not been written yet, so
    // every file in the folder must be an entry.
    for (const auto& entry : fs::directory_iterator(cache_dir()))
        EXPECT_EQ(entry.path().extension(), ".zpk") << "no temporary file stays behind: " << entry.path();
}

TEST_F(EntryCacheTest, RemovedCutOrStaleFilesAreMisses) {
    ASSERT_TRUE(store("gone", bytes_of("abc")));
    ASSERT_TRUE(store("cut", bytes_of("abcdef")));
    fs::remove(cache_dir() / (zpk_cache_key(archive, "gone") + ".zpk"));
    EXPECT_EQ(zpk_cache_lookup(archive, "gone"), std::nullopt);
    // A miss does not repair the records, so the statistics can count an entry whose file is gone.
    EXPECT_EQ(get_zpk_cache_stats().first, 2u);  // the record stays
    // Three of six bytes remain. The recorded size gives the cut away, and the lookup must not
    // return the shorter data.
    fs::resize_file(cache_dir() / (zpk_cache_key(archive, "cut") + ".zpk"), 3);
    EXPECT_EQ(zpk_cache_lookup(archive, "cut"), std::nullopt);

    ASSERT_TRUE(store("fresh", bytes_of("f")));
    EXPECT_TRUE(zpk_cache_lookup(archive, "fresh"));
    // The one entry grows from 1 byte to 7, so the archive's size differs even if the clock is too
    // coarse to give the rewrite another modification time.
    write_file(archive, make_blo(2, {{"a", bytes_of("changed")}}));  // size changes
    EXPECT_EQ(zpk_cache_lookup(archive, "fresh"), std::nullopt);
    ASSERT_TRUE(zpk_cache_store(archive, "fresh", bytes_of("f2"), archive_version_of(*stat_file_stamp(archive))));
    EXPECT_EQ(zpk_cache_lookup(archive, "fresh"), bytes_of("f2"));
    // Without the archive there is nothing to compare the stamp with, so the entry is a miss
    // although its cached file is still there.
    fs::remove(archive);
    EXPECT_EQ(zpk_cache_lookup(archive, "fresh"), std::nullopt);
}

TEST_F(EntryCacheTest, IndexIsWrittenAtEveryHundredthRecord) {
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(store("e" + std::to_string(i), bytes_of("v")));
    EXPECT_FALSE(fs::exists(index_file()));
    // The write is tied to the number of records reaching a multiple of 100, so 99 stores leave no
    // index and this one makes it.
    ASSERT_TRUE(store("e99", bytes_of("v")));
    ASSERT_TRUE(fs::exists(index_file()));
    Bytes index_bytes = read_file(index_file());
    auto index = parse_json_strict(std::string(index_bytes.begin(), index_bytes.end()));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size(), 100u);
    const Json& one = (*index)[zpk_cache_key(archive, "e5")];
    // The member name is the digest, while the field called hash holds the readable key text, path
    // and name joined by "::".
    EXPECT_EQ(one["hash"], archive + "::e5");
    EXPECT_EQ(one["size"], 1);
    fs::remove(index_file());
    // Record 101 is no multiple of 100, so the removed index stays away until the explicit flush
    // below, which writes at any count.
    ASSERT_TRUE(store("e100", bytes_of("v")));
    EXPECT_FALSE(fs::exists(index_file()));
    ASSERT_TRUE(store("e100", bytes_of("w")));  // a replacement leaves the count at 101
    EXPECT_FALSE(fs::exists(index_file()));

    ASSERT_TRUE(flush_zpk_cache());
    ASSERT_TRUE(fs::exists(index_file()));
    // A new start reads the index back.
    zpk_cache_reset_for_tests();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ZpkCache] Initialized with 101 cached entries\n");
    // The archive's size and time went through the index as well; without them the entry read back
    // could not be matched with the archive and would be a miss.
    EXPECT_EQ(zpk_cache_lookup(archive, "e100"), bytes_of("w"));
}

TEST_F(EntryCacheTest, InvalidIndexAndForeignRecordsAreIgnored) {
    // SetUp has already initialised the cache, so it is reset to make the next init read the
    // planted index like a fresh start.
    zpk_cache_reset_for_tests();
    write_file(index_file().string(), bytes_of("{not json"));
    ::testing::internal::CaptureStderr();
    // An unreadable index costs only the cached entries; the start itself still succeeds.
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ZpkCache] Initialized with 0 cached entries\n");

    // Records without the archive's size and time cannot be checked and are dropped.
    zpk_cache_reset_for_tests();
    std::string digest = zpk_cache_key(archive, "old");
    // The first record lacks blo_size and blo_mtime_ns. The second has both, but its member name
    // is no digest and, used as a file name, would lead out of the cache folder.
    write_file(index_file().string(), bytes_of(R"({")" + digest + R"(":{"hash":"x::old","size":1},"../evil":{"hash":"h","size":1,"blo_size":1,"blo_mtime_ns":1}})"));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ZpkCache] Initialized with 0 cached entries\n");
}

TEST_F(EntryCacheTest, ClearKeepsUnrelatedFiles) {
    ASSERT_TRUE(store("a", bytes_of("1")));
    ASSERT_TRUE(flush_zpk_cache());
    write_file((cache_dir() / "notes.txt").string(), bytes_of("n"));
    // The upper-case extension is deliberate: clearing matches the cache's own file names exactly,
    // so this file has to survive.
    write_file((cache_dir() / "old.ZPK").string(), bytes_of("o"));
    ASSERT_TRUE(clear_zpk_cache());
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{0, 0}));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(cache_dir())) left.insert(e.path().filename().string());
    // index.json is absent from the list too: clearing removes the index along with the entries.
    EXPECT_EQ(left, (std::set<std::string>{"notes.txt", "old.ZPK"}));
    EXPECT_EQ(zpk_cache_lookup(archive, "a"), std::nullopt);
}

TEST(EntryCacheUninitialised, CommandsRefuseAndLookupsMiss) {
    zpk_cache_reset_for_tests();
    EXPECT_EQ(clear_zpk_cache().error(), "Cache not initialized");
    EXPECT_EQ(flush_zpk_cache().error(), "Cache not initialized");
    EXPECT_EQ(zpk_cache_store("a", "b", Bytes{1}, {}).error(), "Cache not initialized");
    EXPECT_EQ(zpk_cache_lookup("a", "b"), std::nullopt);
    // Statistics have no error to return, so an uninitialised cache answers as an empty one.
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{0, 0}));

    TempDir dir;
    // A plain file stands where the data folder should be, so creating a folder beneath it fails
    // for every user, whatever the permissions.
    write_file(dir.file("blocker"), bytes_of("file, not folder"));
    auto failed = zpk_cache_init(dir.path() / "blocker");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("Failed to create cache directory: ", 0), 0u);
    // A failed init must not leave the cache half set up; the commands still refuse afterwards.
    EXPECT_EQ(flush_zpk_cache().error(), "Cache not initialized");
}

TEST_F(EntryCacheTest, TheFolderIsPrivateAndSoAreItsFiles) {
    ASSERT_TRUE(store("wall.zpk", bytes_of("12345")));
    ASSERT_TRUE(flush_zpk_cache());
    auto mode = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        // The mask drops the file type bits of st_mode and keeps the permission bits with setuid,
        // setgid and sticky.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(app_data.path()), 0700u);
    EXPECT_EQ(mode(cache_dir()), 0700u);
    EXPECT_EQ(mode(cache_dir() / (zpk_cache_key(archive, "wall.zpk") + ".zpk")), 0600u);
    EXPECT_EQ(mode(index_file()), 0600u);

    // A folder made before (with the default mode) is tightened at the next start.
    ASSERT_EQ(::chmod(cache_dir().c_str(), 0755), 0);
    // Init is called again without a reset, so the mode has to be set on each init and not only
    // when the folder is created.
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    EXPECT_EQ(mode(cache_dir()), 0700u);
}

TEST_F(EntryCacheTest, TotalSizeIsBoundedByEvictingTheEntriesStoredFirst) {
    // The sizes below are chosen around this bound: 4 + 4 = 8, then 7 after a shrinks to 3, then
    // exactly 10 with c, which still fits.
    zpk_cache_set_byte_limit(10);
    ASSERT_TRUE(store("a", bytes_of("1111")));
    ASSERT_TRUE(store("b", bytes_of("2222")));
    ASSERT_TRUE(store("a", bytes_of("333")));  // stored again: now the newest
    ASSERT_TRUE(store("c", bytes_of("444")));  // 4 + 3 + 3 fits
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{3, 10}));
    // 10 + 2 exceeds the bound, so the oldest entry goes: b with 4 bytes, leaving 8. Had storing a
    // again not moved it to the end, a would go instead and leave 9.
    ASSERT_TRUE(store("d", bytes_of("55")));  // b goes
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{3, 8}));
    EXPECT_EQ(zpk_cache_lookup(archive, "b"), std::nullopt);
    EXPECT_FALSE(fs::exists(cache_dir() / (zpk_cache_key(archive, "b") + ".zpk")));
    EXPECT_EQ(zpk_cache_lookup(archive, "a"), bytes_of("333"));

    // Storing still reports success, because not keeping an entry is no failure for the caller.
    // Evicting for it would empty the cache and still not make room.
    ASSERT_TRUE(store("huge", Bytes(11, 1)));  // larger than the bound: not kept, nothing evicted
    EXPECT_EQ(zpk_cache_lookup(archive, "huge"), std::nullopt);
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{3, 8}));
}
