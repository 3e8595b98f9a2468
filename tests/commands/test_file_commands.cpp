// General file commands over small folder trees built in a private temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/command_table.h"
#include "base/os_error.h"
#include "commands/file_commands.h"
#include "shell/dispatcher.h"
#include "../support/command_call.h"

using namespace morvask;
using namespace morvask::commands;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder, made before the body and removed after it, so no test sees
// another's files. The helpers take names relative to `root_` and mostly return full paths, the
// form the commands expect.
class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-files-XXXXXX").string();
        // `mkdtemp` overwrites the X characters in place, so it needs a writable buffer, and
        // `pattern` names the real folder only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // Removing entries needs the owner's rights on the folder that holds them, so these are
        // added back to the root first. The error_code overloads keep a failed cleanup from
        // throwing.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // Only builds the name and creates nothing, so it also serves for paths that must be missing.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Creates missing parent folders, then writes the file from scratch, so a second call with the
    // same name replaces the content. The stream is a temporary that closes at the end of its
    // statement, so the data is written out before the path is returned.
    std::string file(const std::string& relative, const std::string& content = "x") const {
        fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // A folder that already exists is not an error, so tests may call this for a path made
    // earlier.
    std::string folder(const std::string& relative) const {
        fs::create_directories(root_ / relative);
        return path(relative);
    }

    // A file that cannot be opened reads as an empty string, just like an empty file. Where the
    // difference matters, check that the file exists as well.
    static std::string content(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Names in a folder, to see that no temporary file was left behind.
    std::vector<std::string> names_in(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_ / relative)) names.push_back(e.path().filename().string());
        // `directory_iterator` gives entries in no fixed order, so they are sorted to make exact
        // comparisons possible.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
};

// ---- single files ----------------------------------------------------------------------

TEST_F(FileTree, DeleteFileRemovesFilesAndAcceptsMissingOnes) {
    std::string f = file("a.txt");
    EXPECT_TRUE(delete_file(f));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_TRUE(delete_file(f)) << "deleting a missing file succeeds";

    // A link that leads nowhere is still something to delete.
    fs::create_symlink(path("nowhere"), path("dangling"));
    EXPECT_TRUE(delete_file(path("dangling")));
    // `symlink_status` looks at the link itself. `fs::exists` would follow it and answer false
    // even if the dangling link were still there.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path("dangling"))));

    Result<void> on_folder = delete_file(folder("sub"));
    ASSERT_FALSE(on_folder);
    EXPECT_EQ(on_folder.error(), os_error_text(EISDIR)) << "the cause alone, no prefix";
    EXPECT_TRUE(fs::is_directory(path("sub")));
}

TEST_F(FileTree, FileExistsForFilesAndFolders) {
    EXPECT_TRUE(file_exists(file("a.txt")));
    EXPECT_TRUE(file_exists(folder("sub")));
    EXPECT_FALSE(file_exists(path("missing")));
}

TEST_F(FileTree, ReadsWholeFilesAsBytesAndBase64) {
    struct Case {
        std::string content, base64;
    };
    // Lengths of 3, 1, 0 and 2 bytes reach each form of padding: QUJD has none, QQ== has two signs
    // and AP8= has one. The explicit length 2 keeps the leading zero byte in the string.
    for (const Case& c : std::vector<Case>{{"ABC", "QUJD"}, {"A", "QQ=="}, {"", ""}, {std::string("\0\xff", 2), "AP8="}}) {
        std::string f = file("f.bin", c.content);
        Result<Bytes> bytes = read_file_bytes(f);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.content);
        Result<Base64File> encoded = read_file_base64(f);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->data, c.base64);
    }
    EXPECT_EQ(read_file_bytes(path("missing")).error(), "Failed to read file: " + os_error_text(ENOENT));
    EXPECT_EQ(read_file_base64(path("missing")).error(), "Failed to read file: " + os_error_text(ENOENT));
    EXPECT_EQ(read_file_bytes(folder("sub")).error(), "Failed to read file: " + os_error_text(EISDIR));
}

