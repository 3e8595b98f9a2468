#pragma once
// The server's small text files: read whole as UTF-8 with a size cap, replaced through a
// temporary file and a rename (keeping the file's mode), and the XML value escaping that
// server.xml and scripts.xml use.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace morvask::server {

// Configuration files are small; anything larger is refused rather than read.
inline constexpr size_t kMaxTextFileBytes = 16 * 1024 * 1024;

// The file's text. Errors: the system's text, "not a regular file", "file is larger than
// 16 MiB", or "stream did not contain valid UTF-8".
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// Creates or replaces the file with `text`; an existing file keeps its mode. The error is
// the system's text.
Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text);

// Each of & < > " ' replaced by its predefined entity reference.
std::string xml_escape(std::string_view text);

// The five predefined entity references and decimal or hexadecimal character references
// decoded; any other "&" sequence stays as it is.
std::string xml_unescape(std::string_view text);

bool has_line_break(std::string_view text);

// Whether the path's metadata can be read (links followed): any kind of entry counts.
bool path_exists(const std::filesystem::path& path);

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace morvask::server
