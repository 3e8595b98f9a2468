// Exports of entries to files, replacement of an entry, and the whole-file commands.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "archive/blo_archive.h"
#include "archive/entry_cache.h"
#include "archive/entry_export.h"
#include "archive/entry_extraction.h"
#include "archive/placement.h"
#include "base/base64.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;
namespace fs = std::filesystem;

namespace {

// The archive holds the awkward cases on purpose: two records whose names differ only in case, and
// two names, ".." and "x:y", that are no plain file names.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_blo_cache();
        archive = dir.file("walls.blo");
        write_file(archive, make_blo(2, {{"Wall.zpk", bytes_of("first")},
                                         {"WALL.ZPK", bytes_of("second")},
                                         {"a.zpk", bytes_of("AA")},
                                         {"b.wav", bytes_of("BB")},
                                         {"..", bytes_of("dots")},
                                         {"x:y", bytes_of("colon")}}));
    }
    TempDir dir;
    std::string archive;
};

}  // namespace

TEST_F(ExportTest, SingleExportTakesTheFirstBulkTakesTheLast) {
    std::string out = dir.file("deep/er/wall.zpk");
    // The explicit length keeps the trailing NUL in the name. It is cut before the search, and the
    // message shows the cut name. The missing folders deep/er are created on the way.
    auto single = export_blo_entry(archive, std::string("wall.zpk\0", 9), out);
    ASSERT_TRUE(single) << single.error();
    EXPECT_EQ(*single, "Exported 'wall.zpk' to " + out);
    EXPECT_EQ(read_file(out), bytes_of("first"));

    // The same name now gives the other record: the single export stops at the first match, while
    // the bulk export follows the rule of find_entry, where the later record wins.
    auto bulk = export_blo_entries_bulk(archive, {"wall.zpk"}, dir.file("bulk"));
    ASSERT_TRUE(bulk);
    EXPECT_EQ(*bulk, std::vector<std::string>{"wall.zpk"});
    EXPECT_EQ(read_file(dir.file("bulk/wall.zpk")), bytes_of("second"));
}

TEST_F(ExportTest, SingleExportErrors) {
    struct Case {
        std::string blo, name, out, error;
    };
    // Exactly a header's length, so the version is judged and not the size.
    write_file(dir.file("v9.blo"), Bytes{9, 0, 0, 0, 0, 0, 0, 0});
    Bytes oob = make_blo(2, {{"x", bytes_of("abc")}});
    // The size field is at 8 + 32 + 4 = 44. The data starts at 48 in a 51-byte file, so a size of
    // 99 runs to 147.
    store_u32_le(oob.data() + 8 + 32 + 4, 99);
    write_file(dir.file("oob.blo"), oob);
    write_file(dir.file("plainfile"), bytes_of("f"));
    const Case cases[] = {
        {dir.file("none.blo"), "a", dir.file("o"), "BLO file does not exist: " + dir.file("none.blo")},
        {dir.file("v9.blo"), "a", dir.file("o"), "Unsupported BLO version: 9"},
        {archive, "ghost", dir.file("o"), "Entry 'ghost' not found in BLO file"},
        {dir.file("oob.blo"), "x", dir.file("o"), "Entry data extends beyond file bounds"},
        {archive, "a.zpk", dir.file("plainfile/sub/o"), "Failed to create output directory: "},
    };
    for (const auto& c : cases) {
        auto r = export_blo_entry(c.blo, c.name, c.out);
        ASSERT_FALSE(r) << c.name;
        // Only the start is compared, because the failed folder creation adds the system's own
        // text after the prefix.
        EXPECT_EQ(r.error().substr(0, c.error.size()), c.error);
    }
}

TEST_F(ExportTest, BulkSkipsUnsafeAndMissingNamesAndWritesNothingOutside) {
    std::string out = dir.file("out");
    // The archive really holds entries named ".." and "x:y", so leaving them out is a decision
    // about the name and not a failed search. The name ending in NUL is not answered either: the
    // bulk export does not cut names as the single one does.
    auto bulk = export_blo_entries_bulk(
        archive, {"a.zpk", "missing.zpk", "b.wav", "..", "..\\x.zpk", "../a.zpk", "x:y", "", std::string("a.zpk\0", 6)}, out);
    ASSERT_TRUE(bulk);
    EXPECT_EQ(*bulk, (std::vector<std::string>{"a.zpk", "b.wav"}));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(out)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"a.zpk", "b.wav"}));
    // This is where "../a.zpk" would have landed, one level above the output folder.
    EXPECT_FALSE(fs::exists(dir.file("a.zpk")));

    write_file(dir.file("five.blo"), Bytes(5, 0));
    auto small = export_blo_entries_bulk(dir.file("five.blo"), {"a"}, dir.file("made"));
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error(), "BLO file too small");
    // The output folder is created before the archive is read, so it exists even when the export
    // fails.
    EXPECT_TRUE(fs::is_directory(dir.file("made")));
}