TEST_F(FileTree, WriteFileBase64CreatesAndReplaces) {
    std::string f = path("out.bin");
    ASSERT_TRUE(write_file_base64(f, "QUJD"));
    EXPECT_EQ(content(f), "ABC");
    // One byte replaces three, so any tail left over from the earlier content would show.
    ASSERT_TRUE(write_file_base64(f, "QQ=="));
    EXPECT_EQ(content(f), "A") << "the whole content is replaced";
    ASSERT_TRUE(write_file_base64(f, ""));
    EXPECT_EQ(content(f), "");
    EXPECT_THAT(names_in(""), ElementsAre("out.bin")) << "no temporary file is left";
}

TEST_F(FileTree, BadBase64LeavesTheTargetUntouched) {
    std::string existing = file("keep.bin", "original");
    // Each entry breaks the encoding in its own way: too short, padding before the end, a trailing
    // newline, unused bits that are not zero, one symbol with three signs, and a space inside.
    // QR== would give the same byte as QQ==, but the four bits left over from R are 0001 and not
    // 0000.
    for (const char* bad : {"QUJ", "QU=D", "QUJD\n", "QR==", "Q===", "QUJD QUJD"}) {
        Result<void> r = write_file_base64(existing, bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_THAT(r.error(), StartsWith("Failed to decode base64: "));
        EXPECT_GT(r.error().size(), std::string("Failed to decode base64: ").size()) << "a cause follows";
        EXPECT_EQ(content(existing), "original") << bad;
        // The same input with a target that does not exist: decoding has to fail before any file
        // is created.
        EXPECT_FALSE(write_file_base64(path("new.bin"), bad));
        EXPECT_FALSE(fs::exists(path("new.bin"))) << bad;
    }
    EXPECT_THAT(names_in(""), ElementsAre("keep.bin"));
}

TEST_F(FileTree, FailedWritesLeaveFilesAsTheyWere) {
    Result<void> no_folder = write_file_base64(path("missing/out.bin"), "QUJD");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "Failed to write file: " + os_error_text(ENOENT)) << "folders are not created";

    // The folder gets a file inside, so the checks below can show that a refused write neither
    // replaced the folder nor touched what it holds.
    folder("sub");
    file("sub/inner.txt", "inner");
    Result<void> onto_folder = write_file_base64(path("sub"), "QUJD");
    ASSERT_FALSE(onto_folder);
    EXPECT_THAT(onto_folder.error(), StartsWith("Failed to write file: "));
    EXPECT_EQ(content(path("sub/inner.txt")), "inner");
    EXPECT_THAT(names_in(""), ElementsAre("sub"));

    if (::geteuid() != 0) {  // root writes through any permission bit
        std::string locked = file("locked.bin", "locked");
        // Only the file loses its write permission; the folder stays writable. Renaming a new file
        // over this one would therefore succeed, so the refusal has to come from the permissions
        // of the file itself.
        fs::permissions(locked, fs::perms::owner_read);
        Result<void> r = write_file_base64(locked, "QUJD");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Failed to write file: " + os_error_text(EACCES));
        EXPECT_EQ(content(locked), "locked");
    }
}

