/*
 * Checks the outcomes of launch_vornexeditor: refusal before any start, a direct start, the answer
 * when a copy is already running, and the combined error when every way of starting fails. Real
 * processes are used, with a shell script standing in for the editor, so the tests poll the
 * process list and must end what they started. Error texts are compared in full, which makes their
 * wording part of the contract.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "install/legacy_editor.h"
#include "support/test_files.h"
#include "platform/detached_process.h"

using namespace morvask;
using namespace morvask::install;
using morvask::testing::ScopedEnv;
using morvask::testing::TempFolder;
using morvask::testing::write_text;
namespace fs = std::filesystem;

TEST(LegacyEditor, RefusalTexts) {
    TempFolder temp;
    EXPECT_EQ(launch_vornexeditor((temp.path / "none" / "VornexEditor.exe").string()).error(),
              "VornexEditor.exe not found at: " + (temp.path / "none" / "VornexEditor.exe").string());
    ScopedEnv cwd_file("UNUSED", std::nullopt);
    fs::path old = fs::current_path();
    // A bare file name has no directory part, which is the case wanted here. The file must still
    // be found, or the "not found" refusal would come first, so the test moves into its folder.
    fs::current_path(temp.path);
    write_text(temp.path / "VornexEditor.exe", "MZ");
    EXPECT_EQ(launch_vornexeditor("VornexEditor.exe").error(), "Could not determine VornexEditor directory");
    // The working directory belongs to the whole process; put it back before the folder goes and
    // other tests run.
    fs::current_path(old);
}

TEST(LegacyEditor, StartsDirectlyThenReportsTheRunningCopy) {
    TempFolder temp;
    fs::path editor = temp.path / "tools dir" / "VornexEditor.exe";
    // The kernel runs this through /bin/sh because of its first line, whatever the extension says.
    // The loop keeps it alive until it is killed, and the space in the folder name checks that the
    // path stays one argument.
    write_text(editor, "#!/bin/sh\nwhile :; do sleep 1; done\n");
    fs::permissions(editor, fs::perms::owner_all);
    auto first = launch_vornexeditor(editor.string());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, "Launched VornexEditor.exe");

    std::optional<pid_t> started;
    for (int i = 0; i < 5000 && !started; ++i) {
        auto processes = platform::list_user_processes();
        ASSERT_TRUE(processes.ok());
        // For a script the interpreter is argument 0 and the script path argument 1, so the
        // executable name would not identify it.
        for (auto& p : *processes)
            if (p.arguments.size() > 1 && p.arguments[1] == editor.string()) started = p.pid;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(*launch_vornexeditor(editor.string()), "VornexEditor is already running");
    ::kill(*started, SIGKILL);
    // The next test must not find this copy still listed as running.
    for (int i = 0; i < 5000 && platform::process_alive(*started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(platform::process_alive(*started));
}

TEST(LegacyEditor, AllWaysFailingAreReportedTogether) {
    TempFolder temp;
    fs::path editor = temp.path / "VornexEditor.exe";
    write_text(editor, "MZ not a program here");
    // No execute permission makes the direct start fail with error 13, and the empty PATH below
    // leaves the shell attempt without its program, error 2. The elevated attempt is refused
    // outside Windows.
    fs::permissions(editor, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(temp.path / "empty-path");
    ScopedEnv path("PATH", (temp.path / "empty-path").string());
    auto result = launch_vornexeditor(editor.string());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "Failed to launch VornexEditor. Tried:\n- Direct: Permission denied (os error 13)\n"
              "- Shell: No such file or directory (os error 2)\n- Elevated: elevation is only available on Windows");
}