TEST_F(ExportTest, ExportAllAsksForEveryListedNameDuplicatesIncluded) {
    auto all = export_all_blo_entries(archive, dir.file("all"));
    ASSERT_TRUE(all);
    // Names that are not plain file names ("..", "x:y") are left out.
    EXPECT_EQ(*all, (std::vector<std::string>{"Wall.zpk", "WALL.ZPK", "a.zpk", "b.wav"}));
    // Both spellings are listed and written, but each is looked up ignoring case, so both files
    // get the bytes of the later record.
    EXPECT_EQ(read_file(dir.file("all/Wall.zpk")), bytes_of("second"));
    EXPECT_EQ(export_all_blo_entries(dir.file("none.blo"), dir.file("x")).error(),
              "BLO file does not exist: " + dir.file("none.blo"));
}

TEST_F(ExportTest, UpdateEntryThenExtractionSeesTheNewBytes) {
    TempDir app_data;
    zpk_cache_reset_for_tests();
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    // This read fills both the open-archive table and the entry cache with the old bytes, which
    // the update below then has to make stale.
    ASSERT_EQ(*extract_blo_entry(archive, "a.zpk"), base64_encode(bytes_of("AA")));  // now cached

    auto bad = update_blo_entry(archive, "a.zpk", "not base64!");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("Failed to decode entry data: ", 0), 0u);

    auto ok = update_blo_entry(archive, "tree", base64_encode(bytes_of("new tree")));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(*ok, "Updated 'tree' in BLO file");
    ASSERT_TRUE(update_blo_entry(archive, "a.zpk", base64_encode(bytes_of("AAAA"))));
    // The archive changed, so neither the open-archive table nor the entry cache answers the old bytes.
    EXPECT_EQ(*extract_blo_entry(archive, "a.zpk"), base64_encode(bytes_of("AAAA")));
    // The entry was written as "tree" and is asked for as "tree.zpk"; both must reach the same
    // data.
    EXPECT_EQ(*extract_blo_entry(archive, "tree.zpk"), base64_encode(bytes_of("new tree")));

    write_file(dir.file("junk.blo"), Bytes(3, 0));
    auto broken = update_blo_entry(dir.file("junk.blo"), "x", "");
    ASSERT_FALSE(broken);
    // The reason for the failed open is passed on behind the command's own prefix.
    EXPECT_EQ(broken.error(), "Failed to update BLO entry: BLO file too small");
    // app_data is local and its folder is removed at the end of this test, so the cache must let
    // go of it before another test runs.
    zpk_cache_reset_for_tests();
}

// Writers of one archive (also through another spelling of its path) each update their own
// entry: no acknowledged write is lost, and a read right after an acknowledged write never
// answers an older value from the open-archive table or the entry cache.
TEST_F(ExportTest, ConcurrentUpdatesKeepEveryAcknowledgedWrite) {
    TempDir app_data;
    ASSERT_TRUE(zpk_cache_init(app_data.path()));
    constexpr int kWriters = 20, kUpdates = 20;
    // Another text for the same file. The open-archive table treats it as a separate key, so
    // writers have to be kept apart by the file itself and not by the path text.
    const std::string other_spelling = dir.file("./walls.blo");
    auto value_of = [](int writer, int update) {
        char text[32];
        // Zero padding makes each value 7 characters long, such as w03-v07. An update thus leaves
        // the entry's size unchanged, and a stale read cannot be noticed by size alone.
        std::snprintf(text, sizeof text, "w%02d-v%02d", writer, update);
        return std::string(text);
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // `w` is captured by value because the loop goes on changing it. The other captures are
        // references, which is sound because all threads are joined before those locals end.
        writers.emplace_back([&, w] {
            const std::string& path = w % 2 ? other_spelling : archive;
            // No other thread writes this entry, so the value read back must be exactly the one
            // just written, whatever the other writers do in between.
            const std::string entry = "own" + std::to_string(w) + ".zpk";
            for (int u = 0; u < kUpdates; ++u) {
                const std::string value = value_of(w, u);
                auto updated = update_blo_entry(path, entry, base64_encode(bytes_of(value)));
                // A fatal assertion leaves only the function it stands in, here this thread's
                // lambda; the other writers go on and are still joined.
                ASSERT_TRUE(updated) << updated.error();
                auto read = extract_blo_entry_bytes(path, entry);
                ASSERT_TRUE(read) << read.error();
                EXPECT_EQ(std::string(read->begin(), read->end()), value) << "writer " << w;
            }
        });
    }
    for (std::thread& t : writers) t.join();

    auto final_archive = open_blo_direct(archive);
    ASSERT_TRUE(final_archive) << final_archive.error();
    for (int w = 0; w < kWriters; ++w) {
        auto span = (*final_archive)->find_entry("own" + std::to_string(w) + ".zpk");
        ASSERT_TRUE(span) << "writer " << w;
        auto bytes = (*final_archive)->entry_bytes(span->offset, span->size);
        ASSERT_TRUE(bytes);
        // Each writer's last value must have survived the rewrites of the 19 others: w05-v19 for
        // writer 5. A writer that started from an outdated copy of the archive would have put an
        // older value back.
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), value_of(w, kUpdates - 1)) << "writer " << w;
    }
    // An entry that nobody updated must come through all 400 rewrites unchanged.
    EXPECT_EQ(*extract_blo_entry(archive, "a.zpk"), base64_encode(bytes_of("AA")));
    zpk_cache_reset_for_tests();
}

