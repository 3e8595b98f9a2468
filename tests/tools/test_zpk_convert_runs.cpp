// Runs the built zpk_convert in a private folder: argument lists with their exit codes and
// exact output, and whole conversions checked by reading the archive back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "formats/blo.h"
#include "formats/zpk_codec.h"
#include "formats/zpk_lint.h"
#include "image/image_converter.h"
#include "image/png_codec.h"
#include "platform/process.h"

using namespace morvask;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Compared in full against stderr, so a change to the converter's usage text, down to the final
// newline, has to be repeated here. The cases below pair this text with exit code 2, while a bad
// or missing value gives exit code 1.
const std::string kUsage =
    "usage: zpk-convert --handoff <handoff.json> [--blo <out>] | --png <sheet> --blo <out> --zpk-name <n> "
    "--frame-width W --frame-height H --rows R --cols C\n";

struct RunResult {
    // Stays -1 when the process could not be started. The tests expect only 0, 1 or 2, so a failed
    // launch cannot pass for a real result.
    int exit_code = -1;
    std::string out, err;
};

// A 128 x 64 RGBA sheet of 4 x 2 cells of 32 x 32: each cell a coloured block with a
// transparent border, so every frame trims to its block.
Bytes sheet_png(uint32_t width = 128, uint32_t height = 64) {
    // Zero-filled, so a pixel the loop skips stays fully transparent.
    Bytes rgba(size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // cx and cy are the position inside the cell and cell counts left to right, then down:
            // pixel (70, 40) has cx 6, cy 8 and cell 1 * 4 + 2 = 6. The 4 is the fixed column
            // count, so a sheet wider than 128 would give the same number to cells of different
            // rows.
            const uint32_t cx = x % 32, cy = y % 32, cell = (y / 32) * 4 + x / 32;
            // Keeps columns and rows 4 to 27, a block of 24 x 24. The conversion test relies on
            // these numbers when it expects x 4 and a pixel width of 24 for the first frame.
            if (cx < 4 || cy < 4 || cx > 27 || cy > 27) continue;
            p[0] = static_cast<uint8_t>(30 * cell);
            // The highest cell is 7, which gives 200 - 140 = 60 here and 210 for red, so neither
            // value wraps in its byte and each cell keeps its own colour.
            p[1] = static_cast<uint8_t>(200 - 20 * cell);
            p[2] = static_cast<uint8_t>(cx * 8);
            p[3] = 255;
        }
    }
    return *image::encode_png_rgba(width, height, rgba);
}

