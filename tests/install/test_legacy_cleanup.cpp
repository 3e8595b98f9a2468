/*
 * Builds a mock old installation in a temporary folder, runs cleanup_legacy_install over it, then
 * checks the returned result against what is left on disk, in the registry and in the process
 * list. The registry is a JSON file found through XDG_CONFIG_HOME, so seeding it means writing
 * that file before the cleanup runs. Most tests pair something that must go with a near miss that
 * must stay, because removing too much is as wrong as removing too little. The path matching rule
 * also has a table test of its own.
 */
#include <gtest/gtest.h>

#include "install/legacy_cleanup.h"
#include "support/test_files.h"
#include "platform/detached_process.h"
#include "platform/registry.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace morvask;
using namespace morvask::install;
using morvask::testing::ScopedEnv;
using morvask::testing::TempFolder;
using morvask::testing::write_text;
namespace fs = std::filesystem;

namespace {

// Members initialise in declaration order and those below read temp.path, so temp has to stay
// first.
class LegacyCleanupTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.path / "config").string()};
    fs::path legacy = temp.path / "data" / "morvask-zpk-studio";
    fs::path apps = temp.path / "data" / "applications";
    fs::path desktop = temp.path / "Desktop";
    // The last path is the running program. It lies outside the old folder here, since a program
    // inside it makes the cleanup refuse, as a later test shows.
    LegacyPlaces places{legacy, {apps, desktop}, temp.path / "bin" / "morvask_zpk_studio"};

    // Only the window subkey of the application is listed, not its parent, yet opening the parent
    // succeeds while the subkey exists. The other-app key is the neighbour that has to survive.
    // Doubled backslashes are JSON escapes for single ones.
    void seed_registry() {
        write_text(temp.path / "config" / "com.delvik.morvask-zpk-studio" / "registry.json", R"({
          "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvask-zpk-studio": {
            "DisplayName": {"type": "REG_SZ", "data": "old"}},
          "HKEY_CURRENT_USER\\Software\\delvik\\morvask-zpk-studio\\window": {},
          "HKEY_CURRENT_USER\\Software\\delvik\\other-app": {}
        })");
    }

    // The presence of uninstall.exe decides whether the folder may be removed; a test that writes
    // only the program sees the folder stay.
    void install_legacy() {
        write_text(legacy / "morvask-zpk-studio.exe", "MZ");
        write_text(legacy / "uninstall.exe", "MZ");
    }

    // The target is quoted, so the path match has to accept a closing quote as the end of the
    // folder name.
    std::string entry_for(const fs::path& target) { return "[Desktop Entry]\nExec=\"" + target.string() + "\"\n"; }
};

// Valid for ASCII input only: each character becomes its own byte followed by a zero byte, so "ab"
// gives 61 00 62 00.
std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(LegacyPathMatch, OnlyTheFolderItselfOrInsideIt) {
    const std::string folder = "/home/u/.local/share/morvask-zpk-studio";
    struct Case {
        std::string text;
        bool matches;
    };
    // A match needs the whole folder path, ended by a slash, a newline or a quote. "-beta" and "2"
    // continue the last name, "/mnt" in front makes it the tail of another path, and the
    // upper-case variant shows that case counts.
    const Case cases[] = {
        {"Exec=" + folder + "/morvask-zpk-studio.exe", true},
        {"Path=" + folder + "\n", true},
        {"Exec=\"" + folder + "\"", true},
        {"Exec=" + folder + "-beta/run", false},
        {"Exec=" + folder + "2/run", false},
        {"Exec=/mnt" + folder + "/run", false},
        {"Exec=/home/u/.local/share/MORVASK-ZPK-STUDIO/run", false},
        {"nothing here", false},
    };
    for (const Case& c : cases) EXPECT_EQ(names_path(c.text, folder), c.matches) << c.text;
}

