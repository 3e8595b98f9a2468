// A zone server that floods the client with SC_AssetInfo entries, over UDP on 127.0.0.1 on
// fake time through the pump: what the client keeps stays bounded, the excess costs one log
// line, and the client goes on answering the server while the flood lasts.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "net/client/assets.h"
#include "net/client/connection.h"
#include "net/client/pump.h"
#include "standin_server.h"

namespace morvask::net {
namespace {

constexpr uint8_t kProbe = 200;  // no handler: each delivery is one RawPacket

struct Flood {
    FakeClock clock;
    std::vector<std::string> log;
    std::unique_ptr<NetState> state;
    standin::Server server{standin::Script{}};
    PumpLoop loop;
    std::vector<Json> batches;

    Flood() {
        NetEnvironment env = default_net_environment();
        env.clock = &clock;
        env.log = [this](std::string_view line) { log.emplace_back(line); };
        state = std::make_unique<NetState>(std::move(env));
    }
    NetClient& client() { return **state->lock(); }
    void step() {
        clock.advance(std::chrono::milliseconds(2));
        server.step(clock.tick_ms());
        run_pump_iteration(*state, loop, clock, [this](std::string_view l) { log.emplace_back(l); },
                           [this](const Json& payload) { batches.push_back(payload); });
    }
    size_t events_of(const std::string& type) const {
        size_t n = 0;
        for (const auto& batch : batches)
            for (const auto& e : batch) n += e["type"] == type;
        return n;
    }
    size_t lines_containing(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : log) n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST(AssetInfoFlood, KeepsABoundedListAndAnswersThroughout) {
    Flood f;
    ASSERT_TRUE(connect_zone(f.client(), f.server.address()));
    for (int i = 0; i < 200 && f.client().state != ConnState::Connected; ++i) f.step();
    ASSERT_EQ(f.client().state, ConnState::Connected);

    size_t probes_sent = 0;
    for (int round = 0; round < 400; ++round) {
        f.server.flood_asset_info(24, 64);
        if (round % 40 == 0) {
            f.server.send_reliable({kProbe, uint8_t(round)}, 0, f.clock.tick_ms());
            f.server.send_unreliable({0x00, 0x06});  // keep-alive
            ++probes_sent;
        }
        f.step();
        NetClient& client = f.client();
        ASSERT_LE(client.asset_info_batch.size(), kMaxAssetInfoEntries);
        ASSERT_LE(client.asset_info_name_bytes, kMaxAssetInfoNameBytes);
    }
    for (int i = 0; i < 50; ++i) f.step();
    EXPECT_EQ(f.client().state, ConnState::Connected);
    EXPECT_EQ(f.client().asset_info_batch.size(), kMaxAssetInfoEntries);
    EXPECT_EQ(f.lines_containing("[NET] SC_AssetInfo list exceeds"), 1u);
    EXPECT_EQ(f.lines_containing("[NET] SC_AssetInfo raw payload"), size_t(kAssetInfoRawDumps));
    // Every probe and keep-alive of the flood was answered while it lasted.
    EXPECT_EQ(f.events_of("RawPacket"), probes_sent);
    EXPECT_EQ(f.server.observed().keep_alive_echoes, int(probes_sent));

    // Once the flood stops, the bounded list is flushed and checked like any other.
    for (int i = 0; i < 800 && f.events_of("AssetReady") == 0; ++i) f.step();
    ASSERT_EQ(f.events_of("AssetReady"), 1u);
    for (const auto& batch : f.batches) {
        for (const auto& e : batch) {
            if (e["type"] == "AssetReady") {
                EXPECT_EQ(e["assets"].size(), kMaxAssetInfoEntries);
            }
        }
    }
    EXPECT_TRUE(f.client().asset_info_batch.empty());
    EXPECT_FALSE(f.client().asset_info_overflow);
}

}  // namespace
}  // namespace morvask::net
