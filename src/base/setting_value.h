#pragma once
// Values that go into settings files (INI lines, XML attribute values). A control
// character in one would end its line early (and so add settings of the caller's choosing)
// or leave an XML file that no parser accepts, so such a value is refused before anything
// is written.

#include <string_view>

namespace morvask {

// Whether UTF-8 `text` holds a C0 control (tab and line breaks included), DEL, a C1
// control (U+0080 to U+009F) or one of the non-characters U+FFFE and U+FFFF.
inline bool has_control_character(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const unsigned char last = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && next >= 0x80 && next <= 0x9f) return true;
        if (c == 0xef && next == 0xbf && (last == 0xbe || last == 0xbf)) return true;
    }
    return false;
}

}  // namespace morvask
