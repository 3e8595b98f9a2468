// The lint and conversion commands through the command table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/command_table.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "formats/blo.h"
#include "shell/dispatcher.h"
#include "test_support.h"
#include "../support/command_call.h"

namespace morvask::formats {
namespace {

using testing::TempDir;

// Gives each test its own temporary folder and runs commands by name through a command table.
// Between two calls in a test, state passes through the files in that folder.
class LintCommands : public ::testing::Test {
protected:
    // Registers the lint commands in a new table for each call, so when a test converts twice, the
    // second run learns of the first from the archive on disk and not from the table.
    shell::Answer call(const std::string& name, const Json& args) {
        shell::CommandTable table;
        app::add_lint_commands(table);
        return morvask::testing::call_command(table, name, args);
    }
    // A failed write is recorded by EXPECT_TRUE but does not stop the test; the path is returned
    // either way.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(write_file_atomically(path, bytes).ok());
        return path;
    }
    // Error answers hold a JSON string, so the expected text goes through the same dump and gets
    // its quotes and backslashes escaped alike.
    static std::string error_text(const std::string& text) { return Json(text).dump(); }

    // An 8-bit bottom-up BMP of 4x2 pixels, two 2x2 cells, a pixel 3 in the first.
    static Bytes sheet_bmp() {
        ByteWriter out;
        out.append(std::string_view("BM"));
        // The file size field stays 0; the conversions below succeed without it.
        out.u32_le(0);
        out.u32_le(0);
        // Pixels start after the 14-byte file header, the 40-byte info header and 256 palette
        // entries of 4 bytes, at 1078.
        out.u32_le(54 + 1024);
        out.u32_le(40);
        out.u32_le(4);
        out.i32_le(2);
        out.u16_le(1);
        out.u16_le(8);
        // 24 zeros complete the 40-byte info header, 16 bytes of which are written above; the
        // other 1024 make an all-black palette.
        out.zeros(24 + 1024);
        // Four-byte rows need no padding. The bottom row is stored first, so the 3 lies in the top
        // row at x = 1, inside the left cell.
        out.append(ByteView(Bytes{0, 0, 0, 0, 0, 3, 0, 0}));
        return out.take();
    }

    Json convert_args(const std::string& input, const std::string& output) {
        // One row of two 2x2 frames asks for a 4x2 image, which is what sheet_bmp gives. Tests
        // change or erase single keys to provoke one refusal at a time.
        return {{"inputPath", input},   {"outputPath", output}, {"frameWidth", 2},  {"frameHeight", 2},
                {"rows", 1},            {"columns", 2},         {"animationTime", 100}, {"ySortAdjust", 0},
                {"category", "trees"},  {"description", ""},    {"noCompression", false}};
    }

