/*
 * Checks the sprite linter by breaking a sound sprite in one way at a time and comparing the
 * complete list of findings. A table row edits the Sprite model, bytes() serialises it, and
 * lint_zpk judges the result once in strict mode and once in survey mode. Separate tests cover
 * sprites too broken to parse, the limit on findings per rule, and very large frame tables. The
 * last ones turn findings into gate messages and JSON.
 */
#include "formats/zpk_lint.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_support.h"

namespace morvask::formats {
namespace {

using testing::sprite_bytes;

// The UTF-8 bytes of an em dash, written as escapes so the match does not depend on the source
// encoding. It must stay above kOob, which is built from it during start-up in order of
// definition.
const std::string kDash = "\xE2\x80\x94";

// A clean version-4 sprite: one 4x4 cell holding a single pixel of index 5.
struct Sprite {
    // The values agree with each other, so an unchanged sprite gives no findings: a 1 x 1 grid for
    // one frame, dataSize 3 for the three bytes of data, and 5 as the highest index drawn. The
    // file is 129 + 1024 + 12 + 3 = 1168 bytes.
    ZpkHeader h = [] {
        ZpkHeader header;
        header.version = 4;
        header.frame_count = 1;
        header.width = 4;
        header.height = 4;
        header.row_count = 1;
        header.column_count = 1;
        header.data_size = 3;
        header.max_solid_index = 5;
        return header;
    }();
    // A 1x1 rectangle at the origin, well inside the 4x4 cell.
    std::vector<ZpkFrameInfo> frames = {{0, 0, 1, 1, 0}};
    // Row length 2, a token with no skip and one literal, then the pixel 5.
    Bytes data = {2, 0x01, 5};
    // The header's user_data_size does not follow this vector; a case that wants user data sets
    // both.
    Bytes user_data;

