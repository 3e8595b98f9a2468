#pragma once
// The zone server's published releases on the code-hosting service: the latest release of
// "MorvaskOnline/Morvask-Online-Server" from the REST API (the endpoint table's CodeApi).

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace morvask::server {

inline constexpr const char* kServerRepository = "MorvaskOnline/Morvask-Online-Server";

struct GitHubAsset {
    static constexpr const char* kName = "GitHubAsset";
    std::string name;
    std::string browser_download_url;
    // "<algorithm>:<hex>" (such as "sha256:..." or "sha512:...") when the release gives
    // one; not part of the record's JSON.
    std::optional<std::string> digest;
    static constexpr auto json_fields = std::tuple{
        field("name", &GitHubAsset::name),
        field("browser_download_url", &GitHubAsset::browser_download_url),
    };
};

struct GitHubRelease {
    static constexpr const char* kName = "GitHubRelease";
    std::string tag_name;
    std::vector<GitHubAsset> assets;
    static constexpr auto json_fields = std::tuple{
        field("tag_name", &GitHubRelease::tag_name),
        field("assets", &GitHubRelease::assets),
    };
};

// A release asset's digest taken apart: the algorithm ("sha256", "sha384" or "sha512") and
// the expected value in lower-case hexadecimal of the algorithm's length.
struct ReleaseDigest {
    std::string algorithm;
    std::string hex;
};

// Refuses a form it does not know, so an asset is never installed unchecked: the error
// names the digest as given.
Result<ReleaseDigest> parse_release_digest(std::string_view digest);

// Decodes a release reply: other members skipped, the named ones required once with
// their types; the error is the JSON reader's text.
Result<GitHubRelease> decode_release(std::string_view body);

// Errors: "Failed to create HTTP client: {}", "Failed to fetch release info: {}",
// "GitHub API error: {}" (e.g. "404 Not Found"), "Failed to parse release info: {}".
Result<GitHubRelease> fetch_latest_server_release();

}  // namespace morvask::server
