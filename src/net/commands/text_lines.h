#pragma once
// Line splitting and white-space trimming shared by the readers of the game install's
// text files (zone list, settings).

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace morvask::net {

// `text` without white space at both ends: ASCII white space and the Unicode space
// characters (U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000). A byte-order mark is not white space.
std::string_view trim_white_space(std::string_view text);

// Lines split at "\n", a "\r" before the "\n" removed; a text that ends with "\n" has no
// empty last line, and the empty text has no lines.
std::vector<std::string_view> split_text_lines(std::string_view text);

// The whole file as UTF-8 text (regular files only, size capped). Errors: the system's
// text, or "stream did not contain valid UTF-8".
Result<std::string> read_utf8_text_file(const std::string& path);

}  // namespace morvask::net
