// The open-archive table and the lenient directory walk.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "archive/blo_archive.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// The open-archive table is shared by the whole process, so each test empties it first; otherwise
// blo_cache_size would count archives opened by earlier tests.
class BloArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { clear_blo_cache(); }
    TempDir dir;
};

// Folds success and failure into one text, so a table of cases can hold accepted and refused files
// side by side.
std::string replace_error(const Result<BloHandle>& r) { return r ? std::string("ok") : r.error(); }

}  // namespace

TEST_F(BloArchiveTest, HeaderChecks) {
    struct Case {
        Bytes bytes;
        std::string expected;
    };
    ByteWriter v3;
    v3.u32_le(3);
    v3.u32_le(0);
    ByteWriter empty_v1;
    empty_v1.u32_le(1);
    empty_v1.u32_le(0);
    // Seven bytes is one short of the 8-byte header of version and count. An archive with no
    // entries is valid, so the last case, a bare header, has to open.
    const Case cases[] = {
        {Bytes{}, "BLO file too small"},
        {Bytes(7, 0), "BLO file too small"},
        {v3.take(), "Unsupported BLO version: 3"},
        {empty_v1.take(), "ok"},
    };
    int n = 0;
    // Each case gets its own path, so no answer can come from the table entry of an earlier case.
    for (const auto& c : cases) {
        std::string path = dir.file("case" + std::to_string(n++) + ".blo");
        write_file(path, c.bytes);
        EXPECT_EQ(replace_error(open_blo_cached(path)), c.expected) << path;
    }
    auto missing = open_blo_cached(dir.file("missing.blo"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Failed to open BLO file: No such file or directory (os error 2)");
}

TEST_F(BloArchiveTest, DirectoryThatEndsEarlyKeepsTheWholeRecords) {
    Bytes blo = make_blo(2, {{"a.zpk", bytes_of("A")}, {"b.zpk", bytes_of("B")}, {"c.zpk", bytes_of("C")}});
    // The count field sits at byte 4. Ten records would need 8 + 10 * 40 = 408 bytes, far more
    // than the file has.
    store_u32_le(blo.data() + 4, 10);      // declares 10 records
    // This leaves 133 bytes: the header, three records and 5 bytes that cannot form a fourth. The
    // declared count must not be trusted, and the short tail must not be an error.
    blo.resize(8 + 3 * 40 + 5);             // 3 whole records and part of nothing
    write_file(dir.file("short.blo"), blo);
    auto archive = open_blo_cached(dir.file("short.blo"));
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ((*archive)->entry_count(), 3u);
    EXPECT_EQ(walk_blo_records((*archive)->directory_bytes(), 2).size(), 3u);
}

TEST_F(BloArchiveTest, NamesAreCutAtNulAndCompareIgnoringCaseLaterRecordWins) {
    write_file(dir.file("names.blo"), make_blo(2, {{"Wall.zpk", bytes_of("first")},
                                                   {"WALL.ZPK", bytes_of("second")},
                                                   {std::string("ab\0cd", 5), bytes_of("cut")},
                                                   {std::string(32, '\0'), bytes_of("empty")}}));
    // The lookups below use spellings that differ from the stored ones, so they pass only if both
    // the stored name and the asked name are folded to one case.
    auto archive = open_blo_cached(dir.file("names.blo"));
    ASSERT_TRUE(archive);
    auto wall = (*archive)->find_entry("wall.ZPK");
    ASSERT_TRUE(wall);
    EXPECT_EQ(*(*archive)->entry_bytes(wall->offset, wall->size), bytes_of("second"));
    auto ab = (*archive)->find_entry("ab");
    ASSERT_TRUE(ab);
    EXPECT_EQ(*(*archive)->entry_bytes(ab->offset, ab->size), bytes_of("cut"));
    // A name field of 32 NULs is cut to the empty string, and that is a name which can be looked
    // up like any other.
    auto empty = (*archive)->find_entry("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*(*archive)->entry_bytes(empty->offset, empty->size), bytes_of("empty"));
    EXPECT_FALSE((*archive)->find_entry(std::string_view("ab\0cd", 5)));  // find_entry does not cut
    // Four records give three entries, because Wall.zpk and WALL.ZPK fall together under one name.
    EXPECT_EQ((*archive)->entry_count(), 3u);
}

TEST_F(BloArchiveTest, EntryBeyondTheFileOpensButIsOutOfBounds) {
    Bytes blo = make_blo(1, {{"x.wav", bytes_of("12345")}});
    // The size field follows the 8-byte header, the 14-byte name and the 4-byte offset. The data
    // starts at 30, and 30 + 0xFFFFFFFF wraps to 29 in 32 bits, which would look as if it lay
    // inside the 35-byte file. The bounds check therefore has to work in wider arithmetic or by
    // subtraction.
    store_u32_le(blo.data() + 8 + 14 + 4, 0xFFFFFFFFu);  // size: offset + size overflows 32 bits
    write_file(dir.file("oob.blo"), blo);
    auto archive = open_blo_cached(dir.file("oob.blo"));
    ASSERT_TRUE(archive);
    auto span = (*archive)->find_entry("x.wav");
    ASSERT_TRUE(span);
    EXPECT_FALSE((*archive)->entry_bytes(span->offset, span->size));
    EXPECT_TRUE((*archive)->entry_bytes(blo.size(), 0));  // size 0 at the very end
    EXPECT_FALSE((*archive)->entry_bytes(blo.size() + 1, 0));
}

TEST_F(BloArchiveTest, UnchangedFileAnswersTheSameHandleChangedFileIsReopened) {
    std::string path = dir.file("live.blo");
    write_file(path, make_blo(2, {{"a.zpk", bytes_of("old")}}));
    auto first = open_blo_cached(path);
    auto again = open_blo_cached(path);
    ASSERT_TRUE(first && again);
    // Comparing pointers, not contents, shows that the second open was answered with the same
    // object.
    EXPECT_EQ(first->get(), again->get());

    // Replaced by rename, as the archive writer does: a new file identity.
    write_file(path + ".tmp", make_blo(2, {{"a.zpk", bytes_of("new!")}, {"b.zpk", bytes_of("b")}}));
    std::filesystem::rename(path + ".tmp", path);
    auto after = open_blo_cached(path);
    ASSERT_TRUE(after);
    // `first` is still held here, so its address cannot have been reused and different pointers do
    // mean different objects.
    EXPECT_NE(first->get(), after->get());
    auto a = (*after)->find_entry("a.zpk");
    EXPECT_EQ(*(*after)->entry_bytes(a->offset, a->size), bytes_of("new!"));
    // A handle still held from before refuses to read bytes the file no longer holds.
    auto old = (*first)->find_entry("a.zpk");
    // The old handle still finds the entry by name; it is the reading of its bytes that must fail,
    // because offsets from the old directory mean nothing in the replaced file.
    EXPECT_FALSE((*first)->entry_bytes(old->offset, old->size));
}

TEST_F(BloArchiveTest, FileTruncatedWhileHeldGivesOutOfBoundsNotAFault) {
    std::string path = dir.file("shrinks.blo");
    Bytes big(200000, 7);
    write_file(path, make_blo(2, {{"big.wav", big}}));
    auto held = open_blo_cached(path);
    ASSERT_TRUE(held);
    auto span = (*held)->find_entry("big.wav");
    // Truncating works in place, so the path keeps its inode, unlike a rename. The 100 bytes left
    // of 200048 still hold the 8-byte header and the one 40-byte record, which is why the
    // reopening below succeeds although the entry's data is cut.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_FALSE((*held)->entry_bytes(span->offset, span->size));
    // A new open sees the change and the new, shorter file.
    auto reopened = open_blo_cached(path);
    ASSERT_TRUE(reopened);
    EXPECT_NE(held->get(), reopened->get());
    EXPECT_EQ((*reopened)->file_size(), 100u);
}

TEST_F(BloArchiveTest, PathTextsAreKeysAsGivenAndClearEmptiesTheTable) {
    std::string path = dir.file("k.blo");
    write_file(path, make_blo(2, {{"a.zpk", bytes_of("a")}}));
    // The same file under another text. The table does not resolve paths, so this gives a second
    // handle and a second table entry.
    std::string other = dir.path().string() + "/./k.blo";
    auto a = open_blo_cached(path);
    auto b = open_blo_cached(other);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->get(), b->get());
    EXPECT_EQ(blo_cache_size(), 2u);
    clear_blo_cache();
    EXPECT_EQ(blo_cache_size(), 0u);
    // Clearing drops the table's share of the handle only; the caller's share keeps the archive
    // object alive.
    EXPECT_EQ((*a)->version(), 2u);  // held handles stay valid
    auto c = open_blo_cached(path);
    EXPECT_NE(a->get(), c->get());
}

TEST_F(BloArchiveTest, ConcurrentOpensAllSucceed) {
    std::string path = dir.file("shared.blo");
    write_file(path, make_blo(2, {{"a.zpk", bytes_of("a")}}));
    std::vector<std::thread> threads;
    // Eight threads count into one variable, so it has to be atomic. Assertions are left to the
    // main thread, after all threads are joined: 8 * 50 opens must give 400.
    std::atomic<int> ok{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (open_blo_cached(path)) ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 400);
}

TEST(BloNames, TrimKindAndLossyDecoding) {
    // The length 11 is spelled out because the literal holds NULs: 8 letters, two NULs and an x.
    // What follows the first NUL is dropped, not just trailing NULs.
    EXPECT_EQ(trim_entry_name(std::string("wall.zpk\0\0x", 11)), "wall.zpk");
    EXPECT_EQ(trim_entry_name("plain"), "plain");
    EXPECT_EQ(entry_kind("Wall.ZPK"), EntryKind::zpk);
    EXPECT_EQ(entry_kind("boom.WAV"), EntryKind::wav);
    EXPECT_EQ(entry_kind("readme.txt"), EntryKind::unknown);
    // The extension needs its dot; a name that is just the letters zpk has no kind.
    EXPECT_EQ(entry_kind("zpk"), EntryKind::unknown);
    EXPECT_STREQ(entry_kind_text(EntryKind::unknown), "unknown");
    // 0xFF can start no sequence and gives one replacement. 0xE2 0x82 is a sequence cut short by
    // 'c' and gives one for both bytes, with 'c' kept. 0xC3 0xA9 is well formed and passes
    // unchanged.
    const uint8_t bad[] = {'a', 0xFF, 'b', 0xE2, 0x82, 'c', 0xC3, 0xA9};
    // The literals are split because a hex escape takes as many hex digits as follow, and both b
    // and c are hex digits.
    EXPECT_EQ(decode_utf8_lossy(ByteView(bad, sizeof bad)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xC3\xA9");
    const uint8_t surrogate[] = {0xED, 0xA0, 0x80};  // three replacements, as for any ill-formed start
    EXPECT_EQ(decode_utf8_lossy(ByteView(surrogate, 3)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(BloArchiveTest, ModificationTimes) {
    std::string path = dir.file("t.blo");
    write_file(path, Bytes{1, 2, 3});
    // utimensat takes the access time first and the modification time second. Different fractions
    // show which one is read, and 987654321 ns must come out as 987 ms, cut and not rounded to
    // 988.
    struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto t = get_blo_mtime(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, 1700000000987ull);
    auto missing = get_blo_mtime(dir.file("nope.blo"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "BLO file does not exist: " + dir.file("nope.blo"));
    EXPECT_TRUE(get_blo_mtime(dir.path().string()));  // a folder answers its own time
    // Answers come in the order of the paths asked for, and a missing file gives an empty value in
    // its place instead of failing the whole call.
    auto both = get_blo_mtimes({path, dir.file("nope.blo")});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].first, path);
    EXPECT_EQ(both[0].second, std::optional<uint64_t>(1700000000987ull));
    EXPECT_EQ(both[1].second, std::nullopt);
    EXPECT_TRUE(get_blo_mtimes({}).empty());
}

TEST_F(BloArchiveTest, TableHoldsNoDescriptorsBetweenReads) {
    auto open_descriptors = [] {
        size_t n = 0;
        // The iterator's own descriptor is counted too, but it is there in both counts and so
        // cancels out.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    // The handles are kept so that a descriptor owned by a live handle would show in the last
    // count; letting them go would hide it.
    std::vector<BloHandle> held;
    size_t before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
        std::string path = dir.file("many" + std::to_string(i) + ".blo");
        write_file(path, make_blo(2, {{"a.zpk", bytes_of("a")}}));
        auto handle = open_blo_cached(path);
        ASSERT_TRUE(handle);
        auto span = (*handle)->find_entry("a.zpk");
        EXPECT_EQ(*(*handle)->entry_bytes(span->offset, span->size), bytes_of("a"));
        held.push_back(*handle);
    }
    EXPECT_EQ(open_descriptors(), before);
}
