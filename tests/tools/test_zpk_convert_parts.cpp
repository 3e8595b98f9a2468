// The converter's parts on their own: the option map, the option grammars, the hand-off
// file and its JSON error texts, and the debug text of findings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/zpk_convert/handoff.h"
#include "tools/zpk_convert/json_syntax.h"
#include "tools/zpk_convert/options.h"
#include "tools/zpk_convert/pipeline.h"

using namespace morvask;
using namespace morvask::tools::zpk_convert;
namespace fs = std::filesystem;

namespace {

// ---- option map ----------------------------------------------------------------------------------

TEST(OptionMap, ArgumentsBecomeNamesAndValues) {
    // A name takes the next argument as its value unless that also starts with two dashes or is
    // absent; then the value is "true".
    struct Case {
        std::vector<std::string> args;
        OptionMap expected;
    };
    // A repeated name keeps its last value, even when that is only "true". One leading dash makes
    // no name, so "-3" and "-" serve as values and "-x" is dropped, as are loose words. Just the
    // first two dashes are cut off: "---png" gives "-png" and a bare "--" gives the empty name. An
    // equals sign does not split, and case is kept.
    std::vector<Case> cases{
        {{}, {}},
        {{"a.png", "out.blo"}, {}},
        {{"--png"}, {{"png", "true"}}},
        {{"--png", "--blo", "x.blo"}, {{"png", "true"}, {"blo", "x.blo"}}},
        {{"--png", "a.png", "--png", "b.png"}, {{"png", "b.png"}}},
        {{"--blo", "a.blo", "--blo"}, {{"blo", "true"}}},
        {{"--rows", "-3"}, {{"rows", "-3"}}},
        {{"--description", "--dither"}, {{"description", "true"}, {"dither", "true"}}},
        {{"--png=a.png"}, {{"png=a.png", "true"}}},
        {{"--PNG", "a.png"}, {{"PNG", "a.png"}}},
        {{"---png", "a.png"}, {{"-png", "a.png"}}},
        {{"--", "a.png", "--png", "b.png"}, {{"", "a.png"}, {"png", "b.png"}}},
        {{"--category", ""}, {{"category", ""}}},
        {{"--png", "a.png", "extra", "--blo", "out.blo"}, {{"png", "a.png"}, {"blo", "out.blo"}}},
        {{"--no-compression", "false"}, {{"no-compression", "false"}}},
        {{"-x", "--png", "-"}, {{"png", "-"}}},
    };
    // Prints the arguments on failure, since the loop alone would not tell which case broke.
    for (const Case& c : cases) EXPECT_EQ(build_option_map(c.args), c.expected) << testing::PrintToString(c.args);
}

// ---- grammars --------------------------------------------------------------------------------------

TEST(OptionGrammar, Decimal) {
    // `value` is empty where the text must be refused; `max` is the largest number the target
    // field can hold.
    struct Case {
        const char* text;
        uint64_t max;
        std::optional<uint64_t> value;
    };
    // The limits are inclusive: 65535 passes for 16 bits and 65536 is refused, not cut down to 0.
    // One plus sign and leading zeros are allowed; spaces, signs alone, separators and digits
    // outside ASCII are not. The long row of nines does not fit 64 bits either, so the parser must
    // notice overflow while it reads.
    const uint64_t u32 = 4294967295u, u16 = 65535, u8 = 255;
    std::vector<Case> cases{
        {"32", u32, 32},         {"+32", u32, 32},          {"0032", u32, 32},         {"0", u32, 0},
        {"4294967295", u32, u32}, {"4294967296", u32, {}},   {"99999999999999999999", u32, {}},
        {"-32", u32, {}},        {"32px", u32, {}},         {"3.5", u32, {}},          {"3 2", u32, {}},
        {" 32", u32, {}},        {"32 ", u32, {}},          {"", u32, {}},             {"+", u32, {}},
        {"-", u32, {}},          {"++3", u32, {}},          {"1,000", u32, {}},        {"\xd9\xa3", u32, {}},
        {"300", u16, 300},       {"65535", u16, 65535},     {"65536", u16, {}},        {"255", u8, 255},
        {"256", u8, {}},         {"true", u16, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text, c.max), c.value) << '"' << c.text << '"';
}

// Digits are hexadecimal with or without the prefix, so "10" is 16.
TEST(OptionGrammar, AuthoredFlagsHex) {
    struct Case {
        const char* text;
        std::optional<uint8_t> value;
    };
    // The prefix "0x" may be repeated, but an upper-case "0X" is no prefix and fails as a digit.
    // The result has to fit 8 bits: "0x100" is refused, while "0080" passes because only the value
    // counts, not the number of digits.
    std::vector<Case> cases{
        {"0x80", 0x80}, {"80", 0x80}, {"+80", 0x80}, {"0080", 0x80}, {"0x0x80", 0x80}, {"10", 16},
        {"0x0", 0},     {"ff", 0xFF}, {"FF", 0xFF},  {"0x1f", 0x1F}, {"0x0x1f", 0x1F}, {"0X80", {}},
        {"0x", {}},     {"0x100", {}}, {"-1", {}},   {"g1", {}},     {"", {}},         {"true", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_authored_flags(c.text), c.value) << '"' << c.text << '"';
}

// ---- direct mode -----------------------------------------------------------------------------------

OptionMap complete_options() {
    // Options that direct mode accepts as they stand. The tests take some away or change them and
    // look at the effect of that alone.
    return {{"png", "a.png"}, {"blo", "out.blo"},  {"zpk-name", "hero"},
            {"frame-width", "32"}, {"frame-height", "16"}, {"rows", "2"}, {"cols", "4"}};
}

// Where two options are at fault, the message names the one that is checked first, so these cases
// pin the order of the checks: blo, zpk-name, frame-width, frame-height, rows, cols.
TEST(DirectOptions, FirstMissingOrMalformedOptionDecides) {
    struct Case {
        std::vector<std::string> remove;
        std::vector<std::pair<std::string, std::string>> set;
        std::string error;
    };
    // A malformed option stops the reading before a later missing one is noticed: with a bad
    // frame-width and no frame-height the width is reported. The value "true" is what an option
    // given without a value turns into, and the text is repeated unchanged, so " 2" shows up with
    // two spaces after the colon.
    std::vector<Case> cases{
        {{"blo", "zpk-name"}, {}, "missing --blo"},
        {{"zpk-name"}, {}, "missing --zpk-name"},
        {{"frame-height"}, {{"frame-width", "x"}}, "bad --frame-width: x"},
        {{}, {{"frame-width", "true"}}, "bad --frame-width: true"},
        {{}, {{"frame-width", ""}}, "bad --frame-width: "},
        {{}, {{"frame-width", "4294967296"}}, "bad --frame-width: 4294967296"},
        {{"frame-height"}, {}, "missing --frame-height"},
        {{}, {{"rows", "-3"}}, "bad --rows: -3"},
        {{"cols"}, {{"rows", " 2"}}, "bad --rows:  2"},
        {{"cols"}, {}, "missing --cols"},
        {{}, {{"cols", "3.0"}}, "bad --cols: 3.0"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that removals and changes do not pile up.
        OptionMap options = complete_options();
        for (const auto& name : c.remove) options.erase(name);
        for (const auto& [name, value] : c.set) options[name] = value;
        Result<ConvertJob> job = read_direct_options(options);
        // Ends the test here if the job was accepted, before its error is read.
        ASSERT_FALSE(job) << c.error;
        EXPECT_EQ(job.error(), c.error);
    }
}

TEST(DirectOptions, DefaultsAndOptionalValues) {
    Result<ConvertJob> plain = read_direct_options(complete_options());
    ASSERT_TRUE(plain);
    // The fields not set here keep the defaults of ConvertJob, so comparing whole jobs also proves
    // that absent options leave them alone.
    ConvertJob expected;
    expected.sheet_path = "a.png";
    expected.blo_path = "out.blo";
    expected.zpk_name = "hero";
    expected.sprite.frame_width = 32;
    expected.sprite.frame_height = 16;
    expected.sprite.rows = 2;
    expected.sprite.columns = 4;
    EXPECT_EQ(*plain, expected);

    // Switches count by presence: "false" and "no" still turn them on. Optional numbers that are
    // malformed or out of range fall back to 0 without an error, unlike the required ones. Names
    // are matched with their case, so "Light" does not disturb "light", and texts such as "
    // Weapons " are not trimmed.
    OptionMap options = complete_options();
    options.insert({{"animation-time", "+0100"}, {"y-sort", "7"}, {"category", " Weapons "}, {"description", "true"},
                    {"no-compression", "false"}, {"light", "300"}, {"shadow", "65536"}, {"blit", "-1"},
                    {"sort-transform", "255"}, {"version", "5"}, {"authored-flags", "0x0x01"}, {"dither", "no"},
                    {"Light", "9"}, {"frame-width", "+0032"}});
    Result<ConvertJob> job = read_direct_options(options);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->sprite.animation_time, 100);
    EXPECT_EQ(job->sprite.y_sort_adjust, 7);
    EXPECT_EQ(job->sprite.category, " Weapons ");
    EXPECT_EQ(job->sprite.description, "true");
    EXPECT_TRUE(job->sprite.no_compression);
    EXPECT_EQ(job->sprite.light_count, 300);
    EXPECT_EQ(job->sprite.shadow_count, 0) << "out of range gives 0, not the largest value";
    EXPECT_EQ(job->sprite.blit_mode, 0);
    EXPECT_EQ(job->sprite.sort_transform, 255);
    EXPECT_EQ(job->sprite.version, 5);
    EXPECT_EQ(job->sprite.authored_flags, 1);
    EXPECT_TRUE(job->dither);
    EXPECT_EQ(job->sprite.frame_width, 32u);

    // Version 5 is chosen by the exact text "5". Other spellings of the same number, such as "05"
    // or "+5", give 4, so this option does not go through the decimal grammar.
    for (const char* version : {"4", "6", "05", "+5", "5.0", "true", ""}) {
        options["version"] = version;
        EXPECT_EQ(read_direct_options(options)->sprite.version, 4) << version;
    }
    // One above the 8-bit limit gives 0, next to the 255 accepted above.
    options["sort-transform"] = "256";
    EXPECT_EQ(read_direct_options(options)->sprite.sort_transform, 0);
    options["rows"] = "0";
    EXPECT_TRUE(read_direct_options(options)) << "a zero grid is the sheet check's business";
}

// ---- hand-off paths ------------------------------------------------------------------------------------

TEST(HandoffPaths, FoldersAreDerivedFromTheTextAlone) {
    // `folder` is expected from the hand-off path, and `base` from that folder in turn.
    struct Case {
        const char* handoff;
        const char* folder;
        const char* base;
    };
    // Each step cuts off the last name together with the slashes before it, so "a//b//h.json"
    // gives "a//b" and then "a". A bare file name has an empty folder, which stays empty, while ""
    // and "/" have no file name to cut and give ".". The root is its own base, and ".." is kept as
    // a plain name, not resolved.
    std::vector<Case> cases{
        {"/proj/out/handoff.json", "/proj/out", "/proj"},
        {"handoff.json", "", ""},
        {"job/handoff.json", "job", ""},
        {"/handoff.json", "/", "/"},
        {"/", ".", ""},
        {"", ".", ""},
        {"a//b//h.json", "a//b", "a"},
        {"../up/h.json", "../up", ".."},
    };
    for (const Case& c : cases) {
        std::string folder = handoff_folder(c.handoff);
        EXPECT_EQ(folder, c.folder) << c.handoff;
        EXPECT_EQ(sheet_base_folder(folder), c.base) << c.handoff;
    }
    // An empty base adds no slash, since that would turn a relative name into an absolute one; an
    // absolute second part replaces the base, and a base that ends in a slash gets no second one.
    EXPECT_EQ(path_join("", "x.png"), "x.png");
    EXPECT_EQ(path_join("/proj", "art/hero.png"), "/proj/art/hero.png");
    EXPECT_EQ(path_join("/", "x.png"), "/x.png");
    EXPECT_EQ(path_join("/proj", "/abs/s.png"), "/abs/s.png");
}

// ---- hand-off files ------------------------------------------------------------------------------------

class HandoffFile : public ::testing::Test {
protected:
    // Each test gets its own folder with proj/out inside, deep enough for a sheet to be looked up
    // one level above the hand-off file.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-handoff-XXXXXX").string();
        // mkdtemp writes the chosen name into `pattern`, which is why root_ can be taken from it
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "proj/out");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns the full path for use as the option's value. The folder has to exist already; just
    // proj/out does from the start.
    std::string write(const std::string& text, const std::string& relative = "proj/out/handoff.json") {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone reads it.
        std::ofstream(root_ / relative, std::ios::binary) << text;
        return (root_ / relative).string();
    }

    // Writes the text to the usual place and reads it back. `extra` stands for other command-line
    // options; its "handoff" entry is overwritten.
    Result<ConvertJob> read(const std::string& text, OptionMap extra = {}) {
        extra["handoff"] = write(text);
        return read_handoff_file(extra);
    }

    std::string at(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path root_;
};

// The required members without braces or an outer comma. A test puts its own members in front with
// a trailing comma, or behind with a leading one.
const std::string kGrid = R"("zpkNameOut":"hero","frameWidth":32,"frameHeight":32,"rows":2,"columns":4)";

TEST_F(HandoffFile, SheetArchiveAndFixedFields) {
    // With the hand-off file in proj/out, the sheet is found from proj, but the archive lands in
    // proj/out itself under a name made from the pack: "weapons" gives o_weapons.blo.
    Result<ConvertJob> job = read(R"({"sheet":"art/hero.png","pack":"weapons",)" + kGrid + "}");
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->sheet_path, at("proj/art/hero.png")) << "named from the folder above the hand-off folder";
    EXPECT_EQ(job->blo_path, at("proj/out/o_weapons.blo"));
    EXPECT_EQ(job->sprite.category, "weapons");
    EXPECT_EQ(job->sprite.description, "spritegen");
    EXPECT_EQ(job->zpk_name, "hero");
    EXPECT_EQ(job->sprite.frame_width, 32u);
    EXPECT_EQ(job->sprite.columns, 4u);
    EXPECT_EQ(job->sprite.version, 4);
    EXPECT_FALSE(job->dither);
    EXPECT_FALSE(job->sprite.no_compression);
    EXPECT_EQ(job->sprite.authored_flags, 0);

    // An absent, an empty and a non-text sheet all mean the same: sheet.png beside the hand-off
    // file, not in the folder above. Without a pack the archive is o_pack.blo, yet the category
    // stays empty and does not become "pack".
    for (const std::string& sheet : {std::string(), std::string(R"("sheet":"",)"), std::string(R"("sheet":7,)")}) {
        job = read("{" + sheet + kGrid + "}");
        ASSERT_TRUE(job);
        EXPECT_EQ(job->sheet_path, at("proj/out/sheet.png")) << sheet;
        EXPECT_EQ(job->blo_path, at("proj/out/o_pack.blo")) << sheet;
        EXPECT_EQ(job->sprite.category, "");
    }
    // An absolute sheet path is used unchanged, and an empty pack counts as none for the archive's
    // name.
    job = read(R"({"sheet":"/abs/s.png","pack":"",)" + kGrid + "}");
    EXPECT_EQ(job->sheet_path, "/abs/s.png");
    EXPECT_EQ(job->blo_path, at("proj/out/o_pack.blo"));

    // Of the options given beside the hand-off file, `blo` replaces the derived archive path,
    // while `png` and `rows` have no effect: the file's 2 rows stand against the 9 given.
    job = read(R"({"pack":"weapons",)" + kGrid + "}", {{"blo", "given.blo"}, {"png", "ignored.png"}, {"rows", "9"}});
    EXPECT_EQ(job->blo_path, "given.blo") << "taken as given, relative to the current folder";
    EXPECT_EQ(job->sprite.category, "weapons");
    EXPECT_EQ(job->sprite.rows, 2u);
}

// Relative hand-off paths must give relative results, so this test has to work from inside its own
// folder.
TEST_F(HandoffFile, BareAndRelativeHandoffPaths) {
    write("{" + kGrid + "}", "handoff.json");
    fs::create_directories(root_ / "job");
    write(R"({"sheet":"hero.png",)" + kGrid + "}", "job/handoff.json");
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    Result<ConvertJob> bare = read_handoff_file({{"handoff", "handoff.json"}});
    Result<ConvertJob> job = read_handoff_file({{"handoff", "job/handoff.json"}});
    // Put back before the first ASSERT, which would leave the function on failure and keep the
    // whole process in a folder that TearDown removes.
    fs::current_path(before);
    ASSERT_TRUE(bare);
    // Folder and base are both empty here, so the names come out bare, with no "./" or slash in
    // front.
    EXPECT_EQ(bare->sheet_path, "sheet.png");
    EXPECT_EQ(bare->blo_path, "o_pack.blo");
    ASSERT_TRUE(job);
    // The folder is "job" and its base is empty, so the sheet is looked for in the current folder
    // while the archive goes into job.
    EXPECT_EQ(job->sheet_path, "hero.png");
    EXPECT_EQ(job->blo_path, "job/o_pack.blo");
}

TEST_F(HandoffFile, NumbersAreWholeOrAbsent) {
    struct Case {
        std::string members;
        std::string error;  // empty: accepted
    };
    // A member of the wrong kind is reported as missing, with no separate message, and the first
    // one in the order name, width, height, rows, columns decides. Whole means written as digits
    // alone: 32.0 and 3e1 are refused though their values are whole. The long number is 2^64, one
    // more than 64 bits hold. Names are matched with their case.
    std::vector<Case> cases{
        {R"("zpkNameOut":"","frameWidth":1)", "handoff missing zpkNameOut"},
        {R"("zpkNameOut":null)", "handoff missing zpkNameOut"},
        {R"("zpkNameOut":5,"frameWidth":1,"frameHeight":1,"rows":1,"columns":1)", "handoff missing zpkNameOut"},
        {R"("zpkNameOut":"h","frameWidth":"32")", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","frameWidth":32.0)", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","frameWidth":-32)", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","frameWidth":3e1)", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","frameWidth":18446744073709551616)", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","FrameWidth":32)", "handoff missing frameWidth"},
        {R"("zpkNameOut":"h","frameWidth":32)", "handoff missing frameHeight"},
        {R"("zpkNameOut":"h","frameWidth":32,"frameHeight":true)", "handoff missing frameHeight"},
        {R"("zpkNameOut":"h","frameWidth":32,"frameHeight":32,"columns":1)", "handoff missing rows"},
        {R"("zpkNameOut":"h","frameWidth":32,"frameHeight":32,"rows":2,"columns":[1])", "handoff missing columns"},
    };
    for (const Case& c : cases) {
        Result<ConvertJob> job = read("{" + c.members + "}");
        ASSERT_FALSE(job) << c.members;
        EXPECT_EQ(job.error(), c.error) << c.members;
    }
    // These are valid JSON but not objects, and are treated like an object without members.
    for (const char* top : {"[]", "null", "\"text\"", "7"}) EXPECT_EQ(read(top).error(), "handoff missing zpkNameOut") << top;

    // Unlike direct mode, numbers too large for their field are accepted and keep their low bits.
    // The height is 2^64 - 1, whose low 32 bits are all ones, or 4294967295. An optional member
    // that is negative or not a number gives 0, and rows of 0 pass here as well.
    Result<ConvertJob> job = read(R"({"zpkNameOut":"h","frameWidth":4294967328,"frameHeight":18446744073709551615,"rows":0,)"
                                  R"("columns":1,"animationTime":65636,"lightCount":-1,"shadowCount":"100","zpkVersion":5})");
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->sprite.frame_width, 32u) << "2^32 + 32 keeps its low bits";
    EXPECT_EQ(job->sprite.frame_height, 4294967295u);
    EXPECT_EQ(job->sprite.rows, 0u);
    EXPECT_EQ(job->sprite.animation_time, 100) << "2^16 + 100";
    EXPECT_EQ(job->sprite.light_count, 0);
    EXPECT_EQ(job->sprite.shadow_count, 0);
    EXPECT_EQ(job->sprite.version, 5);
    // The version is compared before it is narrowed: 4294967301 is 2^32 + 5, whose low bits would
    // be 5, and it still gives 4.
    for (const char* version : {"4", "3", "5.0", "\"5\"", "4294967301"}) {
        job = read("{" + kGrid + R"(,"zpkVersion":)" + version + "}");
        ASSERT_TRUE(job);
        EXPECT_EQ(job->sprite.version, 4) << version;
    }
}

