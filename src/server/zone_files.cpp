/*
 * Lists and edits the files of a server folder that describe game types, scripts, assets and
 * zones. Nothing is cached: a call works on the folder or text it is given, and failures come back
 * as messages with context. Script entries are built as text by declaration, which generating and
 * completing scripts.xml share. Zone files pass through read_cfg_file for the name check and the
 * load, then through find_key_line, whose value range serves both reading and replacing.
 */
#include "server/zone_files.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "base/log.h"
#include "base/setting_value.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "platform/temp_dir.h"
#include "server/text_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

// Declared in a generated scripts.xml whether or not these folders exist. The backslash paths are
// values for the XML and are not opened here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBotScripts = {{
    {"FollowBot", "Bots\\FollowBot"},
    {"DuelBot", "Bots\\DuelBot"},
    {"TeamBot", "Bots\\TeamBot"},
    {"SniperBot", "Bots\\SniperBot"},
}};

fs::path game_types_dir(const fs::path& server_dir) { return server_dir / "scripts" / "GameTypes"; }

// Entries of one folder; an entry whose metadata cannot be read is skipped.
Result<std::vector<fs::directory_entry>> list_folder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return make_error(with_os_error("", error));
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        entries.push_back(*it);
    }
    return entries;
}

// Links are followed, so a link to a folder counts. An entry that cannot be examined answers
// false, which is how the callers come to skip it.
bool is_folder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error) && !error;
}

bool is_file(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && !error;
}

// One script declaration: the type tags at `outer`, its two settings at `inner`.
std::string declaration(std::string_view outer, std::string_view inner, std::string_view type_name,
                        std::string_view script_dir) {
    // Both values are escaped here, so callers pass plain names. The indents come from the caller:
    // spaces for a generated file, tabs for an entry added to an existing one.
    return std::string(outer) + "<type value=\"" + xml_escape(type_name) + "\">\n" + std::string(inner) +
           "<inheritDefaultScripts value=\"true\" />\n" + std::string(inner) + "<scriptDir value=\"" + xml_escape(script_dir) +
           "\" />\n" + std::string(outer) + "</type>\n";
}

// Reading, checking and writing all loop over this table, so a new level key needs a row here
// besides its field and JSON entry in LevelConfig. The row order decides which bad value is
// reported first.
constexpr std::array<std::pair<std::string_view, std::string LevelConfig::*>, 6> kLevelKeys = {{
    {"LvlFile", &LevelConfig::lvl_file},
    {"VehFile", &LevelConfig::veh_file},
    {"ItmFile", &LevelConfig::itm_file},
    {"RpgFile", &LevelConfig::rpg_file},
    {"NwsFile", &LevelConfig::nws_file},
    {"LioFile", &LevelConfig::lio_file},
}};

// [start of value, end of value) of the first line that begins with key "=".
std::optional<std::pair<size_t, size_t>> find_key_line(std::string_view text, std::string_view key) {
    // With "=" in the prefix, "LvlFile" does not match a line "LvlFileOld=x". The match is
    // case-sensitive and starts at the line's first character, so an indented key is not found.
    const std::string prefix = std::string(key) + "=";
    size_t line = 0;
    while (line <= text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string_view::npos) end = text.size();
        if (text.compare(line, prefix.size(), prefix) == 0 && line + prefix.size() <= end) {
            size_t value_end = end;
            // Keeps the carriage return of a CRLF ending out of the value, so that replacing the
            // value preserves the ending. For "LvlFile=a.lvl\r\n" the range is [8, 13). A carriage
            // return at the very end of the text, with no line feed, stays in the range.
            if (value_end > line + prefix.size() && text[value_end - 1] == '\r' && end < text.size()) --value_end;
            return std::pair{line + prefix.size(), value_end};
        }
        if (end == text.size()) break;
        line = end + 1;
    }
    return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

Result<std::string> read_cfg_file(const fs::path& server_dir, const std::string& cfg_name, fs::path& file) {
    // Must come before the join: an absolute name would replace the server folder in the path, and
    // ".." would lead out of "assets".
    if (!platform::is_plain_file_name(cfg_name)) return make_error("Invalid config file name: " + cfg_name);
    file = server_dir / "assets" / cfg_name;
    if (!path_exists(file)) return make_error("Config file not found: " + cfg_name);
    Result<std::string> text = read_utf8_file(file);
    if (!text) return make_error("Failed to read config file: " + text.error());
    return text;
}

}  // namespace

