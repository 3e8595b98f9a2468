#include "base/file_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/os_error.h"

using namespace morvask;
namespace fs = std::filesystem;

namespace {

class FileIo : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-file-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root_)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_;
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST_F(FileIo, WriteReplacesThroughAFileThatDoesNotStay) {
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("first")));
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("second!")));
    Result<Bytes> read = read_whole_file(path("a.bin"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes_of("second!"));
    EXPECT_EQ(names(), std::vector<std::string>{"a.bin"});
}

TEST_F(FileIo, ErrorsAreTheSystemTextAfterTheStepsPrefix) {
    Result<Bytes> missing = read_whole_file(path("none"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), os_error_text(ENOENT));
    Result<Bytes> folder = read_whole_file(root_.string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), os_error_text(EISDIR));

    AtomicWriteOptions options;
    options.create_error_prefix = "create: ";
    options.write_error_prefix = "write: ";
    Result<void> no_folder = write_file_atomically(path("none/a.bin"), bytes_of("x"), options);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "create: " + os_error_text(ENOENT));

    // Renaming a file over a folder that holds something fails after the bytes are written.
    fs::create_directories(root_ / "busy" / "inside");
    Result<void> over_folder = write_file_atomically(path("busy"), bytes_of("x"), options);
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "write: " + os_error_text(EISDIR));
    EXPECT_EQ(names(), std::vector<std::string>{"busy"}) << "the temporary file is removed";
}

TEST_F(FileIo, NamedTemporaryFileIsTruncatedAndMayBeKept) {
    AtomicWriteOptions options;
    options.temp_path = path("busy.tmp");
    options.remove_temp_on_failure = false;
    ASSERT_TRUE(write_file_atomically(options.temp_path, bytes_of("a much longer old text"), {}));
    fs::create_directories(root_ / "busy" / "inside");
    ASSERT_FALSE(write_file_atomically(path("busy"), bytes_of("new"), options));
    EXPECT_EQ(*read_whole_file(options.temp_path), bytes_of("new"));

    options.temp_path = path("a.bin.tmp");
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("data"), options));
    EXPECT_FALSE(fs::exists(options.temp_path));
    EXPECT_EQ(*read_whole_file(path("a.bin")), bytes_of("data"));
}

TEST_F(FileIo, ExactModeIsKeptPastTheUmask) {
    AtomicWriteOptions options;
    options.exact_mode = 0604;
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("x"), options));
    struct stat info {};
    ASSERT_EQ(::stat(path("a.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

}  // namespace
