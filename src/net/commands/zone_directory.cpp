/*
 * Downloads the public zone list and converts each JSON entry into a zone record with a dotted
 * address. fetch_directory makes the request, sorts failures by the stage they occurred in, and
 * hands the decoded body to parse_directory_reply. That parser needs no network, so it can be used
 * on any reply text.
 */
#include "net/commands/zone_directory.h"

#include <chrono>

#include "formats/utf8_text.h"
#include "platform/http_client.h"

namespace morvask::net {

namespace {
constexpr auto kDirectoryTimeLimit = std::chrono::seconds(5);
}

std::string directory_address_text(int32_t address) {
    // Unsigned bits make the final shift fill with zeros, so a negative address works too: -1
    // gives 255.255.255.255.
    uint32_t bits = static_cast<uint32_t>(address);
    return std::to_string(bits & 0xFF) + "." + std::to_string((bits >> 8) & 0xFF) + "." +
           std::to_string((bits >> 16) & 0xFF) + "." + std::to_string(bits >> 24);
}

Result<std::vector<DirectoryZone>> parse_directory_reply(std::string_view body) {
    Result<Json> json = parse_json_strict(body);
    if (!json) return make_error(json.error());
    Result<std::vector<DirectoryZoneRaw>> raw = try_json_decode<std::vector<DirectoryZoneRaw>>(*json);
    if (!raw) return make_error(raw.error());
    std::vector<DirectoryZone> zones;
    zones.reserve(raw->size());
    for (const DirectoryZoneRaw& entry : *raw)
        zones.push_back({entry.title, entry.description, entry.player_count, directory_address_text(entry.address),
                         entry.port});
    return zones;
}

Result<std::vector<DirectoryZone>> fetch_directory(const std::string& directory_url, Clock& clock) {
    platform::HttpRequest request;
    request.url = directory_url;
    request.total_limit = kDirectoryTimeLimit;
    request.connect_limit = kDirectoryTimeLimit;
    // The legacy directory service speaks plain HTTP on its own host.
    request.allow_plain_http = true;
    request.clock = &clock;
    platform::HttpResponse response;
    std::optional<platform::HttpFailure> failure = platform::http_fetch(request, response);
    if (failure && failure->stage == platform::HttpStage::Setup) return make_error("HTTP client error: " + failure->message);
    // Body failures are held back until the status has been checked, so an error status is
    // reported as such even when its body could not be read in full.
    if (failure && failure->stage != platform::HttpStage::Body)
        return make_error("Directory server connection failed: " + failure->message);
    if (!response.head.is_success())
        return make_error("Directory server returned " + platform::http_status_text(response.head.status));
    if (failure) return make_error("Failed to read response: " + failure->message);
    // Invalid UTF-8 is replaced before the strict parser runs, so a stray byte in a title need not
    // cost the whole list.
    std::string text = formats::utf8_lossy(
        ByteView(reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size()));
    Result<std::vector<DirectoryZone>> zones = parse_directory_reply(text);
    if (!zones) return make_error("Failed to parse directory response: " + zones.error());
    return zones;
}

}  // namespace morvask::net