TEST_F(FileTree, ReplacingKeepsTheModeAndWritesThroughLinks) {
    std::string f = file("script.sh", "old");
    // The execute bits matter here: a newly created ordinary file does not normally get them, so a
    // replacement that failed to carry the mode over would be noticed.
    fs::permissions(f, fs::perms(0750));
    ASSERT_TRUE(write_file_base64(f, "QUJD"));
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::mask, fs::perms(0750));

    std::string target = file("data/real.bin", "old");
    // A relative link target is resolved from the folder that holds the link, here the root, and
    // not from the working directory.
    fs::create_symlink("data/real.bin", path("link.bin"));
    ASSERT_TRUE(write_file_base64(path("link.bin"), "QUJD"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link.bin")))) << "the link stays a link";
    EXPECT_EQ(content(target), "ABC");
    // Looks in the target's folder, since a temporary file left behind could be there and not
    // beside the link.
    EXPECT_THAT(names_in("data"), ElementsAre("real.bin"));
}

// ---- listings and walks ------------------------------------------------------------------

TEST(FileNames, ExtensionRules) {
    struct Case {
        std::string name;
        std::optional<std::string> extension;
    };
    // No extension (nullopt) and an empty one (a name ending in a dot) are different answers. A
    // leading dot does not begin an extension, so .profile has none while .a.b has b.
    for (const Case& c : std::vector<Case>{{"map.png", "png"},
                                           {"a.tar.gz", "gz"},
                                           {"notes", std::nullopt},
                                           {".profile", std::nullopt},
                                           {".a.b", "b"},
                                           {".", std::nullopt},
                                           {"..", std::nullopt},
                                           {"a.", ""}}) {
        EXPECT_EQ(file_name_extension(c.name), c.extension) << c.name;
    }
}

TEST(FileNames, StableLowercasedOrder) {
    std::vector<std::string> names{"b.cfg", "A.cfg", "a.cfg"};
    // A.cfg and a.cfg are equal once lowercased, so a stable sort keeps them in input order: A
    // first in this list, a first in the next.
    sort_lowercased(names);
    EXPECT_THAT(names, ElementsAre("A.cfg", "a.cfg", "b.cfg"));

    names = {"a.cfg", "b.cfg", "A.cfg", "\xc3\x89.cfg", "e.cfg", "ab.cfg"};  // É lower-cases to é, after every ASCII letter
    sort_lowercased(names);
    EXPECT_THAT(names, ElementsAre("a.cfg", "A.cfg", "ab.cfg", "b.cfg", "e.cfg", "\xc3\x89.cfg"));
}

TEST_F(FileTree, FindFilesRecursiveDepthLimits) {
    file("top.cfg");
    file("d1/one.cfg");
    file("d1/d2/two.cfg");
    file("d1/d2/d3/three.cfg");
    file("d1/d2/d3/d4/four.cfg");
    struct Case {
        std::optional<uint32_t> depth;
        std::vector<std::string> found;
    };
    // Depth counts folders below the starting one, so 0 sees only top.cfg. No depth gives the same
    // result as 3, which leaves out four.cfg, four folders down. Results are ordered by whole
    // path, so d1/d2/d3/three.cfg comes before d1/d2/two.cfg.
    std::vector<Case> cases{
        {0, {"top.cfg"}},
        {1, {"d1/one.cfg", "top.cfg"}},
        {std::nullopt, {"d1/d2/d3/three.cfg", "d1/d2/two.cfg", "d1/one.cfg", "top.cfg"}},
        {3, {"d1/d2/d3/three.cfg", "d1/d2/two.cfg", "d1/one.cfg", "top.cfg"}},
        {std::numeric_limits<uint32_t>::max(),
         {"d1/d2/d3/d4/four.cfg", "d1/d2/d3/three.cfg", "d1/d2/two.cfg", "d1/one.cfg", "top.cfg"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const auto& rel : c.found) expected.push_back(path(rel));
        EXPECT_EQ(find_files_recursive(root_.string(), "cfg", c.depth), expected)
            << (c.depth ? std::to_string(*c.depth) : "default");
    }
}

TEST_F(FileTree, ExtensionMatchingAndCase) {
    // Two real matches, then four near misses: a longer extension, a name with no dot, a name
    // whose only dot leads it, and a folder with a matching name.
    file("a.cfg");
    file("B.Cfg");
    file("c.cfgx");
    file("cfg");
    file(".cfg");
    folder("dir.cfg");
    EXPECT_EQ(find_files_recursive(root_.string(), "CFG", std::nullopt),
              (std::vector<std::string>{path("a.cfg"), path("B.Cfg")}));
    EXPECT_TRUE(find_files_recursive(root_.string(), ".cfg", std::nullopt).empty()) << "dots are not removed";

    // The scan drops leading dots from the requested extension, even two of them, and ignores
    // case, so all four spellings must give the same list. `find_files_recursive` above drops
    // none.
    for (const char* ext : {".cfg", "CFG", "..cfg", "cfg"}) {
        auto scanned = scan_directory_for_files(root_.string(), ext);
        ASSERT_TRUE(scanned) << ext;
        EXPECT_EQ(*scanned, (std::vector<FileEntry>{{"a.cfg", path("a.cfg")}, {"B.Cfg", path("B.Cfg")}})) << ext;
    }
}

TEST_F(FileTree, MissingFoldersAndFiles) {
    std::string f = file("plain.cfg");
    // The recursive search and the plain listing treat a missing path, or a file given as a
    // folder, as having no entries. The scan reports an error instead, with a different message
    // for each case.
    for (const std::string& where : {path("missing"), f}) {
        EXPECT_TRUE(find_files_recursive(where, "cfg", std::nullopt).empty()) << where;
        auto listed = list_directory_files(where, "");
        ASSERT_TRUE(listed) << where;
        EXPECT_TRUE(listed->empty());
    }
    EXPECT_EQ(scan_directory_for_files(path("missing"), "cfg").error(), "Directory does not exist: " + path("missing"));
    EXPECT_EQ(scan_directory_for_files(f, "cfg").error(), "Path is not a directory: " + f);
}

TEST_F(FileTree, ScanHasNoDepthLimitAndSortsByNameOnly) {
    // Six folders down, well past the three levels at which `find_files_recursive` stops by
    // default.
    file("z/y/x/w/v/u/deep.blo");
    file("b/a.blo");
    file("A.BLO");
    file("c.blo");
    file("c.bmp");
    auto scanned = scan_directory_for_files(root_.string(), "blo");
    ASSERT_TRUE(scanned);
    std::vector<std::string> names;
    for (const auto& e : *scanned) names.push_back(e.name);
    // A.BLO and a.blo compare equal by lowercased name, and the order in which a walk meets them
    // is not fixed, so either may come first. The folder plays no part in the order: deep.blo is
    // last by its name.
    ASSERT_THAT(names, ElementsAre(::testing::AnyOf("A.BLO", "a.blo"), ::testing::AnyOf("A.BLO", "a.blo"), "c.blo",
                                   "deep.blo"));
    EXPECT_EQ(scanned->back().path, path("z/y/x/w/v/u/deep.blo"));
}

TEST_F(FileTree, WalksStopAtTheirDepthAndEntryLimits) {
    file("a/b/c/deep.cfg");
    file("top.cfg");
    // The first number caps the depth and the second the entries. The cap of 1 wins over the
    // requested depth of 10, so deep.cfg, three folders down, is not reached.
    const WalkLimits shallow{1, 1000};
    EXPECT_THAT(find_files_recursive(root_.string(), "cfg", 10, shallow), ElementsAre(path("top.cfg")));
    auto scanned = scan_directory_for_files(root_.string(), "cfg", shallow);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->size(), 1u);

    for (int i = 0; i < 5; ++i) file("many/" + std::to_string(i) + ".cfg");
    // Five files against a cap of four entries. The search returns what it has found so far, while
    // the scan fails, so its caller cannot take a partial list for a complete one.
    const WalkLimits few{32, 4};
    EXPECT_LE(find_files_recursive(path("many"), "cfg", 3, few).size(), 4u) << "answers what it found";
    auto cut = scan_directory_for_files(path("many"), "cfg", few);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "Failed to read directory: the scan stopped after 4 entries; choose a smaller folder");
}

