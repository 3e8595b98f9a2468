/*
 * Drives the release look-up, server install, archive extraction, game detection and launch, asset
 * sync and script sync against temporary folders and a local HTTP stub. Most tests share a fixture
 * that points HOME and the app data folder into a fresh root and records the events sent through
 * the host. A test sets up stub routes or files, calls one operation, and then checks the returned
 * value, the files on disk and often the events in their order. The environment variables that
 * redirect requests to the stub must be set before the call, and the events cleared where a second
 * call is judged alone.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/detached_process.h"
#include "platform/temp_dir.h"
#include "server/asset_sync.h"
#include "server/game_launch.h"
#include "server/install_detect.h"
#include "server/releases.h"
#include "server/script_sync.h"
#include "server/server_archive.h"
#include "server/server_install.h"
#include "support/http_stub.h"
#include "support/test_files.h"
#include "support/zip_builder.h"

using namespace morvask;
using namespace morvask::server;
using morvask::testing::HttpStub;
using morvask::testing::read_text;
using morvask::testing::write_text;
using Env = morvask::testing::ScopedEnv;
using morvask::testing::StubRequest;
using morvask::testing::StubResponse;
using morvask::testing::ZipItem;
using morvask::testing::ZipMethod;
namespace fs = std::filesystem;

namespace {

// Hashes the data with the given algorithm and writes each byte as two lower-case hex digits, high
// half first, so the byte 0xAB becomes "ab". EVP_Digest sets length, which lets one buffer of the
// maximum size serve SHA-256, SHA-384 and SHA-512.
std::string digest_hex(const std::string& data, const EVP_MD* algorithm) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, algorithm, nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}
std::string sha256_hex(const std::string& data) { return digest_hex(data, EVP_sha256()); }

// Gives each test its own root folder and a ServerHost whose emit stores events and whose app data
// folder is root/data. Nothing may use the host after the fixture is gone, because both callbacks
// hold a pointer to it.
class ServerReleaseTest : public ::testing::Test {
protected:
    fs::path root;
    // Held by pointer so that SetUp can create them once root is known and TearDown can end them
    // before the folder is removed.
    std::unique_ptr<Env> home, loopback;
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> events;
    ServerHost host;

    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so it needs a writable string
        // and not a temporary constant.
        std::string pattern = (fs::temp_directory_path() / "server-release-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        home = std::make_unique<Env>("HOME", (root / "home").string());
        loopback = std::make_unique<Env>("MORVASK_TEST_LOOPBACK_HTTP", "1");
        fs::create_directories(root / "home");
        host.emit = [this](std::string_view event, const Json& payload) {
            // Guards the list in case events arrive from more than one thread. The tests read it
            // without the lock, after the call that sends the events has returned.
            std::lock_guard guard(mutex);
            events.emplace_back(std::string(event), payload);
        };
        host.app_data_dir = [this]() -> Result<fs::path> { return root / "data"; };
    }
    void TearDown() override {
        home.reset();
        loopback.reset();
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up does not turn into a test failure.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Picks the payloads of one event name and keeps their order, which the progress checks rely
    // on.
    std::vector<Json> payloads(const std::string& name) {
        std::vector<Json> out;
        for (auto& [event, payload] : events)
            if (event == name) out.push_back(payload);
        return out;
    }
    // The folder used when a caller gives no destination, as the extraction of an empty archive
    // below shows with std::nullopt.
    fs::path server_dir() const { return root / "data" / "server"; }
};

}  // namespace

// ---- release look-up ------------------------------------------------------------------

TEST_F(ServerReleaseTest, LatestReleaseDecodesOnlyItsRecords) {
    // The look-up must cope with a reply that has more fields than it needs: id, draft, author,
    // size and uploader are sent but do not appear in the encoded release.
    HttpStub stub;
    Env api("MORVASK_URL_CODE_API", stub.base());
    const std::string path = "/repos/MorvaskOnline/Morvask-Online-Server/releases/latest";
    stub.route(path, StubResponse::json(R"({"id": 5, "tag_name": "2025.1", "draft": false, "author": {"login": "x"},
        "assets": [{"name": "release-windows.zip", "size": 3, "browser_download_url": "https://h/a.zip", "uploader": {}}]})"));
    auto release = fetch_latest_server_release();
    ASSERT_TRUE(release.ok()) << release.error();
    EXPECT_EQ(json_encode(*release).dump(),
              R"({"tag_name":"2025.1","assets":[{"name":"release-windows.zip","browser_download_url":"https://h/a.zip"}]})");
    EXPECT_EQ(stub.requests()[0].header("User-Agent"), "Morvask-ZPK-Studio");
    EXPECT_FALSE(stub.requests()[0].header("Accept"));

    // An empty prefix stands for a reply that must be accepted; otherwise the error has to begin
    // with the prefix.
    struct Case {
        StubResponse response;
        std::string prefix;
    };
    // An empty asset list is a valid release, but a null tag, a missing list or text after the
    // closing brace is a parse error. A bad status is reported by its code and reason, although
    // the body "{}" is valid JSON.
    const Case cases[] = {
        {StubResponse::json(R"({"tag_name": "v", "assets": []})"), ""},
        {StubResponse::text(404, "Not Found", "{}"), "GitHub API error: 404 Not Found"},
        {StubResponse::text(403, "Forbidden", "{}"), "GitHub API error: 403 Forbidden"},
        {StubResponse::json(R"({"tag_name": null, "assets": []})"), "Failed to parse release info: "},
        {StubResponse::json(R"({"tag_name": "v"})"), "Failed to parse release info: "},
        {StubResponse::json(R"({"tag_name": "v", "assets": []} x)"), "Failed to parse release info: "},
    };
    for (const Case& c : cases) {
        stub.route(path, c.response);
        auto result = fetch_latest_server_release();
        if (c.prefix.empty()) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_TRUE(result->assets.empty());
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().rfind(c.prefix, 0), 0u) << result.error();
        }
    }
    // With the stub stopped no reply arrives at all, which gives a different prefix from a reply
    // with an error status.
    stub.stop();
    EXPECT_EQ(fetch_latest_server_release().error().rfind("Failed to fetch release info: ", 0), 0u);
}

// ---- download and install ---------------------------------------------------------------

namespace {

// Offers three assets, of which the middle one is right: the first differs in letter case, and the
// last repeats the right name with another address. An install that fetches /release.zip has
// therefore matched the exact name and taken its first use. An empty digest argument leaves the
// field out, which is not the same as sending an empty string.
std::string release_json(const std::string& base, const std::string& digest = "") {
    std::string extra = digest.empty() ? "" : R"(, "digest": ")" + digest + "\"";
    return R"({"tag_name": "2025.1", "assets": [
        {"name": "Release-Windows.zip", "browser_download_url": ")" + base + R"(/wrong.zip"},
        {"name": "release-windows.zip", "browser_download_url": ")" + base + R"(/release.zip")" + extra + R"(},
        {"name": "release-windows.zip", "browser_download_url": ")" + base + R"(/second.zip"}]})";
}

const std::string kApiPath = "/repos/MorvaskOnline/Morvask-Online-Server/releases/latest";

}  // namespace

TEST_F(ServerReleaseTest, InstallLaysOutTheBuildFolderAndReportsEachStage) {
    HttpStub stub;
    Env api("MORVASK_URL_CODE_API", stub.base());
    // The large entry is stored, so the archive is a little over 300,000 bytes. That passes the
    // progress marks at 102,400 and 204,800 but stays below the next one at 307,200. The other
    // entries test what the install keeps, what it generates and what it must not write.
    std::string zip = morvask::testing::make_zip_bytes({{"build/ZezeRedeze.dll", std::string(300'000, 'd'), ZipMethod::Store},
                                                        {"build/server.xml", "<archive/>"},
                                                        {"build/scripts.xml", "<archive-scripts/>"},
                                                        {"../evil.txt", "x"}});
    stub.route(kApiPath, StubResponse::json(release_json(stub.base())));
    stub.route("/release.zip", StubResponse::text(200, "OK", zip));
    // The empty second argument passes no runtime installer; the archive has no runtimeconfig that
    // would call for one.
    auto result = download_server_release(host, {});
    ASSERT_TRUE(result.ok()) << result.error();
    // The program lies in build, so that folder is the answer, and the version file and the
    // generated files belong there too.
    EXPECT_EQ(*result, (server_dir() / "build").string());
    EXPECT_EQ(read_text(server_dir() / "build" / ".server-version"), "2025.1");
    // The two XML files are treated differently: server.xml from the archive survives, while
    // scripts.xml is written anew by the install.
    EXPECT_EQ(read_text(server_dir() / "build" / "server.xml"), "<archive/>");
    EXPECT_NE(read_text(server_dir() / "build" / "scripts.xml"), "<archive-scripts/>");
    EXPECT_TRUE(fs::exists(server_dir() / "build" / "assets.xml"));
    EXPECT_TRUE(fs::is_directory(server_dir() / "build" / "scripts" / "GameTypes"));
    // Global is expected beside the program folder, one level above build.
    EXPECT_TRUE(fs::is_directory(server_dir() / "Global"));
    EXPECT_FALSE(fs::exists(root / "data" / "evil.txt"));
    EXPECT_EQ(stub.requests().back().target, "/release.zip");

    std::vector<double> percentages;
    std::vector<Json> progress = payloads(kDownloadProgressEvent);
    for (const Json& p : progress) percentages.push_back(p["percentage"].get<double>());
    // Two opening steps, at least one download step and three closing steps make six.
    ASSERT_GE(progress.size(), 6u);
    EXPECT_EQ(progress.front()["phase"], "Fetching latest release info...");
    EXPECT_EQ(progress[1]["phase"], "Downloading release-windows.zip...");
    EXPECT_EQ(progress.back(), (Json{{"phase", "Complete!"}, {"current", 100}, {"total", 100}, {"percentage", 100.0}}));
    EXPECT_EQ(progress[progress.size() - 2]["phase"], "Generating config files...");
    EXPECT_EQ(progress[progress.size() - 3]["phase"], "Extracting...");
    // Skips the two opening and the three closing steps. What remains counts in bytes, with the
    // archive size as total, and moves within the range above 5 and up to 75 percent that the
    // download takes up.
    for (size_t i = 2; i + 3 < progress.size(); ++i) {
        EXPECT_EQ(progress[i]["total"], zip.size());
        EXPECT_GT(percentages[i], 5.0);
        EXPECT_LE(percentages[i], 75.0);
        EXPECT_EQ(progress[i]["phase"].get<std::string>().rfind("Downloading... (0.", 0), 0u);
    }
    EXPECT_EQ(progress.size() - 5, 2u);  // about 300,000 bytes pass 102,400 and 204,800
}

TEST_F(ServerReleaseTest, ReinstallKeepsTheUsersFilesAndTopLevelServersAnswerTheFolder) {
    // Installs the same release twice with edits in between, so the second run has to tell files
    // of the user from leftovers of the old version.
    HttpStub stub;
    Env api("MORVASK_URL_CODE_API", stub.base());
    stub.route(kApiPath, StubResponse::json(release_json(stub.base())));
    // Chunked framing hides the size, which the progress check after the second install depends
    // on.
    StubResponse chunked;
    chunked.body = morvask::testing::make_zip_bytes({{"ZezeRedeze.exe", "MZ"}, {"zones/arena.cfg", "archive cfg"}});
    chunked.framing = StubResponse::Framing::Chunked;
    stub.route("/release.zip", chunked);
    ASSERT_TRUE(download_server_release(host, {}).ok());
    // The program lies directly in the server folder this time, so Global moves up to data.
    EXPECT_TRUE(fs::is_directory(root / "data" / "Global"));
    // The first two files must outlive the reinstall, one generated and one also present in the
    // archive; stale.txt must not, which shows that the folder is replaced and not just written
    // over.
    write_text(server_dir() / "server.xml", "<edited/>");
    write_text(server_dir() / "zones" / "arena.cfg", "edited cfg");
    write_text(server_dir() / "stale.txt", "old");

    events.clear();
    auto again = download_server_release(host, {});
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, server_dir().string());
    EXPECT_EQ(read_text(server_dir() / "server.xml"), "<edited/>");
    EXPECT_EQ(read_text(server_dir() / "zones" / "arena.cfg"), "edited cfg");
    EXPECT_FALSE(fs::exists(server_dir() / "stale.txt"));
    for (const Json& p : payloads(kDownloadProgressEvent)) {
        // The dots and the blank in the prefix separate the byte steps from "Downloading
        // release-windows.zip...", which has no place in this check. Without a known size the
        // total is 0 and the percentage stays at 50.
        if (p["phase"].get<std::string>().rfind("Downloading... ", 0) != 0) continue;
        EXPECT_EQ(p["total"], 0);
        EXPECT_EQ(p["percentage"], 50.0);
    }

    // A release that is no archive leaves the installed server as it was.
    stub.route("/release.zip", StubResponse::text(200, "OK", "no archive"));
    auto junk = download_server_release(host, {});
    ASSERT_FALSE(junk.ok());
    EXPECT_EQ(junk.error().rfind("Failed to read zip: ", 0), 0u) << junk.error();
    EXPECT_EQ(read_text(server_dir() / "server.xml"), "<edited/>");
    EXPECT_TRUE(fs::exists(server_dir() / "ZezeRedeze.exe"));
}

TEST_F(ServerReleaseTest, InstallRefusalsLeaveNoDownloadBehind) {
    HttpStub stub;
    Env api("MORVASK_URL_CODE_API", stub.base());
    const std::string zip = morvask::testing::make_zip_bytes({{"ZezeRedeze.exe", "MZ"}});
    stub.route("/release.zip", StubResponse::text(200, "OK", zip));

    // The single asset differs from the wanted name in letter case alone, which is enough for it
    // not to be found.
    stub.route(kApiPath, StubResponse::json(R"({"tag_name": "t", "assets": [{"name": "Release-Windows.zip", "browser_download_url": "x"}]})"));
    EXPECT_EQ(download_server_release(host, {}).error(), "Asset 'release-windows.zip' not found in release");

    // Both calls build the same text, so a position found in one fits the other. The first
    // "/release.zip" is the address of the right asset, since its name has no slash before it, and
    // 12 is the length of the replaced text. The new path has no route and gives 404.
    stub.route(kApiPath, StubResponse::json(release_json(stub.base()).replace(release_json(stub.base()).find("/release.zip"), 12, "/gone.zip")));
    EXPECT_EQ(download_server_release(host, {}).error(), "Download failed: 404 Not Found");

    // Every digest form the release may give is checked; one not known here refuses the asset.
    struct DigestCase {
        std::string digest;
        std::string error;  // empty: installs
    };
    const std::string sha512 = digest_hex(zip, EVP_sha512());
    // The first three have a known form but a wrong value, which shows only after the download.
    // The rest fail by their form: an unsupported algorithm, a bare hash without a prefix, a
    // SHA-512 value of 126 digits where 128 are needed, a trailing blank and an empty string.
    const DigestCase digests[] = {
        {"sha256:" + std::string(64, '0'),
         "Download error: the sha256 digest of the download does not match the release (expected " + std::string(64, '0') +
             ", got " + sha256_hex(zip) + ")"},
        {"sha512:" + std::string(128, 'a'),
         "Download error: the sha512 digest of the download does not match the release (expected " + std::string(128, 'a') +
             ", got " + sha512 + ")"},
        {"sha384:" + std::string(96, 'b'), "Download error: the sha384 digest of the download does not match the release (expected " +
                                               std::string(96, 'b') + ", got " + digest_hex(zip, EVP_sha384()) + ")"},
        {"md5:" + std::string(32, '0'), "Download error: the release gives a digest of an unknown form: md5:" + std::string(32, '0')},
        {"sha3-256:" + std::string(64, '0'), "Download error: the release gives a digest of an unknown form: sha3-256:" + std::string(64, '0')},
        {sha256_hex(zip), "Download error: the release gives a digest of an unknown form: " + sha256_hex(zip)},
        {"sha512:" + sha512.substr(2), "Download error: the release gives a malformed sha512 digest: sha512:" + sha512.substr(2)},
        {"sha256:" + sha256_hex(zip) + " ", "Download error: the release gives a malformed sha256 digest: sha256:" + sha256_hex(zip) + " "},
        {"", "Download error: the release gives a digest of an unknown form: "},
    };
    for (const DigestCase& c : digests) {
        // Taken before the call, so that a rise of exactly one proves that the release was looked
        // up and the archive was not requested.
        const size_t downloads = stub.request_count();
        stub.route(kApiPath, StubResponse::json(release_json(stub.base(), c.digest)));
        // release_json drops the field for an empty digest, so this reply is written by hand to
        // send one that is present but empty.
        if (c.digest.empty()) stub.route(kApiPath, StubResponse::json(R"({"tag_name": "t", "assets": [{"name": "release-windows.zip",
            "browser_download_url": ")" + stub.base() + R"(/release.zip", "digest": ""}]})"));
        auto refused = download_server_release(host, {});
        ASSERT_FALSE(refused.ok()) << c.digest;
        EXPECT_EQ(refused.error(), c.error);
        if (c.error.find("does not match") == std::string::npos) {
            EXPECT_EQ(stub.request_count(), downloads + 1) << "only the look-up, no download: " << c.digest;
        }
        // This holds because no install has succeeded so far in this test; the accepted digests
        // have to come after the refused ones.
        EXPECT_FALSE(fs::exists(server_dir())) << c.digest;
    }
    // The name of the algorithm is read without regard to letter case, as "SHA512:" shows.
    for (const std::string& digest : {"sha256:" + sha256_hex(zip), "SHA512:" + sha512, "sha512:" + sha512}) {
        stub.route(kApiPath, StubResponse::json(release_json(stub.base(), digest)));
        auto installed = download_server_release(host, {});
        ASSERT_TRUE(installed.ok()) << digest << ": " << installed.error();
    }

    std::error_code ec;
    // Walks the private temp folder with error codes and looks for archives that the refused or
    // finished downloads left behind.
    for (fs::directory_iterator it(*platform::private_temp_dir(), ec), end; !ec && it != end; it.increment(ec))
        EXPECT_NE(it->path().filename().string().rfind("morvask_server", 0), 0u) << it->path();

    write_text(server_dir() / "ZezeRedeze.runtimeconfig.json",
               R"({"runtimeOptions": {"framework": {"name": "Microsoft.NETCore.App", "version": "99.0.0"}}})");
    // The new archive asks for a .NET version that the machine is not expected to have, so the
    // install has to turn to the runtime installer passed below.
    stub.route("/release.zip", StubResponse::text(200, "OK", morvask::testing::make_zip_bytes(
                                                                {{"ZezeRedeze.exe", "MZ"},
                                                                 {"ZezeRedeze.runtimeconfig.json",
                                                                  R"({"runtimeOptions": {"framework": {"name": "Microsoft.NETCore.App", "version": "99.0.0"}}})"}})));
    stub.route(kApiPath, StubResponse::json(release_json(stub.base())));
    // Stands in for the runtime download: it reports one step and then fails, and its message has
    // to show up inside the install's own error.
    auto runtime = download_server_release(host, [](const ServerHost&, const std::string&, const RuntimeProgressSink& progress) -> Result<void> {
        progress({"Downloading runtime", 1, 2, 50.0});
        return make_error("no network");
    });
    EXPECT_EQ(runtime.error(), "Server installed, but the required .NET 99.0 runtime failed to download: no network. Click Download again to retry.");
    // The successful installs above wrote this file. It must be gone now, so that a server without
    // its runtime does not count as a finished install.
    EXPECT_FALSE(fs::exists(server_dir() / ".server-version"));
}

// ---- extraction -------------------------------------------------------------------------

TEST_F(ServerReleaseTest, ExtractionEventsAtEveryFiftiethEntryAndTheLast) {
    // With 120 entries the events fall on the indexes 0, 50 and 100, shown as 1, 51 and 101, and
    // on the last entry, which is no multiple of fifty.
    std::vector<ZipItem> items;
    for (int i = 0; i < 120; ++i) items.push_back({"f" + std::to_string(i) + ".txt", "x"});
    morvask::testing::make_zip((root / "a.zip").string(), items);
    auto result = extract_server_zip(host, (root / "a.zip").string(), (root / "dest").string());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, (root / "dest").string());
    std::vector<std::string> phases;
    for (const Json& p : payloads(kExtractProgressEvent)) phases.push_back(p["phase"]);
    EXPECT_EQ(phases, (std::vector<std::string>{"Starting extraction...", "Extracting... (1/120)", "Extracting... (51/120)",
                                                "Extracting... (101/120)", "Extracting... (120/120)", "Extraction complete!"}));
    EXPECT_EQ(payloads(kExtractProgressEvent).back(),
              (Json{{"phase", "Extraction complete!"}, {"current", 120}, {"total", 120}, {"percentage", 100.0}}));
    // The archive has no assets folder; the extraction adds it.
    EXPECT_TRUE(fs::is_directory(root / "dest" / "assets"));

    events.clear();
    // An archive without entries is valid: it sends the start and the completion and nothing
    // between, and it still creates the default folder with assets in it.
    morvask::testing::make_zip((root / "empty.zip").string(), {});
    auto empty = extract_server_zip(host, (root / "empty.zip").string(), std::nullopt);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(*empty, server_dir().string());
    EXPECT_EQ(payloads(kExtractProgressEvent).size(), 2u);
    EXPECT_TRUE(fs::is_directory(server_dir() / "assets"));
}

TEST_F(ServerReleaseTest, ExtractionLayoutsMethodsAndRefusals) {
    struct Layout {
        std::vector<std::string> files;
        std::string answer;  // below the destination
    };
    // The program is looked for in build, in a folder named after the server and its version, and
    // in build below that. A bin folder is not among these places, so the last case answers the
    // destination itself.
    const Layout layouts[] = {
        {{"build/ZezeRedeze.dll"}, "build"},
        {{"ZezeRedeze-1.4/ZezeRedeze.exe"}, "ZezeRedeze-1.4"},
        {{"ZezeRedeze-1.4/build/ZezeRedeze.exe"}, "ZezeRedeze-1.4/build"},
        {{"ZezeRedeze-1.4/bin/ZezeRedeze.exe"}, ""},
    };
    for (const Layout& layout : layouts) {
        std::vector<ZipItem> items;
        for (const std::string& f : layout.files) items.push_back({f, "MZ"});
        morvask::testing::make_zip((root / "l.zip").string(), items);
        // The destination is used again in each round, so the content of the round before has to
        // be gone, or an older layout could decide the answer.
        auto result = extract_server_zip(host, (root / "l.zip").string(), (root / "dest").string());
        ASSERT_TRUE(result.ok());
        fs::path expected = layout.answer.empty() ? root / "dest" : root / "dest" / layout.answer;
        EXPECT_EQ(*result, expected.string()) << layout.answer;
    }

    // Mixes entry names and compression methods: "a/./d.txt" has to end up as a/d.txt, and the
    // entry with a drive letter must not make the extraction fail.
    morvask::testing::make_zip((root / "m.zip").string(), {{"a/./d.txt", "deflate"}, {"b.txt", "bzip2", ZipMethod::Bzip2},
                                                            {"c.txt", "zstd", ZipMethod::Zstd}, {"dir/", ""}, {"C:/x.txt", "x"}});
    ASSERT_TRUE(extract_server_zip(host, (root / "m.zip").string(), (root / "dest").string()).ok());
    EXPECT_EQ(read_text(root / "dest" / "a" / "d.txt"), "deflate");
    EXPECT_EQ(read_text(root / "dest" / "b.txt"), "bzip2");
    EXPECT_EQ(read_text(root / "dest" / "c.txt"), "zstd");
    EXPECT_TRUE(fs::is_directory(root / "dest" / "dir"));

    // The archive can be opened, but its encrypted entry cannot be read, so the error speaks of
    // the entry and not of the whole file.
    morvask::testing::make_aes_zip((root / "aes.zip").string(), {{"secret.txt", "s"}}, "pw");
    EXPECT_EQ(extract_server_zip(host, (root / "aes.zip").string(), (root / "dest").string()).error().rfind("Failed to read zip entry: ", 0), 0u);
    EXPECT_EQ(extract_server_zip(host, (root / "none.zip").string(), std::nullopt).error(), "ZIP file not found");
    morvask::testing::write_bytes((root / "junk.zip").string(), "junk");
    EXPECT_EQ(extract_server_zip(host, (root / "junk.zip").string(), (root / "dest").string()).error().rfind("Failed to read zip: ", 0), 0u);

    fs::create_directories(root / "data");
    // A destination is emptied before it is filled, so the file system root, the home folder, the
    // app data folder and a folder that contains them have to be refused.
    for (const fs::path& kept : {fs::path("/"), root / "home", root / "data", root})
        EXPECT_EQ(extract_server_zip(host, (root / "m.zip").string(), kept.string()).error().rfind("Failed to clean destination dir: refusing", 0), 0u)
            << kept;
    // The archive lies directly in root, so its survival shows that the refusal came before
    // anything was deleted.
    EXPECT_TRUE(fs::exists(root / "m.zip"));
}

TEST_F(ServerReleaseTest, AFailedExtractionLeavesTheDestinationAsItWas) {
    const fs::path dest = root / "dest";
    write_text(dest / "ZezeRedeze.dll", "installed");
    write_text(dest / "zones" / "arena.cfg", "mine");
    morvask::testing::make_aes_zip((root / "aes.zip").string(), {{"secret.txt", "s"}}, "pw");
    morvask::testing::write_bytes((root / "junk.zip").string(), "this is no archive");
    // The directory of a ZIP file stands at its end, so the first half alone cannot be opened as
    // an archive.
    std::string whole = morvask::testing::make_zip_bytes({{"a.txt", std::string(50'000, 'a'), ZipMethod::Store}});
    morvask::testing::write_bytes((root / "cut.zip").string(), whole.substr(0, whole.size() / 2));
    // The first entry is sound and the second is damaged, so the failure comes after something has
    // already been unpacked.
    morvask::testing::make_zip((root / "damaged.zip").string(),
                               {{"first.txt", "1"}, {"bad.txt", std::string(20'000, 'b'), ZipMethod::Store, 0, true}});
    // Opening a FIFO for reading normally blocks until a writer comes, so the type of the file has
    // to be checked or the test would hang.
    ASSERT_EQ(::mkfifo((root / "fifo.zip").c_str(), 0600), 0);
    struct Case {
        const char* zip;
        const char* error_prefix;
    };
    const Case cases[] = {
        {"junk.zip", "Failed to read zip: "},
        {"cut.zip", "Failed to read zip: "},
        {"aes.zip", "Failed to read zip entry: "},
        {"damaged.zip", "Failed to extract file: "},
        {"fifo.zip", "Failed to open zip: not a regular file"},
    };
    for (const Case& c : cases) {
        auto result = extract_server_zip(host, (root / c.zip).string(), dest.string());
        ASSERT_FALSE(result.ok()) << c.zip;
        EXPECT_EQ(result.error().rfind(c.error_prefix, 0), 0u) << c.zip << ": " << result.error();
        EXPECT_EQ(read_text(dest / "ZezeRedeze.dll"), "installed") << c.zip;
        EXPECT_EQ(read_text(dest / "zones" / "arena.cfg"), "mine") << c.zip;
        // Matters for damaged.zip: its first entry unpacks well, but it must not reach the
        // destination when a later entry fails.
        EXPECT_FALSE(fs::exists(dest / "first.txt")) << c.zip;
    }
    // The folder that receives the unpacked files must not stay behind beside the destination
    // after a failure.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root)) names.push_back(item.path().filename().string());
    for (const std::string& name : names) EXPECT_EQ(name.find("staging"), std::string::npos) << name;

    // A good archive replaces the content whole.
    morvask::testing::make_zip((root / "good.zip").string(), {{"ZezeRedeze.exe", "new"}});
    auto result = extract_server_zip(host, (root / "good.zip").string(), dest.string());
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(read_text(dest / "ZezeRedeze.exe"), "new");
    EXPECT_FALSE(fs::exists(dest / "ZezeRedeze.dll"));
}

// ---- game install ---------------------------------------------------------------------

TEST(InstallDetection, LibraryListLinesAndInstallFolders) {
    // Only lines that begin with a complete "path" pair count. The doubled backslash in the file
    // becomes a single one, which gives D:\Games. The entry "1" has its path after other text and
    // lacks the closing quote, and "Path" differs in letter case, so both drop out.
    const std::string vdf = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\Games\"\n\t\t\"label\"\t\"\"\n\t}\n"
                            "\t\"1\" { \"path\" \"E:\\\\Broken\n\t\"2\"\n\t{\n  \"path\"   \"/home/u/SteamLibrary\"  \n}\n\"Path\" \"x\"\n";
    EXPECT_EQ(parse_library_folders(vdf), (std::vector<std::string>{"D:\\Games", "/home/u/SteamLibrary"}));

    std::string pattern = (fs::temp_directory_path() / "detect-XXXXXX").string();
    fs::path root = ::mkdtemp(pattern.data());
    // Points each place the detection may consult into the empty root and unsets WINEPREFIX, so
    // that a real installation on the machine cannot change the result.
    Env home("HOME", root.string());
    Env prefix("WINEPREFIX", std::nullopt);
    Env config("XDG_CONFIG_HOME", (root / "config").string());
    EXPECT_EQ(detect_steam_morvask_path(), std::nullopt);

    fs::path library = root / "games";
    write_text(root / ".local" / "share" / "Steam" / "steamapps" / "libraryfolders.vdf",
               "\"libraryfolders\" {\n \"1\" {\n  \"path\" \"" + library.string() + "\"\n }\n}\n");
    fs::path game = library / "steamapps" / "common" / "Tessaril";
    // The program alone does not make an install folder; it takes a game data file beside it, and
    // an empty one is enough.
    write_text(game / "Tessaril.exe", "MZ");
    EXPECT_EQ(detect_steam_morvask_path(), std::nullopt);  // no game data files
    write_text(game / "objects.blo", "");
    EXPECT_EQ(detect_steam_morvask_path(), game.string());

    fs::path legacy = root / ".wine" / "dosdevices" / "c:" / "Program Files (x86)" / "Morvask Online";
    // With WINEPREFIX unset, drive C: is looked up in the default prefix, the .wine folder below
    // HOME.
    EXPECT_EQ(windows_path_here("C:\\Program Files (x86)\\Morvask Online"), legacy);
    // This folder has a data file but no program. It is still accepted, and it is preferred to the
    // library found before, so the standard Steam folder comes first in the search.
    write_text(root / ".steam" / "steam" / "steamapps" / "common" / "Tessaril" / "man.blo", "");
    EXPECT_EQ(detect_steam_morvask_path(), (root / ".steam" / "steam" / "steamapps" / "common" / "Tessaril").string());
    write_text(root / "file-not-folder", "");
    EXPECT_FALSE(is_morvask_install_dir(root / "file-not-folder"));
    fs::remove_all(root);
}

TEST(GameLaunch, StartsThroughWineAndKillsOnlyItsOwnClients) {
    std::string pattern = (fs::temp_directory_path() / "launch-XXXXXX").string();
    fs::path root = ::mkdtemp(pattern.data());
    EXPECT_EQ(launch_morvask((root / "game").string()).error(), "Tessaril.exe not found in morvask install path");
    write_text(root / "game" / "Tessaril.exe", "MZ");
    fs::create_directories(root / "bin");
    {
        // Limits PATH to an empty folder for this block, so that wine cannot be found even where
        // it is installed.
        Env path("PATH", (root / "bin").string());
        EXPECT_EQ(launch_morvask((root / "game").string()).error().rfind("Failed to launch Morvask: wine", 0), 0u);
    }
    // With exec the sleep takes the place of the shell, so the process that was launched is the
    // one that keeps running and has to be killed.
    write_text(root / "bin" / "wine", "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(root / "bin" / "wine", fs::perms::owner_all);
    // The fake wine comes first, but the system folders have to follow because the script needs
    // sleep from there.
    Env path("PATH", (root / "bin").string() + ":/usr/bin:/bin");
    ASSERT_TRUE(launch_morvask((root / "game").string()).ok());
    EXPECT_TRUE(our_client_running());
    ASSERT_TRUE(launch_morvask((root / "game").string()).ok());  // no second copy
    kill_morvask();
    bool ended = false;
    // The end of a killed process shows with a delay, so it is polled for about 5 seconds at one
    // millisecond a turn. That is well below the 30 seconds of the sleep, so a client that ends by
    // itself does not pass for a killed one.
    for (int i = 0; i < 5000 && !ended; ++i) {
        ended = !our_client_running();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended);
    // A second call with no client left has to return without trouble.
    kill_morvask();
    fs::remove_all(root);
}

// ---- asset sync -------------------------------------------------------------------------

TEST_F(ServerReleaseTest, AssetSyncOf64FilesSettlesTheStaleCheck) {
    fs::path game = root / "game";
    for (int i = 0; i < 60; ++i) write_text(game / ("f" + std::to_string(i) + ".blo"), "data" + std::to_string(i));
    for (int i = 0; i < 4; ++i) write_text(game / "maps" / ("m" + std::to_string(i) + ".lvl"), "lvl");
    // The link leads back to the game folder, so a walk that followed it would go round in circles
    // or count files twice. The expected 64 are the 60 files at the top and the 4 in maps.
    fs::create_directory_symlink(game, game / "maps" / "loop");
    auto copied = sync_morvask_assets(host, game.string(), (root / "srv").string());
    ASSERT_TRUE(copied.ok()) << copied.error();
    EXPECT_EQ(*copied, 64u);
    // Progress comes after every 32 files and once more at the end. As 64 is a multiple of 32, the
    // last pair appears twice.
    std::vector<std::pair<std::string, Json>> expected{{"asset-sync-start", 64},
                                                       {"asset-sync-progress", Json::array({32, 64})},
                                                       {"asset-sync-progress", Json::array({64, 64})},
                                                       {"asset-sync-progress", Json::array({64, 64})},
                                                       {"asset-sync-complete", 64}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(read_text(root / "srv" / "assets" / "maps" / "m1.lvl"), "lvl");
    auto stale = check_assets_stale(game.string(), (root / "srv").string());
    ASSERT_TRUE(stale.ok());
    // The pair holds the number of stale files and the number of files compared.
    EXPECT_EQ(*stale, (std::pair<uint32_t, uint32_t>{0, 64}));

    // A newer source of the same size is stale; a newer destination is not; another size is.
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(game / "f1.blo", now + std::chrono::hours(1));
    fs::last_write_time(root / "srv" / "assets" / "f2.blo", now + std::chrono::hours(1));
    // The copy has 18 bytes and its source 5, so it is stale although its time is the newest.
    // Together with f1 that makes 2 of 64.
    write_text(root / "srv" / "assets" / "f3.blo", "longer than before");
    fs::last_write_time(root / "srv" / "assets" / "f3.blo", now + std::chrono::hours(2));
    EXPECT_EQ(*check_assets_stale(game.string(), (root / "srv").string()), (std::pair<uint32_t, uint32_t>{2, 64}));

    EXPECT_EQ(sync_morvask_assets(host, (root / "nowhere").string(), (root / "srv").string()).error(), "Morvask install path not found");
    // The listing ignores the letter case of the extension, leaves out a name that is nothing but
    // the extension, a folder named like a file and the .lvl files in maps. The order goes by byte
    // value, so "Zone" stands before "arena".
    write_text(root / "srv" / "assets" / "Zone.lvl", "");
    write_text(root / "srv" / "assets" / "arena.LVL", "");
    write_text(root / "srv" / "assets" / ".lvl", "");
    fs::create_directories(root / "srv" / "assets" / "x.lvl");
    EXPECT_EQ(*list_asset_files((root / "srv").string(), "lvl"), (std::vector<std::string>{"Zone.lvl", "arena.LVL"}));
    EXPECT_EQ(list_asset_files((root / "none").string(), "lvl").error(), "Assets folder not found");
}

TEST_F(ServerReleaseTest, AssetSyncNeverWalksIntoItsOwnDestinationAndReportsCopyFailures) {
    fs::path game = root / "game";
    write_text(game / "a.blo", "a");
    // Source and server folder are the same, so the copies land in game/assets, inside the tree
    // being walked. The count of 1, here and in the stale check, shows that this folder is left
    // out.
    auto first = sync_morvask_assets(host, game.string(), game.string());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, 1u);
    EXPECT_EQ(*check_assets_stale(game.string(), game.string()), (std::pair<uint32_t, uint32_t>{0, 1}));

    fs::path srv = root / "srv";
    write_text(game / "b.blo", "b");
    fs::create_directories(srv / "assets" / "b.blo");  // a folder where the copy must go
    events.clear();
    auto failed = sync_morvask_assets(host, game.string(), srv.string());
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("could not be copied"), std::string::npos) << failed.error();
    // The completion event is sent after a failed copy too, so a listener that waits for it is not
    // left hanging.
    EXPECT_EQ(events.back().first, "asset-sync-complete");
}

// ---- script sync ------------------------------------------------------------------------

TEST_F(ServerReleaseTest, ScriptSyncOf25FilesReportsEveryTenAndCompletes) {
    HttpStub stub;
    Env archive("MORVASK_URL_CODE_ARCHIVE", stub.base());
    std::vector<ZipItem> items{{"Morvask-Online-Server-master/", ""}, {"Morvask-Online-Server-master/scripts/", ""}};
    // The 22 scripts, the two files below Global and bad.cs make the 25 that are counted.
    // README.md, src and the upper-case SCRIPTS lie outside the two wanted folders and do not
    // count.
    for (int i = 0; i < 22; ++i) items.push_back({"Morvask-Online-Server-master/scripts/GameTypes/Ctf/s" + std::to_string(i) + ".cs", "cs"});
    items.push_back({"Morvask-Online-Server-master/Global/items.dat", "items"});
    items.push_back({"Morvask-Online-Server-master/Global/sub/more.dat", "more"});
    items.push_back({"Morvask-Online-Server-master/scripts/GameTypes/USL/bad.cs", "x"});
    items.push_back({"Morvask-Online-Server-master/README.md", "r"});
    items.push_back({"Morvask-Online-Server-master/SCRIPTS/a.cs", "a"});
    items.push_back({"Morvask-Online-Server-master/src/Program.cs", "p"});
    stub.route("/MorvaskOnline/Morvask-Online-Server/archive/refs/heads/master.zip",
               StubResponse::text(200, "OK", morvask::testing::make_zip_bytes(items)));
    // The server folder gets a parent of its own because Global is written beside it, not into it.
    fs::path srv = root / "servers" / "srv";
    // The sync adds to the existing scripts folder, so local.cs stays, but the game type folders
    // Multi and USL are gone afterwards, even though bad.cs is part of the count.
    write_text(srv / "scripts" / "GameTypes" / "Multi" / "old.cs", "old");
    write_text(srv / "scripts" / "local.cs", "kept");

    auto count = sync_github_folders(host, srv.string());
    ASSERT_TRUE(count.ok()) << count.error();
    EXPECT_EQ(*count, 25u);
    std::vector<Json> progress = payloads(kScriptSyncEvent);
    // The number of files is not known beforehand, so the total stays 0 until the last step. Steps
    // come at 10 and 20, and the remaining five show up in the completion.
    std::vector<Json> expected{{{"current", 0}, {"phase", "Downloading repository archive..."}, {"total", 0}},
                               {{"current", 0}, {"phase", "Extracting archive..."}, {"total", 0}},
                               {{"current", 10}, {"phase", "Extracted 10 files..."}, {"total", 0}},
                               {{"current", 20}, {"phase", "Extracted 20 files..."}, {"total", 0}},
                               {{"current", 25}, {"phase", "Complete!"}, {"total", 25}}};
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(read_text(srv / "scripts" / "GameTypes" / "Ctf" / "s0.cs"), "cs");
    EXPECT_EQ(read_text(root / "servers" / "Global" / "items.dat"), "items");
    EXPECT_EQ(read_text(srv / "scripts" / "local.cs"), "kept");
    EXPECT_FALSE(fs::exists(srv / "scripts" / "GameTypes" / "Multi"));
    EXPECT_FALSE(fs::exists(srv / "scripts" / "GameTypes" / "USL"));
    EXPECT_FALSE(fs::exists(srv / "README.md"));
    EXPECT_FALSE(fs::exists(srv / "src"));
    EXPECT_FALSE(fs::exists(srv / "SCRIPTS"));

    // Overrides the same variable while the first override is still in force; the objects are
    // destroyed in reverse order, so each can put back the value it found. The stub has no route
    // below /nothing and answers 404.
    Env missing("MORVASK_URL_CODE_ARCHIVE", stub.base() + "/nothing");
    events.clear();
    EXPECT_EQ(sync_github_folders(host, srv.string()).error(), "Failed to download repo: 404 Not Found");
    // Neither the root nor an empty path has a parent that could hold Global, so both are refused
    // with the same error and not with the 404 of the download.
    EXPECT_EQ(sync_github_folders(host, "/").error(), "Cannot get parent directory");
    EXPECT_EQ(sync_github_folders(host, "").error(), "Cannot get parent directory");
}
