/*
 * Turns command-line arguments into a conversion job. The arguments are first gathered into a map
 * from name to text, and typed values are then looked up in that map. A required option that is
 * absent or malformed stops the reading with an error, while an optional one falls back to a
 * default without a word. Nothing here touches a file.
 */
#include "tools/zpk_convert/options.h"

#include <limits>

namespace morvask::tools::zpk_convert {
namespace {

bool starts_with_two_dashes(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-'; }

const std::string* find(const OptionMap& options, const char* name) {
    auto it = options.find(name);
    return it == options.end() ? nullptr : &it->second;
}

// Absent, malformed and too large all give 0, because the range check uses T's own maximum before
// the cast: "70000" read as uint16_t gives 0, not the wrapped 4464.
template <class T>
T optional_number(const OptionMap& options, const char* name) {
    const std::string* text = find(options, name);
    if (!text) return 0;
    return static_cast<T>(parse_decimal(*text, std::numeric_limits<T>::max()).value_or(0));
}

std::string optional_text(const OptionMap& options, const char* name) {
    const std::string* text = find(options, name);
    return text ? *text : std::string();
}

}  // namespace

OptionMap build_option_map(const std::vector<std::string>& args) {
    OptionMap options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!starts_with_two_dashes(args[i])) continue;
        std::string name = args[i].substr(2);
        // The look-ahead tests only for two dashes, so a value such as "-5" is taken. In "--dither
        // --png a.png", dither gets "true" because the next argument is itself an option.
        if (i + 1 < args.size() && !starts_with_two_dashes(args[i + 1])) {
            options[std::move(name)] = args[++i];
        } else {
            options[std::move(name)] = "true";
        }
    }
    return options;
}

std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so value * 10 + digit can neither pass max nor wrap. With max
        // 255 and value 25, digit 5 gives 250 / 10 = 25 and passes, while digit 6 gives 249 / 10 =
        // 24 and is refused. max has to be at least 9, or max - digit could wrap.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<uint8_t> parse_authored_flags(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    // The plus sign is looked for after the prefixes are gone: "0x+1f" gives 31, but "+0x1f" is
    // refused at the x.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        // Checked after each digit, so value never exceeds 255 * 16 + 15 and cannot overflow,
        // however many leading zeros the text has.
        if (value > 0xFF) return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

Result<uint32_t> parse_u32_option(std::string_view name, std::string text) {
    std::optional<uint64_t> value = parse_decimal(text, std::numeric_limits<uint32_t>::max());
    if (!value) return make_error("bad --" + std::string(name) + ": " + text);
    return static_cast<uint32_t>(*value);
}

Result<ConvertJob> read_direct_options(const OptionMap& options) {
    ConvertJob job;
    struct Required {
        const char* name;
        std::string* text;
    };
    job.sheet_path = optional_text(options, "png");
    for (Required r : {Required{"blo", &job.blo_path}, Required{"zpk-name", &job.zpk_name}}) {
        const std::string* text = find(options, r.name);
        if (!text) return make_error(std::string("missing --") + r.name);
        *r.text = *text;
    }
    struct RequiredNumber {
        const char* name;
        uint32_t* field;
    };
    for (RequiredNumber r : {RequiredNumber{"frame-width", &job.sprite.frame_width},
                             RequiredNumber{"frame-height", &job.sprite.frame_height},
                             RequiredNumber{"rows", &job.sprite.rows}, RequiredNumber{"cols", &job.sprite.columns}}) {
        const std::string* text = find(options, r.name);
        if (!text) return make_error(std::string("missing --") + r.name);
        Result<uint32_t> value = parse_u32_option(r.name, *text);
        if (!value) return std::move(value).take_error();
        *r.field = *value;
    }
    job.sprite.animation_time = optional_number<uint16_t>(options, "animation-time");
    job.sprite.y_sort_adjust = optional_number<uint16_t>(options, "y-sort");
    job.sprite.category = optional_text(options, "category");
    job.sprite.description = optional_text(options, "description");
    // Presence alone counts, so "--no-compression false" also switches it on.
    job.sprite.no_compression = find(options, "no-compression") != nullptr;
    job.sprite.light_count = optional_number<uint16_t>(options, "light");
    job.sprite.shadow_count = optional_number<uint16_t>(options, "shadow");
    job.sprite.blit_mode = optional_number<uint16_t>(options, "blit");
    job.sprite.sort_transform = optional_number<uint8_t>(options, "sort-transform");
    const std::string* version = find(options, "version");
    // Compared as text, not as a number: only "5" selects version 5, and an absent option, "+5" or
    // "05" gives 4.
    job.sprite.version = version && *version == "5" ? 5 : 4;
    const std::string* flags = find(options, "authored-flags");
    job.sprite.authored_flags = flags ? parse_authored_flags(*flags).value_or(0) : 0;
    job.dither = find(options, "dither") != nullptr;
    return job;
}

}  // namespace morvask::tools::zpk_convert