TEST_F(HandoffFile, ReadAndJsonErrors) {
    struct Case {
        std::string text;
        std::string error;
    };
    std::vector<Case> cases{
        {"", "bad handoff json: EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "bad handoff json: expected value at line 1 column 1"},
        {"{} x", "bad handoff json: trailing characters at line 1 column 4"},
        {"{\"a\":1,\n\"b\":2,}", "bad handoff json: trailing comma at line 2 column 7"},
        {"{\n  \"zpkNameOut\": \"h\"", "bad handoff json: EOF while parsing an object at line 2 column 19"},
        {"{1:2}", "bad handoff json: key must be a string at line 1 column 2"},
        {"\xff{}", "read {path}: stream did not contain valid UTF-8"},
        {"{\"a\":\"\xc3\x28\"}", "read {path}: stream did not contain valid UTF-8"},
    };
    for (const Case& c : cases) {
        std::string path = write(c.text);
        std::string expected = c.error;
        // The temporary folder's name is known only at run time, so the expected text holds a
        // marker of 6 characters that is replaced here.
        if (auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
        Result<ConvertJob> job = read_handoff_file({{"handoff", path}});
        ASSERT_FALSE(job) << c.text;
        EXPECT_EQ(job.error(), expected);
    }
    // A missing file and a folder in its place fail with different system errors, and the text
    // carries the Linux error number.
    EXPECT_EQ(read_handoff_file({{"handoff", at("missing.json")}}).error(),
              "read " + at("missing.json") + ": No such file or directory (os error 2)");
    EXPECT_EQ(read_handoff_file({{"handoff", at("proj")}}).error(), "read " + at("proj") + ": Is a directory (os error 21)");
}

TEST_F(HandoffFile, PackStaysAPlainName) {
    // The pack becomes part of a file name, so a slash or ".." could lead out of the hand-off
    // folder. The last text holds a JSON escape, and its NUL appears only after decoding, so the
    // check has to look at the decoded value.
    for (const char* pack : {"../escape", "a/b", "..", "sub\\u0000x"}) {
        Result<ConvertJob> job = read(R"({"pack":")" + std::string(pack) + "\"," + kGrid + "}");
        ASSERT_FALSE(job) << pack;
        EXPECT_EQ(job.error(), R"(handoff pack must not hold "/", ".." or NUL)");
    }
    Result<ConvertJob> job = read(R"({"pack":"../escape",)" + kGrid + "}", {{"blo", "given.blo"}});
    ASSERT_TRUE(job) << "with an archive given, the pack only names the category";
    EXPECT_EQ(job->sprite.category, "../escape");
    // A single dot is allowed; just two in a row are refused.
    job = read(R"({"pack":"weapons.v2",)" + kGrid + "}");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->blo_path, at("proj/out/o_weapons.v2.blo"));
}

