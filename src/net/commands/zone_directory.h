#pragma once
// The zone directory: a JSON list of the public zone servers fetched over HTTP(S), each
// entry turned into the application's zone record.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::net {

struct DirectoryZoneRaw {
    std::string title;
    std::string description;
    int32_t player_count = 0;
    int32_t address = 0;  // IPv4, first octet in the least significant byte
    uint16_t port = 0;

    static constexpr const char* kName = "DirectoryZoneRaw";
    static constexpr auto json_fields = std::tuple{
        field("Title", &DirectoryZoneRaw::title), field("Description", &DirectoryZoneRaw::description),
        field("PlayerCount", &DirectoryZoneRaw::player_count), field("Address", &DirectoryZoneRaw::address),
        field("Port", &DirectoryZoneRaw::port)};
};

struct DirectoryZone {
    std::string name;
    std::string description;
    int32_t player_count = 0;
    std::string ip;
    uint16_t port = 0;

    static constexpr auto json_fields = std::tuple{
        field("name", &DirectoryZone::name), field("description", &DirectoryZone::description),
        field("player_count", &DirectoryZone::player_count), field("ip", &DirectoryZone::ip),
        field("port", &DirectoryZone::port)};
    bool operator==(const DirectoryZone&) const = default;
};

// "a.b.c.d" from the least to the most significant byte: 16777343 is 127.0.0.1.
std::string directory_address_text(int32_t address);

// The reply text as a list of zones; one bad entry rejects the whole reply. Errors: the
// JSON reader's text.
Result<std::vector<DirectoryZone>> parse_directory_reply(std::string_view body);

// GET `directory_url` (5 s for the whole exchange). Errors: "HTTP client error: {}",
// "Directory server connection failed: {}", "Directory server returned {status}",
// "Failed to read response: {}", "Failed to parse directory response: {}".
Result<std::vector<DirectoryZone>> fetch_directory(const std::string& directory_url, Clock& clock = system_clock());

}  // namespace morvask::net
