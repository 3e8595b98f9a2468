// The zone server's text readers on outside bytes: the runtime configuration, the runtime
// listing, server.xml values, zone .cfg key lines, the arena section and bot snapshots.
// Besides not crashing: a value written into server.xml or a .cfg line reads back as written.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "server/bot_snapshots.h"
#include "server/runtime_detection.h"
#include "server/server_config.h"
#include "server/text_files.h"
#include "server/zone_files.h"

using namespace morvask::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_runtime_requirement(text);
    (void)parse_runtime_listing(text);
    (void)parse_arena_caps(text);
    (void)xml_unescape(text);

    // Split the input into a document and a value at the first NUL.
    const size_t cut = text.find('\0');
    const std::string_view document = text.substr(0, cut);
    const std::string_view value = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (!morvask::is_valid_utf8(value)) return 0;

    if (read_xml_value(document, "zoneName")) {
        const std::string replaced = replace_xml_value(document, "zoneName", value);
        if (read_xml_value(replaced, "zoneName") != std::string(value)) std::abort();
    }
    if (!has_line_break(value)) {
        const std::string replaced = replace_cfg_value(document, "LvlFile", value);
        if (!read_cfg_value(document, "LvlFile").empty() || replaced != document) {
            std::string_view trimmed = value;
            while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t' || trimmed.front() == '\f' || trimmed.front() == '\v'))
                trimmed.remove_prefix(1);
            while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\f' || trimmed.back() == '\v'))
                trimmed.remove_suffix(1);
            if (read_cfg_value(replaced, "LvlFile") != trimmed) std::abort();
        }
    }
    return 0;
}
