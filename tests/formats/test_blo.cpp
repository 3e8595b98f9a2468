/*
 * Checks how BLO archives are read, packed and updated on disk. An archive is an 8-byte header,
 * version then entry count, followed by records of a name field, offset and size, and then the
 * data; a record takes 22 bytes in version 1 and 40 in version 2, and offsets count from the start
 * of the file. Tests build input either by hand with raw_blo, which can state wrong counts and
 * overlapping ranges, or through the writer with packed_blo. The AddZpkToBlo tests put such bytes
 * in a temporary file, call add_zpk_to_blo, and read the file back as entries or, where placement
 * matters, as a bare directory.
 */
#include "formats/blo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "test_support.h"

namespace morvask::formats {
namespace {

using testing::bytes_of;
using testing::TempDir;

// One directory record, written as given with no check, so a test can point it outside the file or
// at another entry's bytes. In a version 2 archive with one record the data starts at 8 + 40 = 48,
// which is why that offset recurs below.
struct Record {
    std::string name_field;  // raw bytes of the name, padded with NULs to the field width
    uint32_t offset;
    uint32_t size;
};

// An archive laid out by hand: header, the given records, then `data`.
Bytes raw_blo(uint32_t version, const std::vector<Record>& records, const Bytes& data = {},
              std::optional<uint32_t> count = std::nullopt) {
    ByteWriter out;
    out.u32_le(version);
    // An explicit count replaces the true number of records, which lets a test claim more entries
    // than the directory holds.
    out.u32_le(count.value_or(static_cast<uint32_t>(records.size())));
    // Versions other than 1, unsupported ones included, get the 32-byte field.
    const size_t width = version == 1 ? 14 : 32;
    for (const Record& record : records) {
        std::string field = record.name_field;
        // resize pads a short name with NULs and would cut a long one. A name of exactly the field
        // width is stored with no terminator.
        field.resize(width, '\0');
        out.append(field);
        out.u32_le(record.offset);
        out.u32_le(record.size);
    }
    out.append(ByteView(data));
    return out.take();
}

// A packed archive of the named entries, in the order given.
Bytes packed_blo(uint32_t version, const std::vector<std::pair<std::string, std::string>>& entries) {
    BloArchive archive;
    archive.version = version;
    // The offsets in the written file come from the packing and not from the zeros given here, as
    // PacksEntriesAfterTheDirectory checks.
    for (const auto& [name, data] : entries) archive.entries.push_back({name, bytes_of(data), 0, 0});
    Result<Bytes> bytes = write_blo_bytes(archive);
    EXPECT_TRUE(bytes.ok());
    // A failed result must not be dereferenced; the failure is already recorded above, so empty
    // bytes are returned instead.
    return bytes.ok() ? *bytes : Bytes{};
}

// ASSERT_TRUE leaves this helper but not the calling test, so after a failed write the test
// carries on with the failure recorded.
void write_file(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(write_file_atomically(path, bytes).ok()); }

BloArchive read_back(const std::string& path) {
    Result<BloArchive> archive = read_blo_file(path);
    EXPECT_TRUE(archive.ok()) << archive.error();
    return archive.ok() ? *archive : BloArchive{};
}

std::vector<std::string> names_of(const BloArchive& archive) {
    std::vector<std::string> names;
    for (const BloEntry& entry : archive.entries) names.push_back(entry.name);
    return names;
}

Bytes without_last_byte(Bytes bytes) {
    bytes.pop_back();
    return bytes;
}

// The expected texts also fix the order of the checks: four bytes for the version, the version
// itself, the full header, the directory size, and then the range of the data.
TEST(BloReader, RefusesMalformedArchivesWithTheReaderTexts) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    // Five bytes hold a version but not a whole header. The version error is expected, so the
    // version is judged before the missing count is noticed.
    ByteWriter five_bytes_version_3;
    five_bytes_version_3.u32_le(3);
    five_bytes_version_3.u8(0);
    // Version 2 is accepted, but just two of the four count bytes follow, so the header is what is
    // reported.
    ByteWriter six_bytes_version_2;
    six_bytes_version_2.u32_le(2);
    six_bytes_version_2.u16_le(0);
    // The sizes miss by small amounts on purpose. A count of 2 needs 8 + 80 = 88 bytes where the
    // file has 48; data at 48 with size 3 ends at 51 in a file of 50; the cut version 1 record
    // leaves 29 of 30 bytes. 0xFFFFFFFF + 2 would be 1 in 32-bit arithmetic and pass a bounds
    // check, so the sum must be made in a wider type.
    const Case cases[] = {
        {"empty", {}, "BLO file too small"},
        {"three bytes", {2, 0, 0}, "BLO file too small"},
        {"version before length", five_bytes_version_3.take(), "Unsupported BLO version: 3"},
        {"version 0", raw_blo(0, {}), "Unsupported BLO version: 0"},
        {"header cut", six_bytes_version_2.take(), "Invalid BLO header"},
        {"count past directory", raw_blo(2, {{"a.zpk", 48, 0}}, {}, 2), "Invalid entry header"},
        {"huge count, tiny file", raw_blo(2, {}, {}, 0xFFFFFFFFu), "Invalid entry header"},
        {"data past end", raw_blo(2, {{"a.zpk", 48, 3}}, {1, 2}), "Invalid entry data"},
        {"offset + size wraps 32 bits", raw_blo(2, {{"a.zpk", 0xFFFFFFFFu, 2}}), "Invalid entry data"},
        {"version 1 record cut", without_last_byte(raw_blo(1, {{"a", 30, 0}})), "Invalid entry header"},
    };
    for (const Case& c : cases) {
        Result<BloArchive> archive = read_blo_bytes(c.bytes);
        ASSERT_FALSE(archive.ok()) << c.what;
        EXPECT_EQ(archive.error(), c.error) << c.what;
    }
}

TEST(BloReader, ReadsEntriesAnywhereAndDecodesWholeNameFields) {
    // Two entries sharing bytes, stored in reverse order, and names with an inner NUL and
    // an invalid byte.
    const Bytes data = bytes_of("HELLO");
    const uint32_t base = 8 + 2 * 40;
    // The data starts at 88. The first record takes four bytes from 89, "ELLO", and the second all
    // five from 88. The length 7 keeps the inner NUL in the name, which a plain literal would
    // lose.
    const Bytes bytes = raw_blo(2, {{std::string("abc\0xyz", 7), base + 1, 4}, {"bad\xFFname", base, 5}}, data);
    Result<BloArchive> archive = read_blo_bytes(bytes);
    ASSERT_TRUE(archive.ok()) << archive.error();
    ASSERT_EQ(archive->entries.size(), 2u);
    // The padding NULs at the end are dropped but the inner one stays, so the reader does not stop
    // at the first NUL.
    EXPECT_EQ(archive->entries[0].name, std::string("abc\0xyz", 7));
    EXPECT_EQ(archive->entries[0].data, bytes_of("ELLO"));
    EXPECT_EQ(archive->entries[0].offset, base + 1);
    // EF BF BD is the UTF-8 form of U+FFFD, which takes the place of the invalid byte.
    EXPECT_EQ(archive->entries[1].name, "bad\xEF\xBF\xBDname");
    EXPECT_EQ(archive->entries[1].data, data);

    // Version 1: a full 14-byte field reads whole.
    Result<BloArchive> v1 = read_blo_bytes(raw_blo(1, {{"abcdefghijklmn", 30, 0}}));
    ASSERT_TRUE(v1.ok());
    EXPECT_EQ(v1->version, 1u);
    EXPECT_EQ(v1->entries[0].name, "abcdefghijklmn");
}

TEST(BloReader, RefusesCopiesThatWouldOutgrowTheFourGigabyteLimit) {
    // 4100 records sharing one MiB would need 4.1 GiB of copies from a 1.2 MB file.
    const uint32_t count = 4100;
    const uint32_t data_offset = 8 + count * 40;
    std::vector<Record> records(count, Record{"same.zpk", data_offset, 1u << 20});
    const Bytes bytes = raw_blo(2, records, Bytes(1u << 20, 7));
    // Each record lies within the file, and reading the directory copies no data, so this step
    // succeeds. The refusal below is therefore about the total size of the copies: 4100 MiB
    // against 4096.
    ASSERT_TRUE(read_blo_directory(bytes).ok());
    Result<BloArchive> archive = read_blo_bytes(bytes);
    ASSERT_FALSE(archive.ok());
    // rfind with position 0 matches at the start of the text or not at all, so this is a prefix
    // test that leaves the rest of the message open.
    EXPECT_EQ(archive.error().rfind("BLO archive too large: ", 0), 0u) << archive.error();

    TempDir dir;
    const std::string path = dir.file("shared.blo");
    write_file(path, bytes);
    // Adding an entry rewrites the shared ranges as separate copies, so it meets the same limit,
    // and no temporary file may be left behind.
    Result<void> added = add_zpk_to_blo(path, "new", bytes_of("x"));
    ASSERT_FALSE(added.ok());
    EXPECT_NE(added.error().find("4 GiB"), std::string::npos) << added.error();
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(BloWriter, PacksEntriesAfterTheDirectory) {
    const Bytes bytes = packed_blo(2, {{"a.zpk", "xy"}, {"b.zpk", ""}, {"c.zpk", "z"}});
    Result<BloDirectory> directory = read_blo_directory(bytes);
    ASSERT_TRUE(directory.ok());
    // The directory ends at 8 + 120 = 128. "xy" fills 128 and 129, the empty entry and "z" both
    // get 130, and the file ends at 131.
    const uint32_t first = 8 + 3 * 40;
    EXPECT_EQ(directory->entries[0].offset, first);
    // An empty entry has size 0 and the offset of the entry after it.
    EXPECT_EQ(directory->entries[1].offset, first + 2);
    EXPECT_EQ(directory->entries[1].size, 0u);
    EXPECT_EQ(directory->entries[2].offset, first + 2);
    EXPECT_EQ(bytes.size(), first + 3u);
}

// A stored name has at most 31 bytes, the 32-byte field less a terminator. The suffix test
// respects case, so "grass.ZPK" gains a second suffix. The cut comes after the suffix is added and
// may remove it: 28 letters plus ".zpk" make 32 bytes and lose the last one.
TEST(ZpkEntryName, AppendsTheSuffixThenCutsAtACharacterBoundary) {
    const std::string forty(40, 'n');
    const std::string thirty_then_e_acute = std::string(30, 'a') + "\xC3\xA9";
    const std::pair<std::string, std::string> cases[] = {
        {"grass", "grass.zpk"},
        {"grass.ZPK", "grass.ZPK.zpk"},
        {"grass.zpk", "grass.zpk"},
        {forty, std::string(31, 'n')},
        {std::string(28, 'k'), std::string(28, 'k') + ".zp"},
        // Byte 31 falls inside the two-byte character: the cut moves back before it.
        {thirty_then_e_acute, std::string(30, 'a')},
    };
    for (const auto& [given, stored] : cases) EXPECT_EQ(zpk_entry_name(given), stored) << given;
}

class AddZpkToBlo : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so dir must stay declared first. The file does not exist until a test
    // or add_zpk_to_blo creates it.
    std::string path = dir.file("objects.blo");
};

TEST_F(AddZpkToBlo, StartsANewVersionTwoArchiveWhenTheFileIsMissing) {
    ASSERT_TRUE(add_zpk_to_blo(path, "grass", bytes_of("SPRITE")).ok());
    Result<Bytes> bytes = read_whole_file(path);
    ASSERT_TRUE(bytes.ok());
    Result<BloDirectory> directory = read_blo_directory(*bytes);
    ASSERT_TRUE(directory.ok());
    EXPECT_EQ(directory->version, 2u);
    ASSERT_EQ(directory->entries.size(), 1u);
    EXPECT_EQ(directory->entries[0].name, "grass.zpk");
    EXPECT_EQ(directory->entries[0].offset, 48u);
    EXPECT_EQ(directory->entries[0].size, 6u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A replacement keeps its position and does not sort, so the order zeta, grass, alpha survives.
// The new data is one byte longer than the old, which moves alpha; its content is read back to
// show that its offset followed.
TEST_F(AddZpkToBlo, ReplacesInPlaceIgnoringCaseAndTakesTheNewName) {
    write_file(path, packed_blo(2, {{"zeta.zpk", "z"}, {"grass.zpk", "old"}, {"alpha.zpk", "a"}}));
    ASSERT_TRUE(add_zpk_to_blo(path, "Grass.zpk", bytes_of("new!")).ok());
    const BloArchive archive = read_back(path);
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"zeta.zpk", "Grass.zpk", "alpha.zpk"}));
    EXPECT_EQ(archive.entries[1].data, bytes_of("new!"));
    EXPECT_EQ(archive.entries[2].data, bytes_of("a"));
}