TEST_F(HandoffFile, OversizedFileIsRefused) {
    // One byte over the limit. Spaces are legal JSON whitespace, so a reader that let the size
    // pass would report the end of the input instead.
    std::string path = write(std::string(kMaxHandoffFileSize + 1, ' '));
    Result<ConvertJob> job = read_handoff_file({{"handoff", path}});
    ASSERT_FALSE(job);
    // Compares just the start, which leaves the wording of the limit itself free.
    EXPECT_THAT(job.error(), testing::StartsWith("read " + path + ": file is larger than "));
}

// ---- JSON syntax -----------------------------------------------------------------------------------------

TEST(JsonSyntax, FirstErrorWithItsPosition) {
    struct Case {
        std::string text;
        std::string description;  // empty: valid
        uint64_t line = 0, column = 0;
    };
    // At the end of the input the position is that of the last character read: "[1," gives column
    // 3. Otherwise it is the character that broke the rule, so the G in the hex escape is column
    // 6. A lone leading surrogate is noticed one character later, at the x in column 8, but a lone
    // trailing one at its own last digit, in column 7. Of the 200 brackets 128 are accepted and
    // number 129 fails.
    std::vector<Case> cases{
        {R"({"a":[1,2.5e-3,-0,true,false,null,"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"],"b":{}})", ""},
        {" \t\r\n[] \n", ""},
        {"", "EOF while parsing a value", 1, 0},
        {"   \n  ", "EOF while parsing a value", 2, 2},
        {"{", "EOF while parsing an object", 1, 1},
        {"[1", "EOF while parsing a list", 1, 2},
        {"[1,", "EOF while parsing a list", 1, 3},
        {"\"abc", "EOF while parsing a string", 1, 4},
        {"x", "expected value", 1, 1},
        {"[1,]", "trailing comma", 1, 4},
        {"{\"a\":1,}", "trailing comma", 1, 8},
        {"{} x", "trailing characters", 1, 4},
        {"{1:2}", "key must be a string", 1, 2},
        {"{\"a\" 1}", "expected `:`", 1, 6},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {"tru", "EOF while parsing a value", 1, 3},
        {"trux", "expected ident", 1, 4},
        {"01", "invalid number", 1, 2},
        {"-x", "invalid number", 1, 2},
        {"1.", "EOF while parsing a value", 1, 2},
        {"1.e5", "invalid number", 1, 3},
        {"1e400", "number out of range", 1, 5},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"\\x\"", "invalid escape", 1, 3},
        {"\"\\u12G4\"", "invalid escape", 1, 6},
        {"\"\\ud800x\"", "lone leading surrogate in hex escape", 1, 8},
        {"\"\\udc00\"", "invalid unicode code point", 1, 7},
        {std::string(200, '['), "recursion limit exceeded", 1, 129},
    };
    for (const Case& c : cases) {
        std::optional<JsonSyntaxError> error = find_json_syntax_error(c.text);
        if (c.description.empty()) {
            // The message is built only when the check fails, so `error` is read only when it
            // holds something.
            EXPECT_FALSE(error) << c.text << ": " << error->description;
            continue;
        }
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->description, c.description) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->column, c.column) << c.text;
    }
}