Result<std::vector<std::string>> list_game_types(const fs::path& server_dir) {
    const fs::path folder = game_types_dir(server_dir);
    if (!path_exists(folder)) return make_error("GameTypes folder not found");
    Result<std::vector<fs::directory_entry>> entries = list_folder(folder);
    if (!entries) return make_error("Failed to read GameTypes directory: " + entries.error());
    std::vector<std::string> names;
    for (const auto& entry : *entries)
        if (is_folder(entry)) names.push_back("GameType_" + path_text(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string scripts_xml_text(const fs::path& server_dir) {
    std::vector<std::pair<std::string, std::string>> declared;
    for (const auto& [name, dir] : kBotScripts) declared.emplace_back(name, dir);
    // A folder that cannot be listed is no error here: the text then declares just the bot
    // scripts.
    if (Result<std::vector<fs::directory_entry>> entries = list_folder(game_types_dir(server_dir))) {
        for (const auto& entry : *entries) {
            // Uses the raw name, unlike list_game_types, which replaces bad bytes: a folder whose
            // name is not valid UTF-8 is left out of the XML.
            const std::string name = entry.path().filename().native();
            if (is_folder(entry) && is_valid_utf8(name)) declared.emplace_back("GameType_" + name, "GameTypes\\" + name);
        }
    }
    std::string text = "<!-- Script declaration file -->\n<xml>\n    <scripts>\n";
    for (const auto& [name, dir] : declared) text += declaration("        ", "            ", name, dir);
    text += "    </scripts>\n</xml>\n";
    return text;
}

Result<void> generate_scripts_xml(const fs::path& server_dir, const fs::path& file) {
    const std::string text = scripts_xml_text(server_dir);
    if (Result<void> written = replace_text_file(file, text); !written)
        return make_error("Failed to create scripts.xml: " + written.error());
    size_t entries = 0;
    // Counts in the finished text. A name cannot add a false match, since its "<" is escaped.
    for (size_t at = text.find("<type value="); at != std::string::npos; at = text.find("<type value=", at + 1)) ++entries;
    log_line("[Config] ", "Generated scripts.xml with " + std::to_string(entries) + " entries");
    return {};
}

Result<uint32_t> sync_scripts_xml(const fs::path& server_dir) {
    const fs::path file = server_dir / "scripts.xml";
    Result<std::string> text = read_utf8_file(file);
    if (!text) return make_error("Failed to read scripts.xml: " + text.error());
    Result<std::vector<fs::directory_entry>> entries = list_folder(game_types_dir(server_dir));
    if (!entries) return make_error("Failed to read GameTypes directory: " + entries.error());
    std::string working = *text;
    uint32_t added = 0;
    for (const auto& entry : *entries) {
        if (!is_folder(entry)) continue;
        const std::string name = path_text(entry.path().filename());
        // Escaped the same way as declaration writes it; otherwise a folder "R&D", stored as
        // value="GameType_R&amp;D", would be added again on the next run. The closing quote keeps
        // "GameType_Duel" from matching "GameType_Duel2".
        const std::string marker = "value=\"" + xml_escape("GameType_" + name) + "\"";
        if (text->find(marker) != std::string::npos) continue;
        // Looked up again for each entry because insertions move the tag. Adding right before it
        // keeps the listing order. Without a closing tag nothing is added and the count stays 0.
        const size_t closing = working.rfind("</scripts>");
        if (closing == std::string::npos) continue;
        working.insert(closing, declaration("\t\t", "\t\t\t", "GameType_" + name, "GameTypes\\" + name));
        ++added;
    }
    if (added > 0) {
        if (Result<void> written = replace_text_file(file, working); !written)
            return make_error("Failed to write scripts.xml: " + written.error());
    }
    return added;
}

Result<void> default_assets_xml(const fs::path& file) {
    if (Result<void> written = replace_text_file(file, kDefaultAssetsXml); !written)
        return make_error("Failed to create assets.xml: " + written.error());
    log_line("[Config] ", "Generated assets.xml");
    return {};
}

Result<std::vector<std::string>> list_zone_configs(const fs::path& server_dir) {
    const fs::path folder = server_dir / "assets";
    if (!path_exists(folder)) return make_error("Assets folder not found");
    Result<std::vector<fs::directory_entry>> entries = list_folder(folder);
    if (!entries) return make_error("Failed to read assets directory: " + entries.error());
    std::vector<std::string> names;
    for (const auto& entry : *entries) {
        if (!is_file(entry)) continue;
        const std::string name = path_text(entry.path().filename());
        const size_t dot = name.rfind('.');
        // A name without a dot, or with its one dot in front such as ".cfg", has no extension
        // here. "a.cfg.bak" is judged by "bak".
        if (dot == std::string::npos || dot == 0) continue;
        if (name_lowercase_equal(std::string_view(name).substr(dot + 1), "cfg")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_cfg_value(std::string_view text, std::string_view key) {
    auto found = find_key_line(text, key);
    if (!found) return {};
    return std::string(trim(text.substr(found->first, found->second - found->first)));
}

std::string replace_cfg_value(std::string_view text, std::string_view key, std::string_view value) {
    auto found = find_key_line(text, key);
    if (!found) return std::string(text);
    // The range is untrimmed, so spaces around the old value go too. With key "A" and value "9",
    // "A=1\r\nA=2" becomes "A=9\r\nA=2".
    std::string out(text.substr(0, found->first));
    out += value;
    out += text.substr(found->second);
    return out;
}

Result<LevelConfig> read_zone_level_config(const fs::path& server_dir, const std::string& cfg_name) {
    fs::path file;
    Result<std::string> text = read_cfg_file(server_dir, cfg_name, file);
    if (!text) return std::move(text).take_error();
    LevelConfig config;
    for (const auto& [key, member] : kLevelKeys) config.*member = read_cfg_value(*text, key);
    return config;
}

Result<void> write_zone_level_config(const fs::path& server_dir, const std::string& cfg_name, const LevelConfig& config) {
    // All values are checked before the file is read, so one bad value leaves the file as it was.
    // A line break would end the setting early and turn the rest of the value into a line of its
    // own.
    for (const auto& [key, member] : kLevelKeys) {
        if (has_line_break(config.*member))
            return make_error("Invalid value for " + std::string(key) + ": line breaks are not allowed");
        if (has_control_character(config.*member))
            return make_error("Invalid value for " + std::string(key) + ": control characters are not allowed");
    }
    fs::path file;
    Result<std::string> text = read_cfg_file(server_dir, cfg_name, file);
    if (!text) return std::move(text).take_error();
    std::string updated = std::move(*text);
    // Each replacement works on the result of the one before, because positions shift with the
    // value lengths. A key that the file lacks is not added and gives no error.
    for (const auto& [key, member] : kLevelKeys) updated = replace_cfg_value(updated, key, config.*member);
    if (Result<void> written = replace_text_file(file, updated); !written)
        return make_error("Failed to write config file: " + written.error());
    return {};
}

}  // namespace morvask::server
