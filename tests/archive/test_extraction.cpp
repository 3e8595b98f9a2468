// Entry extraction: single entries, batches, the raw batch answer and the entry cache hook.

#include <gtest/gtest.h>

#include "archive/blo_archive.h"
#include "archive/entry_cache.h"
#include "archive/entry_extraction.h"
#include "base/base64.h"
#include "fixtures.h"

using namespace morvask;
using namespace morvask::archive;
using namespace morvask::archive::testing;

namespace {

// Shared state for the extraction tests: one version 2 archive in a temporary folder, plus the two
// process-wide caches that outlive a single test, one of opened archives and one of extracted
// entries. Both are emptied before each test, so the counts the tests read start from zero.
class ExtractionTest : public ::testing::Test {
protected:
    // The entry cache is reset before it is initialised on this test's own folder. A failed ASSERT
    // here makes gtest skip the test body.
    void SetUp() override {
        clear_blo_cache();
        zpk_cache_reset_for_tests();
        ASSERT_TRUE(zpk_cache_init(app_data.path()));
        archive = dir.file("man.blo");
        write_file(archive, make_blo(2, {{"Wall.zpk", bytes_of("wall-bytes")},
                                         {"empty.wav", {}},
                                         {"tree.zpk", bytes_of("tree")}}));
    }
    // This runs before the members are destroyed, so the cache lets go of app_data's path while
    // that object still exists.
    void TearDown() override { zpk_cache_reset_for_tests(); }

    TempDir dir, app_data;
    std::string archive;
};

// Folds the variant into one tagged string, so a payload and an error with the same text cannot
// compare equal. An entry that is not ok must hold a string, or std::get throws.
std::string outcome(const ExtractedEntry& e) {
    return e.ok() ? "bytes:" + std::string(std::get<Bytes>(e.outcome).begin(), std::get<Bytes>(e.outcome).end())
                  : "error:" + std::get<std::string>(e.outcome);
}

}  // namespace

