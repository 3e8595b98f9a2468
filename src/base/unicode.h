#pragma once
// Unicode lower-casing (full mapping) for comparing and sorting names.

#include <string>
#include <string_view>

namespace morvask {

// Lower-cases UTF-8 text by the full Unicode mapping; invalid bytes become U+FFFD.
std::string unicode_lowercase(std::string_view utf8);

// Lower-case both texts, then compare their UTF-8 bytes; a prefix sorts first.
bool name_lowercase_less(std::string_view a, std::string_view b);

// Whether two names are the same when lower-cased.
bool name_lowercase_equal(std::string_view a, std::string_view b);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Longest prefix of `text` of at most `max_bytes` bytes that does not cut a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes);

}  // namespace morvask
