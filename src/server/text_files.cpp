/*
 * Loads small configuration files as checked UTF-8, writes text back through an atomic
 * replacement, and converts values between plain text and XML. Kind and size are tested before the
 * bytes are loaded, so an unfit file is mostly refused after one stat call. In decoding,
 * xml_unescape passes numeric references to character_reference and the code point it answers to
 * append_utf8. No state is kept between calls.
 */
#include "server/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "commands/lossy_utf8.h"

namespace morvask::server {

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return make_error(os_error_text(errno));
    if (!S_ISREG(info.st_mode)) return make_error("not a regular file");
    if (static_cast<uint64_t>(info.st_size) > kMaxTextFileBytes) return make_error("file is larger than 16 MiB");
    Result<Bytes> bytes = read_whole_file(path.string());
    if (!bytes) return std::move(bytes).take_error();
    // The file can grow between the stat call and the read, and some special file systems report
    // size 0 for files with content, so the bytes that arrived are measured again. Exactly
    // 16,777,216 bytes still pass.
    if (bytes->size() > kMaxTextFileBytes) return make_error("file is larger than 16 MiB");
    std::string text(bytes->begin(), bytes->end());
    if (!is_valid_utf8(text)) return make_error("stream did not contain valid UTF-8");
    return text;
}

Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text) {
    AtomicWriteOptions options;
    struct stat info {};
    // The mask keeps the permission, set-ID and sticky bits and drops the file type. For a new
    // file the mode stays unset and the defaults of AtomicWriteOptions apply.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) options.exact_mode = info.st_mode & 07777;
    return write_file_atomically(path.string(), ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                 options);
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which character_reference ensures;
// nothing is checked here. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The code point of "&#...;" or "&#x...;" (without "&#" and ";"), when it is a character
// XML allows.
std::optional<uint32_t> character_reference(std::string_view digits) {
    bool hex = false;
    if (!digits.empty() && digits.front() == 'x') {
        hex = true;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t cp = 0;
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return std::nullopt;
        cp = cp * (hex ? 16 : 10) + d;
        // Testing after each digit keeps the sum from wrapping: the largest value carried on,
        // 0x10FFFF, times 16 plus 15 still fits in 32 bits.
        if (cp > 0x10FFFF) return std::nullopt;
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) return std::nullopt;
    return cp;
}

}  // namespace

std::string xml_unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semicolon = text.find(';', i + 1);
        // The longest reference that can decode, "&#x" with eight digits, has its semicolon 11
        // places after the "&".
        if (semicolon != std::string_view::npos && semicolon - i <= 12) {
            const std::string_view name = text.substr(i + 1, semicolon - i - 1);
            bool decoded = false;
            for (const auto& [entity, c] : kEntities) {
                if (name == entity) {
                    out += c;
                    decoded = true;
                    break;
                }
            }
            if (!decoded && name.size() > 1 && name.front() == '#') {
                if (std::optional<uint32_t> cp = character_reference(name.substr(1))) {
                    append_utf8(out, *cp);
                    decoded = true;
                }
            }
            if (decoded) {
                // Skips the whole reference, so decoded output is not read again: "&amp;lt;"
                // becomes "&lt;" and not "<".
                i = semicolon + 1;
                continue;
            }
        }
        // Just the "&" is copied and the scan goes on right behind it, so a valid reference
        // further on is still found: "&b&amp;" gives "&b&".
        out += text[i++];
    }
    return out;
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool path_exists(const std::filesystem::path& path) {
    // A missing entry sets the error too, so a link whose target is gone counts as absent.
    std::error_code error;
    (void)std::filesystem::status(path, error);
    return !error;
}

std::string path_text(const std::filesystem::path& path) { return commands::lossy_utf8(path.native()); }

}  // namespace morvask::server