TEST_F(ExtractionTest, SingleEntryTextsAndNameRules) {
    EXPECT_EQ(*extract_blo_entry(archive, "wall.zpk"), base64_encode(bytes_of("wall-bytes")));
    // The explicit length 10 keeps both NULs in the name. The single-entry lookup cuts the name at
    // the first NUL and ignores case, so this still finds "Wall.zpk".
    EXPECT_EQ(*extract_blo_entry(archive, std::string("WALL.ZPK\0\0", 10)), base64_encode(bytes_of("wall-bytes")));
    // A zero-byte entry is a success with empty text, not an error.
    EXPECT_EQ(*extract_blo_entry(archive, "empty.wav"), "");
    struct Case {
        std::string path, name, error;
    };
    // The second name is seven bytes long, yet the error shows only "ghost": the cut at NUL comes
    // before the message is built.
    const Case cases[] = {
        {dir.file("missing.blo"), "a", "BLO file does not exist: " + dir.file("missing.blo")},
        {archive, std::string("ghost\0x", 7), "Entry 'ghost' not found in BLO file"},
    };
    for (const auto& c : cases) {
        auto r = extract_blo_entry(c.path, c.name);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST_F(ExtractionTest, EntryBeyondFileBounds) {
    Bytes blo = make_blo(2, {{"x.zpk", bytes_of("abc")}});
    // Byte 44 lies past the 8-byte header, the 32-byte name and one 4-byte field, so this
    // overwrites the last field of the only 40-byte record. The file is 51 bytes long (8 + 40 +
    // 3), far short of 1000.
    store_u32_le(blo.data() + 8 + 32 + 4, 1000);
    write_file(dir.file("oob.blo"), blo);
    EXPECT_EQ(extract_blo_entry(dir.file("oob.blo"), "x.zpk").error(), "Entry data extends beyond file bounds");
    // The batch path words this failure differently from the single-entry path, and both texts are
    // pinned exactly.
    auto batch = extract_entries({{dir.file("oob.blo"), "x.zpk", 0}});
    EXPECT_EQ(outcome(batch[0]), "error:Entry data beyond file bounds");
}

TEST_F(ExtractionTest, BinaryFormAnswersEmptyOnFailureAndLogs) {
    EXPECT_EQ(extract_blo_entry_binary(archive, "tree.zpk"), bytes_of("tree"));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(extract_blo_entry_binary(dir.file("gone.blo"), "tree.zpk").empty());
    EXPECT_TRUE(extract_blo_entry_binary(archive, "nope.zpk").empty());
    write_file(dir.file("bad.blo"), Bytes(3, 0));
    EXPECT_TRUE(extract_blo_entry_binary(dir.file("bad.blo"), "x").empty());
    // The return value carries no reason for a failure, so the three causes can be told apart only
    // by the captured log lines.
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[extract_blo_entry_binary] BLO file does not exist: " + dir.file("gone.blo") + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("[extract_blo_entry_binary] Entry 'nope.zpk' not found in BLO\n"), std::string::npos);
    EXPECT_NE(log.find("[extract_blo_entry_binary] Failed to mmap BLO: BLO file too small\n"), std::string::npos);
}

TEST_F(ExtractionTest, BatchesAnswerAscendingByIndexWithPerRequestFailures) {
    std::string other = dir.file("other.blo");
    write_file(other, make_blo(1, {{"o.wav", bytes_of("ooo")}}));
    // The indices arrive as 2, 0, 1, 3 and the answers must come back as 0, 1, 2, 3. The missing
    // archive fails its own request and leaves the others answered.
    std::vector<ZpkBatchRequest> requests = {
        {archive, "tree.zpk", 2},
        {other, "o.wav", 0},
        {dir.file("missing.blo"), "x.zpk", 1},
        {archive, std::string("tree.zpk\0", 9), 3},
    };
    auto results = extract_entries(requests);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].index, 0u);
    EXPECT_EQ(outcome(results[0]), "bytes:ooo");
    EXPECT_EQ(results[1].index, 1u);
    // A batch reports the system's open error here, where the single-entry call says that the file
    // does not exist.
    EXPECT_EQ(outcome(results[1]), "error:Failed to open BLO file: No such file or directory (os error 2)");
    EXPECT_EQ(results[2].index, 2u);
    EXPECT_EQ(outcome(results[2]), "bytes:tree");
    // The batches do not cut names at NUL.
    EXPECT_EQ(outcome(results[3]), "error:Entry '" + std::string("tree.zpk\0", 9) + "' not found");

    auto json = extract_blo_entries_batch({{archive, "WALL.ZPK", 7}, {archive, "nope", 5}});
    EXPECT_EQ(json_encode(json).dump(),
              R"([{"index":5,"success":false,"data":null,"error":"Entry 'nope' not found"},)"
              R"({"index":7,"success":true,"data":")" + base64_encode(bytes_of("wall-bytes")) + R"(","error":null}])");
    EXPECT_TRUE(extract_blo_entries_batch({}).empty());
    // An empty raw batch is still four bytes: a record count of zero.
    EXPECT_EQ(extract_blo_entries_batch_binary({}), (Bytes{0, 0, 0, 0}));
}

TEST_F(ExtractionTest, RawBatchLayoutWithErrorBit) {
    const std::string text = "Entry 'abcdefghijkl' not found";  // 30 bytes
    // Indices 4, 9, 1 stay in this order, so the encoder writes records as given and does not
    // sort. Each record is an index, a length word and the payload; the length's top bit marks the
    // payload as error text.
    auto raw = encode_raw_batch({{4, bytes_of("xy")}, {9, text}, {1, Bytes{}}});
    ByteWriter expected;
    expected.u32_le(3);
    expected.u32_le(4);
    expected.u32_le(2);
    expected.append(std::string_view("xy"));
    expected.u32_le(9);
    expected.u32_le(0x80000000u | 30);
    expected.append(std::string_view(text));
    expected.u32_le(1);
    expected.u32_le(0);
    EXPECT_EQ(raw, expected.bytes());
    auto decoded = decode_raw_batch(raw);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(outcome((*decoded)[1]), "error:" + text);
    // The first input promises five records and holds none; the next one announces a 9-byte
    // payload that is absent.
    EXPECT_FALSE(decode_raw_batch(Bytes{5, 0, 0, 0}));
    EXPECT_FALSE(decode_raw_batch(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}));

    auto real = extract_blo_entries_batch_binary({{archive, "missing-25-bytes.zpk", 0}});
    // "Entry 'missing-25-bytes.zpk' not found" is 38 bytes.
    EXPECT_EQ(load_u32_le(real.data() + 8), 0x80000000u | 38u);
}

