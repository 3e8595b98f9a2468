#include <gtest/gtest.h>

#include <string>

#include "net/protocol/crc32.h"

namespace morvask::net {
namespace {

ByteView view(const std::string& s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(Crc32, StandardCheckValueAndEmpty) {
    EXPECT_EQ(crc32(view("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(ByteView()), 0u);
}

TEST(Crc32, SeededCrcCoversSeedBytesLeastSignificantFirst) {
    // The seeded CRC equals the plain CRC of the seed's little-endian bytes followed by the data.
    Bytes joined = {0x78, 0x56, 0x34, 0x12, 'a', 'b', 'c'};
    EXPECT_EQ(seeded_crc32(0x12345678u, view("abc")), crc32(joined));
    // A zero seed still contributes its four zero bytes.
    EXPECT_EQ(seeded_crc32(0, view("")), crc32(Bytes{0, 0, 0, 0}));
}

TEST(Crc32, TrailerHoldsLowBytesMostSignificantFirst) {
    CrcState state{0xCAFEBABEu, true};
    Bytes data = {0x00, 0x06};
    uint32_t crc = seeded_crc32(state.seed, data);
    struct Case { uint8_t len; Bytes tail; };
    Case cases[] = {
        {0, {}},
        {1, {uint8_t(crc)}},
        {2, {uint8_t(crc >> 8), uint8_t(crc)}},
        {3, {uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}},
        {4, {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}},
        {5, {}},
    };
    for (const auto& c : cases) {
        Bytes expected = data;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        Bytes out = append_crc(data, state, c.len);
        EXPECT_EQ(out, expected) << "crc_len " << int(c.len);
        if (c.len >= 1 && c.len <= 4) {
            EXPECT_TRUE(verify_crc(out, state, c.len)) << int(c.len);
            out[0] ^= 1;
            EXPECT_FALSE(verify_crc(out, state, c.len)) << int(c.len);
        }
    }
}

TEST(Crc32, VerifyEdgeLengths) {
    CrcState state{7, true};
    Bytes one = {0x42};
    EXPECT_FALSE(verify_crc(one, state, 2));  // shorter than the trailer
    // Exactly the trailer: an empty packet whose CRC covers only the seed.
    Bytes empty_packet = append_crc(ByteView(), state, 2);
    ASSERT_EQ(empty_packet.size(), 2u);
    EXPECT_TRUE(verify_crc(empty_packet, state, 2));
    EXPECT_FALSE(verify_crc(Bytes(8, 0), state, 5));
    // Disabled state or length 0 accepts anything.
    EXPECT_TRUE(verify_crc(one, CrcState{7, false}, 2));
    EXPECT_TRUE(verify_crc(one, state, 0));
}

}  // namespace
}  // namespace morvask::net
