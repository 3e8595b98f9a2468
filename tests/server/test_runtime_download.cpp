// The private runtime download from a local HTTP stub (with and without a Content-Length),
// its progress steps, unpacking, failures, and the runtime command around it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_programs.h"
#include "platform/temp_dir.h"
#include "server/runtime_detection.h"
#include "server/runtime_download.h"
#include "support/http_stub.h"
#include "support/zip_builder.h"

using namespace morvask;
using namespace morvask::server;
using namespace morvask::server::testing;
using morvask::testing::HttpStub;
using morvask::testing::StubResponse;
using morvask::testing::ZipItem;
using morvask::testing::ZipMethod;

namespace {

// The path the installer asks for when it is given version 8.0; a stub without this route answers
// 404.
constexpr const char* kArchivePath = "/dotnet/8.0/dotnet-runtime-linux-x64.zip";

// Bytes that do not compress, so a stored entry keeps its size.
std::string noise(size_t size) {
    std::string out(size, '\0');
    // The fixed seed gives the same bytes on each run. The unsigned product wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return out;
}

std::string runtime_zip(const std::string& version, size_t padding = 0) {
    std::vector<ZipItem> items = {
        {"dotnet", "#!/bin/sh\nexit 0\n", ZipMethod::Deflate, 0100755},
        {"shared/", "", ZipMethod::Store},
        {"shared/Microsoft.NETCore.App/" + version + "/", "", ZipMethod::Store},
        {"shared/Microsoft.NETCore.App/" + version + "/System.Private.CoreLib.dll", "lib", ZipMethod::Deflate},
        {"../escaped.txt", "outside", ZipMethod::Store},
    };
    if (padding) items.push_back({"padding.bin", noise(padding), ZipMethod::Store});
    return morvask::testing::make_zip_bytes(items);
}

// Collects the names before anything is deleted, so SetUp can remove the files without changing a
// folder that is still being walked.
std::vector<std::string> temp_archives() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*platform::private_temp_dir()))
        if (e.path().filename().string().rfind("dotnet-runtime-8.0-", 0) == 0) names.push_back(e.path().string());
    return names;
}

// Runs the real download code against a local stub, which it reaches through MORVASK_URL_RUNTIME,
// and records each progress step in steps_ in the order of arrival.
class RuntimeDownload : public FakeProgramFolder {
protected:
    void SetUp() override {
        FakeProgramFolder::SetUp();
        // A dotnet that lists no runtime: only the private one can answer.
        install_program("dotnet", "#!/bin/sh\nexit 0\n");
        setenv("MORVASK_URL_RUNTIME", stub_.base().c_str(), 1);
        // Archives left by an earlier run would make the later checks for an empty temp folder
        // fail.
        for (const auto& old : temp_archives()) fs::remove(old);
    }
    void TearDown() override {
        unsetenv("MORVASK_URL_RUNTIME");
        FakeProgramFolder::TearDown();
    }
    // Steps are appended and not cleared here, so a test that installs more than once must clear
    // steps_ before it compares the phases.
    Result<void> install() {
        return install_private_runtime(host_, "8.0", [this](const RuntimeProgress& step) { steps_.push_back(step); });
    }
    std::vector<std::string> phases() const {
        std::vector<std::string> out;
        for (const auto& s : steps_) out.push_back(s.phase);
        return out;
    }

    HttpStub stub_;
    std::vector<RuntimeProgress> steps_;
};

TEST_F(RuntimeDownload, AnnouncedSizeGivesStepsEveryFivePoints) {
    // Three MiB of stored noise keep the download large enough for many separate steps and make
    // the announced size read as 3 MB.
    const std::string archive = runtime_zip("8.0.4", 3 * 1024 * 1024);
    stub_.route(kArchivePath, StubResponse::text(200, "OK", archive));
    ASSERT_TRUE(install());

    ASSERT_GE(steps_.size(), 4u);
    EXPECT_EQ(steps_.front().phase, "Downloading .NET 8.0 runtime...");
    EXPECT_EQ(steps_.front().percentage, 0.0);
    EXPECT_EQ(steps_[steps_.size() - 2].phase, "Extracting .NET 8.0 runtime...");
    EXPECT_EQ(steps_[steps_.size() - 2].current, 90u);
    EXPECT_EQ(steps_.back().phase, ".NET 8.0 runtime installed");
    EXPECT_EQ(steps_.back().percentage, 100.0);
    // Drops the opening step and the two closing ones, extraction and completion, which leaves the
    // steps sent while bytes arrive.
    const std::vector<RuntimeProgress> during(steps_.begin() + 1, steps_.end() - 2);
    // Steps lie at least 5 points apart and end at 90, so there can be 90 / 5 = 18 at most. Reads
    // overshoot the marks a little, which may cost a step or two.
    EXPECT_GE(during.size(), 16u);
    EXPECT_LE(during.size(), 18u);
    double last = 0.0;
    for (const RuntimeProgress& step : during) {
        EXPECT_GE(step.percentage - last, 5.0);
        EXPECT_LE(step.percentage, 90.0);
        // current is the percentage cut to a whole number, so 5.7 is sent as 5 out of 100.
        EXPECT_EQ(step.current, uint64_t(step.percentage));
        EXPECT_EQ(step.total, 100u);
        EXPECT_THAT(step.phase, ::testing::MatchesRegex(R"(Downloading \.NET 8\.0 runtime\.\.\. \([0-3] / 3 MB\))"));
        last = step.percentage;
    }
    EXPECT_LT(during.front().percentage, 6.0);

    // Unpacked into the private folder, the program executable, the climbing entry skipped.
    const fs::path dotnet = root_ / "data/dotnet/dotnet";
    EXPECT_TRUE(fs::is_regular_file(dotnet));
    EXPECT_NE(fs::status(dotnet).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_THAT(list_private_runtimes(host_), ::testing::ElementsAre("8.0.4"));
    // From data/dotnet the entry "../escaped.txt" would land in data, so that is where the test
    // looks.
    EXPECT_FALSE(fs::exists(root_ / "data/escaped.txt"));
    EXPECT_TRUE(temp_archives().empty());

    ASSERT_EQ(stub_.request_count(), 1u);
    const auto request = stub_.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("User-Agent"), "Morvask-ZPK-Studio");
}

