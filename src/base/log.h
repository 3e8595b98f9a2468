#pragma once
// Diagnostics: one line on standard error per call, never interleaved with another
// thread's line. Writing never fails, even without a standard error.

#include <string_view>

namespace morvask {

// Writes `tag` (e.g. "[NET] "), `message` and a line break as one line.
void log_line(std::string_view tag, std::string_view message);

// Writes `message` and a line break with no tag (the front end's own lines).
void log_plain(std::string_view message);

}  // namespace morvask
