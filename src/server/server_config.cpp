/*
 * Creates, reads and edits a zone server's server.xml, working on the file's text by searching it,
 * without an XML parser. Reading and replacing share one element search and one table that ties
 * element names to ServerConfig members, so both agree on what a setting is. The folder check
 * looks for the server program first and only then fills in the folder, using passwords that the
 * caller has already loaded. New and edited server.xml text goes through the same atomic,
 * owner-only writer.
 */
#include "server/server_config.h"

#include <array>
#include <system_error>

#include "base/file_io.h"
#include "base/log.h"
#include "base/setting_value.h"
#include "platform/process.h"
#include "server/text_files.h"
#include "server/zone_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Where the value of the first value element named `name` lies: [first, last) between its
// quotes.
std::optional<std::pair<size_t, size_t>> find_value_element(std::string_view text, std::string_view name) {
    // The tag is matched as plain, case-sensitive text without its closing bracket, so the
    // characters after it still have to be checked below.
    const std::string open = "<" + std::string(name);
    for (size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
        size_t i = at + open.size();
        const size_t spaces = i;
        while (i < text.size() && is_xml_space(text[i])) ++i;
        // Searching for zoneName, a tag zoneNameLong stops here: the character after the match is
        // L, so i == spaces and the search moves on. An element with another attribute before
        // "value" is passed over too.
        if (i == spaces || text.compare(i, 5, "value") != 0) continue;
        i += 5;
        while (i < text.size() && is_xml_space(text[i])) ++i;
        if (i >= text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && is_xml_space(text[i])) ++i;
        if (i >= text.size() || text[i] != '"') continue;
        const size_t first = i + 1;
        // An empty value is a valid find: first == last then, and the range holds no characters.
        const size_t last = text.find('"', first);
        if (last == std::string_view::npos) continue;
        return std::pair{first, last};
    }
    return std::nullopt;
}

// Ties an element name to the ServerConfig member holding its text, so read_server_config and
// write_server_config loop over one table.
struct ConfigElement {
    const char* element;
    std::string ServerConfig::*member;
};

// A new setting needs an entry here and a larger array size; a size above the number of entries
// would leave null element names for the loops. The order also decides which bad value
// write_server_config reports first.
constexpr std::array<ConfigElement, 7> kConfigElements = {{
    {"zoneConfig", &ServerConfig::zone_config},
    {"gameType", &ServerConfig::game_type},
    {"zoneName", &ServerConfig::zone_name},
    {"zoneDescription", &ServerConfig::zone_description},
    {"bindIP", &ServerConfig::bind_ip},
    {"bindPort", &ServerConfig::bind_port},
    {"maxPlayers", &ServerConfig::max_players},
}};

}  // namespace

// Each failure on the way returns the defaults already in the struct, so callers have no error to
// handle. The two keys are independent: one may override its default while the other keeps it, and
// a value that is not a string is ignored.
ServerPasswords load_server_passwords(const ServerHost& host) {
    ServerPasswords passwords;
    Result<fs::path> data = host.data_dir();
    if (!data) return passwords;
    Result<std::string> text = read_utf8_file(*data / "server-settings.json");
    if (!text) return passwords;
    Result<Json> settings = parse_json_strict(*text);
    if (!settings || !settings->is_object()) return passwords;
    if (auto it = settings->find("default_manager_password"); it != settings->end() && it->is_string())
        passwords.manager = it->get<std::string>();
    if (auto it = settings->find("default_database_password"); it != settings->end() && it->is_string())
        passwords.database = it->get<std::string>();
    return passwords;
}

// An element with an empty value gives an empty string, not nullopt, which lets read_server_config
// tell a cleared setting from a missing one.
std::optional<std::string> read_xml_value(std::string_view text, std::string_view name) {
    auto found = find_value_element(text, name);
    if (!found) return std::nullopt;
    return xml_unescape(text.substr(found->first, found->second - found->first));
}

std::string replace_xml_value(std::string_view text, std::string_view name, std::string_view value) {
    auto found = find_value_element(text, name);
    if (!found) return std::string(text);
    std::string out(text.substr(0, found->first));
    out += xml_escape(value);
    out += text.substr(found->second);
    return out;
}

