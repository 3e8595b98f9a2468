#include "server/releases.h"

#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace morvask::server {

namespace {

constexpr std::chrono::seconds kLookupLimit{60};

}  // namespace

Result<GitHubRelease> decode_release(std::string_view body) {
    Result<Json> parsed = parse_json_strict(body);
    if (!parsed) return make_error(parsed.error());
    if (!parsed->is_object()) return make_error("invalid type: " + describe_json(*parsed) + ", expected struct GitHubRelease");
    Result<GitHubRelease> release = try_json_decode<GitHubRelease>(*parsed);
    if (!release) return release;
    const Json& assets = (*parsed)["assets"];
    for (size_t i = 0; i < release->assets.size() && i < assets.size(); ++i) {
        auto digest = assets[i].find("digest");
        if (digest != assets[i].end() && digest->is_string()) release->assets[i].digest = digest->get<std::string>();
    }
    return release;
}

Result<GitHubRelease> fetch_latest_server_release() {
    Result<std::string> base = platform::endpoint_url(platform::Endpoint::CodeApi);
    if (!base) return make_error("Failed to create HTTP client: " + base.error());
    platform::HttpRequest request;
    request.url = *base + "/repos/" + kServerRepository + "/releases/latest";
    request.allow_loopback_http = true;
    request.total_limit = kLookupLimit;
    platform::HttpResponse response;
    if (std::optional<platform::HttpFailure> failure = platform::http_fetch(request, response)) {
        switch (failure->stage) {
            case platform::HttpStage::Setup:
                return make_error("Failed to create HTTP client: " + failure->message);
            case platform::HttpStage::Body:
                return make_error("Failed to parse release info: " + failure->message);
            default:
                return make_error("Failed to fetch release info: " + failure->message);
        }
    }
    if (!response.head.is_success()) return make_error("GitHub API error: " + platform::http_status_text(response.head.status));
    Result<GitHubRelease> release = decode_release(response.body);
    if (!release) return make_error("Failed to parse release info: " + release.error());
    return release;
}

}  // namespace morvask::server
