#pragma once
// The converter's command line: the option map, the conversion job both modes fill, and
// the direct mode that reads every parameter from options.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formats/zpk_writer.h"

namespace morvask::tools::zpk_convert {

inline constexpr std::string_view kUsageLine =
    "usage: zpk-convert --handoff <handoff.json> [--blo <out>] | --png <sheet> --blo <out> --zpk-name <n> "
    "--frame-width W --frame-height H --rows R --cols C";

// Option name (without its two dashes) to value; an option without a value holds "true".
using OptionMap = std::map<std::string, std::string>;

// One conversion request.
struct ConvertJob {
    std::string sheet_path;
    std::string blo_path;
    std::string zpk_name;
    formats::ZpkEncodeParams sprite;  // version 4 or 5
    bool dither = false;

    bool operator==(const ConvertJob&) const = default;
};

// "--name value" pairs; a following argument that starts with "--" is not a value, and
// anything that is neither an option nor a value is ignored. The last occurrence wins.
OptionMap build_option_map(const std::vector<std::string>& args);

// Decimal digits with one optional leading "+", at most `max`; nothing else passes.
std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max);

// The authored-flags grammar: every leading "0x" removed, then hexadecimal digits with one
// optional "+", at most 255.
std::optional<uint8_t> parse_authored_flags(std::string_view text);

// A required 32-bit option; the error is "bad --<name>: <text>".
Result<uint32_t> parse_u32_option(std::string_view name, std::string text);

// The job from the direct-mode options, or the first missing or malformed required option.
Result<ConvertJob> read_direct_options(const OptionMap& options);

}  // namespace morvask::tools::zpk_convert
