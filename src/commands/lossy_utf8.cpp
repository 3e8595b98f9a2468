/*
 * Turns arbitrary bytes into valid UTF-8 in one pass from left to right. The loop in lossy_utf8
 * asks valid_sequence about the current position, then copies the valid sequence unchanged or
 * writes one replacement character. It advances by the returned length or by `bad`, whichever
 * applies; both are at least 1 there, so the loop always ends.
 */
#include "commands/lossy_utf8.h"

#include <cstdint>

namespace morvask::commands {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or 0 with `bad` set to the length of
// its longest valid prefix (at least 1), which is replaced by one U+FFFD.
size_t valid_sequence(std::string_view s, size_t i, size_t& bad) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t lead = byte(i);
    bad = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Bounds for the second byte only: the lead narrows them to shut out overlong forms (E0, F0),
    // surrogates (ED) and values above U+10FFFF (F4).
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) { length = 3; lo = 0xA0; }
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) length = 3;
    else if (lead == 0xED) { length = 3; hi = 0x9F; }
    else if (lead == 0xF0) { length = 4; lo = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) { length = 4; hi = 0x8F; }
    else return 0;
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        const uint8_t b = byte(i + k);
        const uint8_t low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) return 0;
        // The bytes up to k fitted, so a later failure replaces them together: E2 82 41 gives one
        // U+FFFD for E2 82, and 41 is read afresh.
        bad = k + 1;
    }
    return length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad = 1;
        const size_t length = valid_sequence(bytes, i, bad);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            i += bad;
        }
    }
    return out;
}

}  // namespace morvask::commands
