/*
 * Loads small text files and cuts them into lines and trimmed pieces for the settings and zone
 * list parsers. Trimming and splitting copy nothing: their results are views into the caller's
 * text, which must stay alive and unchanged while they are used. Bytes are checked as UTF-8 once,
 * on loading.
 */
#include "net/commands/text_lines.h"

#include <array>

#include "base/file_io.h"
#include "base/unicode.h"

namespace morvask::net {

namespace {

// Text files of the game install are small; this cap only keeps a wrong path harmless.
constexpr uint64_t kMaxTextFileBytes = 64ull * 1024 * 1024;

// The range from '\t' to '\r' also takes in line feed, vertical tab and form feed.
bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The UTF-8 forms of the non-ASCII white space characters.
constexpr std::array<std::string_view, 17> kUnicodeSpaces{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF"};
constexpr std::array<std::string_view, 2> kMoreUnicodeSpaces{"\xE2\x81\x9F", "\xE3\x80\x80"};

// Gives the byte length of one white space character at the front, or 0, which ends the loop in
// trim_white_space.
size_t leading_space_length(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(static_cast<unsigned char>(text.front()))) return 1;
    for (std::string_view s : kUnicodeSpaces)
        if (text.starts_with(s)) return s.size();
    for (std::string_view s : kMoreUnicodeSpaces)
        if (text.starts_with(s)) return s.size();
    return 0;
}

size_t trailing_space_length(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(static_cast<unsigned char>(text.back()))) return 1;
    for (std::string_view s : kUnicodeSpaces)
        if (text.ends_with(s)) return s.size();
    for (std::string_view s : kMoreUnicodeSpaces)
        if (text.ends_with(s)) return s.size();
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (size_t n = leading_space_length(text)) text.remove_prefix(n);
    while (size_t n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

std::vector<std::string_view> split_text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a "\r" right before a found "\n" goes: "a\r\nb\r" gives "a" and "b\r".
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        // Steps past the "\n"; blank lines in between survive, so "a\n\nb\n" gives "a", "" and
        // "b".
        text.remove_prefix(end + 1);
    }
    return lines;
}

Result<std::string> read_utf8_text_file(const std::string& path) {
    Result<Bytes> bytes = read_whole_file(path, kMaxTextFileBytes);
    if (!bytes) return make_error(bytes.error());
    std::string text(bytes->begin(), bytes->end());
    if (!is_valid_utf8(text)) return make_error("stream did not contain valid UTF-8");
    return text;
}

}  // namespace morvask::net
