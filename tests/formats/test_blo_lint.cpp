/*
 * Checks the findings that the archive linter reports for BLO files. Problems with the directory,
 * names, order and data ranges go into the report's own findings, while sprite problems go into a
 * list of entries that leaves out entries with nothing to report. lint_blo works on the whole
 * file; lint_blo_directory gets the header and directory plus the file length, and asks a callback
 * for the findings of a sprite. Both ways must give the same JSON for the same file. The archive
 * helper builds the input, including counts and data ranges that do not fit the file.
 */
#include <gtest/gtest.h>

#include "formats/zpk_lint.h"
#include "test_support.h"

namespace morvask::formats {
namespace {

using testing::bytes_of;

// UTF-8 bytes of the dash used in the collision messages, written as escapes so that they do not
// depend on the encoding of the source.
const std::string kDash = "\xE2\x80\x94";

Finding F(const char* rule, Severity severity, std::string message) { return {rule, severity, std::move(message)}; }

// A sprite that lints clean: one 1x1 frame of index 5 in a 4x4 cell.
Bytes clean_sprite() {
    ZpkHeader h;
    h.version = 4;
    h.frame_count = 1;
    h.width = 4;
    h.height = 4;
    h.row_count = 1;
    h.column_count = 1;
    // Must equal the length of the three data bytes passed below, just as max_solid_index must
    // match the index 5 they hold; change them together.
    h.data_size = 3;
    h.max_solid_index = 5;
    return testing::sprite_bytes(h, {{0, 0, 1, 1, 0}}, {2, 0x01, 5});
}

struct Entry {
    std::string name_field;  // raw field bytes, NUL padded to the width
    Bytes data;
    // When set, the record gets these numbers as they are, data is not written, and the offsets of
    // the packed entries do not move.
    std::optional<std::pair<uint32_t, uint32_t>> place = std::nullopt;  // offset and size when not packed
};

// Entries packed after the directory unless they say where they lie.
Bytes archive(uint32_t version, const std::vector<Entry>& entries, std::optional<uint32_t> count = std::nullopt) {
    const size_t width = version == 1 ? 14 : 32;
    ByteWriter out;
    out.u32_le(version);
    out.u32_le(count.value_or(static_cast<uint32_t>(entries.size())));
    // Counts the entries really given, not the claimed count, so packed data is still found when
    // the count is wrong. Two version 2 entries put the first data byte at 8 + 80 = 88.
    uint32_t offset = static_cast<uint32_t>(8 + entries.size() * (width + 8));
    for (const Entry& e : entries) {
        std::string field = e.name_field;
        field.resize(width, '\0');
        out.append(field);
        out.u32_le(e.place ? e.place->first : offset);
        out.u32_le(e.place ? e.place->second : static_cast<uint32_t>(e.data.size()));
        if (!e.place) offset += static_cast<uint32_t>(e.data.size());
    }
    // Has to visit the entries in the same order and skip the same ones as the loop above, or the
    // recorded offsets would point at the wrong data.
    for (const Entry& e : entries)
        if (!e.place) out.append(ByteView(e.data));
    return out.take();
}

TEST(ArchiveLinter, ReportsUnreadableArchivesAsTheirOnlyFinding) {
    // Comparing the dumped text fixes the key names and their order as well as the values.
    const BloLintReport empty = lint_blo({}, true, 0);
    EXPECT_EQ(json_encode(empty).dump(),
              R"({"findings":[{"rule":"C10","severity":"crash","message":"BLO shorter than 8-byte directory header"}],)"
              R"("entries":[],"entry_count":0,"zpk_entry_count":0})");

    // The needed size is the header plus the claimed records: 8 + 5 * 40 = 208, and 8 + 4294967295
    // * 22 = 94489280498. The second does not fit in 32 bits, so the sum has to be made in 64.
    const std::pair<Bytes, std::string> cases[] = {
        {archive(3, {}), "unsupported BLO version 3"},
        {archive(2, {}, 5), "directory claims 5 entries needing 208 bytes, file has 8"},
        {archive(1, {}, 0xFFFFFFFFu), "directory claims 4294967295 entries needing 94489280498 bytes, file has 8"},
    };
    for (const auto& [bytes, message] : cases) {
        const BloLintReport report = lint_blo(bytes, false, 0);
        EXPECT_EQ(report.findings, std::vector<Finding>{F("C10", Severity::Crash, message)});
        // The claimed count is not repeated in the report: an archive refused at this stage counts
        // as having no entries.
        EXPECT_EQ(report.entry_count, 0u);
        EXPECT_TRUE(report.entries.empty());
    }
}

TEST(ArchiveLinter, ChecksNamesOrderAndBoundsAndLintsSprites) {
    const Bytes sprite = clean_sprite();
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<Finding> findings;
        std::vector<std::string> listed;  // entries with findings
        // Entries whose name ends in .zpk in any case and whose data lies within the file. A
        // sprite with a bad range is left out, which gives 1 for the case with data past the end.
        uint64_t zpk_entries;
    };
    // Names that differ only by case count as equal for the order, so a collision brings no
    // sorting finding with it. The message puts the later name first. In the range case 0xFFFFFFF0
    // + 0x20 is reported as 4294967312, beyond 32 bits, and the record after it is still linted.
    const Case cases[] = {
        {"clean and sorted", archive(2, {{"A.zpk", sprite}, {"b.wav", bytes_of("RIFF")}, {"c.zpk", sprite}}), {}, {}, 2},
        {"out of order", archive(2, {{"b.zpk", sprite}, {"A.zpk", sprite}}),
         {F("F4", Severity::Fidelity, "entries not sorted case-insensitively (Kelpwright convention)")}, {}, 2},
        {"collision by case", archive(2, {{"a.zpk", sprite}, {"A.zpk", sprite}}),
         {F("C10", Severity::Visual, "case-insensitive name collision: 'A.zpk' vs 'a.zpk' " + kDash + " game lookup is ambiguous")},
         {}, 2},
        {"collision by Unicode case", archive(2, {{"\xC3\x84rm.zpk", sprite}, {"\xC3\xA4rm.ZPK", sprite}}),
         {F("C10", Severity::Visual, "case-insensitive name collision: '\xC3\xA4rm.ZPK' vs '\xC3\x84rm.zpk' " + kDash + " game lookup is ambiguous")},
         {}, 2},
        {"upper-case suffix is a sprite", archive(2, {{"Grass.ZPK", Bytes{}}}), {}, {"Grass.ZPK"}, 1},
        {"data past the end; later records still read",
         archive(2, {{"a.zpk", {}, std::pair{0xFFFFFFF0u, 0x20u}}, {"b.zpk", sprite}}),
         {F("C10", Severity::Crash, "entry 'a.zpk': data [4294967280, 4294967312) exceeds file length " + std::to_string(8 + 80 + sprite.size()))},
         {}, 1},
        {"name read up to its first NUL", archive(2, {{std::string("x.zpk\0junk", 10), sprite}}), {}, {}, 1},
    };
    for (const Case& c : cases) {
        const BloLintReport report = lint_blo(c.bytes, true, 0);
        EXPECT_EQ(report.findings, c.findings) << c.what;
        std::vector<std::string> listed;
        for (const ZpkLintReport& e : report.entries) listed.push_back(e.name);
        EXPECT_EQ(listed, c.listed) << c.what;
        EXPECT_EQ(report.zpk_entry_count, c.zpk_entries) << c.what;
    }
}

TEST(ArchiveLinter, ListsSpriteFindingsUnderTheStoredName) {
    // A version-1 name field of 14 bytes has no terminator; the name is all 14 bytes.
    const BloLintReport report = lint_blo(archive(1, {{"abcdefghij.zpk", Bytes{}}}), false, 0);
    EXPECT_EQ(report.findings,
              std::vector<Finding>{F("C10", Severity::Crash, "entry 0: name field not null-terminated (>13 chars)")});
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].name, "abcdefghij.zpk");
    EXPECT_EQ(report.entries[0].findings,
              std::vector<Finding>{F("C2", Severity::Crash, "file shorter than the 2-byte version field")});
    EXPECT_EQ(report.entry_count, 1u);
    EXPECT_EQ(json_encode(report.entries[0]).dump(),
              R"({"name":"abcdefghij.zpk","findings":[{"rule":"C2","severity":"crash","message":"file shorter than the 2-byte version field"}]})");

    // Strict mode and the authored flags reach every sprite entry.
    Bytes mirrored = clean_sprite();
    // The changed byte yields a finding in strict mode, and passing 0x01 as the last argument
    // makes it go away. The two calls together show that both settings get through to the sprite.
    mirrored[20] = 0x01;
    EXPECT_EQ(lint_blo(archive(2, {{"m.zpk", mirrored}}), true, 0).entries.size(), 1u);
    EXPECT_TRUE(lint_blo(archive(2, {{"m.zpk", mirrored}}), true, 0x01).entries.empty());
}