TEST_F(FileTree, DevicesAndFifosAreRefusedWithoutReading) {
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end. If the file type
    // were not checked before reading, this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    for (const std::string& p : {std::string("/dev/zero"), path("fifo")}) {
        auto read = read_file_bytes(p);
        ASSERT_FALSE(read) << p;
        EXPECT_EQ(read.error(), "Failed to read file: not a regular file");
    }
}

TEST_F(FileTree, ListDirectoryFilesMatchesExtensionPrefix) {
    file("x.mc0");
    file("y.MC1");
    file("z.mcx");
    file("readme");
    file("a.lvl");
    // One match lies in a subfolder and the next is itself a folder. Neither may appear in the
    // listings, which cover only files directly in the given folder.
    file("sub/w.mc2");
    folder("dir.mc3");
    // The extension only has to begin with the given text, in either case: mc matches mc0, MC1 and
    // mcx.
    EXPECT_THAT(*list_directory_files(root_.string(), "mc"), ElementsAre("x.mc0", "y.MC1", "z.mcx"));
    EXPECT_THAT(*list_directory_files(root_.string(), "MC1"), ElementsAre("y.MC1"));
    // An empty prefix matches every extension, but a file must have one: readme stays out.
    EXPECT_THAT(*list_directory_files(root_.string(), ""), ElementsAre("a.lvl", "x.mc0", "y.MC1", "z.mcx"));

    if (::geteuid() != 0) {
        std::string closed = folder("closed");
        // Without any permission bits the folder cannot be listed by its owner. Root is not held
        // back by them, so the block is skipped for root.
        fs::permissions(closed, fs::perms::none);
        Result<std::vector<std::string>> r = list_directory_files(closed, "");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Failed to read directory: " + os_error_text(EACCES));
        EXPECT_EQ(scan_directory_for_files(closed, "").error(), "Failed to read directory: " + os_error_text(EACCES));
        // Below the given folder, a folder that cannot be listed is skipped without a word.
        EXPECT_TRUE(scan_directory_for_files(root_.string(), "mc0"));
        // The rights must be given back before the test ends: `TearDown` restores them on the root
        // alone and could not list this folder to remove it.
        fs::permissions(closed, fs::perms::owner_all);
    }
}

