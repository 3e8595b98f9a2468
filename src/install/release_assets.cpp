/*
 * A single request asks the code API for the release with a given tag, and the first asset whose
 * name contains the wanted text supplies the download address. Repository and tag are
 * percent-encoded before they enter the request path, so a "?" or an extra slash in them cannot
 * change the shape of the address. Each failure comes back as text that tells which step went
 * wrong.
 */
#include "install/release_assets.h"

#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace morvask::install {

namespace {

constexpr std::chrono::seconds kReleaseLookupLimit{60};

// "owner/name" with each part encoded, so the text can only name a repository.
std::string repository_path(std::string_view repository) {
    size_t slash = repository.find('/');
    if (slash == std::string_view::npos) return percent_encode_segment(repository);
    // Only the first slash separates; later ones are encoded, so "a/b/c" becomes "a/b%2Fc".
    return percent_encode_segment(repository.substr(0, slash)) + "/" + percent_encode_segment(repository.substr(slash + 1));
}

}  // namespace

std::string percent_encode_segment(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                     c == '_' || c == '~';
        // "." and ".." consist of plain characters but would be read as steps in the path, so they
        // are encoded in full: ".." becomes "%2E%2E".
        if (plain && !(text == "." || text == "..")) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The unsigned byte keeps both indexes within 0 to 15: 0xC3 gives "C" and "3".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

Result<std::string> get_github_release_asset_url(const std::string& asset_name, const std::optional<std::string>& tag,
                                                 const std::optional<std::string>& repository) {
    Result<std::string> base = platform::endpoint_url(platform::Endpoint::CodeApi);
    if (!base) return make_error("Failed to fetch release info: " + base.error());
    platform::HttpRequest request;
    request.url = *base + "/repos/" + repository_path(repository.value_or(kDefaultAssetsRepository)) + "/releases/tags/" +
                  percent_encode_segment(tag.value_or(kDefaultAssetsRelease));
    request.allow_loopback_http = true;
    request.total_limit = kReleaseLookupLimit;
    platform::HttpResponse response;
    if (std::optional<platform::HttpFailure> failure = platform::http_fetch(request, response)) {
        // A failure while the body arrives is reported as a parse error, since the answer had
        // already begun.
        if (failure->stage == platform::HttpStage::Body) return make_error("Failed to parse release JSON: " + failure->message);
        return make_error("Failed to fetch release info: " + failure->message);
    }
    if (!response.head.is_success())
        return make_error("Failed to fetch release: " + platform::http_status_text(response.head.status) +
                          " - Consider providing a direct download URL");
    Result<Json> release = parse_json_strict(response.body);
    if (!release) return make_error("Failed to parse release JSON: " + release.error());
    // `end()` stands in when the answer is not an object; the next line tests for that first,
    // before it looks at the iterator.
    auto assets = release->is_object() ? release->find("assets") : release->end();
    if (!release->is_object() || assets == release->end() || !assets->is_array()) return make_error("No assets found in release");
    for (const Json& asset : *assets) {
        if (!asset.is_object()) continue;
        auto name = asset.find("name");
        auto url = asset.find("browser_download_url");
        // An incomplete entry is passed over, so it does not hide a usable one after it.
        if (name == asset.end() || !name->is_string() || url == asset.end() || !url->is_string()) continue;
        // The match is case-sensitive and takes any part of the name, in the order of the answer:
        // "pack" accepts "hd-pack-2.zip" if it comes first.
        if (name->get<std::string>().find(asset_name) != std::string::npos) return url->get<std::string>();
    }
    return make_error("Asset '" + asset_name + "' not found in release");
}

}  // namespace morvask::install
