#pragma once
// server.xml: the template of a new file, the seven settings the front end edits (read and
// replaced in place, everything else kept byte for byte), the check that a folder holds a
// zone server (filling in what it lacks), and opening the file in a text editor.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/json.h"
#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

struct ServerConfig {
    std::string zone_config;
    std::string game_type;
    std::string zone_name;
    std::string zone_description;
    std::string bind_ip = "0.0.0.0";
    std::string bind_port = "43213";
    std::string max_players = "5000";

    static constexpr const char* kName = "ServerConfig";
    static constexpr auto json_fields = std::tuple{
        field("zone_config", &ServerConfig::zone_config),       field("game_type", &ServerConfig::game_type),
        field("zone_name", &ServerConfig::zone_name),           field("zone_description", &ServerConfig::zone_description),
        field("bind_ip", &ServerConfig::bind_ip),               field("bind_port", &ServerConfig::bind_port),
        field("max_players", &ServerConfig::max_players)};
    bool operator==(const ServerConfig&) const = default;
};

// The passwords a new server.xml is generated with. They are settings of the application
// (see load_server_passwords); these are their defaults.
struct ServerPasswords {
    std::string manager = "benchzone748";
    std::string database = "583";
};

// The settings file "server-settings.json" in the application data folder may set
// "default_manager_password" and "default_database_password" (texts); a missing or
// unreadable file, or a missing key, keeps the default.
ServerPasswords load_server_passwords(const ServerHost& host);

// The value of the first value element `<name value="...">` (white space between the name
// and "value" required, around "=" allowed), decoded; none when there is no such element.
std::optional<std::string> read_xml_value(std::string_view text, std::string_view name);

// `text` with the value of the first such element replaced by the escaped `value`; unchanged
// when there is none.
std::string replace_xml_value(std::string_view text, std::string_view name, std::string_view value);

// The text of a new server.xml.
std::string server_xml_template(const ServerPasswords& passwords);

// Errors: "Failed to read server.xml: {}".
Result<ServerConfig> read_server_config(const std::filesystem::path& server_dir);

// Errors: "Failed to read server.xml: {}", "Invalid value for {element}: line breaks are
// not allowed", "Invalid value for {element}: control characters are not allowed" (see
// has_control_character), "Failed to write server.xml: {}".
Result<void> write_server_config(const std::filesystem::path& server_dir, const ServerConfig& config);

// Writes the template to `file`. Errors: "Failed to create server.xml: {}".
Result<void> default_server_xml(const std::filesystem::path& file, const ServerPasswords& passwords);

// Whether the folder holds ZezeRedeze.exe or ZezeRedeze.dll; when it does, creates the
// folders "assets", "scripts" and "Global" beside it when missing, server.xml and assets.xml
// when missing, and scripts.xml always.
Result<bool> validate_server_path(const std::filesystem::path& folder, const ServerPasswords& passwords);

// Opens server.xml in the desktop's text editor without waiting for it. Errors:
// "server.xml not found", "Failed to open with Notepad: {}".
Result<void> open_server_xml(const std::filesystem::path& server_dir);

// The application data folder joined with "server". Errors: "Failed to get app data dir: {}".
Result<std::filesystem::path> default_server_dir(const ServerHost& host);

}  // namespace morvask::server
