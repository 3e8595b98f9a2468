/*
 * Runs the archive reader on archives built on the spot and compares the files, counters and
 * failure stage that come out. Each fixture test puts its archive in a fresh temporary root and
 * unpacks into a folder below that root, so an entry that climbed one level would still land where
 * the test can look for it. The reader reports failure through an optional: empty means success,
 * otherwise it holds a stage, a message and, where a file is concerned, its path. The check of
 * member names is also tested alone, without an archive.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/zip_reader.h"
#include "support/zip_builder.h"

using namespace morvask::platform;
using morvask::testing::make_aes_zip;
using morvask::testing::make_zip;
using morvask::testing::ZipItem;
using morvask::testing::ZipMethod;
namespace fs = std::filesystem;

namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zip-test-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, which is why the pattern is
        // a modifiable string and not a literal.
        root_ = ::mkdtemp(pattern.data());
        dest_ = root_ / "out";
        fs::create_directories(dest_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string zip_path() const { return (root_ / "a.zip").string(); }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_, dest_;
};

std::string big_text(size_t size) {
    std::string data;
    while (data.size() < size) data += "line " + std::to_string(data.size()) + " of the server scripts\n";
    data.resize(size);
    return data;
}

}  // namespace

TEST(ZipNames, OnlyNamesInsideTheDestinationAreAccepted) {
    struct Case {
        const char* name;
        const char* expected;  // nullptr: refused
    };
    // Backslashes count as separators, and ".." is resolved before the verdict: "a/../b" stays
    // inside and becomes "b", while "a/../../b" climbs one level too far. A drive letter is
    // refused with or without a slash after it, and a name that comes down to nothing, such as
    // "./", is refused as well.
    const Case cases[] = {
        {"a.txt", "a.txt"},
        {"dir/", "dir"},
        {"a/./b.txt", "a/b.txt"},
        {"a\\b.txt", "a/b.txt"},
        {"a/../b", "b"},
        {"dir\\", "dir"},
        {"../evil.txt", nullptr},
        {"a/../../b", nullptr},
        {"..\\evil", nullptr},
        {"/abs.txt", nullptr},
        {"\\abs.txt", nullptr},
        {"C:/x.txt", nullptr},
        {"c:x.txt", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        auto path = confined_member_path(c.name);
        if (c.expected) {
            ASSERT_TRUE(path) << c.name;
            EXPECT_EQ(path->string(), c.expected) << c.name;
        } else {
            EXPECT_FALSE(path) << c.name << " -> " << (path ? path->string() : "");
        }
    }
    // Built with its length so that the NUL is part of the name; passed as a plain literal it
    // would arrive as "a" and be accepted.
    EXPECT_FALSE(confined_member_path(std::string("a\0b", 3)));
}

TEST_F(ZipTest, EveryCompressionMethodUnpacks) {
    const std::string data = big_text(300'000);
    // One text in each method, so a difference in the output can only come from the decompression;
    // the empty member covers a file with no data to copy.
    make_zip(zip_path(), {{"stored.txt", data, ZipMethod::Store},
                          {"deflate.txt", data, ZipMethod::Deflate},
                          {"bzip2.txt", data, ZipMethod::Bzip2},
                          {"zstd.txt", data, ZipMethod::Zstd},
                          {"empty.txt", "", ZipMethod::Deflate}});
    ZipExtractStats stats;
    auto failure = extract_zip(zip_path(), dest_, {}, &stats);
    ASSERT_FALSE(failure) << failure->message;
    for (const char* name : {"stored.txt", "deflate.txt", "bzip2.txt", "zstd.txt"}) EXPECT_EQ(read(dest_ / name), data) << name;
    EXPECT_TRUE(fs::is_regular_file(dest_ / "empty.txt"));
    EXPECT_EQ(stats.entry_count, 5u);
    EXPECT_EQ(stats.files_written, 5u);
    // Four members of 300,000 bytes make 1,200,000. The empty one counts as an entry and as a
    // written file but adds no bytes.
    EXPECT_EQ(stats.bytes_written, 4 * data.size());
}

TEST_F(ZipTest, EncryptedEntriesNeedTheirPassword) {
    make_aes_zip(zip_path(), {{"secret.txt", "hidden words"}}, "pass phrase");
    ZipExtractOptions options;
    options.passphrase = "pass phrase";
    auto failure = extract_zip(zip_path(), dest_, options);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(read(dest_ / "secret.txt"), "hidden words");

    // The folder is emptied so that the file from the successful run cannot be mistaken for output
    // of the run without a passphrase.
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Entry);
    EXPECT_FALSE(fs::exists(dest_ / "secret.txt"));
}

TEST_F(ZipTest, HostileEntriesAreSkippedAndNothingLandsOutside) {
    // The first five entries must be skipped: four names that leave the destination, and a
    // symbolic link, which the file type bits in mode 0120777 mark. The other six must arrive, two
    // of them with modes that differ in the execute bit.
    make_zip(zip_path(), {{"../evil.txt", "x"},
                          {"/abs.txt", "x"},
                          {"C:/x.txt", "x"},
                          {"a/../../up.txt", "x"},
                          {"link", "/etc/passwd", ZipMethod::Store, 0120777},
                          {"a/./b.txt", "b"},
                          {"w\\in.txt", "w"},
                          {"dir/", ""},
                          {"file\\", ""},
                          {"tool", "#!/bin/sh\n", ZipMethod::Deflate, 0100755},
                          {"plain", "p", ZipMethod::Deflate, 0100644}});
    std::vector<std::pair<size_t, size_t>> events;
    ZipExtractOptions options;
    // Records the position and the total of each call, so that the exact sequence can be compared
    // at the end.
    options.on_entry = [&](size_t index, size_t count) { events.push_back({index, count}); };
    ZipExtractStats stats;
    auto failure = extract_zip(zip_path(), dest_, options, &stats);
    ASSERT_FALSE(failure) << failure->message;

    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
    EXPECT_FALSE(fs::exists(root_ / "up.txt"));
    EXPECT_FALSE(fs::exists(dest_ / "link"));
    EXPECT_EQ(read(dest_ / "a" / "b.txt"), "b");
    EXPECT_EQ(read(dest_ / "w" / "in.txt"), "w");
    EXPECT_TRUE(fs::is_directory(dest_ / "dir"));
    // The reader turns "\\" into "/", so a name ending in "\\" is a folder too.
    EXPECT_TRUE(fs::is_directory(dest_ / "file"));
    // Skipped entries are counted and do not make the extraction fail.
    EXPECT_EQ(stats.skipped, 5u);

    struct stat tool{}, plain{};
    ASSERT_EQ(::stat((dest_ / "tool").c_str(), &tool), 0);
    ASSERT_EQ(::stat((dest_ / "plain").c_str(), &plain), 0);
    EXPECT_TRUE(tool.st_mode & S_IXUSR);
    EXPECT_FALSE(plain.st_mode & S_IXUSR);

    // The index is the position in the archive, not a running number of accepted entries:
    // positions 0 to 4 are skipped without a call, so the first event is 5 of 11.
    std::vector<std::pair<size_t, size_t>> expected{{5, 11}, {6, 11}, {7, 11}, {8, 11}, {9, 11}, {10, 11}};
    EXPECT_EQ(events, expected);
}

TEST_F(ZipTest, FilesAreNeverWrittenThroughALink) {
    // The link dangles on purpose: victim.txt does not exist, so writing through the link would
    // create it and the last check would see it.
    fs::create_symlink(root_ / "victim.txt", dest_ / "trap.txt");
    make_zip(zip_path(), {{"trap.txt", "payload"}});
    auto failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Create);
    EXPECT_EQ(failure->path, dest_ / "trap.txt");
    EXPECT_FALSE(fs::exists(root_ / "victim.txt"));
}

TEST_F(ZipTest, AnArchiveWithoutEntriesIsEmptyNotUnreadable) {
    make_zip(zip_path(), {});
    ZipExtractStats stats;
    auto failure = extract_zip(zip_path(), dest_, {}, &stats);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(stats.entry_count, 0u);
}

TEST_F(ZipTest, UnreadableArchivesFailAtTheirStage) {
    // Error 2 is ENOENT, so the message has to carry the system's reason and not just the stage.
    auto failure = extract_zip(root_ / "missing.zip", dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Open);
    EXPECT_NE(failure->message.find("os error 2"), std::string::npos);

    morvask::testing::write_bytes(zip_path(), "this is not an archive at all");
    failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Read);

    std::string bytes = morvask::testing::make_zip_bytes({{"a.txt", big_text(5000)}});
    // A zip keeps its central directory at the end, so the first half of the bytes has local data
    // but no list of entries.
    morvask::testing::write_bytes(zip_path(), bytes.substr(0, bytes.size() / 2));
    failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Read);
}

TEST_F(ZipTest, DamagedDataFailsTheCopyOrIsPassedOver) {
    // The last field makes the builder damage the data of bad.txt. good.txt comes second, so
    // whether it exists shows if the extraction went on after the failure.
    make_zip(zip_path(), {{"bad.txt", big_text(20'000), ZipMethod::Store, 0, true}, {"good.txt", "fine"}});
    auto failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Data);
    EXPECT_EQ(failure->path, dest_ / "bad.txt");
    EXPECT_FALSE(fs::exists(dest_ / "good.txt"));

    ZipExtractOptions lenient;
    // With this off a failed copy no longer ends the run, and the damaged member is left out of
    // files_written, which is why the count is 1.
    lenient.stop_on_copy_failure = false;
    ZipExtractStats stats;
    failure = extract_zip(zip_path(), dest_, lenient, &stats);
    ASSERT_FALSE(failure) << failure->message;
    EXPECT_EQ(read(dest_ / "good.txt"), "fine");
    EXPECT_EQ(stats.files_written, 1u);
}

TEST_F(ZipTest, SizeAndCountCapsStopTheExtraction) {
    make_zip(zip_path(), {{"a", big_text(10'000)}, {"b", big_text(10'000)}, {"c", "x"}});
    ZipExtractOptions options;
    // Either file fits alone, but together they need 20,000 bytes, so the cap of 15,000 is crossed
    // during the second one.
    options.limits.max_total_bytes = 15'000;
    auto failure = extract_zip(zip_path(), dest_, options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Limit);

    // The limits go back to their defaults first, so that only the entry count (3 against 2) can
    // cause this failure.
    options.limits = {};
    options.limits.max_entries = 2;
    failure = extract_zip(zip_path(), dest_, options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Limit);
}

TEST_F(ZipTest, TargetsCanBeChosenPerEntry) {
    make_zip(zip_path(), {{"top/scripts/a.cs", "a"}, {"top/README.md", "r"}});
    ZipExtractOptions options;
    // Decides by the second path component: "top/scripts/a.cs" is kept and loses its "top", while
    // "top/README.md" gives nullopt, which leaves the entry out without a failure. A path with a
    // single component is left out too, since the iterator then reaches the end.
    options.target_for = [&](const fs::path& relative, const ZipEntry&) -> std::optional<fs::path> {
        auto it = relative.begin();
        if (++it == relative.end() || *it != "scripts") return std::nullopt;
        return dest_ / relative.lexically_relative("top");
    };
    ZipExtractStats stats;
    ASSERT_FALSE(extract_zip(zip_path(), dest_, options, &stats));
    EXPECT_EQ(read(dest_ / "scripts" / "a.cs"), "a");
    EXPECT_FALSE(fs::exists(dest_ / "README.md"));
    EXPECT_EQ(stats.files_written, 1u);
}

TEST_F(ZipTest, NamesAreDecodedAsUtf8OrCodePage437ByTheirFlag) {
    struct Case {
        std::string stored;
        bool utf8_flag;
        const char* written;  // nullptr: skipped, the name cannot be decoded
    };
    const Case cases[] = {
        {"\xc3\xa9t\xc3\xa9.txt", true, "\xc3\xa9t\xc3\xa9.txt"},     // été.txt
        {"\x82t\x82-437.txt", false, "\xc3\xa9t\xc3\xa9-437.txt"},     // the same in code page 437
        {"\x8e/\xe1.bin", false, "\xc3\x84/\xc3\x9f.bin"},              // Ä/ß.bin
        {"\xc3\xa9-raw.txt", false, "\xe2\x94\x9c\xe2\x8c\x90-raw.txt"},  // no flag: not read as UTF-8
        {"\xe6\x97\xa5\xe6\x9c\xac/\xe5\x9c\xb0\xe5\x9b\xb3.map", true, "\xe6\x97\xa5\xe6\x9c\xac/\xe5\x9c\xb0\xe5\x9b\xb3.map"},
        {"\xff\xfe.txt", true, nullptr},
    };
    std::vector<ZipItem> items;
    for (const Case& c : cases) {
        // The content repeats the stored name, so a file that ends up under another entry's name
        // is noticed.
        ZipItem item{c.stored, "data of " + c.stored};
        item.utf8_name = c.utf8_flag;
        items.push_back(item);
    }
    make_zip(zip_path(), items);
    ZipExtractStats stats;
    auto failure = extract_zip(zip_path(), dest_, {}, &stats);
    ASSERT_FALSE(failure) << failure->message;
    for (const Case& c : cases) {
        if (c.written) {
            EXPECT_EQ(read(dest_ / c.written), "data of " + c.stored) << c.written;
        }
    }
    EXPECT_EQ(stats.files_written, 5u);
    EXPECT_EQ(stats.skipped, 1u);
    // The report names the entry by its zero-based position, 5 for the sixth item, as its bytes
    // have no valid text form.
    EXPECT_EQ(stats.skipped_entries, std::vector<std::string>{"5: name cannot be decoded"});
}

TEST_F(ZipTest, AMemberThatExpandsFarBeyondItsCompressedSizeIsRefused) {
    const std::string zeros(64 << 20, '\0');  // about 64 KiB compressed
    // fine.txt lies before the offending member and after.txt behind it, so the result shows that
    // finished files stay and that nothing later is unpacked.
    make_zip(zip_path(), {{"fine.txt", big_text(3 << 20)}, {"bomb.bin", zeros}, {"after.txt", "a"}});

    // The defaults stop it soon after the floor, long before its 64 MiB.
    ZipExtractStats stats;
    auto failure = extract_zip(zip_path(), dest_, {}, &stats);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Limit);
    EXPECT_NE(failure->message.find("bomb.bin expands to more than 200 times its compressed size"), std::string::npos)
        << failure->message;
    EXPECT_EQ(failure->path, dest_ / "bomb.bin");
    EXPECT_FALSE(fs::exists(dest_ / "bomb.bin"));
    EXPECT_FALSE(fs::exists(dest_ / "after.txt"));
    // Looks at whatever is in the folder, so a partial file left under a temporary name would be
    // found too.
    for (const auto& item : fs::directory_iterator(dest_)) EXPECT_EQ(item.path().filename(), "fine.txt");

    // Smaller bounds: the text (a modest ratio) still passes, the zeros do not.
    ZipExtractOptions options;
    // The floor of 1 MiB lies below both members (3 MiB and 4 MiB), so the ratio decides for each
    // of them.
    options.limits.ratio_floor_bytes = 1 << 20;
    options.limits.max_member_ratio = 50;
    make_zip(zip_path(), {{"fine.txt", big_text(3 << 20)}, {"bomb.bin", std::string(4 << 20, '\0')}});
    failure = extract_zip(zip_path(), dest_, options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, dest_ / "bomb.bin");
    EXPECT_EQ(read(dest_ / "fine.txt"), big_text(3 << 20));

    // A stored member is never refused by its ratio.
    make_zip(zip_path(), {{"stored.bin", std::string(4 << 20, '\0'), ZipMethod::Store}});
    EXPECT_FALSE(extract_zip(zip_path(), dest_, options));
}

TEST_F(ZipTest, AnArchiveThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A FIFO would block a plain open() until someone writes to it.
    ASSERT_EQ(::mkfifo(zip_path().c_str(), 0600), 0);
    auto failure = extract_zip(zip_path(), dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Open);
    EXPECT_EQ(failure->message, "not a regular file");

    // A folder can be opened for reading like a file, so it needs the same refusal at the open
    // stage.
    failure = extract_zip(root_, dest_, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, ZipStage::Open);
}