    TempDir dir;
};

TEST_F(LintCommands, LintFilesByPath) {
    const std::string empty = write("empty.blo", {});
    EXPECT_EQ(call("lint_blo_file", {{"path", empty}, {"strict", true}}).json,
              R"({"findings":[{"rule":"C10","severity":"crash","message":"BLO shorter than 8-byte directory header"}],)"
              R"("entries":[],"entry_count":0,"zpk_entry_count":0})");
    // Neither command looks at the kind of file it is given.
    EXPECT_EQ(call("lint_zpk_file", {{"path", empty}, {"strict", false}, {"authoredFlags", nullptr}}).json,
              R"([{"rule":"C2","severity":"crash","message":"file shorter than the 2-byte version field"}])");
    // 300 does not fit in 8 bits, yet linting accepts it; the conversion below refuses the same
    // value.
    EXPECT_EQ(call("lint_zpk_file", {{"path", empty}, {"strict", false}, {"authoredFlags", 300}}).kind,
              shell::AnswerKind::json);

    const std::string missing = dir.file("missing.zpk");
    for (const char* command : {"lint_blo_file", "lint_zpk_file"}) {
        const shell::Answer answer = call(command, {{"path", missing}, {"strict", true}});
        EXPECT_EQ(answer.kind, shell::AnswerKind::error) << command;
        EXPECT_EQ(answer.json, error_text("Failed to read file: " + os_error_text(ENOENT))) << command;
    }
}

TEST_F(LintCommands, ConvertCreatesThenUpdatesTheEntry) {
    const std::string input = write("tree.bmp", sheet_bmp());
    const std::string output = dir.file("objects.blo");
    EXPECT_EQ(call("convert_bmp_to_zpk", convert_args(input, output)).json,
              Json("Created BLO file 'objects.blo' with ZPK entry 'tree.zpk'").dump());
    // Null for an optional key has to act like leaving the key out, so this second call succeeds
    // and takes the update path.
    Json args = convert_args(input, output);
    for (const char* key : {"lightCount", "shadowCount", "blitMode", "sortTransform", "version", "authoredFlags"})
        args[key] = nullptr;
    EXPECT_EQ(call("convert_bmp_to_zpk", args).json,
              Json("Updated BLO file 'objects.blo' with ZPK entry 'tree.zpk'").dump());
    Result<BloArchive> archive = read_blo_file(output);
    ASSERT_TRUE(archive.ok());
    // Still one entry after two conversions: the second replaced the first instead of adding a
    // duplicate name.
    ASSERT_EQ(archive->entries.size(), 1u);
    EXPECT_EQ(archive->entries[0].name, "tree.zpk");
    EXPECT_EQ(call("lint_blo_file", {{"path", output}, {"strict", true}, {"authoredFlags", 0}}).json,
              R"({"findings":[],"entries":[],"entry_count":1,"zpk_entry_count":1})");
}

TEST_F(LintCommands, ConvertRefusesWithoutTouchingTheArchive) {
    const std::string output = dir.file("objects.blo");
    shell::Answer missing = call("convert_bmp_to_zpk", convert_args(dir.file("none.bmp"), output));
    EXPECT_EQ(missing.json, error_text("Input file does not exist: " + dir.file("none.bmp")));

    const std::string input = write("tree.bmp", sheet_bmp());
    Json wrong = convert_args(input, output);
    // Three columns of width 2 need 6 pixels, while the sheet is 4 wide.
    wrong["columns"] = 3;
    EXPECT_EQ(call("convert_bmp_to_zpk", wrong).json, error_text("Image dimensions (4x2) don't match expected (6x2)"));
    // This must come before the write below, which creates the same path by hand.
    EXPECT_FALSE(std::filesystem::exists(output));

    write("objects.blo", {1, 2, 3});
    EXPECT_EQ(call("convert_bmp_to_zpk", convert_args(input, output)).json,
              error_text("Failed to add ZPK to BLO: BLO file too small"));

    Json too_wide = convert_args(input, output);
    too_wide["authoredFlags"] = 300;
    EXPECT_EQ(call("convert_bmp_to_zpk", too_wide).kind, shell::AnswerKind::error);
    Json no_sort = convert_args(input, output);
    // Unlike the keys set to null in the update test, ySortAdjust is required.
    no_sort.erase("ySortAdjust");
    EXPECT_EQ(call("convert_bmp_to_zpk", no_sort).kind, shell::AnswerKind::error);
}

}  // namespace
TEST_F(LintCommands, ConvertRefusesSpriteNamesTheArchiveWouldNotStoreAsGiven) {
    struct Case {
        std::string file, error;
    };
    // The first stem has 32 characters, and ".zpk" brings it to 36 bytes, over the limit of 31.
    // "...bmp" has the stem "..", and a backslash is an ordinary character in a POSIX file name,
    // so all three inputs can be created.
    const std::vector<Case> cases = {
        {"a_sheet_name_far_too_long_for_it.bmp",
         "Invalid sprite name 'a_sheet_name_far_too_long_for_it': 'a_sheet_name_far_too_long_for_it.zpk' takes 36 "
         "bytes, the archive's name field holds at most 31"},
        {"...bmp", "Invalid sprite name '..': it must not contain '/', '\\' or '..'"},
        {"a\\b.bmp", "Invalid sprite name 'a\\b': it must not contain '/', '\\' or '..'"},
    };
    const std::string output = dir.file("out.blo");
    for (const Case& c : cases) {
        const std::string input = write(c.file, sheet_bmp());
        const shell::Answer answer = call("convert_bmp_to_zpk", convert_args(input, output));
        EXPECT_EQ(answer.kind, shell::AnswerKind::error) << c.file;
        EXPECT_EQ(answer.json, error_text(c.error)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.file;
    }
}

TEST_F(LintCommands, DevicesAndFifosAreRefusedWithoutReading) {
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO without a writer blocks and /dev/zero never ends, so a command that read
    // before checking the file type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        for (const char* command : {"lint_blo_file", "lint_zpk_file"}) {
            const shell::Answer answer = call(command, {{"path", path}, {"strict", true}});
            EXPECT_EQ(answer.json, error_text("Failed to read file: not a regular file")) << command << " " << path;
        }
    }
}

}  // namespace morvask::formats
