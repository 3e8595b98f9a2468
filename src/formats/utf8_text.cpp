#include "formats/utf8_text.h"

namespace morvask::formats {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct LeadRule {
    int continuation_count;  // 0 marks a byte that cannot start a sequence
    uint8_t second_low;
    uint8_t second_high;
};

// The ranges of well-formed UTF-8: the second byte's range depends on the lead byte so
// that overlong forms, surrogates and code points past U+10FFFF are refused.
LeadRule lead_rule(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(ByteView bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const LeadRule rule = lead_rule(lead);
        if (rule.continuation_count == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < rule.continuation_count; ++k, ++j) {
            const uint8_t low = k == 0 ? rule.second_low : 0x80;
            const uint8_t high = k == 0 ? rule.second_high : 0xBF;
            if (j >= n || bytes[j] < low || bytes[j] > high) {
                complete = false;
                break;
            }
        }
        if (complete) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
        } else {
            out += kReplacement;  // the offending byte, if any, starts the next round
        }
        i = j;
    }
    return out;
}

}  // namespace morvask::formats
