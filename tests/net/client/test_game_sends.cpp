/*
 * Checks what the send functions put on the wire, when they hold a packet back and what client
 * state they leave behind. SetUp connects over a fake network, feeds in the initial reply and then
 * clears the record of sent datagrams, so index 0 is the first datagram a test causes itself.
 * Reliable sends carry a four-byte header, hence the 4 + n offsets, while player updates go out
 * bare. The tests move the fake clock by hand, which makes log texts and averages exact.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/game_sends.h"

namespace morvask::net {
namespace {

using testing::FakeNet;
using testing::sc_initial;

struct SendTest : ::testing::Test {
    FakeNet net;
    NetClient client{net.env()};

    void SetUp() override {
        ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
        handle_datagram(client, sc_initial(client.conn_id, 0, 0));
        net.wire->sent.clear();
    }
};

TEST_F(SendTest, LoginGoesOnStreamZeroWithTheLongTimeout) {
    // Fixing the random source at 0 makes the number at packet offset 140 predictable; it is then
    // 10001.
    net.next_random = 0;
    net.advance_ms(12);
    ASSERT_TRUE(send_login(client, "Player", "ticket"));
    EXPECT_TRUE(net.logged("[NET] CS_Login sent as 'Player' (+12ms)"));
    ASSERT_EQ(net.wire->sent.size(), 1u);
    const Bytes& frame = net.wire->sent[0];
    ASSERT_EQ(frame.size(), 4u + 156u);
    EXPECT_EQ(frame[1], 0x09);
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(load_u32_le(&frame[4 + 140]), 10001u);
    EXPECT_TRUE(client.streams[0].unacked.at(0).long_timeout);
}

TEST_F(SendTest, ArenaJoinCarriesTheChecksumAndHoldsPositionUpdates) {
    client.state = ConnState::InZone;
    client.asset_checksum = 0x01020304;
    ASSERT_TRUE(send_arena_join(client, "Main"));
    EXPECT_TRUE(client.arena_join_pending);
    EXPECT_EQ(load_u32_le(&net.wire->sent[0][4 + 6]), 0x01020304u);
    net.wire->sent.clear();
    // Both calls report success although nothing is sent: a pending join holds updates back
    // quietly instead of failing them.
    EXPECT_TRUE(send_player_update(client, PlayerUpdateRecord{}));
    EXPECT_TRUE(send_spectator_update(client, 1, 2, 3));
    EXPECT_TRUE(net.wire->sent.empty());
}

TEST_F(SendTest, PlayerUpdatesOnlyInZoneAndTheIntervalAverage) {
    client.state = ConnState::LoggingIn;
    EXPECT_TRUE(send_player_update(client, PlayerUpdateRecord{}));
    EXPECT_TRUE(net.wire->sent.empty());
    // An update that was held back must not start the interval timing, or the first real one would
    // measure a gap.
    EXPECT_FALSE(client.last_player_update);

    client.state = ConnState::InZone;
    client.clock_offset_ms = 1000;
    PlayerUpdateRecord u;
    u.health = 10;
    u.active_equip = {1, 2};
    ASSERT_TRUE(send_player_update(client, u));
    EXPECT_EQ(client.update_interval_ms, 0.0);  // nothing to measure yet
    ASSERT_EQ(net.wire->sent.size(), 1u);
    EXPECT_EQ(net.wire->sent[0].size(), 37u);  // unreliable, no frame
    EXPECT_EQ(load_u32_le(&net.wire->sent[0][11]), uint32_t(client.tick_count_ms() + 1000));
    net.advance_ms(40);
    ASSERT_TRUE(send_player_update(client, u));
    EXPECT_DOUBLE_EQ(client.update_interval_ms, 40.0);
    // A gap of 5000 ms counts as 1000, so one long pause cannot swamp the average: 0.875 * 40 +
    // 0.125 * 1000 = 160. The earlier 40 was taken over whole, since blending it with 0 would have
    // given 5.
    net.advance_ms(5000);
    ASSERT_TRUE(send_player_update(client, u));
    EXPECT_DOUBLE_EQ(client.update_interval_ms, 0.875 * 40 + 0.125 * 1000);

    // The next update that is really sent clears the counter and logs how many heartbeats it had
    // reached.
    client.heartbeat_count = 3;
    ASSERT_TRUE(send_player_update(client, u));
    EXPECT_EQ(client.heartbeat_count, 0u);
    EXPECT_TRUE(net.logged("[NET] JS update stream resumed after 3 stall heartbeat(s)"));
}

TEST_F(SendTest, ShortPacketsNeedASocketNotAState) {
    client.state = ConnState::Connecting;
    EXPECT_TRUE(send_frames(client, 5));
    client.socket.reset();
    Result<void> r = send_chat(client, 0, "hi", "", 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No socket");
}

TEST(SendBallTime, ZeroBeforeAnyConnection) {
    FakeNet net;
    NetClient client(net.env());
    EXPECT_EQ(ball_time(client), 0u);
    ASSERT_TRUE(connect_zone(client, "127.0.0.1:1"));
    net.advance_ms(1234);
    EXPECT_EQ(ball_time(client), 1234u);
}

}  // namespace
}  // namespace morvask::net
