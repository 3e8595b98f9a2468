/*
 * Each reader opens a key below the client's root and turns its values into plain lists and maps,
 * leaving out what is absent or unsuitable. Reading one whole profile is the exception that
 * reports an error, when the profile's key cannot be opened. Summaries and full profiles go
 * through the same keyboard, login and zone readers, so a summary's counts agree with the lists of
 * the full profile as long as the registry does not change in between. The encoders then turn
 * either form into JSON, with a missing login name as null.
 */
#include "install/legacy_profiles.h"

#include <algorithm>
#include <limits>

namespace morvask::install {

namespace {

// Bounds the listing of summaries only; reading a single profile accepts any number and relies on
// its key existing.
constexpr uint32_t kProfileCount = 6;
constexpr uint32_t kZoneSlots = 30;
constexpr uint64_t kKeyboardSlots = 256;

// Decimal digits after at most one "+", within 64 bits.
std::optional<uint64_t> slot_number(std::string_view name) {
    // A second "+" is left in place and fails the digit test; a lone "+" leaves nothing and is
    // refused as well.
    if (!name.empty() && name.front() == '+') name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before the multiplication, so the value cannot wrap. For 18446744073709551616 the
        // last digit 6 allows at most 1844674407370955160 before it, but the value is already
        // 1844674407370955161, so the name is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Empty text is treated like a missing value, so callers never get a login name or file name that
// is "".
std::optional<std::string> non_empty_string(const platform::RegistryKey& key, std::string_view name) {
    std::optional<platform::RegistryValue> value = key.value(name);
    if (!value) return std::nullopt;
    std::optional<std::string> text = platform::registry_string(*value);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// The raw bytes are used whatever type the value has, and a missing value gives an empty list.
std::vector<uint16_t> read_legacy_u16_value(const platform::RegistryKey& key, std::string_view name) {
    std::optional<platform::RegistryValue> value = key.value(name);
    return value ? u16_values_from_bytes(value->data) : std::vector<uint16_t>{};
}

}  // namespace

std::vector<uint16_t> u16_values_from_bytes(const Bytes& bytes) {
    std::vector<uint16_t> out;
    // The bytes 34 12 give 0x1234, which is 4660.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

std::optional<platform::RegistryKey> open_legacy_profile_key(uint32_t profile) {
    return platform::RegistryKey::open(platform::RegistryRoot::CurrentUser,
                                       std::string(kLegacyClientRoot) + "\\Profile" + std::to_string(profile));
}

std::optional<std::string> read_legacy_login(const platform::RegistryKey& profile_key) {
    std::optional<platform::RegistryKey> login = profile_key.open_subkey("Login");
    if (!login) return std::nullopt;
    return non_empty_string(*login, "Name");
}

void read_legacy_keyboard(const platform::RegistryKey& profile_key, std::vector<uint32_t>& keyboard,
                          std::map<std::string, uint32_t>& named) {
    // Cleared before the key is opened, so reused outputs hold no old entries even when the
    // profile has no keyboard key.
    keyboard.clear();
    named.clear();
    std::optional<platform::RegistryKey> key = profile_key.open_subkey("Keyboard");
    if (!key) return;
    for (const platform::RegistryValue& value : key->values()) {
        std::optional<uint32_t> data = platform::registry_dword(value);
        if (!data) continue;
        std::optional<uint64_t> slot = slot_number(value.name);
        // Names that are not decimal numbers, or exceed 64 bits, are kept by name instead of being
        // lost.
        if (!slot) {
            named.emplace(value.name, *data);
            continue;
        }
        // This also bounds the resize below: slot 255 is the last one accepted, and a larger
        // number is dropped, not moved to the named values.
        if (*slot >= kKeyboardSlots) continue;
        // Gaps are filled with 0: if slot 5 is the only value, the list has six elements and the
        // first five are 0. "5" and "+5" are the same slot, and the one read later wins.
        if (keyboard.size() < *slot + 1) keyboard.resize(*slot + 1, 0);
        keyboard[*slot] = *data;
    }
}

std::vector<LegacyKeyAssignment> read_legacy_assignments(const platform::RegistryKey& profile_key) {
    std::vector<LegacyKeyAssignment> zones;
    for (uint32_t i = 0; i < kZoneSlots; ++i) {
        std::optional<platform::RegistryKey> zone = profile_key.open_subkey("Zone" + std::to_string(i));
        if (!zone) continue;
        // The file name decides whether a zone counts; without one the zone is skipped even if it
        // has items or keys.
        std::optional<std::string> cfg = non_empty_string(*zone, "CfgFile");
        if (!cfg) continue;
        // Skipped zones leave no gap in the list, so the number is stored: with just Zone0 and
        // Zone7 usable, element 1 has index 7. Items and keys are read separately and may differ
        // in length.
        zones.push_back({i, *cfg, read_legacy_u16_value(*zone, "AssignmentItems"), read_legacy_u16_value(*zone, "AssignmentKeys")});
    }
    return zones;
}

std::vector<LegacyProfileSummary> read_legacy_profiles() {
    std::vector<LegacyProfileSummary> out;
    for (uint32_t n = 0; n < kProfileCount; ++n) {
        std::optional<platform::RegistryKey> key = open_legacy_profile_key(n);
        if (!key) continue;
        std::vector<uint32_t> keyboard;
        std::map<std::string, uint32_t> named;
        read_legacy_keyboard(*key, keyboard, named);
        LegacyProfileSummary summary;
        summary.profile = n;
        summary.login_name = read_legacy_login(*key);
        // Zeros are not counted, whether stored or filled in for gaps: the list 0, 0, 65 has one
        // bound action.
        summary.bound_actions = static_cast<uint32_t>(std::count_if(keyboard.begin(), keyboard.end(), [](uint32_t k) { return k != 0; }));
        summary.zone_count = static_cast<uint32_t>(read_legacy_assignments(*key).size());
        out.push_back(std::move(summary));
    }
    return out;
}

// A key that exists but holds nothing still gives a profile, with empty lists and no login name.
Result<LegacyProfile> read_legacy_profile(uint32_t profile) {
    std::optional<platform::RegistryKey> key = open_legacy_profile_key(profile);
    if (!key) return make_error("Registry profile " + std::to_string(profile) + " not found");
    LegacyProfile out;
    out.profile = profile;
    read_legacy_keyboard(*key, out.keyboard, out.keyboard_named);
    out.login_name = read_legacy_login(*key);
    out.zones = read_legacy_assignments(*key);
    return out;
}

// Gives nothing when the key or value is missing or the value is not a number of the expected
// type. The number is not compared with the profiles that exist.
std::optional<uint32_t> read_legacy_last_profile() {
    std::optional<platform::RegistryKey> misc =
        platform::RegistryKey::open(platform::RegistryRoot::CurrentUser, std::string(kLegacyClientRoot) + "\\Misc");
    if (!misc) return std::nullopt;
    std::optional<platform::RegistryValue> value = misc->value("LastProfile");
    if (!value) return std::nullopt;
    return platform::registry_dword(*value);
}

Json encode_profile(const LegacyProfile& profile) {
    Json out = Json::object();
    out["profile"] = profile.profile;
    out["login_name"] = profile.login_name ? Json(*profile.login_name) : Json(nullptr);
    out["keyboard"] = profile.keyboard;
    Json named = Json::object();
    for (const auto& [name, code] : profile.keyboard_named) named[name] = code;
    out["keyboard_named"] = std::move(named);
    Json zones = Json::array();
    for (const LegacyKeyAssignment& zone : profile.zones) {
        Json z = Json::object();
        z["index"] = zone.index;
        z["cfg_file"] = zone.cfg_file;
        z["items"] = zone.items;
        z["keys"] = zone.keys;
        zones.push_back(std::move(z));
    }
    out["zones"] = std::move(zones);
    return out;
}

Json encode_summary(const LegacyProfileSummary& summary) {
    Json out = Json::object();
    out["profile"] = summary.profile;
    out["login_name"] = summary.login_name ? Json(*summary.login_name) : Json(nullptr);
    out["bound_actions"] = summary.bound_actions;
    out["zone_count"] = summary.zone_count;
    return out;
}

}  // namespace morvask::install