TEST_F(FileTree, WalksFollowLinksButEndOnLoops) {
    file("a.cfg");
    file("sub/b.cfg");
    // The search below runs with the largest possible depth, so the depth argument does not end
    // this loop; the walk has to notice that it is back in a folder it is still inside.
    fs::create_directory_symlink(root_, path("sub/back"));  // leads to an ancestor
    fs::create_directory_symlink(path("sub"), path("alias"));
    // A symbolic link may be created before its target exists, which is how two links can lead to
    // each other. Following either one ends in an error, and the walk must carry on past it.
    fs::create_directory_symlink(path("loop2"), path("loop1"));
    fs::create_directory_symlink(path("loop1"), path("loop2"));  // a pair of links that lead to each other

    // b.cfg is expected twice, once by its own path and once through `alias`. Only a link back to
    // a folder on the current path is cut off; skipping every folder seen before would lose one of
    // the two.
    std::vector<std::string> expected{path("a.cfg"), path("alias/b.cfg"), path("sub/b.cfg")};
    EXPECT_EQ(find_files_recursive(root_.string(), "cfg", std::numeric_limits<uint32_t>::max()), expected);
    auto scanned = scan_directory_for_files(root_.string(), "cfg");
    ASSERT_TRUE(scanned);
    std::vector<std::string> paths;
    for (const auto& e : *scanned) paths.push_back(e.path);
    // The scan orders by name only and both b.cfg entries share theirs, so the paths are sorted
    // here before they are compared with the expected list.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected);
}

// ---- free names ----------------------------------------------------------------------------

