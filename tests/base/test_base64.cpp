/*
 * Checks base64 encoding and decoding in both directions, and that the decoder accepts only the
 * one canonical spelling of the data.
 */
#include <gtest/gtest.h>

#include "base/base64.h"

using namespace morvask;

TEST(Base64, EncodesWithPadding) {
    struct Case { std::string plain, encoded; };
    for (const Case& c : std::vector<Case>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}}) {
        Bytes bytes(c.plain.begin(), c.plain.end());
        EXPECT_EQ(base64_encode(bytes), c.encoded);
        auto decoded = base64_decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded;
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(Base64, RefusesNonCanonicalInput) {
    // Padding must be exact and unused bits zero: the h in "Zh==" is 33, binary 100001, whose low
    // four bits belong to no byte.
    for (const char* bad : {"Zg=", "Zg", "Zm9v\n", " Zm9v", "Zh==", "Zm9=", "Zm=v", "Z===", "Zm9v====", "Zm-v", "Zm9v Yg=="}) {
        EXPECT_FALSE(base64_decode(bad)) << bad;
    }
}

TEST(Base64, RoundTripsAllByteValues) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    auto decoded = base64_decode(base64_encode(all));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
}