std::string server_xml_template(const ServerPasswords& passwords) {
    std::string out;
    auto line = [&](int indent, std::string_view content) {
        out.append(size_t(indent), ' ');
        out += content;
        out += '\n';
    };
    auto open = [&](int indent, std::string_view name) { line(indent, "<" + std::string(name) + ">"); };
    auto close = [&](int indent, std::string_view name) { line(indent, "</" + std::string(name) + ">"); };
    // Writes v as it stands, so text that may hold quotes or ampersands must be escaped by the
    // caller, as the two password lines do.
    auto value = [&](int indent, std::string_view name, std::string_view v) {
        line(indent, "<" + std::string(name) + " value=\"" + std::string(v) + "\" />");
    };
    line(0, "<!-- Main configuration file -->");
    open(0, "xml");
    open(2, "server");
    value(4, "version", "155");
    value(4, "zoneConfig", "");
    value(4, "gameType", "");
    value(4, "zoneName", "Local Test Zone");
    value(4, "zoneDescription", "Local testing server");
    value(4, "zoneIsAdvanced", "false");
    value(4, "bindIP", "0.0.0.0");
    value(4, "bindPort", "43213");
    // A file made here reads back as 32; the 5000 in ServerConfig applies only to a file without a
    // maxPlayers element.
    value(4, "maxPlayers", "32");
    value(4, "updateGlobalNws", "");
    value(4, "copyServerFrom", "");
    value(4, "loadBlobs", "false");
    value(4, "logPackets", "false");
    value(4, "permitMode", "false");
    value(4, "pathFindingEnabled", "false");
    value(4, "managerPassword", xml_escape(passwords.manager));
    // This XML comment is closed by the next call, so the two lines must stay together and in
    // order. The indent of 9 is the 4 spaces plus the 5 characters that open the comment.
    line(4, "<!-- botHost reads the password from the generated server.xml at swarm launch");
    line(9, "(managerPasswordFromServerXml) - rotating it here needs no client-side edits. -->");
    close(2, "server");
    open(2, "database");
    value(4, "ip", "127.0.0.1");
    value(4, "port", "10010");
    value(4, "zoneid", "0");
    value(4, "password", xml_escape(passwords.database));
    line(4, "<!-- Set to 0 for no database connection/stand-alone mode -->");
    value(4, "connectionDelay", "0");
    close(2, "database");
    open(2, "protocol");
    value(4, "udpMaxSize", "496");
    value(4, "crcLength", "0");
    value(4, "connectionTimeout", "10000");
    value(4, "clientPingFreq", "2000");
    value(4, "logUnknownPackets", "true");
    close(2, "protocol");
    open(2, "arena");
    value(4, "maxArenaVehicles", "10000");
    value(4, "maxArenaItems", "10000");
    value(4, "maxPacketLoss", "3.25");
    value(4, "gameCheckInterval", "250");
    open(4, "routing");
    value(6, "routeRange", "99999");
    value(6, "routeWeaponRange", "99999");
    value(6, "routeRadarRange", "99999");
    value(6, "routeRadarRangeFactor", "3");
    value(6, "routeRadarRangeFar", "99999");
    value(6, "routeRadarRangeFarFactor", "9");
    close(4, "routing");
    close(2, "arena");
    close(0, "xml");
    return out;
}