    // Serialises the fields as they stand. frame_count is not taken from frames either, so a case
    // can declare 40000 frames and store one.
    Bytes bytes() const { return sprite_bytes(h, frames, data, user_data); }
    // Sets the frame data and dataSize together.
    void set_data(Bytes d) {
        // Use this when the payload should change without a C3 finding. Cases about a wrong
        // dataSize edit data or h.data_size directly.
        data = std::move(d);
        h.data_size = static_cast<uint32_t>(data.size());
    }
};

// Shortens the expected lists, with arguments in the order rule, severity, message.
Finding F(const char* rule, Severity severity, std::string message) { return {rule, severity, std::move(message)}; }

// The tail that C4, C7 and C8 findings carry when a frame cannot be decoded. The C4 about two
// lengths at one offset does not have it.
const std::string kOob = " " + kDash + " the game's decoder reads OOB here (render-time crash / heap corruption class)";

// One row of the table: an edit to the clean sprite and what each mode must say about the result.
struct Case {
    const char* what;
    // Receives a fresh clean sprite, so a row describes just its difference from that.
    std::function<void(Sprite&)> change;
    // The complete list in order. An edit that upsets further rules has to list those findings
    // too, or silence them by keeping the other fields consistent.
    std::vector<Finding> strict;
    // Survey mode often lowers a severity, such as C6 from Visual to Info or V1 from Fidelity to
    // Info, and it mentions flag bits that strict mode accepts as authored.
    std::vector<Finding> survey;
    // Flag bits declared as intended, passed to both modes. With 0x41 here strict mode is silent
    // about those mirror bits. It comes last so that rows without authored flags can leave it out.
    uint32_t authored = 0;
};

// The band rows rest on the boundary 256 - lightCount - shadowCount. Counts of 4 and 4 give 248,
// so a pixel of 250 lies in the band and does not count as solid. Counts of 200 and 100 exceed
// 256, the boundary becomes 0, and then even pixel 5 is not solid, so the computed maximum is 0.
TEST(SpriteLinter, FindsEachRuleWithItsSeverityAndMessage) {
    // With 40000 frames the sections need 129 + 1024 + 40000 * 12 = 481153 bytes against 1168
    // present, and C2 is the last finding. A 256 x 256 grid is 65536, which would wrap to 0 in 16
    // bits, so the message shows that the product is taken wider. With no frames C6 stands alone:
    // the three payload bytes are not reported as unreferenced.
    const Case cases[] = {
        {"clean", [](Sprite&) {}, {}, {}},
        {"frame count signed",
         [](Sprite& s) { s.h.frame_count = 40000; },
         {F("C5", Severity::Crash, "frameCount 40000 > 32767 " + kDash + " loader reads it SIGNED (movsx); the frameInfo alloc goes pathological"),
          F("C6", Severity::Visual, "frameCount 40000 != rowCount 1 x columnCount 1 = 1 (loader guards this; flags a writer bug in studio output)"),
          F("C2", Severity::Crash, "file too short for declared sections: header+palette+userData(0)+frameInfo(40000x12) needs 481153 bytes, file has 1168")},
         {F("C5", Severity::Crash, "frameCount 40000 > 32767 " + kDash + " loader reads it SIGNED (movsx); the frameInfo alloc goes pathological"),
          F("C6", Severity::Info, "frameCount 40000 != rowCount 1 x columnCount 1 = 1 (loader guards this; flags a writer bug in studio output)"),
          F("C2", Severity::Crash, "file too short for declared sections: header+palette+userData(0)+frameInfo(40000x12) needs 481153 bytes, file has 1168")}},
        {"grid product overflows 16 bits but not 32",
         [](Sprite& s) { s.h.row_count = 256; s.h.column_count = 256; },
         {F("C6", Severity::Visual, "frameCount 1 != rowCount 256 x columnCount 256 = 65536 (loader guards this; flags a writer bug in studio output)")},
         {F("C6", Severity::Info, "frameCount 1 != rowCount 256 x columnCount 256 = 65536 (loader guards this; flags a writer bug in studio output)")}},
        {"no frames",
         [](Sprite& s) { s.h.frame_count = 0; s.frames.clear(); },
         {F("C6", Severity::Visual, "frameCount 0 != rowCount 1 x columnCount 1 = 1 (loader guards this; flags a writer bug in studio output)")},
         {F("C6", Severity::Info, "frameCount 0 != rowCount 1 x columnCount 1 = 1 (loader guards this; flags a writer bug in studio output)")}},
        {"data one byte short; the last two checks still run",
         [](Sprite& s) { s.h.data_size = 4; s.h.version = 5; s.h.unknown20 = 3; s.h.user_data_size = 5000;
                         // The 5000 bytes must really be stored; otherwise the declared sections
                         // would not fit and C2 would take the place of C3. Version 5 is needed
                         // because the older layouts have no unknown20.
                         s.user_data.assign(5000, 0); },
         {F("C3", Severity::Crash, "frameData truncated: dataSize says 4 bytes but only 3 follow the frameInfo block " + kDash + " the loader mallocs and freads dataSize blindly, then decodes into stale memory"),
          F("F5", Severity::Info, "unusually large userDataSize 5000"), F("F5", Severity::Info, "v5 unknown20 field nonzero: 3")},
         {F("C3", Severity::Crash, "frameData truncated: dataSize says 4 bytes but only 3 follow the frameInfo block " + kDash + " the loader mallocs and freads dataSize blindly, then decodes into stale memory"),
          F("F5", Severity::Info, "unusually large userDataSize 5000"), F("F5", Severity::Info, "v5 unknown20 field nonzero: 3")}},
        {"trailing bytes",
         [](Sprite& s) { s.data.push_back(0); },
         {F("C3", Severity::Fidelity, "1 trailing bytes beyond dataSize 3 " + kDash + " the loader ignores them, but a correct writer never produces this")},
         {F("C3", Severity::Fidelity, "1 trailing bytes beyond dataSize 3 " + kDash + " the loader ignores them, but a correct writer never produces this")}},
        {"mirror bit not authored",
         [](Sprite& s) { s.h.compression_flags = 0x01; },
         {F("V5", Severity::Crash, "stray mirror/rotation bits 0x01 not explicitly authored " + kDash + " the game synthesizes frames from these while the editor ignores them (the 'works in editor, crashes in game' class)")},
         {F("V5", Severity::Info, "mirror/rotation flag bits 0x01 present (survey)")}},
        {"mirror bits authored", [](Sprite& s) { s.h.compression_flags = 0x41; }, {},
         {F("V5", Severity::Info, "mirror/rotation flag bits 0x41 present (survey)")}, 0x41},
        {"NoCompression not authored",
         [](Sprite& s) { s.h.compression_flags = 0x80; s.set_data({5}); },
         {F("V4", Severity::Visual, "NoCompression (0x80) set but not authored " + kDash + " flips index-0 transparency semantics and breaks transparent sprites")},
         {F("V4", Severity::Info, "NoCompression (0x80): palette index 0 is a REAL color, not transparent (survey)")}},
        {"unknown flag bits",
         [](Sprite& s) { s.h.version = 5; s.h.compression_flags = 0x1100; },
         {F("V5", Severity::Crash, "unknown compressionFlags bits 0x1100 in studio output")},
         {F("V5", Severity::Info, "unknown compressionFlags bits 0x1100 (survey)")}},
        {"header cell of width 0",
         [](Sprite& s) { s.h.width = 0; },
         {F("C9", Severity::Crash, "header dimensions 0x4 with frameCount 1 " + kDash + " blit destination math divides by/iterates these"),
          F("C9", Severity::Crash, "frame 0: 1x1 exceeds header cell 0x4"),
          F("C9", Severity::Crash, "frame 0: trim rect (0,0)+1x1 exceeds cell 0x4")},
         {F("C9", Severity::Crash, "header dimensions 0x4 with frameCount 1 " + kDash + " blit destination math divides by/iterates these"),
          F("C9", Severity::Crash, "frame 0: 1x1 exceeds header cell 0x4"),
          F("C9", Severity::Crash, "frame 0: trim rect (0,0)+1x1 exceeds cell 0x4")}},
        {"mirrored frame wider than the cell",
         [](Sprite& s) { s.frames[0].width = -5; },
         {F("C9", Severity::Crash, "frame 0: 5x1 exceeds header cell 4x4"),
          F("C9", Severity::Crash, "frame 0: trim rect (0,0)+5x1 exceeds cell 4x4")},
         {F("C9", Severity::Crash, "frame 0: 5x1 exceeds header cell 4x4"),
          F("C9", Severity::Crash, "frame 0: trim rect (0,0)+5x1 exceeds cell 4x4")}},
        {"negative origin",
         [](Sprite& s) { s.frames[0].x = -1; s.frames[0].y = 2; },
         {F("C9", Severity::Crash, "frame 0: negative trim origin (-1, 2)")},
         {F("C9", Severity::Crash, "frame 0: negative trim origin (-1, 2)")}},
        {"empty record skips the rectangle checks", [](Sprite& s) { s.frames[0] = {-9, -9, 0, 1, 0}; s.set_data({0}); s.h.max_solid_index = 0; s.h.compression_flags = 0x10; }, {}, {}},
        {"decoder runs out of bytes",
         [](Sprite& s) { s.frames[0].offset = 10; },
         {F("C4", Severity::Crash, "frame 0: frame offset 10 beyond frameData end 3" + kOob),
          F("F3", Severity::Fidelity, "3 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 3)"),
          F("V1", Severity::Fidelity, "maxSolidIndex header=5 but computed=0 (boundary 256)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")},
         {F("C4", Severity::Crash, "frame 0: frame offset 10 beyond frameData end 3" + kOob),
          F("F3", Severity::Fidelity, "3 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 3)"),
          F("V1", Severity::Info, "maxSolidIndex header=5 but computed=0 (boundary 256)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")}},
        {"decoder refuses a run past the width",
         [](Sprite& s) { s.set_data({2, 0x02, 5}); },
         {F("C7", Severity::Crash, "frame 0: row 0: literal run reaches column 2 (width 1)" + kOob),
          F("F3", Severity::Fidelity, "3 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 3)"),
          F("V1", Severity::Fidelity, "maxSolidIndex header=5 but computed=0 (boundary 256)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")},
         {F("C7", Severity::Crash, "frame 0: row 0: literal run reaches column 2 (width 1)" + kOob),
          F("F3", Severity::Fidelity, "3 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 3)"),
          F("V1", Severity::Info, "maxSolidIndex header=5 but computed=0 (boundary 256)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")}},
        {"raw frame short of bytes",
         [](Sprite& s) { s.h.compression_flags = 0x80; s.frames[0].width = 2; s.set_data({5}); },
         {F("C8", Severity::Crash, "frame 0: uncompressed frame needs 2 bytes at offset 0, only 1 available" + kOob),
          F("F3", Severity::Fidelity, "1 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 1)"),
          F("V1", Severity::Fidelity, "maxSolidIndex header=5 but computed=0 (boundary 256)")},
         {F("V4", Severity::Info, "NoCompression (0x80): palette index 0 is a REAL color, not transparent (survey)"),
          F("C8", Severity::Crash, "frame 0: uncompressed frame needs 2 bytes at offset 0, only 1 available" + kOob),
          F("F3", Severity::Fidelity, "1 unreferenced bytes at the end of frameData (max frame end 0 < dataSize 1)"),
          F("V1", Severity::Info, "maxSolidIndex header=5 but computed=0 (boundary 256)")},
         0x80},
        {"one offset, two lengths",
         [](Sprite& s) { s.h.frame_count = 2; s.h.column_count = 2; s.h.max_solid_index = 0; s.h.compression_flags = 0x10;
                         // The first record reads one row length and the second reads two, so
                         // offset 0 ends at 1 and then at 2. Both rows are empty, hence maximum 0
                         // and NoPixels to keep V1 and V3 silent.
                         s.frames = {{0, 0, 1, 1, 0}, {0, 0, 1, 2, 0}}; s.set_data({0, 0}); },
         {F("C4", Severity::Crash, "frame 1: offset 0 decodes to 2 bytes but an earlier frame decoded 1 bytes at the same offset")},
         {F("C4", Severity::Crash, "frame 1: offset 0 decodes to 2 bytes but an earlier frame decoded 1 bytes at the same offset")}},
        {"a gap before the only payload",
         [](Sprite& s) { s.frames[0].offset = 4; s.set_data({0, 0, 0, 0, 2, 0x01, 5}); },
         {F("F3", Severity::Fidelity, "4 unreferenced bytes at frameData offset 0")},
         {F("F3", Severity::Fidelity, "4 unreferenced bytes at frameData offset 0")}},
        {"payloads out of first-appearance order",
         [](Sprite& s) { s.h.frame_count = 2; s.h.column_count = 2; s.h.max_solid_index = 6;
                         // The first record points at 3 and the second at 0. All six bytes are
                         // used, so the order is the one thing left to report.
                         s.frames = {{0, 0, 1, 1, 3}, {0, 0, 1, 1, 0}}; s.set_data({2, 0x01, 5, 2, 0x01, 6}); },
         {F("F3", Severity::Fidelity, "unique frame offsets are not in first-appearance order (ZPKConvW packs tightly in order)")},
         {F("F3", Severity::Fidelity, "unique frame offsets are not in first-appearance order (ZPKConvW packs tightly in order)")}},
        {"equal payloads at two offsets",
         [](Sprite& s) { s.h.frame_count = 3; s.h.column_count = 3;
                         // The third record reuses offset 0, which is the wanted form of sharing.
                         // Just the copy at offset 3 counts, so the message says 1.
                         s.frames = {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 3}, {0, 0, 1, 1, 0}}; s.set_data({2, 0x01, 5, 2, 0x01, 5}); },
         {F("F2", Severity::Fidelity, "1 byte-identical frame payloads stored at distinct offsets (ZPKConvW dedups via offset reuse)")},
         {F("F2", Severity::Fidelity, "1 byte-identical frame payloads stored at distinct offsets (ZPKConvW dedups via offset reuse)")}},
        {"three copies beside a payload of the same length",
         [](Sprite& s) { s.h.frame_count = 4; s.h.column_count = 4; s.h.max_solid_index = 6;
                         // Offsets 0, 6 and 9 hold the same payload and offset 3 another of equal
                         // length.
                         s.frames = {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 3}, {0, 0, 1, 1, 6}, {0, 0, 1, 1, 9}};
                         // Of three equal payloads the first is the original, so 2 are counted.
                         // The different one between them must not hide the later copies.
                         s.set_data({2, 0x01, 5, 2, 0x01, 6, 2, 0x01, 5, 2, 0x01, 5}); },
         {F("F2", Severity::Fidelity, "2 byte-identical frame payloads stored at distinct offsets (ZPKConvW dedups via offset reuse)")},
         {F("F2", Severity::Fidelity, "2 byte-identical frame payloads stored at distinct offsets (ZPKConvW dedups via offset reuse)")}},
        {"payloads of one length that all differ",
         [](Sprite& s) { s.h.frame_count = 3; s.h.column_count = 3; s.h.max_solid_index = 7;
                         // Counterpart to the duplicate rows: three payloads of 3 bytes at three
                         // offsets.
                         s.frames = {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 3}, {0, 0, 1, 1, 6}};
                         // The pixels 5, 6 and 7 differ, so equal length alone must not be taken
                         // for a duplicate.
                         s.set_data({2, 0x01, 5, 2, 0x01, 6, 2, 0x01, 7}); },
         {}, {}},
        {"trailing-transparency tokens count per record",
         [](Sprite& s) { s.h.frame_count = 2; s.h.column_count = 2; s.h.max_solid_index = 0; s.h.compression_flags = 0x10;
                         // The payload is a single token 0x10 that skips the one column and draws
                         // nothing. Both records share it, and the count is still 2, so a linter
                         // that remembers decoded offsets has to remember this flag as well.
                         s.frames = {{0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}}; s.set_data({1, 0x10}); },
         {F("F1", Severity::Fidelity, "2 frame(s) contain trailing-transparency tokens (ZPKConvW omits them " + kDash + " the audited 2740/2755 byte-diff class)")},
         {F("F1", Severity::Fidelity, "2 frame(s) contain trailing-transparency tokens (ZPKConvW omits them " + kDash + " the audited 2740/2755 byte-diff class)")}},
        {"light and shadow bands",
         [](Sprite& s) { s.h.light_count = 4; s.h.shadow_count = 4; s.h.max_solid_index = 250; },
         {F("V1", Severity::Fidelity, "maxSolidIndex header=250 but computed=5 (boundary 248)"),
          F("V1", Severity::Visual, "maxSolidIndex 250 lands inside the light/shadow band (boundary 248)"),
          F("V2", Severity::Info, "light/shadow counts declared (4/4) but no pixel uses the reserved band")},
         {F("V1", Severity::Info, "maxSolidIndex header=250 but computed=5 (boundary 248)"),
          F("V1", Severity::Visual, "maxSolidIndex 250 lands inside the light/shadow band (boundary 248)"),
          F("V2", Severity::Info, "light/shadow counts declared (4/4) but no pixel uses the reserved band")}},
        {"a pixel in the band",
         [](Sprite& s) { s.h.light_count = 4; s.h.shadow_count = 4; s.set_data({2, 0x01, 250}); s.h.max_solid_index = 0; s.h.compression_flags = 0x10; },
         {}, {}},
        {"bands wider than the palette",
         [](Sprite& s) { s.h.light_count = 200; s.h.shadow_count = 100; },
         {F("V2", Severity::Visual, "lightCount 200 + shadowCount 100 exceeds the 256-entry palette"),
          F("V1", Severity::Fidelity, "maxSolidIndex header=5 but computed=0 (boundary 0)"),
          F("V1", Severity::Visual, "maxSolidIndex 5 lands inside the light/shadow band (boundary 0)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")},
         {F("V2", Severity::Visual, "lightCount 200 + shadowCount 100 exceeds the 256-entry palette"),
          F("V1", Severity::Info, "maxSolidIndex header=5 but computed=0 (boundary 0)"),
          F("V1", Severity::Visual, "maxSolidIndex 5 lands inside the light/shadow band (boundary 0)"),
          F("V3", Severity::Fidelity, "no solid pixels but NoPixels (0x10) not set (ZPKConvW auto-sets it when maxSolid==0)")}},
        {"NoPixels over solid pixels",
         [](Sprite& s) { s.h.compression_flags = 0x10; },
         {F("V3", Severity::Visual, "NoPixels (0x10) set but solid pixels exist")},
         {F("V3", Severity::Info, "NoPixels (0x10) set but solid pixels exist")}},
    };
    for (const Case& c : cases) {
        // A new sprite for each row keeps one edit from leaking into the next.
        Sprite sprite;
        c.change(sprite);
        const Bytes bytes = sprite.bytes();
        // Both modes judge the same bytes, so a difference between the lists comes from the mode
        // alone. The row's name in the failure text tells which case broke.
        EXPECT_EQ(lint_zpk(bytes, true, c.authored), c.strict) << c.what << " (strict)";
        EXPECT_EQ(lint_zpk(bytes, false, c.authored), c.survey) << c.what << " (survey)";
    }
}