TEST(ArchiveLinter, DirectoryLintTakesEntryFindingsFromTheCaller) {
    Bytes broken = clean_sprite();
    // Cut to 10 bytes so that this sprite has findings, which gives the comparison of the two
    // reports an entry to list.
    broken.resize(10);
    const Bytes sprite = clean_sprite();
    const Bytes clean = archive(2, {{"a.zpk", sprite}, {"b.wav", bytes_of("RIFF")}, {"c.zpk", broken}});
    // Two records over one byte range, and one past the end.
    const uint32_t data_start = 8 + 3 * 40;
    const Bytes shared = archive(2, {{"a.zpk", sprite}, {"b.zpk", {}, std::pair{data_start, uint32_t(sprite.size())}},
                                     {"c.zpk", {}, std::pair{0xFFFFFFF0u, 0x20u}}});
    struct Case {
        const char* what;
        Bytes bytes;
        // In the first case b.wav at position 1 is skipped because it is no sprite. In the second,
        // position 1 repeats the range of position 0 and position 2 lies outside the file, so
        // neither is asked about.
        std::vector<uint64_t> asked;  // directory positions the caller is asked about
    };
    const Case cases[] = {{"entries of every kind", clean, {0, 2}}, {"a shared range is asked once", shared, {0}}};
    for (const Case& c : cases) {
        // The entry count is the second 32-bit field of the header, and 40 is the version 2 record
        // size, so a version 1 case would need 22 here.
        const uint64_t directory_end = 8 + uint64_t(load_u32_le(c.bytes.data() + 4)) * 40;
        const ByteView head(c.bytes.data(), static_cast<size_t>(directory_end));
        std::vector<uint64_t> asked;
        // The linter sees no sprite data, so the true file length is passed beside the head for
        // the range checks. The callback slices the whole file without a check of its own and
        // relies on being asked about ranges inside it. It uses the same strict mode and flags as
        // the lint_blo call below, which the equality of the reports depends on.
        const BloLintReport report = lint_blo_directory(head, c.bytes.size(), [&](uint64_t index, uint32_t offset, uint32_t size) {
            asked.push_back(index);
            return lint_zpk(ByteView(c.bytes).subspan(offset, size), true, 0);
        });
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(json_encode(report).dump(), json_encode(lint_blo(c.bytes, true, 0)).dump()) << c.what;
    }

    // A head that stops inside the directory is reported, never read past.
    const BloLintReport cut = lint_blo_directory(ByteView(clean.data(), 50), clean.size(), [](uint64_t, uint32_t, uint32_t) {
        ADD_FAILURE() << "no entry is linted";
        return std::vector<Finding>{};
    });
    EXPECT_EQ(cut.findings, std::vector<Finding>{F("C10", Severity::Crash, "directory not available to the linter")});
}

TEST(ArchiveLinter, CapsArchiveFindingsPerRule) {
    // Twelve unterminated names share the C10 counter with the collisions they cause.
    std::vector<Entry> entries(12, Entry{std::string(32, 'n'), Bytes{}});
    const BloLintReport report = lint_blo(archive(2, entries), false, 0);
    ASSERT_EQ(report.findings.size(), 11u);
    EXPECT_EQ(report.findings[0], F("C10", Severity::Crash, "entry 0: name field not null-terminated (>31 chars)"));
    EXPECT_EQ(report.findings[2].message,
              "case-insensitive name collision: '" + std::string(32, 'n') + "' vs '" + std::string(32, 'n') + "' " +
                  kDash + " game lookup is ambiguous");
    // The eleventh C10 finding is a collision: the notice keeps its severity.
    EXPECT_EQ(report.findings[10], F("C10", Severity::Visual, "(further C10 findings suppressed)"));
    // The cap limits the findings and not the scan, so all twelve entries are still counted.
    EXPECT_EQ(report.entry_count, 12u);
}

}  // namespace
}  // namespace morvask::formats
