/*
 * Checks that control characters reach diagnostic output as visible escapes, so a message holding
 * a line break still takes one line. The table tests the escaping function alone; the second test
 * sends text through the log calls and compares the captured stderr exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"

namespace morvask {
namespace {

TEST(DiagnosticLines, ControlCharactersAreEscaped) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Literals such as "\x9b" "2J" are split because a hex escape takes as many hex digits as
    // follow, and would swallow the 2.
    const Case cases[] = {
        {"plain text, \\ and \xc3\xa9 stay", "plain text, \\ and \xc3\xa9 stay"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"c1 \xc2\x9b" "2J and \xc2\x85", "c1 \\u009b2J and \\u0085"},
        {"lone \x9b" "2J", "lone \\x9b2J"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\x8a", "overlong \\xc0\\x8a"},
        {"\xef\xbf\xbe and \xf0\x9f\x98\x80", "\xef\xbf\xbe and \xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_control_characters(c.text), c.escaped) << c.escaped;
}

TEST(DiagnosticLines, QuotedTextCannotForgeALineOfItsOwn) {
    testing::internal::CaptureStderr();
    log_line("[NET] ", "asset name: a.zpk\n[IPC] forged\r\x1b]0;title\x07");
    log_plain("second\nline");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written,
              "[NET] asset name: a.zpk\\n[IPC] forged\\r\\x1b]0;title\\x07\n"
              "second\\nline\n");
}

}  // namespace
}  // namespace morvask