// When the version or header cannot be read there is nothing to base later checks on, so the
// result is exactly one Crash finding, the same in both modes.
TEST(SpriteLinter, StopsEarlyOnUnreadableSprites) {
    Bytes v4_short(100, 0);
    // Sets the low byte of the version; the high byte is already 0.
    v4_short[0] = 4;
    // An unknown version is reported as C1 even when just two bytes are present, so it is judged
    // before the header length. Version 1 is said to be misread as v2 and version 9 as v5, the
    // nearest supported ends. The short version 4 file passes on the parser's own error text after
    // "header truncated".
    const std::pair<Bytes, Finding> cases[] = {
        {{}, F("C2", Severity::Crash, "file shorter than the 2-byte version field")},
        {{7}, F("C2", Severity::Crash, "file shorter than the 2-byte version field")},
        {{1, 0, 9, 9}, F("C1", Severity::Crash, "version 1 " + kDash + " loader dispatch is unbounded and would misparse this as v2 (wrong header size shifts palette/frame sections)")},
        {{9, 0}, F("C1", Severity::Crash, "version 9 " + kDash + " loader dispatch is unbounded and would misparse this as v5 (wrong header size shifts palette/frame sections)")},
        {v4_short, F("C2", Severity::Crash, "header truncated: file too short for v4 header: need 129 bytes, have 100")},
    };
    for (const auto& [bytes, finding] : cases) {
        // Comparing whole vectors also proves that no second finding follows.
        EXPECT_EQ(lint_zpk(bytes, true, 0), std::vector<Finding>{finding});
        EXPECT_EQ(lint_zpk(bytes, false, 0), std::vector<Finding>{finding});
    }
}