TEST_F(LegacyCleanupTest, RemovesShortcutsProcessesFolderAndRegistryEntries) {
    seed_registry();
    install_legacy();
    write_text(apps / "morvask.desktop", entry_for(legacy / "morvask-zpk-studio.exe"));
    // The explicit length 4 keeps the zero bytes; without it the string would end after the first
    // byte. The path follows as UTF-16LE and the extension is upper case, so this entry goes only
    // if both are handled.
    write_text(apps / "Games" / "Old.LNK", std::string("\x4c\0\0\0", 4) + utf16le(legacy.string() + "/morvask-zpk-studio.exe"));
    write_text(apps / "a" / "b" / "c" / "deep.desktop", entry_for(legacy));
    // The search reaches three folders below a shortcut root: a/b/c is still visited, a/b/c/d is
    // not.
    write_text(apps / "a" / "b" / "c" / "d" / "too-deep.desktop", entry_for(legacy));
    write_text(desktop / "neighbour.desktop", entry_for(legacy.string() + "-beta"));
    // Names the old folder exactly, but a .txt file is not a shortcut and must stay.
    write_text(desktop / "notes.txt", legacy.string());

    LegacyCleanupResult result = cleanup_legacy_install(places);
    EXPECT_TRUE(result.cleaned);
    EXPECT_TRUE(result.dir_removed);
    EXPECT_EQ(result.note, std::nullopt);
    std::vector<std::string> removed = result.shortcuts_removed;
    // Directory walks have no fixed order, so sort before comparing. Upper case sorts first in
    // byte order, which puts Games ahead of a and morvask.desktop.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{(apps / "Games" / "Old.LNK").string(), (apps / "a" / "b" / "c" / "deep.desktop").string(),
                                                 (apps / "morvask.desktop").string()}));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(apps / "a" / "b" / "c" / "d" / "too-deep.desktop"));
    EXPECT_TRUE(fs::exists(desktop / "neighbour.desktop"));
    EXPECT_TRUE(fs::exists(desktop / "notes.txt"));
    EXPECT_FALSE(platform::RegistryKey::open(platform::RegistryRoot::CurrentUser, "Software\\delvik\\morvask-zpk-studio"));
    // Deleting the application's key must not take its siblings under the same parent with it.
    EXPECT_TRUE(platform::RegistryKey::open(platform::RegistryRoot::CurrentUser, "Software\\delvik\\other-app"));

    // A second run finds nothing.
    EXPECT_EQ(json_encode(cleanup_legacy_install(places)).dump(),
              R"({"cleaned":false,"shortcuts_removed":[],"dir_removed":false,"note":null})");
}

// Shortcuts are removed even when the folder is kept, so cleaned is true while dir_removed is
// false.
TEST_F(LegacyCleanupTest, WithoutTheUninstallerTheFolderStays) {
    write_text(legacy / "morvask-zpk-studio.exe", "MZ");
    write_text(desktop / "old.desktop", entry_for(legacy / "morvask-zpk-studio.exe"));
    LegacyCleanupResult result = cleanup_legacy_install(places);
    EXPECT_TRUE(result.cleaned);
    EXPECT_FALSE(result.dir_removed);
    EXPECT_EQ(result.shortcuts_removed.size(), 1u);
    EXPECT_TRUE(fs::exists(legacy / "morvask-zpk-studio.exe"));
}

// A leftover uninstall entry alone is enough for cleaned to be true, with no folder and no
// shortcuts present. The capture has to surround the call, because the summary line goes to
// standard output.
TEST_F(LegacyCleanupTest, OnlyTheUninstallEntry) {
    write_text(temp.path / "config" / "com.delvik.morvask-zpk-studio" / "registry.json", R"({
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvask-zpk-studio": {}})");
    ::testing::internal::CaptureStdout();
    LegacyCleanupResult result = cleanup_legacy_install(places);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(json_encode(result).dump(), R"({"cleaned":true,"shortcuts_removed":[],"dir_removed":false,"note":null})");
    EXPECT_EQ(out, "[legacyCleanup] shortcuts=0 dir_removed=false\n");
}

