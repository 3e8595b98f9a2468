#pragma once
// Diagnostics: one line on standard error per call, never interleaved with another
// thread's line. Writing never fails, even without a standard error.
//
// Messages often quote outside text (names a server sent, a front end's line), so every
// message is written with its control characters escaped: a quoted line break cannot start
// a forged line of its own, and no escape sequence reaches the terminal.

#include <string>
#include <string_view>

namespace morvask {

// Writes `tag` (e.g. "[NET] "), `message` (escaped) and a line break as one line.
void log_line(std::string_view tag, std::string_view message);

// Writes `message` (escaped) and a line break with no tag (the front end's own lines).
void log_plain(std::string_view message);

// `text` with its control characters written as escapes: \n, \r and \t; \xHH for other C0
// controls, DEL and bytes that are not UTF-8; \u00HH for the C1 controls U+0080 to U+009F.
// Backslashes and every other character stay as they are.
std::string escape_control_characters(std::string_view text);

}  // namespace morvask