// Gives each test its own root folder holding sheet.png and an empty tmp folder. Tests write
// inputs with put(), start the converter through run() with paths relative to the root, then look
// at the files left behind with bytes_of() and names_in(). Nothing carries over from one test to
// the next, but several runs inside one test share the same folder and so the same out.blo.
class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-zpkconvert-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in place, so it needs the string's
        // own writable buffer. A fatal failure here makes GoogleTest skip the test body, which
        // would otherwise work with an empty root_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        tmp_ = root_ / "tmp";
        fs::create_directories(tmp_);
        put("sheet.png", sheet_png());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }

    // Starts the converter once and waits for its result. A launch failure is recorded as a test
    // failure and returns the default RunResult, so the caller's own checks fail too instead of
    // reading an outcome that does not exist.
    RunResult run(std::vector<std::string> args) {
        platform::ProcessRequest request;
        // env sets the variable for this one child and then executes the converter in its own
        // place, so the exit code that comes back is the converter's. The test process keeps its
        // own TMPDIR.
        request.program = "/usr/bin/env";
        // The converter's private temporary folder goes under our own, so the test sees it.
        request.arguments = {"TMPDIR=" + tmp_.string(), ZPK_CONVERT_PATH};
        request.arguments.insert(request.arguments.end(), args.begin(), args.end());
        // Makes relative arguments such as sheet.png resolve inside the root. The expected
        // messages repeat those relative paths, so they do not depend on the random folder name.
        request.working_directory = root_.string();
        Result<platform::ProcessOutcome> outcome = platform::run_process(request);
        EXPECT_TRUE(outcome) << outcome.error();
        if (!outcome) return {};
        // Tells a normal exit from another kind of ending, in which case the exit code would mean
        // nothing.
        EXPECT_TRUE(outcome->exited);
        return RunResult{outcome->exit_code, outcome->stdout_text, outcome->stderr_text};
    }

    // Creates missing parent folders and replaces a file that is already there. The stream is a
    // temporary, so it is flushed and closed at the end of the statement, before a converter run
    // can read the file.
    void put(const std::string& relative, ByteView bytes) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void put(const std::string& relative, const std::string& text) {
        put(relative, ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // A file that cannot be read comes back as empty bytes, the same as an empty file. Where the
    // difference matters, check with fs::exists as well.
    Bytes bytes_of(const std::string& relative) const {
        auto read = read_whole_file((root_ / relative).string());
        return read ? *read : Bytes{};
    }
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to let the callers
        // compare against a fixed list. Folders are listed too, which is why tmp appears in the
        // expected names.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A complete argument list that converts sheet.png to out.blo as hero. The extra options go at
    // the end and the converter takes the last value of a repeated option, so direct({"--blo",
    // "x.blo"}) overrides the default without removing it.
    static std::vector<std::string> direct(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--png", "sheet.png", "--blo", "out.blo", "--zpk-name", "hero",
                                      "--frame-width", "32", "--frame-height", "32", "--rows", "2", "--cols", "4"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    fs::path root_, tmp_;
};

// ---- argument lists --------------------------------------------------------------------------------------

TEST_F(Converter, ArgumentCasesExitCodesAndOutput) {
    // Stdout is not part of a case because it has to be empty in all of them. The cases also fix
    // the order of the checks: --blo is reported missing before the grid options, and a bad number
    // is reported before the sheet is looked for. An option directly followed by another option
    // gets the value "true", hence "bad --frame-width: true", and 4294967296 is one more than 32
    // bits can hold.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;  // exact
    };
    const std::string grid_tail = "--frame-width 32 --frame-height 32 --rows 2 --cols 4";
    std::vector<Case> cases{
        {{}, 2, kUsage},
        {{"sheet.png", "out.blo"}, 2, kUsage},
        {{"--help"}, 2, kUsage},
        {{"--png=sheet.png"}, 2, kUsage},
        {{"--PNG", "sheet.png"}, 2, kUsage},
        {{"---png", "sheet.png"}, 2, kUsage},
        {{"--blo", "out.blo", "--rows", "2"}, 2, kUsage},
        {{"--png", "sheet.png"}, 1, "missing --blo\n"},
        {{"--png", "sheet.png", "--zpk-name", "x"}, 1, "missing --blo\n"},
        {{"--png", "a.png", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "1", "--frame-height", "1", "--rows",
          "-3", "--cols", "1"},
         1, "bad --rows: -3\n"},
        {{"--png", "a.png", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "--frame-height", "1"}, 1,
         "bad --frame-width: true\n"},
        {{"--png", "a.png", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "", "--frame-height", "1"}, 1,
         "bad --frame-width: \n"},
        {{"--png", "a.png", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "4294967296"}, 1,
         "bad --frame-width: 4294967296\n"},
        {{"--png", "a.png", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "x"}, 1, "bad --frame-width: x\n"},
        // hand-off wins over png and reads no direct option
        {{"--handoff", "h.json", "--png", "sheet.png", "--rows", "x"}, 1,
         "read h.json: No such file or directory (os error 2)\n"},
        {{"--png", "sheet.png", "--handoff"}, 1, "read true: No such file or directory (os error 2)\n"},
        // the last --png wins; the earlier one names nothing that exists
        {{"--png", "missing.png", "--png", "nope.bmp", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "1",
          "--frame-height", "1", "--rows", "1", "--cols", "1"},
         1, "input not found: nope.bmp\n"},
        {{"--", "missing.png", "--png", "art/hero.bmp", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "1",
          "--frame-height", "1", "--rows", "1", "--cols", "1"},
         1, "input not found: art/hero.bmp\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    }
    // Checked once after the loop, since no case may leave an archive behind, whichever of the two
    // names it used.
    EXPECT_FALSE(fs::exists(root_ / "o.blo"));
    EXPECT_FALSE(fs::exists(root_ / "out.blo"));
}

// Feeds broken or incomplete job files and compares the exact message. Positions count from 1 and
// point at the offending character: in {"zpkNameOut":"h",} the comma is character 18 and the brace
// after it is 19, so column 19 is reported. The last case shows that the default sheet is
// sheet.png in the job file's own folder.
TEST_F(Converter, HandoffJsonCases) {
    struct Case {
        std::string text;
        std::string err;
    };
    std::vector<Case> cases{
        {"", "bad handoff json: EOF while parsing a value at line 1 column 0\n"},
        {"{\"zpkNameOut\":\"h\",}", "bad handoff json: trailing comma at line 1 column 19\n"},
        {"{}\n{}", "bad handoff json: trailing characters at line 2 column 1\n"},
        {"\xEF\xBB\xBF{}", "bad handoff json: expected value at line 1 column 1\n"},
        {"[]", "handoff missing zpkNameOut\n"},
        {R"({"zpkNameOut":"h","frameWidth":"32"})", "handoff missing frameWidth\n"},
        {R"({"zpkNameOut":"h","frameWidth":32,"frameHeight":32,"rows":2})", "handoff missing columns\n"},
        {R"({"zpkNameOut":"h","pack":"../../x","frameWidth":32,"frameHeight":32,"rows":2,"columns":4})",
         "handoff pack must not hold \"/\", \"..\" or NUL\n"},
        {"\xfe", "read job/out/h.json: stream did not contain valid UTF-8\n"},
        // a missing default sheet is reported after the job is read
        {R"({"zpkNameOut":"h","frameWidth":32,"frameHeight":32,"rows":2,"columns":4})",
         "input not found: job/out/sheet.png\n"},
    };
    for (const Case& c : cases) {
        // Overwrites the same file for each case, so the folder check after the loop expects this
        // one name and would reveal an output or temporary file left by any of the runs.
        put("job/out/h.json", c.text);
        RunResult r = run({"--handoff", "job/out/h.json"});
        EXPECT_EQ(r.exit_code, 1) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_THAT(names_in(root_ / "job/out"), testing::ElementsAre("h.json"));
}

// ---- whole conversions -----------------------------------------------------------------------------------

TEST_F(Converter, ConvertsAPngSheetIntoANewArchive) {
    RunResult r = run(direct({"--category", "weapons", "--description", "a hero"}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Result<formats::BloArchive> archive = formats::read_blo_file((root_ / "out.blo").string());
    ASSERT_TRUE(archive) << archive.error();
    ASSERT_EQ(archive->entries.size(), 1u);
    EXPECT_EQ(archive->entries[0].name, "hero.zpk");
    // A reference into archive, which has to stay alive and unchanged for as long as sprite is
    // used.
    const Bytes& sprite = archive->entries[0].data;
    EXPECT_EQ(r.out, "converted sheet.png -> out.blo::hero (" + std::to_string(sprite.size()) +
                         " bytes ZPK, 1 entries in BLO, lint clean)\n");

    Result<formats::ZpkStructure> parsed = formats::parse_zpk_structure(sprite);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->header.version, 4);
    // 2 rows of 4 columns make 8 frames. The header width remains the full cell width of 32, while
    // the trimming shows only in the frame's own x and pixel width.
    EXPECT_EQ(parsed->header.frame_count, 8);
    EXPECT_EQ(parsed->header.width, 32);
    EXPECT_EQ(parsed->header.column_count, 4);
    EXPECT_EQ(parsed->header.category, "weapons");
    EXPECT_EQ(parsed->header.description, "a hero");
    EXPECT_EQ(parsed->frames[0].x, 4) << "the transparent border is trimmed";
    EXPECT_EQ(parsed->frames[0].pixel_width(), 24u);

    formats::BloLintReport report = formats::lint_blo(bytes_of("out.blo"), true, 0);
    EXPECT_TRUE(report.findings.empty());
    EXPECT_TRUE(report.entries.empty());
    // Shows that the sprite was really counted, so the empty lists above mean it had no findings
    // and not that it was passed over.
    EXPECT_EQ(report.zpk_entry_count, 1u);
    EXPECT_THAT(names_in(root_), testing::ElementsAre("out.blo", "sheet.png", "tmp")) << "no .gen.bmp, no .tmp";
    EXPECT_TRUE(names_in(tmp_).empty()) << "the private folder is removed";
}

TEST_F(Converter, ReplacesAnEntryAndKeepsTheCount) {
    ASSERT_EQ(run(direct({"--zpk-name", "b_first"})).exit_code, 0);
    ASSERT_EQ(run(direct({"--zpk-name", "hero"})).exit_code, 0);
    RunResult r = run(direct({"--zpk-name", "HERO.zpk", "--version", "5"}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(" -> out.blo::HERO.zpk ("));
    EXPECT_THAT(r.out, testing::EndsWith(" bytes ZPK, 2 entries in BLO, lint clean)\n"));
    Result<formats::BloArchive> archive = formats::read_blo_file((root_ / "out.blo").string());
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries.size(), 2u);
    EXPECT_EQ(archive->entries[0].name, "b_first.zpk");
    EXPECT_EQ(archive->entries[1].name, "HERO.zpk");
    EXPECT_EQ(formats::parse_zpk_header(archive->entries[1].data)->version, 5);
}

// The sprite is linted before the archive is touched. Light 200 plus shadow 100 reserves 300
// indices, more than the 256 a byte can tell apart, so the reported boundary is 0 and even index 0
// lies inside the band. Both findings are joined in one error line, V2 first.
TEST_F(Converter, ABlockedGateLeavesTheArchiveByteIdentical) {
    ASSERT_EQ(run(direct()).exit_code, 0);
    const Bytes before = bytes_of("out.blo");
    RunResult r = run(direct({"--zpk-name", "other", "--light", "200", "--shadow", "100"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("LINT GATE BLOCKED the ZPK (not written): [V2] "));
    EXPECT_THAT(r.err, HasSubstr("; [V1] maxSolidIndex 0 lands inside the light/shadow band (boundary 0)\n"));
    EXPECT_EQ(bytes_of("out.blo"), before);

    // The same refusal with no archive present must not create one.
    RunResult fresh = run(direct({"--blo", "never.blo", "--light", "200", "--shadow", "100"}));
    EXPECT_EQ(fresh.exit_code, 1);
    EXPECT_FALSE(fs::exists(root_ / "never.blo"));
}

// The new sprite is good and passes its own gate, but the lint of the complete archive still fails
// because of the older entry. The old file must survive that failure and no out.blo.tmp may
// remain.
TEST_F(Converter, AFailedRecheckLeavesTheArchiveAsItWas) {
    // An archive whose existing sprite entry is empty: the whole-archive lint finds a Crash.
    formats::BloArchive bad;
    bad.entries.push_back({"broken.zpk", {}, 0, 0});
    put("out.blo", *formats::write_blo_bytes(bad));
    const Bytes before = bytes_of("out.blo");
    RunResult r = run(direct());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "output BLO fails lint after write: []\n");
    EXPECT_EQ(bytes_of("out.blo"), before);
    EXPECT_FALSE(fs::exists(root_ / "out.blo.tmp"));
}

// Places a failing entry before, after and in the slot of the new sprite, to prove that the second
// lint covers the whole archive and looks at the contents after the replacement. The seed run
// supplies a real sprite, which is then copied into the archives built by hand.
TEST_F(Converter, TheRecheckJudgesEveryEntryOfTheWrittenArchive) {
    ASSERT_EQ(run(direct({"--blo", "seed.blo"})).exit_code, 0);
    const Bytes good = formats::read_blo_file((root_ / "seed.blo").string())->entries.at(0).data;
    Bytes mirrored = good;
    mirrored[20] |= 0x01;  // stray mirror bit: a Crash finding in strict mode
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> entries;
        bool passes;
        // Used only by cases that pass. Adding hero to three entries gives 4, while replacing the
        // existing hero.zpk among two leaves 2.
        size_t entries_after = 0;
    };
    const Case cases[] = {
        {"clean entries around the new one", {{"a.zpk", good}, {"m.wav", {'R', 'I', 'F', 'F'}}, {"z.zpk", good}}, true, 4},
        {"a failing entry between clean ones", {{"a.zpk", good}, {"b.zpk", mirrored}, {"z.zpk", good}}, false},
        {"a failing entry after the new one", {{"a.zpk", good}, {"z.zpk", {}}}, false},
        {"the failing entry is the one replaced", {{"a.zpk", good}, {"hero.zpk", mirrored}}, true, 2},
    };
    for (const Case& c : cases) {
        formats::BloArchive existing;
        for (const auto& [name, data] : c.entries) existing.entries.push_back({name, data, 0, 0});
        // Rebuilds the archive for each case, so the result of the previous run has no influence.
        put("out.blo", *formats::write_blo_bytes(existing));
        const Bytes before = bytes_of("out.blo");
        RunResult r = run(direct());
        const formats::BloLintReport written = formats::lint_blo(bytes_of("out.blo"), true, 0);
        if (c.passes) {
            EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
            EXPECT_THAT(r.out, testing::EndsWith(" bytes ZPK, " + std::to_string(c.entries_after) +
                                                 " entries in BLO, lint clean)\n"))
                << c.what;
            EXPECT_TRUE(written.entries.empty()) << c.what;
        } else {
            EXPECT_EQ(r.exit_code, 1) << c.what;
            EXPECT_EQ(r.err, "output BLO fails lint after write: []\n") << c.what;
            EXPECT_EQ(bytes_of("out.blo"), before) << c.what;
        }
        // The same four names are expected after success and failure, so a temporary file left by
        // either path is caught.
        EXPECT_EQ(names_in(root_), (std::vector<std::string>{"out.blo", "seed.blo", "sheet.png", "tmp"})) << c.what;
    }
}

// A PNG sheet is converted here, and sheet.gen.bmp beside it belongs to the user. Its bytes must
// be the same after a successful run.
TEST_F(Converter, AnExistingGenBmpIsNeitherReplacedNorRemoved) {
    const std::string own = "the user's own file";
    put("sheet.gen.bmp", own);
    RunResult r = run(direct());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(bytes_of("sheet.gen.bmp"), Bytes(own.begin(), own.end()));
}

// Follows the checks a sheet passes through, in order: the file exists, it can be decoded, its
// size matches the grid, and the frame count fits. Each run breaks one of them or lets a later
// problem stay unreported behind an earlier one.
TEST_F(Converter, SheetChecks) {
    Bytes indices(100 * 64, 1);
    // 100 pixels is less than the 4 * 32 = 128 the grid needs, while the height of 64 is right, so
    // only the width causes the refusal.
    put("narrow.bmp", image::write_indexed_bmp(indices, image::Palette{{255, 0, 255}, {10, 20, 30}}, 100, 64));
    RunResult r = run(direct({"--png", "narrow.bmp"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "sheet is 100x64 but 4x2 cells of 32x32 need 128x64\n");
    EXPECT_TRUE(fs::exists(root_ / "narrow.bmp")) << "a user's BMP is read in place";

    // The capital extension still selects the BMP reader, as its error message shows. The PNG case
    // below ends in a different message.
    put("fake.BMP", std::string("not a bitmap"));
    r = run(direct({"--png", "fake.BMP"}));
    EXPECT_EQ(r.err, "BMP extract: Not a valid BMP file\n");

    put("fake.png", std::string("not an image"));
    r = run(direct({"--png", "fake.png"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, StartsWith("Failed to open image: "));

    // 64-bit products: 65536 x 65536 must not wrap to 0.
    put("tiny.bmp", image::write_indexed_bmp(Bytes{1}, image::Palette{{255, 0, 255}, {1, 2, 3}}, 1, 1));
    r = run({"--png", "tiny.bmp", "--blo", "o.blo", "--zpk-name", "n", "--frame-width", "65536", "--frame-height",
             "65536", "--rows", "65536", "--cols", "65536"});
    EXPECT_EQ(r.err, "sheet is 1x1 but 65536x65536 cells of 65536x65536 need 4294967296x4294967296\n");

    // 200 x 200 cells are already too many frames, yet the missing file is what gets reported.
    // With the file in place, the 200 x 200 sheet fits its 1 x 1 cells and the count of 40000 is
    // refused for being above 32767.
    r = run(direct({"--rows", "200", "--cols", "200", "--frame-width", "1", "--frame-height", "1", "--png", "big.bmp"}));
    EXPECT_EQ(r.err, "input not found: big.bmp\n");
    put("big.bmp", image::write_indexed_bmp(Bytes(200 * 200, 1), image::Palette{{255, 0, 255}, {1, 2, 3}}, 200, 200));
    r = run(direct({"--rows", "200", "--cols", "200", "--frame-width", "1", "--frame-height", "1", "--png", "big.bmp"}));
    EXPECT_EQ(r.err, "ZPK write: frame count 40000 out of range 1-32767 (game reads it signed)\n");
    EXPECT_FALSE(fs::exists(root_ / "out.blo"));
}

// The flag text is read as hexadecimal. A leading plus and a repeated lowercase 0x are accepted,
// while a capital 0X, a bare 0x, a negative value or one above a byte sets nothing and the run
// still succeeds. 0x101 shows that a large value is dropped whole: cut down to its low byte it
// would have set bit 0x01.
TEST_F(Converter, AuthoredFlagsReachTheSprite) {
    struct Case {
        const char* text;
        bool has_bit_01;
    };
    for (const Case& c : std::vector<Case>{{"0x01", true}, {"1", true}, {"+01", true}, {"0x0x1", true}, {"0X01", false},
                                           {"0x", false}, {"-1", false}, {"0x101", false}}) {
        // Starts without an archive, so entries[0] below can only be the sprite written by this
        // run.
        fs::remove(root_ / "out.blo");
        RunResult r = run(direct({"--authored-flags", c.text}));
        ASSERT_EQ(r.exit_code, 0) << c.text << ": " << r.err;
        Result<formats::BloArchive> archive = formats::read_blo_file((root_ / "out.blo").string());
        ASSERT_TRUE(archive);
        const uint32_t flags = formats::parse_zpk_header(archive->entries[0].data)->compression_flags;
        // Looks at the one bit in question, as the case says nothing about the other flags in the
        // header.
        EXPECT_EQ((flags & 0x01) != 0, c.has_bit_01) << c.text;
    }
    // NoCompression is authored by --no-compression itself, so the gate and the re-check accept it.
    for (const auto& [extra, expected] : std::vector<std::pair<std::vector<std::string>, uint32_t>>{
             {{"--no-compression"}, 0x80}, {{"--no-compression", "--authored-flags", "01"}, 0x81}}) {
        fs::remove(root_ / "out.blo");
        RunResult r = run(direct(extra));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Result<formats::BloArchive> archive = formats::read_blo_file((root_ / "out.blo").string());
        // Compares the complete value: 0x80 from --no-compression alone, and 0x80 | 0x01 = 0x81
        // when the authored flag is added.
        EXPECT_EQ(formats::parse_zpk_header(archive->entries[0].data)->compression_flags, expected);
    }
    // "10" is hexadecimal: 0x10 (NoPixels) on a sheet with solid pixels is refused.
    RunResult r = run(direct({"--authored-flags", "10"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr("[V3] NoPixels (0x10) set but solid pixels exist"));
}

// A named sheet is looked up from the parent of the job file's folder, so art/hero.png becomes
// proj/art/hero.png, while the archive goes beside the job file as o_ plus the pack name. The pack
// also becomes the category. The unknown key and the --png option have no effect.
TEST_F(Converter, HandoffRunDerivesThePaths) {
    put("proj/art/hero.png", sheet_png());
    put("proj/out/handoff.json",
        std::string(R"({"sheet":"art/hero.png","pack":"weapons","zpkNameOut":"hero","frameWidth":32,)"
                    R"("frameHeight":32,"rows":2,"columns":4,"zpkVersion":5,"unknownKey":[1,2]})"));
    RunResult r = run({"--handoff", "proj/out/handoff.json", "--png", "ignored.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Result<formats::BloArchive> archive = formats::read_blo_file((root_ / "proj/out/o_weapons.blo").string());
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ(r.out, "converted proj/art/hero.png -> proj/out/o_weapons.blo::hero (" +
                         std::to_string(archive->entries[0].data.size()) + " bytes ZPK, 1 entries in BLO, lint clean)\n");
    Result<formats::ZpkHeader> header = formats::parse_zpk_header(archive->entries[0].data);
    EXPECT_EQ(header->version, 5);
    EXPECT_EQ(header->category, "weapons");
    EXPECT_EQ(header->description, "spritegen");
}

// A 128 x 64 palette sheet that uses only the indices 1 to 8, never the top of the palette.
Bytes low_index_bmp() {
    Bytes indices(128 * 64, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            if (x % 32 >= 4 && y % 32 >= 4) indices[y * 128 + x] = static_cast<uint8_t>(1 + (y / 32) * 4 + x / 32);
    // Slot 0 is the background colour and the loop adds slots 1 to 8, so the palette covers
    // exactly the indices used above. At i = 8 the values are 240 and 40, still within a byte.
    image::Palette palette{{255, 0, 255}};
    for (int i = 1; i <= 8; ++i) palette.push_back({uint8_t(i * 30), uint8_t(200 - i * 20), 40});
    return image::write_indexed_bmp(indices, palette, 128, 64);
}

// An Info finding is printed to stdout but does not block the conversion. It appears before the
// archive is written, so the second run, which fails on a missing folder, still shows the line on
// stdout and puts the error on stderr.
TEST_F(Converter, LintLinesComeBeforeTheSummaryOrTheError) {
    put("low.bmp", low_index_bmp());
    const std::string lint_line =
        "  lint Info [V2] light/shadow counts declared (4/4) but no pixel uses the reserved band\n";
    RunResult r = run(direct({"--png", "low.bmp", "--light", "4", "--shadow", "4"}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith(lint_line + "converted low.bmp -> out.blo::hero ("));
    EXPECT_THAT(r.out, testing::EndsWith(" entries in BLO, lint clean)\n")) << "Info findings of the re-check are not printed";

    r = run(direct({"--png", "low.bmp", "--light", "4", "--shadow", "4", "--blo", "missing/out.blo"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, lint_line);
    EXPECT_EQ(r.err, "BLO write: No such file or directory (os error 2)\n");
}

// Each failure has to come back as a "BLO write" error with exit code 1 and leave the path as it
// was. Missing parent folders are not created, and a file too short to be an archive is not
// replaced by a new one.
TEST_F(Converter, ArchiveWriteFailures) {
    RunResult r = run(direct({"--blo", "no/such/folder/out.blo"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "BLO write: No such file or directory (os error 2)\n");
    EXPECT_FALSE(fs::exists(root_ / "no"));

    put("tiny.blo", std::string("ab"));
    r = run(direct({"--blo", "tiny.blo"}));
    EXPECT_EQ(r.err, "BLO write: BLO file too small\n");
    EXPECT_EQ(bytes_of("tiny.blo"), (Bytes{'a', 'b'}));

    // Archive paths that are not plain files with bytes to read, each left as it was.
    put("empty.blo", std::string());
    fs::create_directory(root_ / "folder.blo");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The converter has to find out the file type first, or this test would hang instead of
    // failing.
    ASSERT_EQ(::mkfifo((root_ / "pipe.blo").c_str(), 0600), 0);
    const struct {
        const char* path;
        const char* err;
    } cases[] = {
        {"empty.blo", "BLO write: BLO file too small\n"},
        {"folder.blo", "BLO write: Is a directory (os error 21)\n"},
        {"pipe.blo", "BLO write: not a regular file\n"},
    };
    for (const auto& c : cases) {
        // Adds the path to any failure message from this pass, as the checks below do not name it
        // themselves.
        SCOPED_TRACE(c.path);
        r = run(direct({"--blo", c.path}));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(bytes_of("empty.blo").empty());
    EXPECT_TRUE(fs::is_directory(root_ / "folder.blo"));
    EXPECT_TRUE(fs::is_fifo(root_ / "pipe.blo"));
}

// The length limit counts the .zpk extension and depends on the archive version: 31 bytes normally
// and 13 in version 1. A name of 27 characters makes 31 bytes and fits, 28 make 32 and do not, and
// fourteen_bytes makes 18, too long for the version 1 archive.
TEST_F(Converter, SpriteNamesTheArchiveCannotStoreAsGivenAreRefusedBeforeAnythingIsWritten) {
    formats::BloArchive v1;
    v1.version = 1;
    put("v1.blo", *formats::write_blo_bytes(v1));
    const Bytes v1_before = bytes_of("v1.blo");
    struct Case {
        std::string name, blo, error;
    };
    const std::vector<Case> cases = {
        {"", "out.blo", "Invalid sprite name: the name is empty"},
        {"a/b", "out.blo", "Invalid sprite name 'a/b': it must not contain '/', '\\' or '..'"},
        {"a\\b", "out.blo", "Invalid sprite name 'a\\b': it must not contain '/', '\\' or '..'"},
        {"..", "out.blo", "Invalid sprite name '..': it must not contain '/', '\\' or '..'"},
        {"a_sprite_name_of_28_bytes__", "out.blo",
         "Invalid sprite name 'a_sprite_name_of_28_bytes__': 'a_sprite_name_of_28_bytes__.zpk' takes 31 bytes, "
         "the archive's name field holds at most 31"},
        {"a_sprite_name_of_28_bytes___", "out.blo",
         "Invalid sprite name 'a_sprite_name_of_28_bytes___': 'a_sprite_name_of_28_bytes___.zpk' takes 32 bytes, "
         "the archive's name field holds at most 31"},
        {"fourteen_bytes", "v1.blo",
         "Invalid sprite name 'fourteen_bytes': 'fourteen_bytes.zpk' takes 18 bytes, the archive's name field holds "
         "at most 13"},
    };
    for (const Case& c : cases) {
        RunResult r = run(direct({"--zpk-name", c.name, "--blo", c.blo}));
        // This case is the one that must succeed, and its error text serves only to pick it out.
        // The archive it writes is removed so that the following cases can still check that
        // out.blo does not exist.
        if (c.error.find("takes 31 bytes") != std::string::npos) {
            EXPECT_EQ(r.exit_code, 0) << "31 bytes fit: " << r.err;
            fs::remove(root_ / "out.blo");
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.error + "\n") << c.name;
        EXPECT_FALSE(fs::exists(root_ / "out.blo")) << c.name;
    }
    EXPECT_EQ(bytes_of("v1.blo"), v1_before);
    // short.zpk takes 9 bytes and is accepted, so the refusal above was due to the name's length
    // and not to the archive being version 1.
    EXPECT_EQ(run(direct({"--zpk-name", "short", "--blo", "v1.blo"})).exit_code, 0);
}

// Reading /dev/zero never reaches an end, so the refusal has to rest on the file type before any
// attempt to load the whole content. Otherwise the run would not return.
TEST_F(Converter, ASheetThatIsADeviceIsRefusedAtOnce) {
    RunResult r = run(direct({"--png", "/dev/zero"}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr("not a regular file"));
    EXPECT_FALSE(fs::exists(root_ / "out.blo"));
}

}  // namespace