TEST_F(AddZpkToBlo, AppendsThenSortsByUnicodeLowerCase) {
    write_file(path, packed_blo(2, {{"c.zpk", "c"}, {"A.zpk", "a"}}));
    ASSERT_TRUE(add_zpk_to_blo(path, "b.zpk", bytes_of("b")).ok());
    BloArchive archive = read_back(path);
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"A.zpk", "b.zpk", "c.zpk"}));
    EXPECT_EQ(archive.entries[0].data, bytes_of("a"));
    EXPECT_EQ(archive.entries[2].data, bytes_of("c"));

    // Non-ASCII capitals compare by their lower-case form; a prefix sorts first.
    ASSERT_TRUE(add_zpk_to_blo(path, "\xC3\x84rm", bytes_of("1")).ok());       // "Ärm"
    ASSERT_TRUE(add_zpk_to_blo(path, "\xC3\xA4rm.zpk", bytes_of("2")).ok());   // "ärm" replaces it
    // "b" becomes "b.zpk" before the lookup, so it replaces that entry and the archive stays at
    // four.
    ASSERT_TRUE(add_zpk_to_blo(path, "b", bytes_of("3")).ok());
    archive = read_back(path);
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"A.zpk", "b.zpk", "c.zpk", "\xC3\xA4rm.zpk"}));
    EXPECT_EQ(archive.entries[1].data, bytes_of("3"));
    EXPECT_EQ(archive.entries[3].data, bytes_of("2"));
}