TEST_F(LegacyCleanupTest, NothingIsTouchedWhenRunningFromTheOldFolder) {
    seed_registry();
    install_legacy();
    write_text(apps / "morvask.desktop", entry_for(legacy / "morvask-zpk-studio.exe"));
    // The doubled slash gives the program path a spelling that differs from legacy / name, and it
    // must still count as inside the folder. Everything seeded above would otherwise be removed.
    places.running_program = fs::path(legacy.string() + "//") / "morvask-zpk-studio.exe";
    LegacyCleanupResult result = cleanup_legacy_install(places);
    EXPECT_FALSE(result.cleaned);
    EXPECT_TRUE(fs::exists(legacy / "uninstall.exe"));
    EXPECT_TRUE(fs::exists(apps / "morvask.desktop"));
    EXPECT_TRUE(platform::RegistryKey::open(platform::RegistryRoot::CurrentUser, "Software\\delvik\\morvask-zpk-studio"));
}

TEST_F(LegacyCleanupTest, AFolderWithAnApostropheIsMatchedExactly) {
    legacy = temp.path / "O'Brien data" / "morvask-zpk-studio";
    // Both variables need the new path: the helpers write below legacy, while the cleanup reads
    // places.
    places.legacy_dir = legacy;
    install_legacy();
    write_text(apps / "morvask.desktop", entry_for(legacy / "morvask-zpk-studio.exe"));
    write_text(apps / "other.desktop", entry_for(temp.path / "O'Brien data" / "morvask-zpk-studio-x" / "run"));
    LegacyCleanupResult result = cleanup_legacy_install(places);
    EXPECT_TRUE(result.dir_removed);
    EXPECT_EQ(result.shortcuts_removed, (std::vector<std::string>{(apps / "morvask.desktop").string()}));
    EXPECT_TRUE(fs::exists(apps / "other.desktop"));
}

TEST_F(LegacyCleanupTest, StopsOnlyProcessesRunningFromTheOldFolder) {
    install_legacy();
    // Copying the binary gives the process an executable path inside the old folder.
    // install_legacy has already created that folder, which copy_file needs; the neighbour folder
    // is created by hand for the same reason.
    fs::copy_file("/bin/sleep", legacy / "worker");
    fs::create_directories(temp.path / "neighbour");
    fs::copy_file("/bin/sleep", temp.path / "neighbour" / "worker");
    auto inside = platform::start_detached({(legacy / "worker").string(), {"30"}, std::nullopt});
    auto outside = platform::start_detached({(temp.path / "neighbour" / "worker").string(), {"30"}, std::nullopt});
    ASSERT_TRUE(inside.ok() && outside.ok());
    // Wait until both run their own program (exec has happened).
    for (int i = 0; i < 5000; ++i) {
        auto list = platform::list_user_processes();
        int seen = 0;
        // Each of the two processes adds 1 once its executable path contains "worker", so a sum of
        // 2 means both have switched programs. Cleaning up earlier could miss the inside one,
        // whose path would not yet point into the old folder.
        for (auto& p : *list) seen += p.pid == *inside || p.pid == *outside ? (p.executable.find("worker") != std::string::npos) : 0;
        if (seen == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    LegacyCleanupResult result = cleanup_legacy_install(places);
    EXPECT_TRUE(result.dir_removed);
    bool gone = false;
    // The process may stay listed for a moment after the cleanup returns, so poll instead of
    // checking once.
    for (int i = 0; i < 5000 && !gone; ++i) {
        gone = !platform::process_alive(*inside);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(gone);
    // Both executables are called worker, so survival here proves that processes are chosen by
    // path and not by file name.
    EXPECT_TRUE(platform::process_alive(*outside));
    ::kill(*outside, SIGKILL);
}
