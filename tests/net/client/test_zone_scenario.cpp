// A whole visit to a zone through the pump, against the stand-in zone server over UDP on
// 127.0.0.1 on fake time: connect, login, asset check, a chunked file download written
// with the right CRC before AssetReady leaves, arena join, in zone, player updates, the
// stall heartbeat after 450 ms of silence, disconnect. What the front end would receive is
// the emitted "net-events" payloads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "net/client/connection.h"
#include "net/client/game_sends.h"
#include "net/client/pump.h"
#include "net/protocol/crc32.h"
#include "platform/temp_dir.h"
#include "standin_server.h"

namespace morvask::net {
namespace {

namespace fs = std::filesystem;

struct Scenario {
    FakeClock clock;
    std::vector<std::string> log;
    std::unique_ptr<NetState> state;
    standin::Server server{standin::Script{}};
    PumpLoop loop;
    std::vector<Json> batches;
    std::string root, game;
    std::function<void(const Json&)> on_batch;

    Scenario() {
        root = *platform::private_temp_dir();
        game = root + "/game";
        fs::create_directories(game);
        NetEnvironment env = default_net_environment();
        env.clock = &clock;
        env.log = [this](std::string_view line) { log.emplace_back(line); };
        state = std::make_unique<NetState>(std::move(env));
    }
    ~Scenario() { fs::remove_all(root); }

    NetClient& client() { return **state->lock(); }
    void step() {
        clock.advance(std::chrono::milliseconds(2));
        server.step(clock.tick_ms());
        run_pump_iteration(*state, loop, clock, [this](std::string_view l) { log.emplace_back(l); },
                           [this](const Json& payload) {
                               batches.push_back(payload);
                               if (on_batch) on_batch(payload);
                           });
    }
    bool saw(const std::string& type) const {
        for (const auto& batch : batches)
            for (const auto& e : batch)
                if (e["type"] == type) return true;
        return false;
    }
    template <class Pred>
    bool run_until(Pred done, int max_steps) {
        for (int i = 0; i < max_steps && !done(); ++i) step();
        return done();
    }
    bool logged(const std::string& text) const {
        return std::find(log.begin(), log.end(), text) != log.end();
    }
};

TEST(ZoneScenario, ConnectLoginDownloadJoinPlayAndLeave) {
    Scenario s;
    // A zone file that does not compress well, so it travels as a chunked message.
    Bytes zone_file(6000);
    uint32_t x = 12345;
    for (auto& b : zone_file) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    std::string source = s.root + "/zone.cfg";
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(zone_file.data()), long(zone_file.size()));
    for (const std::string& line : std::vector<std::string>{"crc 2 0x5A5A0001", "login 0 Welcome", "arena 3 Main",
                                                              "player 7 1 0 Ann red sq",
                             "asset zone.cfg " + source})
        ASSERT_TRUE(s.server.apply_line(line, 0)) << line;
    s.client().morvask_path = s.game;

    // AssetReady must never leave before the file is on disk with the listed CRC.
    bool file_ready_with_event = false;
    s.on_batch = [&](const Json& batch) {
        for (const auto& e : batch)
            if (e["type"] == "AssetReady") {
                auto bytes = std::ifstream(s.game + "/zone.cfg", std::ios::binary);
                Bytes on_disk((std::istreambuf_iterator<char>(bytes)), {});
                file_ready_with_event = crc32(on_disk) == crc32(zone_file);
            }
    };

    ASSERT_TRUE(connect_zone(s.client(), s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.saw("Connected"); }, 2000));
    ASSERT_TRUE(send_login(s.client(), "Tester", "ticket-1"));
    ASSERT_TRUE(s.run_until([&] { return s.saw("LoginResult"); }, 2000));
    EXPECT_EQ(s.server.observed().login_user, "Tester");
    ASSERT_TRUE(s.run_until([&] { return s.saw("AssetReady"); }, 5000));
    EXPECT_TRUE(file_ready_with_event);
    EXPECT_TRUE(s.saw("DownloadProgress"));
    EXPECT_TRUE(s.saw("ArenaList"));
    EXPECT_EQ(s.server.observed().file_requests, (std::vector<std::string>{"zone.cfg"}));
    EXPECT_EQ(s.client().asset_checksum, crc32(zone_file));

    ASSERT_TRUE(send_arena_join(s.client(), "Main"));
    ASSERT_TRUE(s.run_until([&] { return s.saw("ArenaEntered") && s.saw("PlayerEnter"); }, 2000));
    EXPECT_EQ(s.client().state, ConnState::InZone);
    EXPECT_EQ(s.server.observed().arena_joined, "Main");