TEST_F(ExtractionTest, ExtractionStoresInTheCacheAndAGroupOpensItsArchiveOnce) {
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{0, 0}));
    ASSERT_TRUE(extract_blo_entry(archive, "tree.zpk"));
    // The pair is entry count and total bytes: "tree" is one entry of 4 bytes.
    EXPECT_EQ(get_zpk_cache_stats(), (std::pair<uint64_t, uint64_t>{1, 4}));
    EXPECT_EQ(zpk_cache_lookup(archive, "tree.zpk"), bytes_of("tree"));
    // Case is kept in the key: two entries.
    ASSERT_TRUE(extract_blo_entry(archive, "TREE.zpk"));
    EXPECT_EQ(get_zpk_cache_stats().first, 2u);

    clear_blo_cache();
    // "tree.zpk" is already cached but "wall.zpk" is not, since keys keep their case, so this
    // group has to open the archive. That also stores "wall.zpk" for the next step.
    auto results = extract_entries({{archive, "tree.zpk", 0}, {archive, "wall.zpk", 1}});
    EXPECT_EQ(outcome(results[0]), "bytes:tree");
    EXPECT_EQ(outcome(results[1]), "bytes:wall-bytes");
    EXPECT_EQ(blo_cache_size(), 1u);

    // Every request cached: the archive is not opened at all.
    clear_blo_cache();
    results = extract_entries({{archive, "tree.zpk", 0}, {archive, "wall.zpk", 1}});
    EXPECT_EQ(outcome(results[1]), "bytes:wall-bytes");
    EXPECT_EQ(blo_cache_size(), 0u);
}

TEST_F(ExtractionTest, ChangedOrDeletedArchiveIsNotAnsweredFromTheCache) {
    ASSERT_EQ(*extract_blo_entry(archive, "tree.zpk"), base64_encode(bytes_of("tree")));
    // The new file is built beside the archive and renamed over it, which replaces the path in one
    // step instead of rewriting a file that may still be mapped.
    write_file(archive + ".tmp", make_blo(2, {{"tree.zpk", bytes_of("TREE-2")}}));
    std::filesystem::rename(archive + ".tmp", archive);
    EXPECT_EQ(*extract_blo_entry(archive, "tree.zpk"), base64_encode(bytes_of("TREE-2")));
    EXPECT_EQ(extract_blo_entry_binary(archive, "tree.zpk"), bytes_of("TREE-2"));

    std::filesystem::remove(archive);
    // The entry was cached a moment ago, yet a deleted archive must give the error rather than the
    // stored bytes.
    auto gone = extract_blo_entry(archive, "tree.zpk");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "BLO file does not exist: " + archive);
}

TEST_F(ExtractionTest, WorksWithoutAnInitialisedCache) {
    // Undoes the initialisation from SetUp. Extraction must still succeed, and the zero count
    // below shows that nothing was stored.
    zpk_cache_reset_for_tests();
    EXPECT_EQ(*extract_blo_entry(archive, "tree.zpk"), base64_encode(bytes_of("tree")));
    EXPECT_EQ(get_zpk_cache_stats().first, 0u);
}

TEST_F(ExtractionTest, BatchesStopAtTheirByteCapWithFailureRecords) {
    std::vector<ZpkBatchRequest> requests;
    for (uint32_t i = 0; i < 20; ++i) requests.push_back({archive, "Wall.zpk", i});
    // Two entries make 20 bytes and fit under 25; a third would make 30.
    const BatchLimits two_entries{25, 1 << 20};  // "wall-bytes" is 10 bytes
    const Bytes raw = extract_blo_entries_batch_binary(requests, two_entries);
    auto decoded = decode_raw_batch(raw);
    ASSERT_TRUE(decoded) << decoded.error();
    // The test counts successes and does not say which two requests win, so it holds whatever
    // order they are worked in.
    int answered = 0;
    for (const auto& e : *decoded) {
        if (e.ok())
            ++answered;
        else
            EXPECT_EQ(std::get<std::string>(e.outcome), batch_bytes_text(25));
    }
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(decoded->size(), 20u);
    // Twenty 8-byte record heads, two payloads, 18 refusal texts and the 4-byte count give the
    // exact size; adding 5 under a strict comparison allows that and not one byte more.
    EXPECT_LT(raw.size(), 20u * 8 + 2 * 10 + 18 * batch_bytes_text(25).size() + 5);

    int json_answered = 0;
    for (const auto& r : extract_blo_entries_batch(requests, two_entries)) json_answered += r.success;
    EXPECT_EQ(json_answered, 2);
}
