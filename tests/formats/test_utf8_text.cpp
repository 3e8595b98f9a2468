#include "formats/utf8_text.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace morvask::formats {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedPartOnce) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\x80" "b", "a" + r + "b"},              // lone continuation byte
        {"\xE2\x82", r},                           // sequence cut by the end
        {"\xE2\x82" "A", r + "A"},                 // sequence cut by another character
        {"\xC0\x80", r + r},                       // overlong lead is never valid
        {"\xED\xA0\x80", r + r + r},               // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},       // past U+10FFFF
        {"\xFF", r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(utf8_lossy(testing::bytes_of(given)), expected) << ::testing::PrintToString(given);
}

}  // namespace
}  // namespace morvask::formats
