/*
 * Asks the code-hosting API for the latest release and decodes the reply, and takes digest texts
 * apart into algorithm and value. fetch_latest_server_release makes the request and passes the
 * body to decode_release. Digests stay raw text on that path; parse_release_digest is a separate
 * step for the caller. Failures come back as error texts whose prefix names the step that failed.
 */
#include "server/releases.h"

#include "platform/endpoints.h"
#include "platform/http_client.h"

namespace morvask::server {

namespace {

constexpr std::chrono::seconds kLookupLimit{60};

struct DigestForm {
    const char* algorithm;
    size_t hex_length;
};
// One hexadecimal digit holds four bits, so 256 bits need 64 digits and 512 need 128.
constexpr DigestForm kDigestForms[] = {{"sha256", 64}, {"sha384", 96}, {"sha512", 128}};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The digest for an error text: short, without control characters.
std::string shown(std::string_view digest) {
    // The longest accepted digest has 7 + 128 = 135 characters, so the limit of 140 cuts no
    // well-formed one.
    std::string out;
    for (char c : digest.substr(0, 140)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return digest.size() > 140 ? out + "..." : out;
}

}  // namespace

Result<ReleaseDigest> parse_release_digest(std::string_view digest) {
    const size_t colon = digest.find(':');
    if (colon != std::string_view::npos) {
        ReleaseDigest parsed;
        // Both halves are lowered before the checks, so "SHA256:AB..." is treated like
        // "sha256:ab...". A second colon would land in the value and fail the digit test.
        for (char c : digest.substr(0, colon)) parsed.algorithm += lower_ascii(c);
        for (char c : digest.substr(colon + 1)) parsed.hex += lower_ascii(c);
        for (const DigestForm& form : kDigestForms) {
            if (parsed.algorithm != form.algorithm) continue;
            bool hex = parsed.hex.find_first_not_of("0123456789abcdef") == std::string::npos;
            // A known algorithm with a bad value ends here, so the error can name the algorithm
            // instead of calling the form unknown.
            if (!hex || parsed.hex.size() != form.hex_length)
                return make_error("the release gives a malformed " + parsed.algorithm + " digest: " + shown(digest));
            return parsed;
        }
    }
    return make_error("the release gives a digest of an unknown form: " + shown(digest));
}

Result<GitHubRelease> decode_release(std::string_view body) {
    Result<Json> parsed = parse_json_strict(body);
    if (!parsed) return make_error(parsed.error());
    if (!parsed->is_object()) return make_error("invalid type: " + describe_json(*parsed) + ", expected struct GitHubRelease");
    Result<GitHubRelease> release = try_json_decode<GitHubRelease>(*parsed);
    if (!release) return release;
    const Json& assets = (*parsed)["assets"];
    // json_fields leaves the digest out, so it is taken from the raw array by index, which relies
    // on the decoded list keeping the array's order. A missing or non-string digest leaves the
    // field empty and is no error.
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
    // Checked before decoding, so that an error reply is reported by its status and not as
    // malformed release data.
    if (!response.head.is_success()) return make_error("GitHub API error: " + platform::http_status_text(response.head.status));
    Result<GitHubRelease> release = decode_release(response.body);
    if (!release) return make_error("Failed to parse release info: " + release.error());
    return release;
}

}  // namespace morvask::server
