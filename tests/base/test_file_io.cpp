/*
 * Exercises whole-file reads, replacing writes and private folders on a real file system, inside a
 * new temporary folder for each test. A write goes to a temporary file beside the target and takes
 * the target's place only on commit, so the tests look at both the content and the names left in
 * the folder. Reads are checked against paths that are not regular files and against a size cap.
 * Several tests depend on POSIX modes, links and FIFOs, and one reads from /proc and /dev.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "base/os_error.h"

using namespace morvask;
namespace fs = std::filesystem;

namespace {

class FileIo : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvask-file-io-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so root_ can be set only after
        // the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root_)) out.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to be comparable with
        // a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_;
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type bits.
    return info.st_mode & 07777;
}

// Runs `work` and waits at most `limit` for it; a read that hangs fails the test instead of
// holding up the suite (the stuck thread is left behind).
bool finishes_within(std::chrono::seconds limit, std::function<void()> work) {
    // Shared with the thread because the thread is detached and may still hold the promise after
    // this function has returned on a timeout.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}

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
    // A folder is refused with the system's own text for EISDIR, without a prefix.
    Result<Bytes> folder = read_whole_file(root_.string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), os_error_text(EISDIR));

    AtomicWriteOptions options;
    options.create_error_prefix = "create: ";
    options.write_error_prefix = "write: ";
    // The parent folder is missing, so the temporary file cannot be made and the failure carries
    // the prefix of the create step, not of the write step.
    Result<void> no_folder = write_file_atomically(path("none/a.bin"), bytes_of("x"), options);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "create: " + os_error_text(ENOENT));

    // A folder in the target's place is refused before anything is written.
    fs::create_directories(root_ / "busy" / "inside");
    Result<void> over_folder = write_file_atomically(path("busy"), bytes_of("x"), options);
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error(), "create: " + os_error_text(EISDIR));
    EXPECT_EQ(names(), std::vector<std::string>{"busy"}) << "no temporary file is left";
}

TEST_F(FileIo, ReplacingKeepsTheTargetsModeAndNewFilesGetTheCreateMode) {
    ASSERT_TRUE(write_file_atomically(path("private"), bytes_of("old")));
    // A replacement is a new file, so the old mode survives only because it is carried over.
    // Otherwise a private file would become readable to others on its next save.
    ASSERT_EQ(::chmod(path("private").c_str(), 0600), 0);
    ASSERT_TRUE(write_file_atomically(path("private"), bytes_of("new")));
    EXPECT_EQ(mode_of(path("private")), 0600u);

    // The umask belongs to the whole process, so it is fixed for this one write and then put back.
    // 0640 has no bits in common with 022 and must arrive unchanged.
    const mode_t old_mask = ::umask(022);
    AtomicWriteOptions options;
    options.create_mode = 0640;
    ASSERT_TRUE(write_file_atomically(path("fresh"), bytes_of("x"), options));
    ::umask(old_mask);
    EXPECT_EQ(mode_of(path("fresh")), 0640u);
}

TEST_F(FileIo, ALinkPlantedAtAnOldStyleTemporaryNameIsNeverWrittenThrough) {
    ASSERT_TRUE(write_file_atomically(path("victim"), bytes_of("precious")));
    fs::create_symlink(path("victim"), path("a.bin.tmp"));
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("data")));
    EXPECT_EQ(*read_whole_file(path("victim")), bytes_of("precious"));
    EXPECT_EQ(*read_whole_file(path("a.bin")), bytes_of("data"));
    // The link is neither followed nor replaced nor removed, because the write uses a different
    // temporary name.
    EXPECT_TRUE(fs::is_symlink(path("a.bin.tmp")));
}

TEST_F(FileIo, LeftoversOfInterruptedWritesGoWithTheNextWriteButAWriteInProgressStays) {
    // What a killed writer leaves: a temporary file nobody holds.
    const std::string orphan = path(".a.bin.morvask-0123456789abcdef.tmp");
    const std::string other_target = path(".b.bin.morvask-0123456789abcdef.tmp");
    ASSERT_TRUE(write_file_atomically(orphan, bytes_of("half")));
    ASSERT_TRUE(write_file_atomically(other_target, bytes_of("half")));

    // This write stays open across the next one, which has to tell its file, still held, from the
    // orphan that nobody holds.
    Result<ReplacingFile> running = ReplacingFile::open(path("a.bin"));
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->write(bytes_of("first")));
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("second")));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(other_target)) << "only the target's own leftovers go";
    EXPECT_TRUE(fs::exists(running->temp_path())) << "a write still running keeps its file";
    ASSERT_TRUE(running->commit());
    // The last commit wins: "first" was written earlier but takes the target's place after
    // "second".
    EXPECT_EQ(*read_whole_file(path("a.bin")), bytes_of("first"));

    // Unlike a write, this clears leftovers of any target in the folder, so the one for b.bin goes
    // now.
    remove_stale_temp_files(root_.string());
    EXPECT_EQ(names(), std::vector<std::string>{"a.bin"});
}

TEST_F(FileIo, AnUncommittedWriteLeavesTheTargetAndNoFileBehind) {
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("old")));
    {
        // The inner block ends without a commit, so the destructor has to remove the temporary
        // file.
        Result<ReplacingFile> dropped = ReplacingFile::open(path("a.bin"));
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write(bytes_of("never seen")));
    }
    EXPECT_EQ(*read_whole_file(path("a.bin")), bytes_of("old"));
    EXPECT_EQ(names(), std::vector<std::string>{"a.bin"});
}

TEST_F(FileIo, ReadsRefuseDevicesFifosAndFilesOverTheCapWithoutBlocking) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(write_file_atomically(path("big"), Bytes(100, 1)));
    struct Case {
        std::string path;
        uint64_t cap;
        std::string error;
    };
    // Reading /dev/zero would never end, and a plain open of a FIFO waits for a writer. In the
    // last path a C call would stop at the NUL and open "big" instead, so the path is refused
    // first.
    const std::vector<Case> cases = {
        {"/dev/zero", kMaxWholeFileBytes, "not a regular file"},
        {path("fifo"), kMaxWholeFileBytes, "not a regular file"},
        {path("big"), 99, "file is too large: 100 bytes or more, the limit is 99 bytes"},
        {path("big") + std::string("\0x", 2), kMaxWholeFileBytes, "path contains a NUL character"},
    };
    for (const Case& c : cases) {
        // Filled by the worker thread, so it starts empty and is examined only after the work has
        // finished in time.
        std::optional<Result<Bytes>> read;
        ASSERT_TRUE(finishes_within(std::chrono::seconds(10), [&] { read.emplace(read_whole_file(c.path, c.cap)); }))
            << c.path;
        ASSERT_FALSE(*read) << c.path;
        EXPECT_EQ(read->error(), c.error) << c.path;
    }
    // The cap is inclusive: 100 bytes pass with a cap of 100, while the cap of 99 above refuses
    // them.
    EXPECT_EQ(read_whole_file(path("big"), 100)->size(), 100u);
    // A file whose stated size is 0 but that has content is read to its end.
    Result<Bytes> status = read_whole_file("/proc/self/status");
    ASSERT_TRUE(status) << status.error();
    EXPECT_GT(status->size(), 100u);
    EXPECT_FALSE(read_whole_file("/proc/self/status", 10)) << "the cap holds for such files too";
    EXPECT_EQ(regular_file_size("/dev/zero").error(), "not a regular file");
}

TEST_F(FileIo, PrivateFoldersAreMadeAndTightenedTo0700) {
    const std::string nested = path("data/app/cache");
    ASSERT_TRUE(create_private_folder(nested));
    // Parent folders made on the way get the private mode too, not just the last one.
    EXPECT_EQ(mode_of(path("data")), 0700u);
    EXPECT_EQ(mode_of(nested), 0700u);
    // An existing folder that is open to others is accepted but must be narrowed to 0700 again.
    ASSERT_EQ(::chmod(nested.c_str(), 0755), 0);
    ASSERT_TRUE(create_private_folder(nested));
    EXPECT_EQ(mode_of(nested), 0700u);
    ASSERT_TRUE(write_file_atomically(path("plain"), bytes_of("x")));
    // A regular file in the folder's place is an error and is not replaced.
    EXPECT_FALSE(create_private_folder(path("plain")));
}

TEST_F(FileIo, ExactModeIsKeptPastTheUmask) {
    AtomicWriteOptions options;
    // Names the final permission bits, whatever the umask: one of 027 would otherwise cut 0604 to
    // 0600.
    options.exact_mode = 0604;
    ASSERT_TRUE(write_file_atomically(path("a.bin"), bytes_of("x"), options));
    struct stat info {};
    ASSERT_EQ(::stat(path("a.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

}  // namespace
