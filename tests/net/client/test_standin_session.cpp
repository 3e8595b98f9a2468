// The client against the stand-in zone server over real UDP on 127.0.0.1, on fake time:
// loss, reordering and duplicates in both directions must not lose, repeat or reorder a
// reliable message, nor end the session.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "net/client/connection.h"
#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/tick.h"
#include "standin_server.h"

namespace morvask::net {
namespace {

constexpr uint8_t kProbe = 200;  // no handler: each delivery is one RawPacket

struct Session {
    FakeClock clock;
    std::vector<std::string> log;
    std::unique_ptr<NetClient> client;
    standin::Server server{standin::Script{}};

    Session() {
        NetEnvironment env = default_net_environment();
        env.clock = &clock;
        env.log = [this](std::string_view line) { log.emplace_back(line); };
        client = std::make_unique<NetClient>(std::move(env));
    }
    uint64_t now_ms() const { return clock.tick_ms(); }
    // One 5 ms step of both sides.
    void step() {
        clock.advance(std::chrono::milliseconds(5));
        server.step(now_ms());
        client_tick(*client);
    }
    template <class Pred>
    bool run_until(Pred done, int max_steps) {
        for (int i = 0; i < max_steps; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
};

Bytes probe(size_t payload_size, uint8_t fill) {
    Bytes packet(payload_size + 1, fill);
    packet[0] = kProbe;
    return packet;
}

TEST(StandinSession, KeepsTenSecondsUnderLossReorderAndDuplicates) {
    Session s;
    s.server.apply_line("crc 2 0xC0FFEE11", 0);
    standin::Faults faults;
    faults.loss = 0.2;
    faults.inbound_loss = 0.2;
    faults.duplicate = 0.15;
    faults.reorder = 0.15;
    faults.seed = 7;
    s.server.set_faults(faults);

    ASSERT_TRUE(connect_zone(*s.client, s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Connected; }, 4000));
    EXPECT_EQ(s.client->crc_len, 2);

    // Both directions carry numbered messages; sizes tell them apart. A few are large
    // enough to travel as chunked messages.
    std::vector<uint64_t> sent_sizes;
    size_t client_sent = 0;
    for (int round = 0; round < 1900; ++round) {
        if (round % 10 == 0 && sent_sizes.size() < 300) {
            for (int k = 0; k < 8 && sent_sizes.size() < 300; ++k) {
                size_t size = sent_sizes.size() % 50 == 7 ? 1500 + sent_sizes.size() : 1 + sent_sizes.size();
                s.server.send_reliable(probe(size, uint8_t(size)), 0, s.now_ms());
                sent_sizes.push_back(size);
            }
        }
        if (round % 15 == 0 && client_sent < 100) {
            ASSERT_TRUE(send_reliable(*s.client, 0, probe(client_sent, 0xAB), false) ||
                        s.client->state == ConnState::Disconnected);
            client_sent++;
        }
        s.step();
    }
    // Let the last frames settle.
    s.run_until([&] { return s.server.reliable_backlog(0) == 0 && s.client->streams[0].unacked.empty(); }, 2000);

    std::vector<uint64_t> delivered;
    for (const auto& e : s.client->events) {
        if (auto* raw = std::get_if<RawPacket>(&e); raw && !raw->is_system && raw->type_id == kProbe)
            delivered.push_back(raw->size);
        EXPECT_FALSE(std::holds_alternative<Disconnected>(e));
        EXPECT_FALSE(std::holds_alternative<ReliableGapSkipped>(e));
    }
    EXPECT_EQ(delivered, sent_sizes);
    EXPECT_NE(s.client->state, ConnState::Disconnected);

    const auto& got = s.server.observed().reliable_in_order;
    ASSERT_EQ(got.size(), client_sent);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].size(), i + 1) << i;
    EXPECT_GT(s.server.observed().clock_syncs, 3);
    // The faults really happened, in both directions.
    EXPECT_GT(s.server.observed().dropped, 50);
    EXPECT_GT(s.server.observed().dropped_inbound, 20);
    EXPECT_GT(s.server.observed().duplicated, 30);
    EXPECT_GT(s.server.observed().reordered, 30);
}

TEST(StandinSession, WithheldAcksStallTheChannel) {
    Session s;
    ASSERT_TRUE(connect_zone(*s.client, s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Connected; }, 1000));
    s.server.apply_line("withhold-acks on", s.now_ms());
    ASSERT_TRUE(send_reliable(*s.client, 0, probe(3, 1), false));
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Disconnected; }, 20000));
    EXPECT_EQ(std::get<Disconnected>(s.client->events.back()).reason, kStalledReason);
}

TEST(StandinSession, ServerDisconnectEndsTheSession) {
    Session s;
    ASSERT_TRUE(connect_zone(*s.client, s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Connected; }, 1000));
    s.server.apply_line("disconnect 3", s.now_ms());
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Disconnected; }, 100));
    EXPECT_EQ(std::get<Disconnected>(s.client->events.back()).reason, "Server disconnect (reason 3)");
}

TEST(StandinSession, ClientDisconnectReachesTheServer) {
    Session s;
    ASSERT_TRUE(connect_zone(*s.client, s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.client->state == ConnState::Connected; }, 1000));
    disconnect(*s.client, "Client disconnected");
    s.step();
    EXPECT_TRUE(s.server.observed().disconnected);
}

TEST(StandinSession, RefusedPortIsTreatedAsAResetNotAFailure) {
    // A port with nobody behind it answers with ICMP "port unreachable"; Linux reports it on
    // the connected socket's next call, which must neither end the tick nor fail the resend.
    uint16_t closed_port;
    {
        standin::Server gone{standin::Script{}};
        closed_port = gone.port();
    }
    FakeClock clock;
    NetEnvironment env = default_net_environment();
    env.clock = &clock;
    env.log = [](std::string_view) {};
    NetClient client(std::move(env));
    ASSERT_TRUE(connect_zone(client, "127.0.0.1:" + std::to_string(closed_port)));
    // The request's ICMP answer is pending; the next send still goes out.
    EXPECT_TRUE(send_raw(client, Bytes{0x00, 0x06}));
    for (int i = 0; i < 3; ++i) {
        clock.advance(std::chrono::milliseconds(2501));
        client_tick(client);
    }
    EXPECT_EQ(client.connect_attempts, 3u);
    EXPECT_EQ(client.datagrams_sent, 5u);
    EXPECT_EQ(client.state, ConnState::Connecting);
}

}  // namespace
}  // namespace morvask::net