TEST(JsonSyntax, DeepNestingEndsWithoutRecursion) {
    // About a million open brackets. A parser that called itself once for each could run out of
    // stack, while one that stops at its limit gives the same answer as for 200.
    std::string deep(1 << 20, '[');
    std::optional<JsonSyntaxError> error = find_json_syntax_error(deep);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "recursion limit exceeded");
}

// ---- findings in the converter's words ---------------------------------------------------------------------

TEST(FindingText, DebugFormEscapes) {
    using formats::Finding;
    using formats::Severity;
    // No findings still print as an empty list.
    EXPECT_EQ(fmt_findings_debug({}), "[]");
    EXPECT_EQ(fmt_findings_debug({Finding{"C10", Severity::Crash, "BLO shorter"},
                                  Finding{"F4", Severity::Fidelity, "entries not sorted"}}),
              R"([Finding { rule: "C10", severity: Crash, message: "BLO shorter" }, )"
              R"(Finding { rule: "F4", severity: Fidelity, message: "entries not sorted" }])");
    struct Case {
        std::string message, escaped;
    };
    std::vector<Case> cases{
        {"say \"hi\" \\ it's", R"(say \"hi\" \\ it's)"},
        {std::string("t\tr\rn\nz\0", 8), R"(t\tr\rn\nz\0)"},
        {"\x07\x7f", R"(\u{7}\u{7f})"},
        {"a\xe2\x80\x94" "b", "a\xe2\x80\x94" "b"},        // an em dash stays
        {"e\xcc\x81", R"(e\u{301})"},                      // a combining accent is Grapheme_Extend
        {"\xe2\x80\x8b|\xc2\xa0|\xe2\x80\xa8", R"(\u{200b}|\u{a0}|\u{2028})"},
        {"\xee\x80\x80", R"(\u{e000})"},                    // private use
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt_finding_debug(Finding{"V1", Severity::Visual, c.message}),
                  "Finding { rule: \"V1\", severity: Visual, message: \"" + c.escaped + "\" }")
            << c.message;
    }
}

TEST(FindingText, WorstSeverityOverArchiveAndEntries) {
    using formats::Finding;
    using formats::Severity;
    formats::BloLintReport report;
    // No findings means no severity at all, not the mildest one; an entry without findings does
    // not change that.
    EXPECT_EQ(worst_severity(report), std::nullopt);
    report.entries.push_back({"a.zpk", {}});
    EXPECT_EQ(worst_severity(report), std::nullopt);
    report.findings.push_back(Finding{"F4", Severity::Fidelity, "order"});
    EXPECT_EQ(worst_severity(report), Severity::Fidelity);
    // The finding inside an entry outranks the archive's own, and the milder one listed after it
    // does not bring the result down again.
    report.entries.push_back({"b.zpk", {Finding{"C2", Severity::Crash, "short"}, Finding{"F1", Severity::Info, "x"}}});
    EXPECT_EQ(worst_severity(report), Severity::Crash);
}

}  // namespace