TEST_F(FileTree, FindAvailableFilenameNumbering) {
    struct Case {
        std::string base;
        std::vector<std::string> taken;
        std::string answer;
    };
    // Numbers 1 to 9 are tried before letters. With all nine and the letter a taken, the next free
    // name is map_b.png.
    std::vector<std::string> v1_to_v9_and_a;
    for (int i = 1; i <= 9; ++i) v1_to_v9_and_a.push_back("m/map_v" + std::to_string(i) + ".png");
    v1_to_v9_and_a.push_back("m/map_a.png");
    v1_to_v9_and_a.push_back("m/map.png");
    // The suffix goes before the last extension only, so a.tar.gz becomes a.tar_v1.gz. A name
    // without an extension, including .profile, gets it at the end.
    std::vector<Case> cases{
        {"m/tex.png", {"m/tex.png", "m/tex_v1.png", "m/tex_v2.png"}, "m/tex_v3.png"},
        {"m/map.png", v1_to_v9_and_a, "m/map_b.png"},
        {"m/free.png", {}, "m/free.png"},
        {"m/notes", {"m/notes"}, "m/notes_v1"},
        {"m/a.tar.gz", {"m/a.tar.gz"}, "m/a.tar_v1.gz"},
        {"m/.profile", {"m/.profile"}, "m/.profile_v1"},
    };
    for (const Case& c : cases) {
        // Empties the folder in each round, so names taken by one case cannot change the answer of
        // the next.
        fs::remove_all(root_ / "m");
        folder("m");
        for (const auto& t : c.taken) file(t);
        Result<std::string> r = find_available_filename(path(c.base));
        ASSERT_TRUE(r) << c.base;
        EXPECT_EQ(*r, path(c.answer)) << c.base;
    }

    folder("dir");
    // The trailing slash is ignored: the answer is dir_v1 beside the folder, not a name inside it.
    EXPECT_EQ(*find_available_filename(path("dir") + "/"), path("dir_v1")) << "a folder is a name too";
}

TEST_F(FileTree, FindAvailableFilenameFailures) {
    folder("m");
    file("m/full.txt");
    // Together with the base name, nine numbers and 26 letters fill 1 + 9 + 26 = 36 names, which
    // leaves the search nothing to offer.
    for (int i = 1; i <= 9; ++i) file("m/full_v" + std::to_string(i) + ".txt");
    for (char c = 'a'; c <= 'z'; ++c) file(std::string("m/full_") + c + ".txt");
    EXPECT_EQ(find_available_filename(path("m/full.txt")).error(),
              "Could not find available filename - too many versions exist");
    // None of these paths ends in a name that a suffix could be added to, so they are refused
    // before any numbering.
    for (const std::string& nameless : {path("m/.."), path("m/."), std::string("/")})
        EXPECT_EQ(find_available_filename(nameless).error(), "Invalid filename") << nameless;
}

// ---- the file manager ------------------------------------------------------------------------

TEST_F(FileTree, FileManagerOpensTheContainingFolder) {
    std::string lvl = file("games/x.lvl");
    EXPECT_THAT(file_manager_arguments(lvl), ElementsAre("xdg-open", path("games")));
    // A folder is opened itself, whereas a file leads to the folder that holds it.
    EXPECT_THAT(file_manager_arguments(path("games")), ElementsAre("xdg-open", path("games")));

    EXPECT_EQ(open_in_file_manager(path("nothing/here.lvl")).error(), "Path does not exist: " + path("nothing/here.lvl"));
    // The second argument replaces the program to start, so both failure and success can be tested
    // without opening a window. A program that is missing is reported to the caller as ENOENT.
    EXPECT_EQ(open_in_file_manager(lvl, path("no-such-program")).error(),
              "Failed to open file manager: " + os_error_text(ENOENT));
    EXPECT_TRUE(open_in_file_manager(lvl, "true")) << "started, not waited for";
}

TEST(FileManager, RelativePathsBecomeAbsolute) {
    // A name that starts with "-" must not read as an option of the handler.
    std::vector<std::string> args = file_manager_arguments("-rf");
    // The size check is fatal because the next line reads `args[1]`, which would be out of bounds
    // in a shorter list.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(fs::path(args[1]).is_absolute()) << args[1];
}

