#include "platform/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace morvask::platform {
namespace {

TEST(PrivateTempDir, IsMadeOnceUnderTmpdirForThisUserOnly) {
    std::string root = std::filesystem::temp_directory_path() / "morvask-test-tmpdir-XXXXXX";
    ASSERT_TRUE(mkdtemp(root.data()));
    const char* old = getenv("TMPDIR");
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
    auto remade = private_temp_dir();
    ASSERT_TRUE(remade);
    EXPECT_TRUE(std::filesystem::is_directory(*remade));

    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    std::filesystem::remove_all(root);
}

TEST(PlainFileName, RefusesAnythingThatLeavesTheFolder) {
    struct Case { std::string name; bool plain; };
    const Case cases[] = {
        {"shot.png", true}, {"..png", true}, {"a..b", true}, {".hidden", true},
        {"", false}, {".", false}, {"..", false}, {"../x.png", false}, {"a/b.png", false},
        {"/etc/passwd", false}, {"a\\b.png", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace morvask::platform
