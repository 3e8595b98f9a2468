/*
 * Writes diagnostics to standard error with control characters made visible. log_line builds the
 * whole line in memory, escaping the message but not the tag, and write_all sends it under one
 * process-wide lock. The escaper walks the text by UTF-8 sequences and falls back to single bytes
 * where one is invalid.
 */
#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/unicode.h"

namespace morvask {
namespace {

std::mutex& stderr_lock() {
    static std::mutex lock;
    return lock;
}

void write_all(const std::string& line) {
    std::lock_guard guard(stderr_lock());
    const char* data = line.data();
    size_t left = line.size();
    // write may take only part of the line; the loop resumes after the bytes taken, with the lock
    // still held.
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // no standard error: the line is dropped
        data += written;
        left -= static_cast<size_t>(written);
    }
}

constexpr char kHex[] = "0123456789abcdef";

void append_escape(std::string& out, const char* prefix, unsigned char value) {
    out += prefix;
    out += kHex[value >> 4];
    out += kHex[value & 15];
}

// The length of the UTF-8 sequence a lead byte announces; 0 for a byte that leads none.
size_t sequence_length(unsigned char lead) {
    // 0xc0, 0xc1 and 0xf5 upward never begin valid UTF-8, so they give 0 just like continuation
    // bytes.
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

}  // namespace

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7f) {
                append_escape(out, "\\x", c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const size_t length = sequence_length(c);
        // substr stops at the end of the text, so a sequence cut short fails this check and text[i
        // + 1] below is read only for a complete one. The bytes e2 82 41 come out as \xe2\x82A.
        if (length == 0 || !is_valid_utf8(text.substr(i, length))) {
            // A lone byte: 8-bit terminals take 0x9b for a control sequence introducer.
            append_escape(out, "\\x", c);
            ++i;
            continue;
        }
        if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            append_escape(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

void log_line(std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 1);
    line.append(tag).append(escape_control_characters(message)).push_back('\n');
    write_all(line);
}

void log_plain(std::string_view message) { log_line({}, message); }

}  // namespace morvask
