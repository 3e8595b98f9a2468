#include "platform/endpoints.h"

#include <array>
#include <cstdlib>

#include "platform/url.h"

namespace morvask::platform {

namespace {

constexpr const char* kHostedDefault = "https://mzpkstudiohostedprj0.supabase.co/";
constexpr const char* kHostedKeyDefault = "sb_publishable_mzpkstudiohostedprj0";
constexpr const char* kUpdatesPath = "storage/v1/object/public/app-updates/latest.json";

// endpoint_info indexes this by the enum's value, so the rows must stand in the order of Endpoint.
// The empty default of Updates is not used as an address: endpoint_url derives that one from
// Hosted.
const std::array<EndpointInfo, 9> kEndpoints{{
    {Endpoint::CodeApi, "MORVASK_URL_CODE_API", "https://api.github.com", false},
    {Endpoint::CodeArchive, "MORVASK_URL_CODE_ARCHIVE", "https://github.com", false},
    {Endpoint::Runtime, "MORVASK_URL_RUNTIME", "https://aka.ms", false},
    {Endpoint::Directory, "MORVASK_URL_DIRECTORY", "http://zones.morvask-online.net/directory/", true},
    {Endpoint::Account, "MORVASK_URL_ACCOUNT", "http://accounts.morvask-online.net:1010", true},
    {Endpoint::Hosted, "MORVASK_URL_HOSTED", kHostedDefault, false},
    {Endpoint::Updates, "MORVASK_URL_UPDATES", "", false},
    {Endpoint::AiOpenai, "MORVASK_URL_AI_OPENAI", "https://api.openai.com", false},
    {Endpoint::AiGemini, "MORVASK_URL_AI_GEMINI", "https://generativelanguage.googleapis.com", false},
}};

const char* environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

const EndpointInfo& endpoint_info(Endpoint id) { return kEndpoints.at(static_cast<size_t>(id)); }

Result<void> check_service_url(std::string_view url, bool plain_http_service) {
    Result<ParsedUrl> parsed = parse_url(url);
    if (!parsed) return make_error("not a URL (" + parsed.error() + ")");
    if (parsed->scheme == "https") return {};
    if (parsed->scheme == "http" && (plain_http_service || is_loopback_host(parsed->host))) return {};
    return make_error("must be an https:// address (plain http:// only for 127.0.0.1, ::1 or localhost)");
}

Result<std::string> endpoint_url(Endpoint id) {
    const EndpointInfo& info = endpoint_info(id);
    const char* override_value = environment_value(info.environment_variable);
    std::string url;
    if (override_value) {
        url = override_value;
    } else if (id == Endpoint::Updates) {
        // The recursion ends after one step, because Hosted derives from no other entry. An error
        // from here names the hosted variable, not the updates one.
        Result<std::string> hosted = endpoint_url(Endpoint::Hosted);
        if (!hosted) return hosted;
        url = *hosted + kUpdatesPath;
    } else {
        url = info.default_url;
    }
    if (Result<void> checked = check_service_url(url, info.plain_http_service); !checked)
        return make_error(std::string(info.environment_variable) + " " + checked.error() + ": " + url);
    // Hosted needs its slash because kUpdatesPath is appended without one. Directory and Updates
    // keep their text as given; the others lose every trailing slash, so a base ending in "//"
    // drops both.
    if (id == Endpoint::Hosted) {
        if (url.back() != '/') url += '/';
    } else if (id != Endpoint::Directory && id != Endpoint::Updates) {
        while (url.size() > 1 && url.back() == '/') url.pop_back();
    }
    return url;
}

std::string hosted_publishable_key() {
    const char* value = environment_value("MORVASK_HOSTED_KEY");
    return value ? value : kHostedKeyDefault;
}

// Only the exact value "1" switches this on; "true" or "01" does not.
bool loopback_http_allowed() {
    const char* value = std::getenv("MORVASK_TEST_LOOPBACK_HTTP");
    return value && std::string_view(value) == "1";
}

Result<void> check_download_url(std::string_view url) {
    Result<ParsedUrl> parsed = parse_url(url);
    if (!parsed) return make_error("not a URL (" + parsed.error() + ")");
    if (parsed->scheme == "https") return {};
    if (parsed->scheme == "http" && loopback_http_allowed() && is_loopback_host(parsed->host)) return {};
    return make_error("only https:// downloads are allowed: " + std::string(url));
}

}  // namespace morvask::platform
