/*
 * Converts and compares text through ICU, whose functions are reached by the table that icu()
 * returns. UTF-16 is the form in the middle: text is decoded into it, changed there if need be,
 * and encoded back to UTF-8. Plain ASCII skips that trip when lower-cased. A failed conversion
 * answers an empty text, except that utf8_from_charset answers nothing, so its callers can tell
 * failure from empty input.
 */
#include "base/unicode.h"

#include <unicode/utf8.h>

#include <memory>

#include "base/icu_library.h"

namespace morvask {
namespace {

bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string unicode_lowercase(std::string_view utf8) {
    if (is_ascii(utf8)) {  // the common case needs no ICU round trip
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    }
    std::u16string units = utf16_from_utf8(utf8);
    std::u16string lower(units.size(), u'\0');
    // The first try assumes the result is as long as the input. Where it grows, as U+0130 does
    // from one unit to two, ICU reports an overflow together with the full length, and the second
    // try runs with a buffer of that size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = icu().strToLower(lower.data(), static_cast<int32_t>(lower.size()), units.data(),
                                          static_cast<int32_t>(units.size()), "", &status);
        lower.resize(static_cast<size_t>(length));
        // A result that exactly fills the buffer leaves no room for a terminator; ICU only warns
        // of that, and U_SUCCESS accepts warnings.
        if (U_SUCCESS(status)) return utf8_from_utf16(lower);
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
    }
    return {};
}

std::u16string utf16_from_utf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    std::u16string out(utf8.size(), u'\0');  // never more units than bytes
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    icu().strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                             static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    // The buffer was sized for the worst case: a two-byte character gives one unit, so its buffer
    // of 2 shrinks to 1.
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string utf8_from_utf16(std::u16string_view units) {
    if (units.empty()) return {};
    std::string out(units.size() * 3, '\0');  // at most three bytes a unit
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    icu().strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
                           static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string utf8_replacing_invalid(std::string_view bytes) { return utf8_from_utf16(utf16_from_utf8(bytes)); }

std::optional<std::string> utf8_from_charset(std::string_view bytes, const std::string& charset) {
    const IcuLibrary& library = icu();
    UErrorCode status = U_ZERO_ERROR;
    // The converter is closed on every return path by the table's own cnv_close.
    std::unique_ptr<UConverter, decltype(library.cnv_close)> converter(library.cnv_open(charset.c_str(), &status),
                                                                       library.cnv_close);
    if (U_FAILURE(status) || !converter) return std::nullopt;
    // Two units a byte at most; one more for the terminator the converter adds when it fits.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    int32_t length = library.cnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                          static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The failed call still gave the full length. The status must be reset as well, because
        // ICU functions return at once when handed a failure.
        units.assign(static_cast<size_t>(length) + 1, u'\0');
        status = U_ZERO_ERROR;
        length = library.cnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    units.resize(static_cast<size_t>(length));
    return utf8_from_utf16(units);
}

// Both names are lower-cased anew at each call, so a long sort is cheaper with keys computed once.
bool name_lowercase_less(std::string_view a, std::string_view b) {
    return unicode_lowercase(a) < unicode_lowercase(b);
}

bool name_lowercase_equal(std::string_view a, std::string_view b) {
    return unicode_lowercase(a) == unicode_lowercase(b);
}

bool is_valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Moves i past the whole character, and sets c below zero when the bytes are ill-formed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // text[cut] is the first byte left out, and exists because the text is longer than max_bytes.
    // With "aé" (61 C3 A9) and a limit of 2 it is A9, a continuation byte, so the cut moves back
    // to 1 and leaves "a".
    size_t cut = max_bytes;
    // Step back over continuation bytes so the cut lands on a character boundary.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace morvask