TEST(Placement, CopyIntoAMapFolder) {
    TempDir dir;
    write_file(dir.file("src/level.blo"), bytes_of("v1"));
    fs::create_directories(dir.file("map"));
    EXPECT_EQ(*copy_blo_to_map_folder(dir.file("src/level.blo"), dir.file("map")),
              "Copied level.blo to " + dir.file("map"));
    // A second copy of the same name replaces the first without asking.
    write_file(dir.file("src/level.blo"), bytes_of("v2"));
    ASSERT_TRUE(copy_blo_to_map_folder(dir.file("src/level.blo"), dir.file("map")));
    EXPECT_EQ(read_file(dir.file("map/level.blo")), bytes_of("v2"));
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.file("map"))) files.insert(e.path().filename().string());
    // Exactly one file also means that no temporary copy was left in the map folder.
    EXPECT_EQ(files, std::set<std::string>{"level.blo"});

    EXPECT_EQ(copy_blo_to_map_folder(dir.file("none.blo"), dir.file("map")).error(),
              "Source BLO file does not exist: " + dir.file("none.blo"));
    EXPECT_EQ(copy_blo_to_map_folder(dir.file("src/level.blo"), dir.file("nomap")).error(),
              "Map folder does not exist: " + dir.file("nomap"));
    // The path exists, being the parent folder, but its last part is no file name that could be
    // used in the target folder.
    EXPECT_EQ(copy_blo_to_map_folder(dir.file("src/.."), dir.file("map")).error(),
              "Invalid filename in path: " + dir.file("src/.."));
    // The target exists, so the check for a missing folder passes, and the failure comes only when
    // a file is to be made beneath another file.
    auto onto_file = copy_blo_to_map_folder(dir.file("src/level.blo"), dir.file("map/level.blo"));
    ASSERT_FALSE(onto_file);
    EXPECT_EQ(onto_file.error().rfind("Failed to copy BLO file: ", 0), 0u);
}

TEST(Placement, ShieldVariantsAndLooseSpriteSize) {
    TempDir dir;
    // An absent file is no error but an empty answer.
    EXPECT_EQ(shield_variants_path(dir.path()), std::nullopt);
    write_file(dir.file("assets/shields-variants.blo"), bytes_of("s"));
    EXPECT_EQ(shield_variants_path(dir.path()), dir.file("assets/shields-variants.blo"));

    write_file(dir.file("empty.zpk"), {});
    EXPECT_EQ(*read_zpk_file(dir.file("empty.zpk")), "ZPK file size: 0 bytes");
    write_file(dir.file("some.zpk"), Bytes(70000, 1));
    EXPECT_EQ(*read_zpk_file(dir.file("some.zpk")), "ZPK file size: 70000 bytes");
    EXPECT_EQ(read_zpk_file(dir.file("none.zpk")).error(), "Failed to read file: No such file or directory (os error 2)");
}

