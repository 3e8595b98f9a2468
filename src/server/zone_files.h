#pragma once
// The server folder's other configuration: game types (folders under scripts/GameTypes),
// scripts.xml (generated, or completed with missing game types), assets.xml, and the zone
// ".cfg" files in "assets" with their six level file settings read and replaced in place.

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace morvask::server {

struct LevelConfig {
    std::string lvl_file;
    std::string veh_file;
    std::string itm_file;
    std::string rpg_file;
    std::string nws_file;
    std::string lio_file;

    static constexpr const char* kName = "LevelConfig";
    static constexpr auto json_fields = std::tuple{
        field("lvl_file", &LevelConfig::lvl_file), field("veh_file", &LevelConfig::veh_file),
        field("itm_file", &LevelConfig::itm_file), field("rpg_file", &LevelConfig::rpg_file),
        field("nws_file", &LevelConfig::nws_file), field("lio_file", &LevelConfig::lio_file)};
    bool operator==(const LevelConfig&) const = default;
};

// "GameType_" + folder name for each folder under scripts/GameTypes, sorted by UTF-8 bytes.
// Errors: "GameTypes folder not found", "Failed to read GameTypes directory: {}".
Result<std::vector<std::string>> list_game_types(const std::filesystem::path& server_dir);

// The text of a scripts.xml declaring the four bot scripts, then the game type folders in
// listing order.
std::string scripts_xml_text(const std::filesystem::path& server_dir);

// Writes scripts_xml_text to `file`. Errors: "Failed to create scripts.xml: {}".
Result<void> generate_scripts_xml(const std::filesystem::path& server_dir, const std::filesystem::path& file);

// Adds a declaration before the last "</scripts>" for each game type folder that the file
// does not mention yet; answers how many were added (the file is written only then).
// Errors: "Failed to read scripts.xml: {}", "Failed to read GameTypes directory: {}",
// "Failed to write scripts.xml: {}".
Result<uint32_t> sync_scripts_xml(const std::filesystem::path& server_dir);

inline constexpr std::string_view kDefaultAssetsXml =
    "<!-- Additional asset configuration file -->\n<xml>\n    <asset value=\"global.nws\" />\n</xml>\n";

// Errors: "Failed to create assets.xml: {}".
Result<void> default_assets_xml(const std::filesystem::path& file);

// The ".cfg" files directly in "assets", sorted by UTF-8 bytes. Errors: "Assets folder not
// found", "Failed to read assets directory: {}".
Result<std::vector<std::string>> list_zone_configs(const std::filesystem::path& server_dir);

// The value of the first line that begins with `key` "=", trimmed; empty when none.
std::string read_cfg_value(std::string_view text, std::string_view key);

// `text` with the rest of the first `key`= line replaced by `value`; unchanged when none.
std::string replace_cfg_value(std::string_view text, std::string_view key, std::string_view value);

// `cfg_name` must name a file directly in the server's "assets" folder. Errors: "Invalid
// config file name: {}", "Config file not found: {}", "Failed to read config file: {}".
Result<LevelConfig> read_zone_level_config(const std::filesystem::path& server_dir, const std::string& cfg_name);

// Errors: those of reading, "Invalid value for {key}: line breaks are not allowed",
// "Invalid value for {key}: control characters are not allowed", "Failed to write config
// file: {}".
Result<void> write_zone_level_config(const std::filesystem::path& server_dir, const std::string& cfg_name,
                                     const LevelConfig& config);

}  // namespace morvask::server
