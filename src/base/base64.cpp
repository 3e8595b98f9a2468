/*
 * Converts bytes to padded base64 and back, with OpenSSL's block functions doing the bulk work.
 * Decoding screens length, symbols and hidden bits first, since the library call is more lenient
 * and counts padding as data. Empty input returns early in both directions without needing the
 * library; for other input a failed load throws out of crypto().
 */
#include "base/base64.h"

#include "base/crypto_library.h"

#include <array>

namespace morvask {
namespace {

constexpr std::array<int8_t, 256> make_alphabet_table() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kAlphabet = make_alphabet_table();

}  // namespace

std::string base64_encode(ByteView data) {
    // Each group of 3 bytes, full or not, takes 4 characters, so 4 bytes give 8. The closing NUL
    // the library adds lands on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    if (data.empty()) return out;
    int written = crypto().EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                       static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

Result<Bytes> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return make_error("Invalid base64: length is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (kAlphabet[static_cast<uint8_t>(text[i])] < 0)
            return make_error("Invalid base64: invalid symbol at offset " + std::to_string(i));
    }
    if (padding > 0) {
        // The bits that padding hides must be zero, or two texts would decode alike.
        int8_t last = kAlphabet[static_cast<uint8_t>(text[text.size() - padding - 1])];
        // "QQ==" passes, as Q is 16 and its low four bits are zero; "QR==" is refused, as R is 17.
        if ((padding == 1 && (last & 0x03)) || (padding == 2 && (last & 0x0F)))
            return make_error("Invalid base64: non-canonical trailing bits");
    }
    Bytes out(text.size() / 4 * 3);
    if (text.empty()) return out;
    int decoded = crypto().DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (decoded < 0) return make_error("Invalid base64");
    // The library decodes padding as zero bytes: "QQ==" yields 3, less 2 leaves 1.
    out.resize(static_cast<size_t>(decoded) - padding);
    return out;
}

}  // namespace morvask