// The first entry that matches without regard to case is replaced, even though the second is
// spelled exactly as asked. It takes the new spelling, so two identical names remain.
TEST_F(AddZpkToBlo, ReplacesOnlyTheFirstOfTwoSameNames) {
    write_file(path, packed_blo(2, {{"x.zpk", "1"}, {"X.zpk", "2"}}));
    ASSERT_TRUE(add_zpk_to_blo(path, "X.zpk", bytes_of("3")).ok());
    const BloArchive archive = read_back(path);
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"X.zpk", "X.zpk"}));
    EXPECT_EQ(archive.entries[0].data, bytes_of("3"));
    EXPECT_EQ(archive.entries[1].data, bytes_of("2"));
}

TEST_F(AddZpkToBlo, WritesSharedEntriesAsSeparatePackedCopies) {
    const uint32_t base = 8 + 2 * 40;
    write_file(path, raw_blo(2, {{"a.zpk", base, 4}, {"b.zpk", base + 2, 2}}, bytes_of("WXYZ")));
    ASSERT_TRUE(add_zpk_to_blo(path, "c", bytes_of("C")).ok());
    Result<Bytes> bytes = read_whole_file(path);
    ASSERT_TRUE(bytes.ok());
    Result<BloDirectory> directory = read_blo_directory(*bytes);
    ASSERT_TRUE(directory.ok());
    const uint32_t first = 8 + 3 * 40;
    EXPECT_EQ(directory->entries[0].offset, first);
    EXPECT_EQ(directory->entries[1].offset, first + 4);
    EXPECT_EQ(directory->entries[2].offset, first + 6);
    // "YZ" lay inside "WXYZ" before and now appears a second time as the data of b.zpk, followed
    // by the new "C".
    EXPECT_EQ(Bytes(bytes->begin() + first, bytes->end()), bytes_of("WXYZYZC"));
}

