#pragma once
// Unicode text: lower-casing (full mapping) for comparing and sorting names, UTF-8/UTF-16
// and charset conversions.

#include <optional>
#include <string>
#include <string_view>

namespace morvask {

// Lower-cases UTF-8 text by the full Unicode mapping; invalid bytes become U+FFFD.
std::string unicode_lowercase(std::string_view utf8);

// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// The bytes as valid UTF-8: each invalid sequence becomes U+FFFD.
std::string utf8_replacing_invalid(std::string_view bytes);

// Text in `charset` (any name the converters know, e.g. "windows-1252") as UTF-8; nothing
// for a charset that is not known.
std::optional<std::string> utf8_from_charset(std::string_view bytes, const std::string& charset);

// Lower-case both texts, then compare their UTF-8 bytes; a prefix sorts first.
bool name_lowercase_less(std::string_view a, std::string_view b);

// Whether two names are the same when lower-cased.
bool name_lowercase_equal(std::string_view a, std::string_view b);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Longest prefix of `text` of at most `max_bytes` bytes that does not cut a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes);

}  // namespace morvask