TEST(SpriteLinter, CapsEachRuleAtTenFindings) {
    // Twelve frames whose rectangles all leave the cell.
    Sprite s;
    // Twelve frames in a 3 x 4 grid keep C6 silent, so the C9 findings stand alone.
    s.h.frame_count = 12;
    s.h.row_count = 3;
    s.h.column_count = 4;
    // x = 4 plus width 1 reaches 5 in a cell 4 wide. The 1x1 size itself fits, so each frame
    // breaks just the rectangle check. All share the payload at offset 0, which leaves no gaps or
    // duplicates.
    s.frames.assign(12, ZpkFrameInfo{4, 0, 1, 1, 0});
    const std::vector<Finding> findings = lint_zpk(s.bytes(), true, 0);
    // Ten findings and one note; frames 10 and 11 appear only through the note.
    ASSERT_EQ(findings.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(findings[i], F("C9", Severity::Crash,
                                 "frame " + std::to_string(i) + ": trim rect (4,0)+1x1 exceeds cell 4x4"));
    EXPECT_EQ(findings[10], F("C9", Severity::Crash, "(further C9 findings suppressed)"));

    // Fills a run directly, since a sprite could not easily give one rule two severities.
    LintRun run;
    // The first ten pushes are Info and the eleventh is the first Fidelity one.
    for (int i = 0; i < 15; ++i) push_finding(run, "F3", i < 10 ? Severity::Info : Severity::Fidelity, "m");
    push_finding(run, "C1", Severity::Crash, "other rule");
    // Ten F3 findings, one note and the C1: pushes 12 to 15 add nothing.
    ASSERT_EQ(run.findings.size(), 12u);
    // The note takes its severity from the finding that hit the limit, not from the Info ones kept
    // before it, so a graver late finding is not played down.
    EXPECT_EQ(run.findings[10], F("F3", Severity::Fidelity, "(further F3 findings suppressed)"));
    // The limit is counted per rule, so a full F3 does not hold back C1.
    EXPECT_EQ(run.findings[11].rule, "C1");
}

TEST(SpriteLinter, SurvivesHostileFrameTables) {
    // 32767 records all pointing at one payload decode it once; the run stays quick.
    Sprite s;
    // The largest count that C5 accepts; one more would be reported as negative when read signed.
    s.h.frame_count = 32767;
    s.h.row_count = 1;
    // One row of 32767 columns matches the count, which keeps C6 out of the result.
    s.h.column_count = 32767;
    s.frames.assign(32767, ZpkFrameInfo{0, 0, 1, 1, 0});
    // An empty result shows that sharing one payload is not mistaken for duplicates.
    EXPECT_TRUE(lint_zpk(s.bytes(), true, 0).empty());

    // A huge frame of empty rows is scanned, not expanded.
    Sprite big;
    // The cell is as large as the frame below so that C9 has nothing to report.
    big.h.width = 32767;
    big.h.height = 32767;
    // No row draws a pixel, so the highest solid index is 0, and the NoPixels flag set next keeps
    // V3 silent.
    big.h.max_solid_index = 0;
    big.h.compression_flags = 0x10;
    // 32767 x 32767 is over a thousand million pixels, far above the 67108864 a decoded frame may
    // have, so the linter cannot rely on the full decoder here.
    big.frames = {{0, 0, 32767, 32767, 0}};
    // One zero length for each row: 32767 bytes describe the whole frame.
    big.set_data(Bytes(32767, 0));
    EXPECT_TRUE(lint_zpk(big.bytes(), true, 0).empty());
}

TEST(Gate, KeepsVisualAndCrashFindingsInOrder) {
    // Severities are mixed on purpose, with Visual before Crash.
    const std::vector<Finding> findings = {F("C3", Severity::Fidelity, "a"), F("V2", Severity::Visual, "b"),
                                           F("F5", Severity::Info, "c"), F("C2", Severity::Crash, "d")};
    // Fidelity and Info drop out and the rest keep their input order; sorting by severity would
    // put C2 first. Each text is the rule in brackets and then the message.
    EXPECT_EQ(gate_findings(findings), (std::vector<std::string>{"[V2] b", "[C2] d"}));
    EXPECT_TRUE(gate_findings({}).empty());
}

TEST(FindingJson, EncodesKeysInOrderAndSeveritiesInLowerCase) {
    // In alphabetical order "message" would come first, so this text also depends on Json keeping
    // the order in which keys were added.
    EXPECT_EQ(json_encode(F("V1", Severity::Visual, "m")).dump(), R"({"rule":"V1","severity":"visual","message":"m"})");
    // Reads the lower-case severity back into the enum, the reverse of the line above.
    const Finding back = json_decode<Finding>(Json::parse(R"({"rule":"C2","severity":"crash","message":"x"})"));
    EXPECT_EQ(back, F("C2", Severity::Crash, "x"));
}

}  // namespace
}  // namespace morvask::formats