// ---- through the command table ------------------------------------------------------------------

class FileCommandCalls : public FileTree {
protected:
    // Registers the commands in a new table for every call, so nothing but the files on disk
    // carries over from one call to the next.
    shell::Answer call(const std::string& name, const Json& args) {
        shell::CommandTable table;
        app::add_file_commands(table);
        return morvask::testing::call_command(table, name, args);
    }
};

TEST_F(FileCommandCalls, AnswersAsTheCommandTableSays) {
    std::string f = file("a.cfg", "ABC");
    file("sub/B.cfg");

    shell::Answer bytes = call("read_file_bytes", {{"path", f}});
    // File content comes back under its own answer kind, in `bytes`, and not as JSON text.
    EXPECT_EQ(bytes.kind, shell::AnswerKind::bytes);
    EXPECT_EQ(std::string(bytes.bytes.begin(), bytes.bytes.end()), "ABC");

    EXPECT_EQ(call("read_file_base64", {{"path", f}}).json, R"({"data":"QUJD"})");
    EXPECT_EQ(call("file_exists", {{"path", f}}).json, "true");
    // The expected text is built with `Json` and dumped, so that paths are escaped and keys
    // ordered just as in the answer.
    EXPECT_EQ(call("scan_directory_for_files", {{"directory", root_.string()}, {"extension", "cfg"}}).json,
              Json::array({{{"name", "a.cfg"}, {"path", f}}, {{"name", "B.cfg"}, {"path", path("sub/B.cfg")}}}).dump());
    // A null `maxDepth` means the default and reaches sub/B.cfg; the 0 in the next call stays in
    // the top folder.
    EXPECT_EQ(call("find_files_recursive", {{"directory", root_.string()}, {"extension", "cfg"}, {"maxDepth", nullptr}})
                  .json,
              Json::array({f, path("sub/B.cfg")}).dump());
    EXPECT_EQ(call("find_files_recursive", {{"directory", root_.string()}, {"extension", "cfg"}, {"maxDepth", 0}}).json,
              Json::array({f}).dump());
    EXPECT_EQ(call("list_directory_files", {{"directory", root_.string()}, {"extensionPrefix", "c"}}).json,
              R"(["a.cfg"])");
    EXPECT_EQ(call("find_available_filename", {{"basePath", f}}).json, Json(path("a_v1.cfg")).dump());

    // The depth is unsigned, so -1 already fails when the arguments are decoded. The message names
    // both the argument and the command.
    shell::Answer refused = call("find_files_recursive", {{"directory", root_.string()}, {"extension", "cfg"}, {"maxDepth", -1}});
    EXPECT_EQ(refused.kind, shell::AnswerKind::error);
    EXPECT_THAT(refused.json, StartsWith("\"invalid args `maxDepth` for command `find_files_recursive`: "));

    // An error answer is itself a JSON string, which is why the expected prefix begins with a
    // quote.
    shell::Answer bad = call("write_file_base64", {{"path", f}, {"data", "QU=D"}});
    EXPECT_EQ(bad.kind, shell::AnswerKind::error);
    EXPECT_THAT(bad.json, StartsWith("\"Failed to decode base64: "));
    EXPECT_EQ(content(f), "ABC");

    // Commands that return no value answer with null. The order of the last calls matters: the
    // file is rewritten, then deleted, and only then does the file manager find its path missing.
    EXPECT_EQ(call("write_file_base64", {{"path", f}, {"data", "QQ=="}}).json, "null");
    EXPECT_EQ(call("delete_file", {{"path", f}}).json, "null");
    EXPECT_FALSE(fs::exists(f));
    EXPECT_THAT(call("open_in_file_manager", {{"path", f}}).json, HasSubstr("Path does not exist: "));
}

}  // namespace
