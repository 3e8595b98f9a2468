/*
 * Exercises the installation of asset packs from a download or a local zip, along with the checks
 * that tell whether a pack is installed. A shared fixture hands the code a temporary data folder
 * and records its progress events, while a stub server supplies archives, broken answers and slow
 * streams. Tests then compare the events, the version markers and the files on disk. A recurring
 * rule is that an install that fails or is killed leaves the previous pack in place, because new
 * files are first written to a staging folder beside it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "install/asset_packs.h"
#include "support/test_files.h"
#include "platform/temp_dir.h"
#include "support/http_stub.h"
#include "support/zip_builder.h"

using namespace morvask;
using namespace morvask::install;
using morvask::testing::HttpStub;
using morvask::testing::read_text;
using morvask::testing::ScopedEnv;
using morvask::testing::StubResponse;
using morvask::testing::TempFolder;
using morvask::testing::write_text;
using morvask::testing::ZipItem;
using morvask::testing::ZipMethod;
namespace fs = std::filesystem;

namespace {

// A copy of one progress report that can be compared and printed, so a test can check a whole
// sequence at once.
struct Event {
    std::string phase;
    uint64_t current, total;
    double percentage;
    // Compares the percentage exactly, so expected values must be computed so that they give the
    // very same double.
    bool operator==(const Event&) const = default;
};

// Lets the test framework print readable events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "(" << e.phase << ", " << e.current << ", " << e.total << ", " << e.percentage << ")";
}

class AssetPackTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the context whose callbacks refer to it.
    TempFolder temp;
    // Permits plain http to the local stub, which is otherwise refused; one test below lifts this
    // to see the refusal.
    ScopedEnv loopback{"MORVASK_TEST_LOOPBACK_HTTP", std::string("1")};
    std::vector<Event> events;
    // The folder is worked out when asked for and is not created here, so a test can start with
    // nothing installed. The second callback stores a copy of each report in `events`.
    AssetPackContext context{[this]() -> Result<fs::path> { return temp.path / "data"; },
                             [this](const AssetDownloadProgress& p) {
                                 events.push_back({p.phase, p.current, p.total, p.percentage});
                                 return true;
                             }};

    fs::path assets() const { return temp.path / "data" / "assets"; }

    // Makes a pack of four entries, one of them a folder, that mixes compression methods so
    // extraction has to handle them. `extra_files` raises the entry count for the extraction
    // progress, and `payload` raises the byte count for the download progress.
    std::string standard_pack(size_t extra_files = 0, size_t payload = 0) {
        std::vector<ZipItem> items{{"map textures/", ""},
                                   {"map textures/grass.png", "png bytes"},
                                   {"legacyblo/man.blo", "blo", ZipMethod::Bzip2},
                                   {"imap/map.imap", "imap", ZipMethod::Zstd}};
        for (size_t i = 0; i < extra_files; ++i) items.push_back({"map objects/o" + std::to_string(i), "x"});
        // Stored without compression, so the archive is at least `payload` bytes long; repeated
        // letters would otherwise shrink to almost nothing.
        if (payload) items.push_back({"big.bin", std::string(payload, 'q'), ZipMethod::Store});
        return morvask::testing::make_zip_bytes(items);
    }

    // Lists what downloads left in the private temporary folder, recognised by the name prefix. An
    // error while listing ends the loop and returns what was found so far.
    std::vector<fs::path> leftover_downloads() {
        std::vector<fs::path> out;
        auto root = platform::private_temp_dir();
        std::error_code ec;
        for (fs::directory_iterator it(*root, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("morvask_", 0) == 0) out.push_back(it->path());
        return out;
    }
};

}  // namespace

TEST(AssetProgress, ReportsAtTheTotalAndAtEveryStepCrossed) {
    constexpr uint64_t MiB = 1 << 20;
    struct Case {
        uint64_t received, chunk, total;
        bool reports;
    };
    // A report is due when the total is reached or when the last chunk passed a multiple of the
    // step. MiB + 10 after 20 bytes started below 1 MiB and crossed it; MiB + 30 started at MiB +
    // 10 and crossed nothing. A total of 0 means the length is unknown. The last case has a chunk
    // larger than the bytes received, where a plain unsigned subtraction would wrap around.
    const Case cases[] = {
        {500'000, 500'000, 0, false},          {MiB, 500'000, 0, true},       {MiB + 10, 20, 0, true},
        {MiB + 30, 20, 0, false},              {3 * MiB, 2 * MiB, 0, true},   {700, 700, 700, true},
        {600, 600, 700, false},                {2 * MiB + 5, 3 * MiB, 9 * MiB, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crosses_progress_step(c.received, c.chunk, c.total, MiB), c.reports) << c.received << "/" << c.chunk;
    // The server download's step: 40,000-byte chunks report first at 120,000, then at 240,000.
    std::vector<uint64_t> reported;
    // Multiples of 102,400 are 204,800, 307,200 and 409,600 after the first. They are passed at
    // 240,000 and 320,000, while 400,000 still falls short of the fourth.
    for (uint64_t received = 40'000; received <= 400'000; received += 40'000)
        if (crosses_progress_step(received, 40'000, 0, 102'400)) reported.push_back(received);
    EXPECT_EQ(reported, (std::vector<uint64_t>{120'000, 240'000, 320'000}));
}

TEST_F(AssetPackTest, DownloadWithALengthGivesTheExactEventSequence) {
    HttpStub stub;
    // 60 extra files and the four standard entries give the 64 counted in the messages below.
    const std::string zip = standard_pack(60);
    stub.route("/pack.zip", StubResponse::text(200, "OK", zip));
    auto result = download_assets(context, stub.url("/pack.zip"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, assets().string());
    EXPECT_EQ(stub.requests()[0].header("Accept"), "application/octet-stream");
    EXPECT_EQ(stub.requests()[0].header("User-Agent"), "Morvask-ZPK-Studio");

    const uint64_t L = zip.size();
    // The pack is far smaller than 1 MiB, so between the opening report and the one at the full
    // length no step is crossed.
    std::vector<Event> expected{{"Preparing download...", 0, 0, 0}, {"Downloading assets...", 0, L, 0},
                                {"Downloading assets...", L, L, 100}, {"Extracting assets...", 0, 0, 0}};
    // Extraction reports at entry indexes 0 and 50 and at the last one, 63, but counts from one in
    // the text. Index 50 thus reads 51/64 with 79.6875 percent.
    for (uint64_t i : {0, 50, 63}) expected.push_back({"Extracting... (" + std::to_string(i + 1) + "/64)", i + 1, 64, (i + 1) * 100.0 / 64});
    expected.push_back({"Complete!", 100, 100, 100});
    EXPECT_EQ(events, expected);

    EXPECT_EQ(read_text(assets() / ".asset-version"), "assets-v1");
    EXPECT_EQ(read_text(assets() / "imap" / "map.imap"), "imap");
    EXPECT_TRUE(leftover_downloads().empty());
    auto status = check_assets_installed(context);
    EXPECT_TRUE(status->installed);
    EXPECT_EQ(status->version, "assets-v1");
}

TEST_F(AssetPackTest, ChunkedDownloadReportsZeroTotalsAtEveryMiB) {
    HttpStub stub;
    StubResponse chunked;
    // Slightly more than 2,600,000 bytes pass 1 MiB and 2 MiB but not 3 MiB. With the opening
    // report that makes three events. The chunked answer gives no length, so the total stays 0,
    // and so does the percentage.
    chunked.body = standard_pack(0, 2'600'000);
    chunked.framing = StubResponse::Framing::Chunked;
    chunked.chunk_size = 100'000;
    stub.route("/pack.zip", chunked);
    ASSERT_TRUE(download_assets(context, stub.url("/pack.zip")).ok());
    std::vector<Event> downloading;
    for (const Event& e : events)
        if (e.phase == "Downloading assets...") downloading.push_back(e);
    ASSERT_EQ(downloading.size(), 3u);
    EXPECT_EQ(downloading[0], (Event{"Downloading assets...", 0, 0, 0}));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(downloading[i].total, 0u);
        EXPECT_EQ(downloading[i].percentage, 0.0);
        // A report comes with the piece that crosses the step, so the count may lie somewhat past
        // it; the bound leaves room for two chunks of 100,000 bytes.
        EXPECT_GE(downloading[i].current, i << 20);
        EXPECT_LT(downloading[i].current, (i << 20) + 200'000);
    }
}

TEST_F(AssetPackTest, RefusedDownloadsLeaveNothingBehind) {
    HttpStub stub;
    // The marker together with a content folder counts as an installed pack, which the failures
    // below must not disturb.
    write_text(assets() / ".asset-version", "assets-v1");
    write_text(assets() / "map_objects" / "keep.txt", "old");
    stub.route("/bad.zip", StubResponse::text(200, "OK", "this is no archive"));

    auto result = download_assets(context, stub.url("/missing.zip"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Download failed with status: 404 Not Found");

    result = download_assets(context, stub.url("/bad.zip"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Failed to read zip: ", 0), 0u) << result.error();

    // Takes the permission for loopback http away for the rest of this test. The refusal comes
    // before a connection is made, so the stub still counts the two earlier requests.
    ScopedEnv strict{"MORVASK_TEST_LOOPBACK_HTTP", std::nullopt};
    result = download_assets(context, stub.url("/bad.zip"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Download failed: only https://", 0), 0u) << result.error();
    EXPECT_EQ(stub.request_count(), 2u);

    EXPECT_TRUE(leftover_downloads().empty());
    EXPECT_EQ(read_text(assets() / "map_objects" / "keep.txt"), "old");
    EXPECT_TRUE(check_assets_installed(context)->installed);
    // A staging folder left by a failed install would show up here next to assets.
    for (auto& entry : fs::directory_iterator(temp.path / "data"))
        EXPECT_EQ(entry.path().filename(), "assets") << "left behind: " << entry.path();
}

TEST_F(AssetPackTest, ADrippingOrEndlessDownloadEndsAtItsLimitsAndLeavesNothing) {
    // Every read of the clock is a second, and the client reads it a few times per piece
    // received: a byte a piece is a drip, 4096 bytes a piece passes the stall rule.
    SteppingClock clock;
    // The context keeps a pointer, so the clock must outlive the downloads made with it.
    context.clock = &clock;
    // The stall rule wants 1024 bytes within 100 seconds of this clock, and the whole download may
    // take 300. The error messages give the same limits in milliseconds.
    context.limits.stall_limit = std::chrono::seconds(100);
    context.limits.stall_min_bytes = 1024;
    context.limits.download_time_limit = std::chrono::seconds(300);
    write_text(assets() / ".asset-version", "assets-v1");
    write_text(assets() / "map_objects" / "keep.txt", "old");

    HttpStub stub;
    StubResponse drip;  // a byte a piece
    drip.body = standard_pack(0, 1 << 20);
    drip.chunk_size = 1;
    drip.chunk_pause = std::chrono::milliseconds(2);
    stub.route("/drip.zip", drip);
    StubResponse slow = drip;  // fast enough for the stall rule, too slow to end in time
    // Even 24 MiB in 128 KiB pieces makes 192 pieces, and two clock reads for each give 384
    // seconds, past the limit of 300. A much smaller body could finish in time and break the test.
    slow.body = standard_pack(0, 24 << 20);  // at least 384 clock reads even in pieces of 128 KiB
    slow.chunk_size = 4096;
    stub.route("/slow.zip", slow);

    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"/drip.zip", "Download error: Operation too slow: fewer than 1024 bytes received in 100000 milliseconds"},
        {"/slow.zip", "Download error: Operation timed out after 300000 milliseconds"},
    };
    for (const Case& c : cases) {
        auto result = download_assets(context, stub.url(c.path));
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(leftover_downloads().empty()) << c.path;
    }
    EXPECT_EQ(read_text(assets() / "map_objects" / "keep.txt"), "old");
    EXPECT_TRUE(check_assets_installed(context)->installed);
}

TEST_F(AssetPackTest, ADownloadCutShortLeavesNoPartialFile) {
    HttpStub stub;
    StubResponse cut;
    cut.body = standard_pack(0, 300'000);
    // Promises twice the bytes that are sent, so the client can tell from the length that the
    // connection closed too early.
    cut.headers.push_back({"Content-Length", std::to_string(cut.body.size() * 2)});
    cut.framing = StubResponse::Framing::Close;
    stub.route("/cut.zip", cut);
    StubResponse unframed;
    // Without a length, a closed connection is a normal end of the body, so the download itself
    // succeeds. The loss shows when the zip is read, because an archive's directory stands at its
    // end and was cut off.
    unframed.body = standard_pack(0, 300'000).substr(0, 200'000);
    unframed.framing = StubResponse::Framing::Close;
    stub.route("/unframed.zip", unframed);

    auto result = download_assets(context, stub.url("/cut.zip"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Download error: ", 0), 0u) << result.error();
    result = download_assets(context, stub.url("/unframed.zip"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Failed to read zip: ", 0), 0u) << result.error();
    EXPECT_TRUE(leftover_downloads().empty());
    EXPECT_FALSE(fs::exists(assets()));
}

TEST_F(AssetPackTest, HostileNamesAreSkippedAndTheLastStageMayBeMissing) {
    // The last two names point outside the target folder, one through its parent and one through a
    // drive letter. Such entries are skipped without failing the install.
    std::vector<ZipItem> items{{"map textures/a.png", "a"}, {"../outside.txt", "x"}, {"C:/x.txt", "x"}};
    morvask::testing::make_zip((temp.path / "pack.zip").string(), items);
    auto result = extract_local_zip(context, (temp.path / "pack.zip").string());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_FALSE(fs::exists(temp.path / "data" / "outside.txt"));
    EXPECT_FALSE(fs::exists(temp.path / "outside.txt"));
    std::vector<std::string> phases;
    for (const Event& e : events) phases.push_back(e.phase);
    // The third entry would give the closing (3/3) report, but it is skipped before reporting, so
    // the sequence goes straight to "Complete!".
    EXPECT_EQ(phases, (std::vector<std::string>{"Extracting assets...", "Extracting... (1/3)", "Complete!"}));
    // The archive belongs to the user and stays, unlike the temporary file of a download.
    EXPECT_TRUE(fs::exists(temp.path / "pack.zip"));
}

TEST_F(AssetPackTest, StandardAndHdPacksReplaceWhatTheyOwn) {
    HttpStub stub;
    stub.route("/std.zip", StubResponse::text(200, "OK", standard_pack()));
    stub.route("/hd.zip", StubResponse::text(200, "OK",
                                             morvask::testing::make_zip_bytes({{"hd/man/manifest.json", "{}"}, {"hd/man/a.png", "a"}})));
    // The HD pack goes into a subfolder and has its own marker, so installing it leaves the
    // standard pack and its version alone.
    ASSERT_TRUE(download_assets(context, stub.url("/std.zip")).ok());
    auto hd = download_hd_assets(context, stub.url("/hd.zip"));
    ASSERT_TRUE(hd.ok()) << hd.error();
    EXPECT_EQ(*hd, (assets() / "hd").string());
    EXPECT_EQ(read_text(assets() / ".hd-asset-version"), "hd-assets-v1");
    EXPECT_EQ(read_text(assets() / ".asset-version"), "assets-v1");
    EXPECT_TRUE(check_hd_assets_installed(context)->installed);
    EXPECT_TRUE(check_assets_installed(context)->installed);

    // The reverse does not hold: a standard install replaces the whole assets folder, so the HD
    // pack and its marker go too and must be installed again.
    ASSERT_TRUE(download_assets(context, stub.url("/std.zip")).ok());
    EXPECT_FALSE(fs::exists(assets() / "hd"));
    EXPECT_FALSE(fs::exists(assets() / ".hd-asset-version"));
    EXPECT_FALSE(check_hd_assets_installed(context)->installed);
}

TEST_F(AssetPackTest, InstalledChecksFollowTheMarkersAndFolders) {
    auto status = check_assets_installed(context);
    // With nothing installed, the path where a pack would go is still reported, and the version is
    // written as null.
    EXPECT_EQ(Json(json_encode(*status)).dump(), R"({"installed":false,"path":")" + assets().string() + R"(","version":null})");

    // A marker without a content folder does not count, and its version is withheld. Once the
    // folder exists the same marker is accepted, with its line break trimmed.
    write_text(assets() / ".asset-version", "assets-v1\n");
    EXPECT_FALSE(check_assets_installed(context)->installed);
    EXPECT_EQ(check_assets_installed(context)->version, std::nullopt);

    fs::create_directories(assets() / "map_objects");
    EXPECT_EQ(check_assets_installed(context)->version, "assets-v1");

    // These bytes are not valid UTF-8, so the version falls back to "unknown" instead of causing
    // an error.
    write_text(assets() / ".asset-version", "\xff\xfe v2");
    EXPECT_EQ(check_assets_installed(context)->version, "unknown");

    // For the HD pack a manifest inside its folder is enough; having no marker merely makes the
    // version "unknown".
    write_text(assets() / "hd" / "man" / "manifest.json", "{}");
    auto hd = check_hd_assets_installed(context);
    EXPECT_TRUE(hd->installed);
    EXPECT_EQ(hd->version, "unknown");
    EXPECT_EQ(hd->path, (assets() / "hd").string());
}

TEST_F(AssetPackTest, LocalInstallRefusalsKeepTheInstalledPack) {
    write_text(assets() / ".asset-version", "assets-v1");
    write_text(assets() / "map textures" / "keep.png", "old");
    auto result = extract_local_zip(context, (temp.path / "nope.zip").string());
    EXPECT_EQ(result.error(), "ZIP file not found");

    // This archive opens normally and fails while its entry is being extracted, so the error
    // arises after work has begun but before the old folder is replaced.
    morvask::testing::make_zip((temp.path / "damaged.zip").string(),
                               {{"map textures/new.png", std::string(50'000, 'n'), ZipMethod::Store, 0, true}});
    result = extract_local_zip(context, (temp.path / "damaged.zip").string());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Failed to extract file: ", 0), 0u) << result.error();
    EXPECT_EQ(read_text(assets() / "map textures" / "keep.png"), "old");
    EXPECT_FALSE(fs::exists(assets() / "map textures" / "new.png"));

    // This context names a folder that does not exist, and opening it reports that fact.
    EXPECT_EQ(open_assets_folder({[&]() -> Result<fs::path> { return temp.path / "elsewhere"; }, {}}).error(),
              "Assets folder does not exist yet");
    EXPECT_EQ(assets_dir({[]() -> Result<fs::path> { return make_error("unknown path"); }, {}}).error(),
              "Failed to get app data dir: unknown path");
}

TEST_F(AssetPackTest, AnInstallKilledMidwayKeepsTheOldPack) {
    write_text(assets() / ".asset-version", "assets-v1");
    write_text(assets() / "map textures" / "keep.png", "old");
    std::vector<ZipItem> items;
    // 400 files of 200,000 bytes make 80 MB, enough work for the kill to land while the install is
    // still writing.
    for (int i = 0; i < 400; ++i) items.push_back({"map textures/t" + std::to_string(i), std::string(200'000, 'a' + i % 26)});
    const fs::path zip = temp.path / "big.zip";
    morvask::testing::make_zip(zip.string(), items);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs the install and leaves through _exit, which skips destructors and the test
    // framework's exit handling; these belong to the parent process.
    if (child == 0) {
        (void)extract_local_zip(context, zip.string());
        ::_exit(0);
    }
    // Kill the install once it has started writing its new folder.
    bool started = false;
    // Polls until the staging folder holds file t3, which shows that writing is under way. The
    // pauses add up to at least 4 seconds before giving up.
    for (int i = 0; i < 20'000 && !started; ++i) {
        std::error_code ec;
        for (fs::directory_iterator it(temp.path / "data", ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("assets.staging-", 0) == 0 && fs::exists(it->path() / "map textures" / "t3"))
                started = true;
        if (!started) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked after the child has been killed and waited for, so a failure here leaves no process
    // behind.
    ASSERT_TRUE(started);
    // Proves that the signal ended the child; had the install finished first, the checks below
    // would say nothing about an interruption.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_text(assets() / "map textures" / "keep.png"), "old");
    EXPECT_FALSE(fs::exists(assets() / "map textures" / "t0"));

    // The next install clears the half-written folder and succeeds.
    morvask::testing::make_zip(zip.string(), {{"map_objects/x", "x"}});
    ASSERT_TRUE(extract_local_zip(context, zip.string()).ok());
    // The staging folder of the killed install must be gone, leaving assets as the sole entry.
    for (auto& entry : fs::directory_iterator(temp.path / "data")) EXPECT_EQ(entry.path().filename(), "assets");
}