TEST_F(AddZpkToBlo, LeavesTheArchiveUntouchedWhenItDoesNotParse) {
    // The record claims bytes 48 to 57 of a 50-byte file. The parse error must come before
    // anything is written, so the file is compared byte for byte afterwards.
    const Bytes broken = raw_blo(2, {{"a.zpk", 48, 9}}, {1, 2});
    write_file(path, broken);
    Result<void> added = add_zpk_to_blo(path, "b", bytes_of("b"));
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error(), "Invalid entry data");
    EXPECT_EQ(*read_whole_file(path), broken);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(AddZpkToBlo, ReportsTheSystemTextWhenTheTemporaryFileCannotBeMade) {
    // A missing archive alone is no error, since a new one is started. Here the folder is missing
    // too, so creating the file fails with ENOENT, which is error 2.
    Result<void> added = add_zpk_to_blo(dir.file("missing-folder/objects.blo"), "a", bytes_of("a"));
    ASSERT_FALSE(added.ok());
    EXPECT_NE(added.error().find("(os error 2)"), std::string::npos) << added.error();
}

TEST_F(AddZpkToBlo, KeepsVersionOneAndReplacesLongNamesByTheirStoredForm) {
    write_file(path, packed_blo(1, {{"tree.zpk", "t"}}));
    ASSERT_TRUE(add_zpk_to_blo(path, "a_long_sprite_name", bytes_of("1")).ok());
    // Version 1 stores at most 13 bytes of a name, so both spellings are cut to the length of
    // "a_long_sprite". The match has to use that cut form; comparing the full name would find
    // nothing and append a second entry.
    ASSERT_TRUE(add_zpk_to_blo(path, "A_LONG_SPRITE_NAME", bytes_of("2")).ok());
    const BloArchive archive = read_back(path);
    EXPECT_EQ(archive.version, 1u);
    EXPECT_EQ(names_of(archive), (std::vector<std::string>{"A_LONG_SPRITE", "tree.zpk"}));
    EXPECT_EQ(archive.entries[0].data, bytes_of("2"));
    Result<Bytes> bytes = read_whole_file(path);
    EXPECT_EQ(read_blo_directory(*bytes)->entries[0].offset, 8u + 2 * 22);
}

TEST_F(AddZpkToBlo, KeepsNameFieldsItCannotDecodeByteForByte) {
    // A field that is not UTF-8 would otherwise come back with U+FFFD in it.
    const Bytes original = raw_blo(1, {{"old\xE9.zpk", 30, 1}}, {9});
    write_file(path, original);
    ASSERT_TRUE(add_zpk_to_blo(path, "new", bytes_of("n")).ok());
    Result<Bytes> bytes = read_whole_file(path);
    ASSERT_TRUE(bytes.ok());
    ASSERT_EQ(read_blo_directory(*bytes)->entries.size(), 2u);
    // The first name field starts after the 8-byte header and the next one 22 bytes later.
    // "new.zpk" sorts before the old name, so the preserved field is expected second.
    const std::string first_field(reinterpret_cast<const char*>(bytes->data() + 8), 14);
    const std::string second_field(reinterpret_cast<const char*>(bytes->data() + 8 + 22), 14);
    EXPECT_EQ(first_field, std::string("new.zpk\0\0\0\0\0\0\0", 14));
    EXPECT_EQ(second_field, std::string("old\xE9.zpk\0\0\0\0\0\0", 14));
}

}  // namespace
}  // namespace morvask::formats
