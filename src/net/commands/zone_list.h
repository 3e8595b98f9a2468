#pragma once
// The legacy install's zone list file "Morvask.lst": one zone a line, comma-separated
// fields (name, address, port, active flag, unused, description) where a double quote
// switches quoting and stays in the field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace morvask::net {

inline constexpr const char* kZoneListFileName = "Morvask.lst";

struct ZoneListEntry {
    std::string name;
    std::string ip;
    uint16_t port = 0;
    bool active = false;
    std::string description;

    static constexpr auto json_fields =
        std::tuple{field("name", &ZoneListEntry::name), field("ip", &ZoneListEntry::ip), field("port", &ZoneListEntry::port),
                   field("active", &ZoneListEntry::active), field("description", &ZoneListEntry::description)};
    bool operator==(const ZoneListEntry&) const = default;
};

// The entries of the file's text in file order; lines with fewer than six fields or a port
// that reads as 0 are skipped.
std::vector<ZoneListEntry> parse_zone_list_text(std::string_view text);

// Errors: "Failed to read zone list: {}".
Result<std::vector<ZoneListEntry>> parse_zone_list(const std::string& file_path);

// The path of "Morvask.lst" in the install folder when something exists there.
std::optional<std::string> zone_list_in_install(const std::optional<std::string>& install_folder);

}  // namespace morvask::net
