#pragma once
// The legacy game client's player profiles (login name, keyboard map, per-zone item and
// key assignments), read-only from the registry (platform/registry).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/registry.h"

namespace morvask::install {

inline constexpr const char* kLegacyClientRoot = "Software\\Quillfen\\Morvask";

struct LegacyKeyAssignment {
    uint32_t index = 0;
    std::string cfg_file;
    std::vector<uint16_t> items;
    std::vector<uint16_t> keys;
};

struct LegacyProfile {
    uint32_t profile = 0;
    std::optional<std::string> login_name;
    std::vector<uint32_t> keyboard;                 // element s: key code of action slot s
    std::map<std::string, uint32_t> keyboard_named;  // values whose names are not slot numbers
    std::vector<LegacyKeyAssignment> zones;
};

struct LegacyProfileSummary {
    uint32_t profile = 0;
    std::optional<std::string> login_name;
    uint32_t bound_actions = 0;
    uint32_t zone_count = 0;
};

Json encode_profile(const LegacyProfile& profile);
Json encode_summary(const LegacyProfileSummary& summary);

// Little-endian 16-bit values; an odd last byte is dropped.
std::vector<uint16_t> u16_values_from_bytes(const Bytes& bytes);

std::optional<platform::RegistryKey> open_legacy_profile_key(uint32_t profile);
std::optional<std::string> read_legacy_login(const platform::RegistryKey& profile_key);
void read_legacy_keyboard(const platform::RegistryKey& profile_key, std::vector<uint32_t>& keyboard,
                          std::map<std::string, uint32_t>& named);
std::vector<LegacyKeyAssignment> read_legacy_assignments(const platform::RegistryKey& profile_key);

// Profiles 0 to 5 that exist, in order.
std::vector<LegacyProfileSummary> read_legacy_profiles();
// "Registry profile N not found" when the key is missing.
Result<LegacyProfile> read_legacy_profile(uint32_t profile);
std::optional<uint32_t> read_legacy_last_profile();

}  // namespace morvask::install