TEST_F(ExportTest, WritersNeverFollowALinkPlantedAtTheOldTemporaryName) {
    const std::string victim = dir.file("victim");
    write_file(victim, bytes_of("precious"));
    const std::string out = dir.file("out.zpk");
    // The links stand at the names a writer would get by adding ".tmp" to its target. Opening one
    // for writing would follow it and overwrite the victim.
    for (const std::string& planted : {archive + ".tmp", out + ".tmp"}) fs::create_symlink(victim, planted);

    ASSERT_TRUE(update_blo_entry(archive, "a.zpk", base64_encode(bytes_of("new"))));
    // This exports from the archive just updated, so the expected bytes prove that both writers
    // did their work and did not merely stop at the link.
    ASSERT_TRUE(export_blo_entry(archive, "a.zpk", out));
    EXPECT_EQ(read_file(victim), bytes_of("precious"));
    EXPECT_EQ(read_file(out), bytes_of("new"));
    // The link is neither followed nor removed, so the update cannot have used this name.
    EXPECT_TRUE(fs::is_symlink(archive + ".tmp"));
}

TEST_F(ExportTest, ExportsAndUpdatesKeepTheTargetsMode) {
    const std::string out = dir.file("private.zpk");
    write_file(out, bytes_of("old"));
    // 0600 is narrower than the usual default for new files. A writer that replaces its target
    // with a new file has to carry the mode over, or private content would become readable to
    // others.
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
    ASSERT_TRUE(export_blo_entry(archive, "a.zpk", out));
    ASSERT_TRUE(update_blo_entry(archive, "a.zpk", base64_encode(bytes_of("new"))));
    for (const std::string& path : {out, archive}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    }
}

// A process exporting in a loop is killed at arbitrary points: the output is always one of
// the two entries whole, and the next export removes what the killed one left behind.
TEST_F(ExportTest, KillDuringExportLeavesTheOldOrTheNewFileWhole) {
    // The entries differ in both length and content, so a half-written or mixed file equals
    // neither. Sizes of megabytes make it likely that the kill falls inside a write.
    const Bytes first(3 << 20, 'a'), second(2 << 20, 'b');
    const std::string big = dir.file("big.blo");
    write_file(big, make_blo(2, {{"one.zpk", first}, {"two.zpk", second}}));
    const std::string out = dir.file("exports/out.zpk");
    fs::create_directories(dir.file("exports"));
    // Puts a whole file in place before the first child starts, so even a kill before its first
    // replacement leaves something to compare.
    ASSERT_TRUE(export_blo_entry(big, "one.zpk", out));

    for (int trial = 0; trial < 6; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // The loop has no end of its own; the child leaves it only by being killed, so it
            // never runs the rest of the test or its clean-up.
            for (int round = 0;; ++round) {
                (void)export_blo_entry(big, round % 2 ? "one.zpk" : "two.zpk", out);
                // The byte is sent once, after the export numbered `trial`, so each trial lets one
                // more export finish before the kill.
                if (round == trial) (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char signal_byte = 0;
        // Blocks until the child reports. The parent has closed its own write end, so a child that
        // dies early makes this read return 0 instead of waiting forever.
        ASSERT_EQ(::read(ready[0], &signal_byte, 1), 1);  // the child is in its next export now
        ::kill(child, SIGKILL);
        // Waiting for the child ensures it is really gone before the file is read, as kill only
        // sends the signal.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        const Bytes now = read_file(out);
        EXPECT_TRUE(now == first || now == second) << "trial " << trial << ": " << now.size() << " bytes";
    }
    // Up to six killed exports may have left temporary files. The next export to the same target
    // has to remove them, which the listing below checks.
    ASSERT_TRUE(export_blo_entry(big, "one.zpk", out));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.file("exports"))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"out.zpk"}) << "leftovers are removed by the next export";
}

TEST(Placement, DevicesAndFifosAreRefusedWithoutReading) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reading /dev/zero would never end, and opening a FIFO for reading normally blocks until a
    // writer comes. The type must be checked before any such step, so a mistake here shows as a
    // hanging test.
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        auto size = read_zpk_file(path);
        ASSERT_FALSE(size) << path;
        EXPECT_EQ(size.error(), "Failed to read file: not a regular file");
        auto listing = open_blo_cached(path);
        ASSERT_FALSE(listing) << path;
        EXPECT_EQ(listing.error(), "Failed to memory-map BLO file: not a regular file");
        // The source does exist, so the refusal must come from its type and not from the check for
        // a missing source.
        auto copied = copy_blo_to_map_folder(path, dir.path().string());
        ASSERT_FALSE(copied) << path;
        EXPECT_EQ(copied.error(), "Failed to copy BLO file: not a regular file");
    }
}
