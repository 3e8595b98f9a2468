/*
 * Checks how the private temp folder is created and reused, how folders left by ended processes
 * are swept, and which names count as plain file names. The folder tests use the real file system
 * under a root of their own from mkdtemp, so modes, timestamps and locks are real too. The sweep
 * is judged by what stays on disk as well as by the count it returns.
 */
#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include <filesystem>

namespace morvask::platform {
namespace {

TEST(PrivateTempDir, IsMadeOnceUnderTmpdirForThisUserOnly) {
    std::string root = std::filesystem::temp_directory_path() / "morvask-test-tmpdir-XXXXXX";
    ASSERT_TRUE(mkdtemp(root.data()));
    const char* old = getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv; later `old` only
    // tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("TMPDIR", root.c_str(), 1);

    auto first = private_temp_dir();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->rfind(root + "/morvask-zpk-studio-", 0), 0u) << *first;
    struct stat info{};
    ASSERT_EQ(stat(first->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto second = private_temp_dir();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);

    std::filesystem::remove_all(*first);
    // A remembered path is not enough: once the folder is gone, the call has to create one again.
    auto remade = private_temp_dir();
    ASSERT_TRUE(remade);
    EXPECT_TRUE(std::filesystem::is_directory(*remade));

    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    std::filesystem::remove_all(root);
}

TEST(PrivateTempDir, FoldersOfEndedProcessesAreRemovedAndLiveOnesKept) {
    std::string root = std::filesystem::temp_directory_path() / "morvask-test-sweep-XXXXXX";
    ASSERT_TRUE(mkdtemp(root.data()));
    namespace fs = std::filesystem;
    auto folder = [&](const std::string& name, bool old) {
        fs::path path = fs::path(root) / name;
        fs::create_directories(path);
        std::ofstream(path / "morvask_assets-abc.zip") << "partial";
        // Writing the file updates the folder's own times, so they are set back by two hours (7200
        // s) only afterwards.
        if (old) {
            const timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        return path;
    };
    const fs::path abandoned = folder("morvask-zpk-studio-dead01", true);
    const fs::path recent = folder("morvask-zpk-studio-new001", false);
    const fs::path live = folder("morvask-zpk-studio-live01", true);
    const fs::path other = folder("something-else", true);
    const int held = open(live.c_str(), O_RDONLY | O_DIRECTORY);  // as a running process holds its own
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so a second open of this folder conflicts with
    // it even within one process.
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(remove_abandoned_temp_dirs(root), 1u);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(recent / "morvask_assets-abc.zip"));
    EXPECT_TRUE(fs::exists(live / "morvask_assets-abc.zip"));
    EXPECT_TRUE(fs::exists(other));

    close(held);
    fs::remove_all(root);
}

TEST(PlainFileName, RefusesAnythingThatLeavesTheFolder) {
    struct Case { std::string name; bool plain; };
    // The explicit length keeps the NUL inside the last name; a plain literal would end at "a".
    const Case cases[] = {
        {"shot.png", true}, {"..png", true}, {"a..b", true}, {".hidden", true},
        {"", false}, {".", false}, {"..", false}, {"../x.png", false}, {"a/b.png", false},
        {"/etc/passwd", false}, {"a\\b.png", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace morvask::platform