TEST_F(RuntimeDownload, NoAnnouncedSizeGivesOnlyTheFixedSteps) {
    // Neither framing tells the size in advance, so no percentage can be worked out and the steps
    // during the download are missing. The second round also installs over the result of the
    // first.
    for (auto framing : {StubResponse::Framing::Chunked, StubResponse::Framing::Close}) {
        steps_.clear();
        StubResponse response = StubResponse::text(200, "OK", runtime_zip("8.0.4", 256 * 1024));
        response.framing = framing;
        stub_.route(kArchivePath, response);
        ASSERT_TRUE(install());
        EXPECT_THAT(phases(), ::testing::ElementsAre("Downloading .NET 8.0 runtime...", "Extracting .NET 8.0 runtime...",
                                                     ".NET 8.0 runtime installed"));
    }
}

TEST_F(RuntimeDownload, FailuresNameTheirStep) {
    auto missing = install();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ".NET runtime download failed: 404 Not Found (" + stub_.url(kArchivePath) + ")");
    EXPECT_TRUE(temp_archives().empty());
    EXPECT_THAT(phases(), ::testing::ElementsAre("Downloading .NET 8.0 runtime..."));

    stub_.route(kArchivePath, StubResponse::text(200, "OK", "not a zip archive at all"));
    auto not_zip = install();
    ASSERT_FALSE(not_zip);
    EXPECT_EQ(not_zip.error().rfind("Failed to read zip: ", 0), 0u) << not_zip.error();

    // The header promises 5000 bytes more than the body has, and the stub closes the connection
    // after the body, so the transfer breaks off after a good status line.
    StubResponse cut = StubResponse::text(200, "OK", runtime_zip("8.0.4"));
    cut.framing = StubResponse::Framing::Close;
    cut.headers.push_back({"Content-Length", std::to_string(cut.body.size() + 5000)});
    stub_.route(kArchivePath, cut);
    auto partial = install();
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().rfind("Download error: ", 0), 0u) << partial.error();

    setenv("MORVASK_URL_RUNTIME", "http://example.com", 1);
    auto insecure = install();
    ASSERT_FALSE(insecure);
    EXPECT_EQ(insecure.error().rfind("Failed to create HTTP client: ", 0), 0u) << insecure.error();

    // The address has to be set again because the case before replaced it; the stopped stub no
    // longer accepts connections there, so the request itself fails.
    stub_.stop();
    setenv("MORVASK_URL_RUNTIME", stub_.base().c_str(), 1);
    auto refused = install();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("Failed to download .NET runtime: ", 0), 0u) << refused.error();
}

TEST_F(RuntimeDownload, EnsureAnswersTheRuntimeThatWillRunTheServer) {
    const fs::path server = root_ / "srv";
    fs::create_directories(server);
    // A folder without a runtimeconfig needs no installed runtime, so the answer comes without a
    // request.
    auto self = ensure_dotnet_runtime(host_, server);
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, "self-contained");
    EXPECT_EQ(stub_.request_count(), 0u);

    write(server / "ZezeRedeze.runtimeconfig.json", R"({"runtimeOptions":{"framework":{"version":"8.0.11"}}})");
    // The download and unpacking succeed, but the archive holds 7.0.1 while the server needs major
    // 8: the detection that runs after the install has to catch it.
    stub_.route(kArchivePath, StubResponse::text(200, "OK", runtime_zip("7.0.1")));
    auto wrong = ensure_dotnet_runtime(host_, server);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), ".NET 8.0 runtime still not detected after install");

    events_->clear();
    StubResponse unsized = StubResponse::text(200, "OK", runtime_zip("8.0.4"));
    // Chunked framing leaves out the steps that depend on the size, so exactly three events can be
    // expected.
    unsized.framing = StubResponse::Framing::Chunked;
    stub_.route(kArchivePath, unsized);
    auto installed = ensure_dotnet_runtime(host_, server);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, "private");
    std::vector<Json> progress = events_->payloads("server-download-progress");
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.front().dump(), R"({"phase":"Downloading .NET 8.0 runtime...","current":0,"total":100,"percentage":0.0})");
    EXPECT_EQ(progress.back().dump(), R"({"phase":".NET 8.0 runtime installed","current":100,"total":100,"percentage":100.0})");

    // Present now: no second download, no event.
    events_->clear();
    const size_t requests = stub_.request_count();
    EXPECT_EQ(*ensure_dotnet_runtime(host_, server), "private");
    EXPECT_EQ(stub_.request_count(), requests);
    EXPECT_TRUE(events_->all().empty());
}

// JSON has no form for NaN, so the payload must carry null instead of a number that readers could
// not parse.
TEST(RuntimeProgressPayload, NonFinitePercentageIsNull) {
    EXPECT_EQ(download_progress_payload({"x", 1, 0, std::nan("")}).dump(), R"({"phase":"x","current":1,"total":0,"percentage":null})");
}

}  // namespace
