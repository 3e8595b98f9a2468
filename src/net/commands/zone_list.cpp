/*
 * Turns the install's comma-separated zone list into entries. Each line is trimmed, split into
 * fields with quotes respected, and then checked; a line that does not qualify is dropped without
 * an error, so only a failed file read makes parse_zone_list fail. The lookup of the file's path
 * is separate and reads nothing from it.
 */
#include "net/commands/zone_list.h"

#include <filesystem>
#include <system_error>

#include "formats/utf8_text.h"
#include "net/commands/text_lines.h"

namespace morvask::net {

namespace {

constexpr size_t kFieldsPerZone = 6;

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    bool quoting = false;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            // Commas between quotes do not split: "a,b",c has two fields, and the first keeps its
            // quotes until strip_quotes.
            quoting = !quoting;
        } else if (line[i] == ',' && !quoting) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // A trailing comma adds no empty field, so a line whose sixth field is empty counts five
    // fields and is skipped.
    if (start < line.size()) fields.push_back(line.substr(start));
    return fields;
}

std::string strip_quotes(std::string_view field) {
    while (field.starts_with('"')) field.remove_prefix(1);
    while (field.ends_with('"')) field.remove_suffix(1);
    return std::string(field);
}

// An optional "+" then decimal digits only, at most 65535; anything else is 0.
uint16_t read_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint32_t(c - '0');
        // Testing after each digit keeps the value at 65535 or less before the next
        // multiplication, so long digit runs cannot overflow.
        if (value > 65535) return 0;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

std::vector<ZoneListEntry> parse_zone_list_text(std::string_view text) {
    std::vector<ZoneListEntry> entries;
    for (std::string_view raw : split_text_lines(text)) {
        std::string_view line = trim_white_space(raw);
        if (line.empty()) continue;
        std::vector<std::string_view> fields = split_fields(line);
        if (fields.size() < kFieldsPerZone) continue;
        // The field is passed untrimmed, so " 80" or a quoted port reads as 0 and the line is
        // skipped, whereas the active flag tolerates spaces.
        uint16_t port = read_port(fields[2]);
        if (port == 0) continue;
        entries.push_back(ZoneListEntry{strip_quotes(fields[0]), strip_quotes(fields[1]), port,
                                        trim_white_space(fields[3]) == "1", strip_quotes(fields[5])});
    }
    return entries;
}

Result<std::vector<ZoneListEntry>> parse_zone_list(const std::string& file_path) {
    Result<std::string> text = read_utf8_text_file(file_path);
    if (!text) return make_error("Failed to read zone list: " + text.error());
    return parse_zone_list_text(*text);
}

std::optional<std::string> zone_list_in_install(const std::optional<std::string>& install_folder) {
    if (!install_folder) return std::nullopt;
    std::filesystem::path path = std::filesystem::path(*install_folder) / kZoneListFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string text = path.string();
    return formats::utf8_lossy(ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace morvask::net
