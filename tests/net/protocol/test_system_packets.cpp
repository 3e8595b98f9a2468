/*
 * Pins the byte layout of the session packets that carry the game data, the parsing of two
 * incoming ones, and the rules for comparing 16-bit sequence numbers. Numbers are big-endian,
 * except for the id in a disconnect and the crypt flags in the server's first packet. The sequence
 * tests work at the edges of the wrap from 65535 to 0, where a plain comparison gives the wrong
 * order.
 */
#include <gtest/gtest.h>

#include "net/protocol/system_packets.h"

namespace morvask::net {
namespace {

TEST(SystemPackets, ConnectRequestIsFourteenBigEndianBytes) {
    EXPECT_EQ(encode_connect_request(0x01020304),
              (Bytes{0x00, 0x01, 0, 0, 0, 4, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0xF0}));
    // An id at or above 2^31 is the same four bytes.
    Bytes negative = encode_connect_request(static_cast<int32_t>(0xFEDCBA98u));
    EXPECT_EQ(Bytes(negative.begin() + 6, negative.begin() + 10), (Bytes{0xFE, 0xDC, 0xBA, 0x98}));
}

// The same id that the connect request sends as 1, 2, 3, 4 goes out here as 4, 3, 2, 1.
TEST(SystemPackets, DisconnectCarriesIdLittleEndian) {
    EXPECT_EQ(encode_disconnect(0x01020304), (Bytes{0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x06}));
}

// The first argument has no byte of its own in these frames; the type byte is followed directly by
// the big-endian sequence number, and in a data frame by the payload.
TEST(SystemPackets, FramesAckAndNotice) {
    EXPECT_EQ(encode_ack(2, 0xABCD), (Bytes{0x00, 0x17, 0xAB, 0xCD}));
    EXPECT_EQ(encode_out_of_order_notice(1, 0x0102), (Bytes{0x00, 0x12, 0x01, 0x02}));
    EXPECT_EQ(encode_data_frame(3, 0xFFFF, Bytes{0x0C}), (Bytes{0x00, 0x0C, 0xFF, 0xFF, 0x0C}));
}

// The interval is written five times, in bytes 4 to 23, and the two 64-bit values follow it.
TEST(SystemPackets, ClockSyncRequestLayout) {
    Bytes r = encode_clock_sync_request(0x1234, 56, 0x0102030405060708ull, 9);
    ASSERT_EQ(r.size(), 40u);
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0x07);
    EXPECT_EQ(load_u16_be(&r[2]), 0x1234);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(load_u32_be(&r[4 + 4 * i]), 56u);
    EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 32), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Bytes(r.begin() + 32, r.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 9}));
}

// Fractions round to the nearest whole number and results stay within 20 to 100, so 16.4 is raised
// to 20. Zero and negative input gives 100, not the lower limit.
TEST(SystemPackets, ClockSyncIntervalRoundsAndClamps) {
    struct Case { double in; uint32_t out; };
    for (auto c : {Case{0, 100}, Case{-3, 100}, Case{16.4, 20}, Case{55.5, 56}, Case{54.4, 54}, Case{250, 100}})
        EXPECT_EQ(clock_sync_interval(c.in), c.out) << c.in;
}

TEST(SystemPackets, ScInitialNeedsTwentyOneBytes) {
    Bytes d = {0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00,
               0, 0, 0, 0};
    auto parsed = parse_sc_initial(d);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->conn_id, -2);
    EXPECT_EQ(parsed->crc_seed, 256u);
    EXPECT_EQ(parsed->crc_len, 2);
    EXPECT_EQ(parsed->crypt_flags, 5);  // little-endian, unlike the rest
    EXPECT_EQ(parsed->udp_max, 512);
    // With 20 bytes the fields checked above are all still present, but the packet is refused as a
    // whole.
    d.pop_back();
    EXPECT_FALSE(parse_sc_initial(d));
}

// Each inner packet follows a length byte. A length of 0 yields an empty packet and keeps its
// place; the last length, 9, has only one byte behind it, so parsing stops there and keeps the
// three before it.
TEST(SystemPackets, ClusterStopsAtOverlongInnerPacket) {
    Bytes body = {2, 0xAA, 0xBB, 0, 1, 0x05, 9, 0x01};
    auto inner = parse_cluster(body);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(Bytes(inner[0].begin(), inner[0].end()), (Bytes{0xAA, 0xBB}));
    EXPECT_TRUE(inner[1].empty());
    EXPECT_EQ(Bytes(inner[2].begin(), inner[2].end()), (Bytes{0x05}));
}

// The wrap case is a fixed window, not a distance: the rows fit "below 1000 while above 64000 is
// expected". So 999 against 64001 is ahead although it is 2534 steps on, while 1000 against 64500,
// only 2036 steps on, is behind.
TEST(SequenceRules, ClassifyAroundTheWrap) {
    struct Case { uint16_t q, e; SequenceOrder order; };
    Case cases[] = {
        {5, 5, SequenceOrder::in_order},
        {6, 5, SequenceOrder::ahead},
        {4, 5, SequenceOrder::behind},
        {5, 64500, SequenceOrder::ahead},     // wrapped ahead
        {1000, 64500, SequenceOrder::behind}, // too far past the wrap window
        {999, 64001, SequenceOrder::ahead},
        {999, 64000, SequenceOrder::behind},
        {0, 65535, SequenceOrder::ahead},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_sequence(c.q, c.e), c.order) << c.q << " vs " << c.e;
}

TEST(SequenceRules, AckCoverageAcrossTheWrap) {
    // An ack of 2 covers 65535, 0, 1 and 2 but not 3.
    for (uint16_t p : {uint16_t(65535), uint16_t(0), uint16_t(1), uint16_t(2)}) EXPECT_TRUE(ack_covers(2, p)) << p;
    EXPECT_FALSE(ack_covers(2, 3));
    // 40000 - 7232 is 32768, the largest distance back that still counts as covered; 7231 makes it
    // 32769.
    EXPECT_TRUE(ack_covers(40000, 7232));   // exactly half a window behind
    EXPECT_FALSE(ack_covers(40000, 7231));  // further back counts as ahead
    EXPECT_FALSE(ack_covers(40000, 40001));
}

// A notice selects its own number and those before it, also across the wrap: 65530 lies 8 steps
// before 2.
TEST(SequenceRules, NoticeSelection) {
    EXPECT_TRUE(notice_selects(10, 10));
    EXPECT_TRUE(notice_selects(10, 0));
    EXPECT_TRUE(notice_selects(2, 65530));
    EXPECT_FALSE(notice_selects(10, 11));
}

}  // namespace
}  // namespace morvask::net