namespace {

// server.xml holds the manager and database passwords: only its owner may read it.
Result<void> replace_server_xml(const fs::path& file, std::string_view text) {
    AtomicWriteOptions options;
    options.create_mode = 0600;
    options.exact_mode = 0600;
    return write_file_atomically(file.string(), ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
}

}  // namespace

Result<ServerConfig> read_server_config(const fs::path& server_dir) {
    Result<std::string> text = read_utf8_file(server_dir / "server.xml");
    if (!text) return make_error("Failed to read server.xml: " + text.error());
    ServerConfig config;
    for (const ConfigElement& e : kConfigElements) {
        // An element the file lacks leaves the member at its default, such as 43213 for bind_port,
        // and is no error.
        if (std::optional<std::string> value = read_xml_value(*text, e.element)) config.*(e.member) = std::move(*value);
    }
    return config;
}

Result<void> write_server_config(const fs::path& server_dir, const ServerConfig& config) {
    // All values are checked before the file is read, so one bad value leaves server.xml
    // untouched.
    for (const ConfigElement& e : kConfigElements) {
        if (has_line_break(config.*(e.member)))
            return make_error(std::string("Invalid value for ") + e.element + ": line breaks are not allowed");
        if (has_control_character(config.*(e.member)))
            return make_error(std::string("Invalid value for ") + e.element + ": control characters are not allowed");
    }
    const fs::path file = server_dir / "server.xml";
    Result<std::string> text = read_utf8_file(file);
    if (!text) return make_error("Failed to read server.xml: " + text.error());
    std::string updated = std::move(*text);
    // Each pass works on the result of the one before, and the file is written once at the end. An
    // element the file lacks is not added.
    for (const ConfigElement& e : kConfigElements) updated = replace_xml_value(updated, e.element, config.*(e.member));
    if (Result<void> written = replace_server_xml(file, updated); !written)
        return make_error("Failed to write server.xml: " + written.error());
    return {};
}

// Does not look for an existing file, so a caller that wants to keep one must test first, as
// validate_server_path does.
Result<void> default_server_xml(const fs::path& file, const ServerPasswords& passwords) {
    if (Result<void> written = replace_server_xml(file, server_xml_template(passwords)); !written)
        return make_error("Failed to create server.xml: " + written.error());
    log_line("[Config] ", "Generated default server.xml");
    return {};
}

Result<bool> validate_server_path(const fs::path& folder, const ServerPasswords& passwords) {
    // A folder without the server program is answered with false, not an error, before anything is
    // created in it.
    if (!path_exists(folder / "ZezeRedeze.exe") && !path_exists(folder / "ZezeRedeze.dll")) return false;
    // Errors in creating folders end up here unread: they neither throw nor fail the check.
    std::error_code ignored;
    for (const char* sub : {"assets", "scripts"}) {
        if (!path_exists(folder / sub)) fs::create_directories(folder / sub, ignored);
    }
    // With a trailing slash, "/srv/zone/" has no filename and its parent is "/srv/zone"; without
    // this step Global would land inside the server folder instead of in "/srv".
    const fs::path named = folder.has_filename() ? folder : folder.parent_path();
    // The root is its own parent and a bare relative name has none; neither gets a Global folder.
    if (named.has_parent_path() && named.parent_path() != named) {
        const fs::path global = named.parent_path() / "Global";
        if (!path_exists(global)) fs::create_directories(global, ignored);
    }
    if (!path_exists(folder / "server.xml")) {
        if (Result<void> made = default_server_xml(folder / "server.xml", passwords); !made) return std::move(made).take_error();
    }
    if (Result<void> made = generate_scripts_xml(folder, folder / "scripts.xml"); !made) return std::move(made).take_error();
    if (!path_exists(folder / "assets.xml")) {
        if (Result<void> made = default_assets_xml(folder / "assets.xml"); !made) return std::move(made).take_error();
    }
    return true;
}

Result<void> open_server_xml(const fs::path& server_dir) {
    const fs::path file = server_dir / "server.xml";
    if (!path_exists(file)) return make_error("server.xml not found");
    platform::SpawnRequest request;
    request.program = "xdg-open";
    request.arguments = {file.string()};
    request.standard_output = platform::ChildStream::inherit();
    request.standard_error = platform::ChildStream::inherit();
    Result<platform::SpawnedChild> editor = platform::spawn_process(request);
    if (!editor) return make_error("Failed to open with Notepad: " + editor.error());
    // Nothing here waits for the editor, so its pid is handed over to be reaped; an ended child
    // would otherwise stay a zombie while the application runs.
    platform::reap_in_background(editor->pid);
    return {};
}

Result<fs::path> default_server_dir(const ServerHost& host) {
    Result<fs::path> data = host.data_dir();
    if (!data) return make_error("Failed to get app data dir: " + data.error());
    return *data / "server";
}

}  // namespace morvask::server
