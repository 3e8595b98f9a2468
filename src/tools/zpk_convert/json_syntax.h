#pragma once
// Finds the first syntax error of a JSON text and says where it is, for the hand-off
// file's "bad handoff json: <description> at line L column C" message. The value itself is
// read by the JSON library once this check passes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvask::tools::zpk_convert {

// Deeper nesting is refused rather than followed.
constexpr size_t kMaxJsonDepth = 128;

struct JsonSyntaxError {
    std::string description;  // e.g. "trailing comma", "EOF while parsing an object"
    uint64_t line = 1;        // from 1
    uint64_t column = 0;      // bytes from the line's start to the offending byte, from 1;
                              // at the end of the text, the length of its last line
};

// Checks that `text` is one JSON value followed only by space, tab, line feed or carriage
// return. Nothing is returned for a valid text.
std::optional<JsonSyntaxError> find_json_syntax_error(std::string_view text);

}  // namespace morvask::tools::zpk_convert