    PlayerUpdateRecord update;
    update.health = 100;
    update.position_x = 50;
    ASSERT_TRUE(send_player_update(s.client(), update));
    // 450 ms without updates: the client holds the player in place with heartbeats.
    for (int i = 0; i < 225; ++i) s.step();
    EXPECT_TRUE(s.logged("[NET] JS update stream silent 400ms — stall heartbeat engaged (position hold, zero velocity)"));
    EXPECT_GE(s.server.observed().player_updates, 2);

    disconnect(s.client(), "Client disconnected");
    ASSERT_TRUE(s.run_until([&] { return s.saw("Disconnected"); }, 10));
    s.step();
    EXPECT_TRUE(s.server.observed().disconnected);

    // Every batch is the front end's "net-events" payload: an array of typed objects.
    for (const auto& batch : s.batches) {
        ASSERT_TRUE(batch.is_array());
        for (const auto& e : batch) EXPECT_TRUE(e.begin().key() == "type");
    }
    EXPECT_TRUE(s.saw("PlayerUpdate"));
}

// Collects the events of one type from every batch seen so far.
std::vector<Json> events_of(const Scenario& s, const std::string& type) {
    std::vector<Json> out;
    for (const auto& batch : s.batches)
        for (const auto& e : batch)
            if (e["type"] == type) out.push_back(e);
    return out;
}

TEST(ZoneScenario, TheStandinPlaysTheClientsOwnPlayerAndAnswersChat) {
    Scenario s;
    for (const std::string& line : std::vector<std::string>{"arena 1 Main", "player 7 1 0 Ann red", "self 30 0 red", "answer Ann"})
        ASSERT_TRUE(s.server.apply_line(line, 0)) << line;
    ASSERT_TRUE(connect_zone(s.client(), s.server.address()));
    ASSERT_TRUE(s.run_until([&] { return s.saw("Connected"); }, 2000));
    ASSERT_TRUE(send_login(s.client(), "Pilot", ""));
    ASSERT_TRUE(s.run_until([&] { return s.saw("LoginResult"); }, 2000));
    ASSERT_TRUE(send_arena_join(s.client(), "Main"));
    ASSERT_TRUE(s.run_until([&] { return s.saw("BindVehicle"); }, 2000));

    // The client is announced under its login name and starts on a spectator vehicle.
    std::vector<Json> entered = events_of(s, "PlayerEnter");
    ASSERT_EQ(entered.size(), 2u);
    EXPECT_EQ(entered[1]["alias"], "Pilot");
    EXPECT_EQ(entered[1]["player_id"], 30);
    std::vector<Json> binds = events_of(s, "BindVehicle");
    EXPECT_EQ(binds[0]["inhabitant_id"], 30);
    EXPECT_EQ(binds[0]["is_spectator_vehicle"], true);

    // Asking to play binds a playing vehicle; asking to spectate binds a spectator one.
    ASSERT_TRUE(send_player_join(s.client(), 30));
    ASSERT_TRUE(s.run_until([&] { return events_of(s, "BindVehicle").size() == 2; }, 2000));
    EXPECT_EQ(events_of(s, "BindVehicle")[1]["is_spectator_vehicle"], false);
    ASSERT_TRUE(send_player_join(s.client(), -1));
    ASSERT_TRUE(s.run_until([&] { return events_of(s, "BindVehicle").size() == 3; }, 2000));
    EXPECT_EQ(events_of(s, "BindVehicle")[2]["is_spectator_vehicle"], true);
    EXPECT_EQ(s.server.observed().player_joins, (std::vector<int16_t>{30, -1}));
    ASSERT_TRUE(send_request_spectator(s.client(), 7));
    ASSERT_TRUE(s.run_until([&] { return !s.server.observed().spectate_requests.empty(); }, 2000));
    EXPECT_EQ(s.server.observed().spectate_requests, (std::vector<uint16_t>{7}));

    // A chat line (with a '#', which a script line would cut) is answered by the scripted player.
    ASSERT_TRUE(send_chat(s.client(), 0, "hello #1", "", 0));
    ASSERT_TRUE(s.run_until([&] { return s.saw("Chat"); }, 2000));
    Json chat = events_of(s, "Chat")[0];
    EXPECT_EQ(chat["from"], "Ann");
    EXPECT_EQ(chat["message"], "heard: hello #1");
    ASSERT_EQ(s.server.observed().chat_lines.size(), 1u);
    EXPECT_EQ(s.server.observed().chat_lines[0].second, "hello #1");
}

}  // namespace
}  // namespace morvask::net
