#pragma once
// Building the client's log lines: concatenation of texts and numbers (every integer in
// decimal, u8 included), and hexadecimal byte lists.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/byte_io.h"

namespace morvask::net {

namespace detail {
inline void append_one(std::string& out, std::string_view text) { out += text; }
inline void append_one(std::string& out, const std::string& text) { out += text; }
inline void append_one(std::string& out, const char* text) { out += text; }
template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
void append_one(std::string& out, T value) {
    if constexpr (std::is_signed_v<T>)
        out += std::to_string(static_cast<long long>(value));
    else
        out += std::to_string(static_cast<unsigned long long>(value));
}
}  // namespace detail

template <class... Parts>
std::string cat(const Parts&... parts) {
    std::string out;
    (detail::append_one(out, parts), ...);
    return out;
}

// "AB 01 FF" (upper case, single blanks) of the first `limit` bytes.
std::string hex_spaced_upper(ByteView bytes, size_t limit);
// "[AB, 01]" (upper case) of all bytes.
std::string hex_list_upper(ByteView bytes);
// "[ab, 01]" (lower case) of the first `limit` bytes.
std::string hex_list_lower(ByteView bytes, size_t limit);

}  // namespace morvask::net
