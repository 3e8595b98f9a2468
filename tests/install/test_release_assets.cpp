/*
 * Checks get_github_release_asset_url against a local HTTP stub that plays the release API.
 * MORVASK_URL_CODE_API sends the requests to the stub, so it must be set before the first call.
 * One test covers which asset is picked, the other the error texts and how caller text is encoded
 * into the request path, read back from the requests the stub recorded.
 */
#include <gtest/gtest.h>

#include "install/release_assets.h"
#include "support/test_files.h"
#include "support/http_stub.h"

using namespace morvask::install;
using morvask::testing::HttpStub;
using morvask::testing::ScopedEnv;
using morvask::testing::StubResponse;

TEST(ReleaseAssetUrl, PicksTheFirstNamedAssetWithAnAddress) {
    HttpStub stub;
    ScopedEnv api("MORVASK_URL_CODE_API", stub.base());
    // The calls below pass no tag and no repository, so this route also pins the defaults.
    stub.route("/repos/delvikrun0/morvask-zpk-studio-assets/releases/tags/assets-v1", StubResponse::json(R"({
        "tag_name": "assets-v1", "extra": {"deep": [1, 2]},
        "assets": [
          {"name": 7, "browser_download_url": "https://x/number"},
          {"name": "hd-assets-part1.zip"},
          {"name": "hd-assets-part2.zip", "browser_download_url": "https://x/2"},
          {"name": "hd-assets.zip", "browser_download_url": "https://x/3"}
        ]})"));
    // Entries with a non-text name or no address are skipped, not treated as errors. Part2 is then
    // the first whose name contains "hd-assets"; the later hd-assets.zip gets no preference for
    // being closer.
    auto url = get_github_release_asset_url("hd-assets", std::nullopt, std::nullopt);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(*url, "https://x/2");
    EXPECT_EQ(*get_github_release_asset_url("", std::nullopt, std::nullopt), "https://x/2");
    EXPECT_EQ(stub.requests()[0].header("User-Agent"), "Morvask-ZPK-Studio");

    auto missing = get_github_release_asset_url("windows", std::nullopt, std::nullopt);
    EXPECT_EQ(missing.error(), "Asset 'windows' not found in release");
}

TEST(ReleaseAssetUrl, FailureTexts) {
    HttpStub stub;
    ScopedEnv api("MORVASK_URL_CODE_API", stub.base());
    stub.route("/repos/o/r/releases/tags/bad", StubResponse::json("{oops"));
    stub.route("/repos/o/r/releases/tags/none", StubResponse::json(R"({"assets": {}})"));
    stub.route("/repos/o/r/releases/tags/limited", StubResponse::text(403, "Forbidden", "rate limited"));

    EXPECT_EQ(get_github_release_asset_url("a", "limited", "o/r").error(),
              "Failed to fetch release: 403 Forbidden - Consider providing a direct download URL");
    // No route is registered for "gone", so the stub answers 404.
    EXPECT_EQ(get_github_release_asset_url("a", "gone", "o/r").error(),
              "Failed to fetch release: 404 Not Found - Consider providing a direct download URL");
    // rfind with position 0 tests for a prefix, which leaves the JSON parser's own wording open.
    EXPECT_EQ(get_github_release_asset_url("a", "bad", "o/r").error().rfind("Failed to parse release JSON: ", 0), 0u);
    // Here assets is an object, not a list, and that counts as having none.
    EXPECT_EQ(get_github_release_asset_url("a", "none", "o/r").error(), "No assets found in release");

    // Path text from the caller stays inside one segment.
    (void)get_github_release_asset_url("a", "../../x?y", "o/../r");
    // The repository text splits at its first slash: "o/../r" gives owner "o" and name "../r",
    // whose remaining slash becomes %2F.
    EXPECT_EQ(stub.requests().back().target, "/repos/o/..%2Fr/releases/tags/..%2F..%2Fx%3Fy");
    (void)get_github_release_asset_url("a", "..", "../..");
    // A segment of just ".." has no slash to escape, yet would still mean the parent folder, so
    // its dots are encoded too.
    EXPECT_EQ(stub.requests().back().target, "/repos/%2E%2E/%2E%2E/releases/tags/%2E%2E");

    // Has to come last: without a listener the request itself fails, which has a different text
    // from an HTTP error status.
    stub.stop();
    EXPECT_EQ(get_github_release_asset_url("a", "x", "o/r").error().rfind("Failed to fetch release info: ", 0), 0u);
}
