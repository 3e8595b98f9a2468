/*
 * Checks what the client does by the clock: measuring round trips and the server clock offset from
 * sync replies, and sending sync requests, connect retries and stall heartbeats from client_tick.
 * Replies are built by hand and fed straight into handle_datagram, while outgoing datagrams are
 * read back from the fake wire. Time moves only when a test advances it, so limits are tested to
 * the millisecond. Events and sent datagrams pile up during a test, which is why many checks
 * compare counts.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/tick.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {
namespace {

using testing::FakeNet;
using testing::sc_initial;

// Builds a sync reply: two type bytes, the echoed tick and the server time, both high byte first,
// then zeros up to 40 bytes. The time is made unsigned before shifting so that a negative one
// keeps its bit pattern.
Bytes clock_reply(uint16_t echo, int32_t server_time) {
    Bytes d = {0x00, 0x08, uint8_t(echo >> 8), uint8_t(echo)};
    for (int i = 3; i >= 0; --i) d.push_back(uint8_t(uint32_t(server_time) >> (8 * i)));
    d.resize(40, 0);
    return d;
}

struct TickTest : testing::ConnectedClientTest {
    uint16_t tick16() const { return static_cast<uint16_t>(client.tick_count_ms()); }
    // A reply to a request sent `rtt` ms ago.
    void reply_after(uint16_t rtt, int32_t server_time) {
        // The subtraction is done in int and cut back to 16 bits, so it wraps as the tick does: at
        // tick 100, a 2500 ms round trip gives -2400, sent as 63136.
        handle_datagram(client, clock_reply(static_cast<uint16_t>(tick16() - rtt), server_time));
    }
    template <class T>
    std::vector<T> events_of() const {
        std::vector<T> out;
        for (const auto& e : client.events)
            if (auto* v = std::get_if<T>(&e)) out.push_back(*v);
        return out;
    }
};

TEST_F(TickTest, ClockSyncRepliesPingThenSyncAndOffset) {
    for (int i = 0; i < 3; ++i) reply_after(2500, 1000);
    auto pings = events_of<PingUpdate>();
    ASSERT_EQ(pings.size(), 3u);
    EXPECT_EQ(pings[2].ping_ms, 2500);  // raw round trip for the first three
    EXPECT_TRUE(events_of<ClockSync>().empty());
    reply_after(2500, 1000);
    pings = events_of<PingUpdate>();
    auto syncs = events_of<ClockSync>();
    ASSERT_EQ(pings.size(), 4u);
    EXPECT_EQ(pings[3].ping_ms, 2000);  // clamped from the fourth on
    ASSERT_EQ(syncs.size(), 1u);
    // Half the clamped round trip is added to the server's time: 1000 + 2000 / 2. The offset has
    // taken a sample from each of the four replies, though ClockSync starts only with the fourth.
    EXPECT_EQ(syncs[0].server_now_ms, 1000 + 1000);
    EXPECT_EQ(syncs[0].rtt_ms, 2000);
    EXPECT_EQ(client.offset_samples, 4u);
}

TEST_F(TickTest, OffsetUsesOneAndAHalfRoundTripsAndSmoothing) {
    int64_t tick = static_cast<int64_t>(client.tick_count_ms());
    reply_after(100, 50000);
    EXPECT_EQ(client.clock_offset_ms, 50000 + 150 - tick);
    int64_t first = client.clock_offset_ms;
    // Time stands still between the replies, so tick holds for both. The first sample is taken
    // whole; after that a new one weighs 15 percent, so a sample 10000 higher lifts the offset by
    // 1500.
    reply_after(100, 60000);
    int64_t sample = 60000 + 150 - tick;
    EXPECT_EQ(client.clock_offset_ms, (sample * 15 + first * 85) / 100);
}

TEST_F(TickTest, SpikeFromTheFifthReplyOnSkipsSyncAndOffset) {
    for (int i = 0; i < 4; ++i) reply_after(50, 1000);
    EXPECT_DOUBLE_EQ(client.smoothed_rtt_ms, 50.0);
    int64_t offset = client.clock_offset_ms;
    size_t syncs = events_of<ClockSync>().size();
    reply_after(252, 9999);  // not a spike: 252 is not above 50 + 2 (smoothed after this reply) + 200
    EXPECT_EQ(events_of<ClockSync>().size(), syncs + 1);
    offset = client.clock_offset_ms;
    syncs += 1;
    reply_after(255, 9999);  // 255 > 54 + 200
    EXPECT_EQ(events_of<ClockSync>().size(), syncs);
    EXPECT_EQ(client.clock_offset_ms, offset);
    EXPECT_EQ(events_of<PingUpdate>().back().ping_ms, 255);
    EXPECT_DOUBLE_EQ(client.smoothed_rtt_ms, 54.0);  // rises by at most 2 ms a reply
    reply_after(10, 1000);
    EXPECT_DOUBLE_EQ(client.smoothed_rtt_ms, 10.0);  // drops at once
}

TEST_F(TickTest, RoundTripWrapsAtSixteenBits) {
    uint64_t low = client.tick_count_ms() % 65536;
    // Brings the low 16 bits of the tick to 10 from any start: with low = 12 it advances 65534 ms.
    // An echo of 65530 then lies 16 ms back across the wrap, 6 up to zero and 10 after it.
    net.advance_ms(static_cast<int64_t>((65536 - low + 10) % 65536));
    ASSERT_EQ(tick16(), 10);
    handle_datagram(client, clock_reply(65530, 0));
    EXPECT_EQ(events_of<PingUpdate>().at(0).ping_ms, 16);
}

TEST_F(TickTest, ShortReplyChangesNothing) {
    Bytes reply = clock_reply(1, 1);
    reply.pop_back();
    handle_datagram(client, reply);
    EXPECT_TRUE(client.events.empty());
    EXPECT_EQ(client.clock_sync_replies, 0u);
}

TEST_F(TickTest, ClockSyncRequestEveryTwoSecondsWithInterval) {
    client.update_interval_ms = 55.5;
    client_tick(client);
    ASSERT_EQ(net.wire->sent.size(), 1u);
    const Bytes& r = net.wire->sent[0];
    ASSERT_EQ(r.size(), 40u);
    EXPECT_EQ(r[1], 0x07);
    EXPECT_EQ(load_u16_be(&r[2]), tick16());
    // The interval travels in whole milliseconds, so 55.5 is rounded to 56.
    EXPECT_EQ(load_u32_be(&r[4]), 56u);
    net.advance_ms(2000);
    client_tick(client);
    EXPECT_EQ(net.wire->sent.size(), 1u);
    // A request falls due only when more than 2000 ms have passed, hence the extra millisecond.
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(net.wire->sent.size(), 2u);
}

TEST(TickConnect, RequestResentAtMostFourTimes) {
    FakeNet net;
    NetClient client(net.env());
    ASSERT_TRUE(connect_zone(client, "127.0.0.1:5000"));
    std::vector<int> at;
    // Ticking every millisecond gives the exact time of each resend: more than 2500 ms after the
    // last, so 2501 apart. The run goes on to 20 s to show that no fifth comes and the client
    // stays in Connecting without an event.
    for (int t = 1; t <= 20000; ++t) {
        net.advance_ms(1);
        size_t before = net.wire->sent.size();
        client_tick(client);
        if (net.wire->sent.size() > before) at.push_back(t);
    }
    EXPECT_EQ(at, (std::vector<int>{2501, 5002, 7503, 10004}));
    EXPECT_EQ(net.wire->sent.back(), encode_connect_request(client.conn_id));
    EXPECT_EQ(client.state, ConnState::Connecting);
    EXPECT_TRUE(client.events.empty());
}

struct HeartbeatTest : TickTest {
    void SetUp() override {
        TickTest::SetUp();
        client.state = ConnState::InZone;
        // The fields a heartbeat must clear start out nonzero, so a zero in the packet proves the
        // clearing.
        PlayerUpdateRecord u;
        u.health = 50;
        u.energy = 9;
        u.velocity_x = 30;
        u.item_id = 4;
        u.direction = 7;
        u.position_x = 123;
        client.last_player_update = u;
        client.player_update_sent_at = net.clock.now();
        // Lies far beyond the time these tests cover, so no sync request falls due among the
        // heartbeats.
        client.clock_sync_sent_at = net.clock.now() + std::chrono::hours(10);
    }
    std::vector<Bytes> heartbeats() const {
        std::vector<Bytes> out;
        for (const auto& d : net.wire->sent)
            if (!d.empty() && d[0] == 28) out.push_back(d);
        return out;
    }
};

TEST_F(HeartbeatTest, StartsAfter400msRepeatsEvery100msAndEndsAfter30s) {
    net.advance_ms(399);
    client_tick(client);
    EXPECT_TRUE(heartbeats().empty());
    net.advance_ms(51);
    client_tick(client);
    ASSERT_EQ(heartbeats().size(), 1u);
    EXPECT_TRUE(net.logged("[NET] JS update stream silent 450ms — stall heartbeat engaged (position hold, zero velocity)"));
    Bytes hb = heartbeats()[0];
    ASSERT_EQ(hb.size(), 33u);
    EXPECT_EQ(load_u16_le(&hb[1]), 9);    // energy kept
    EXPECT_EQ(load_u16_le(&hb[9]), 0);    // item cleared
    EXPECT_EQ(load_u16_le(&hb[17]), 0);   // velocity cleared
    EXPECT_EQ(load_u16_le(&hb[23]), 123); // position kept
    EXPECT_EQ(load_u16_le(&hb[30]), 0);   // direction cleared
    net.advance_ms(99);
    client_tick(client);
    EXPECT_EQ(heartbeats().size(), 1u);
    net.advance_ms(1);
    client_tick(client);
    EXPECT_EQ(heartbeats().size(), 2u);
    EXPECT_EQ(client.heartbeat_count, 2u);
    size_t log_lines = net.log.size();
    // Silence counts from the last real update, and heartbeats do not restart it. This lands on
    // exactly 30000 ms and still sends one; the tick at 31000 sends none. The log stays the same
    // length because engaging is logged once, not per heartbeat.
    net.advance_ms(30000 - 550);  // exactly 30 s of silence still counts
    client_tick(client);
    EXPECT_EQ(heartbeats().size(), 3u);
    EXPECT_EQ(net.log.size(), log_lines);
    net.advance_ms(1000);
    client_tick(client);
    EXPECT_EQ(heartbeats().size(), 3u);
}

TEST_F(HeartbeatTest, SilentWhenDeadJoiningOrSpectating) {
    struct Case { const char* name; std::function<void(NetClient&, Instant)> set; };
    Case cases[] = {
        {"health 0", [](NetClient& c, Instant) { c.last_player_update->health = 0; }},
        {"arena join pending", [](NetClient& c, Instant) { c.arena_join_pending = true; }},
        {"newer spectator update", [](NetClient& c, Instant now) { c.spectator_update_sent_at = now; }},
        {"not in zone", [](NetClient& c, Instant) { c.state = ConnState::LoggingIn; }},
    };
    for (const auto& c : cases) {
        // Restores the zone state and a living player's update, which other cases change.
        SetUp();
        net.wire->sent.clear();
        // These 10 ms make the spectator update strictly newer than the player update. With the
        // 500 that follow, the silence is 510 ms, past the 400 ms limit, so only the case itself
        // can hold the heartbeat back.
        net.advance_ms(10);
        c.set(client, net.clock.now());
        net.advance_ms(500);
        client_tick(client);
        EXPECT_TRUE(heartbeats().empty()) << c.name;
    }
}

}  // namespace
}  // namespace morvask::net
