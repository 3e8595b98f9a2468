// Two clients in one arena through the stand-in's relay, over UDP on 127.0.0.1 on fake time:
// each sees the other enter, a shot (an update carrying its item) and an item use reach the
// other side with the sender's id, and a death report reaches both sides naming the killer.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "net/client/connection.h"
#include "net/client/game_sends.h"
#include "net/client/pump.h"
#include "net/client/reliable.h"
#include "net/protocol/game_packets.h"
#include "standin_relay.h"

namespace morvask::net {
namespace {

struct Side {
    std::unique_ptr<NetState> state;
    PumpLoop loop;
    std::vector<Json> events;
    NetClient& client() { return **state->lock(); }
    // Returns the first event of this type in arrival order, or nullptr; an empty match accepts
    // any event of the type. The pointer goes into events, which the next step() may reallocate,
    // so finish with it before stepping again.
    const Json* find(const std::string& type, const std::function<bool(const Json&)>& match = {}) const {
        for (const auto& e : events)
            if (e["type"] == type && (!match || match(e))) return &e;
        return nullptr;
    }
};

// Puts two clients, each with its own server, on one fake clock. Members are destroyed in reverse
// order, so clock comes first because both environments keep its address, and relay follows the
// two servers it is built from.
struct Arena {
    FakeClock clock;
    standin::Server first{standin::Script{}}, second{standin::Script{}};
    standin::Relay relay{first, second};
    Side ann, bob;

    Arena() {
        for (Side* side : {&ann, &bob}) {
            NetEnvironment env = default_net_environment();
            env.clock = &clock;
            env.log = [](std::string_view) {};
            side->state = std::make_unique<NetState>(std::move(env));
        }
    }
    // Moves time by 2 ms once for both servers and both clients. The servers run first, so what a
    // client sends during its pump is read by a server in the next step at the earliest.
    void step() {
        clock.advance(std::chrono::milliseconds(2));
        first.step(clock.tick_ms());
        second.step(clock.tick_ms());
        for (Side* side : {&ann, &bob})
            run_pump_iteration(*side->state, side->loop, clock, [](std::string_view) {}, [side](const Json& batch) {
                for (const auto& e : batch) side->events.push_back(e);
            });
    }
    template <class Pred>
    bool run_until(Pred done, int max_steps = 2000) {
        // done() is tried before each step, so a condition that already holds costs no time. The
        // default 2000 steps of 2 ms give up after 4 s of fake time.
        for (int i = 0; i < max_steps && !done(); ++i) step();
        return done();
    }
    // Each send waits for the event that answers the one before. The waits search all events since
    // the start, so this works once per side: a second call would end them at once on old events.
    // A failed ASSERT leaves only join(), not the calling test.
    void join(Side& side, standin::Server& server, const std::string& alias) {
        ASSERT_TRUE(connect_zone(side.client(), server.address()));
        ASSERT_TRUE(run_until([&] { return side.find("Connected") != nullptr; }));
        ASSERT_TRUE(send_login(side.client(), alias, "ticket"));
        ASSERT_TRUE(run_until([&] { return side.find("ArenaList") != nullptr; }));
        ASSERT_TRUE(send_arena_join(side.client(), "Main"));
        ASSERT_TRUE(run_until([&] { return side.find("ArenaEntered") != nullptr; }));
    }
};

// find() compares the type before it calls this, so player_id is read only from events of the type
// asked for.
auto player = [](int id) { return [id](const Json& e) { return e["player_id"] == id; }; };

TEST(StandinRelay, CarriesEntriesShotsItemUseAndDeathsBetweenTwoClients) {
    Arena a;
    ASSERT_TRUE(a.first.apply_line("self 1 0 Red 3", 0));
    ASSERT_TRUE(a.second.apply_line("self 2 1 Blue 3", 0));
    a.join(a.ann, a.first, "Ann");
    a.join(a.bob, a.second, "Bob");

    // Bob joined second: he sees himself and Ann in his entry; Ann sees Bob arrive.
    ASSERT_TRUE(a.run_until([&] { return a.ann.find("PlayerEnter", player(2)) != nullptr; }));
    EXPECT_EQ((*a.ann.find("PlayerEnter", player(2)))["alias"], "Bob");
    EXPECT_EQ((*a.ann.find("PlayerEnter", player(1)))["alias"], "Ann");
    ASSERT_NE(a.bob.find("PlayerEnter", player(1)), nullptr);
    EXPECT_EQ((*a.bob.find("PlayerEnter", player(1)))["team_name"], "Red");
    EXPECT_EQ((*a.bob.find("PlayerEnter", player(2)))["alias"], "Bob");

    PlayerUpdateRecord shot;
    shot.health = 100;
    shot.item_id = 12;
    shot.position_x = 300;
    shot.position_y = -20;  // a signed wire value passes unchanged
    shot.velocity_x = 7;
    shot.yaw = 60;
    shot.direction = 1;
    ASSERT_TRUE(send_player_update(a.ann.client(), shot));
    ASSERT_TRUE(a.run_until([&] { return a.bob.find("PlayerUpdate", player(1)) != nullptr; }));
    const Json& seen = *a.bob.find("PlayerUpdate", player(1));
    EXPECT_EQ(seen["item_id"], 12);
    EXPECT_EQ(seen["position_x"], 300);
    EXPECT_EQ(seen["position_y"], -20);
    EXPECT_EQ(seen["velocity_x"], 7);
    EXPECT_EQ(seen["health"], 100);
    EXPECT_EQ(seen["yaw"], 60);
    EXPECT_EQ(seen["direction"], 1);
    EXPECT_EQ(a.ann.find("PlayerUpdate", player(1)), nullptr) << "an update is not echoed to its sender";

    // No argument names the user: 2 is the target vehicle, 40 the item, then position and yaw. The
    // user_player of 1 that Bob sees has to be added on the way.
    ASSERT_TRUE(send_reliable(a.ann.client(), 0, encode_player_use_item(2, 40, 310, 320, 90), false));
    ASSERT_TRUE(a.run_until([&] { return a.bob.find("ItemUsed") != nullptr; }));
    const Json& used = *a.bob.find("ItemUsed");
    EXPECT_EQ(used["user_player"], 1);
    EXPECT_EQ(used["target_vehicle"], 2);
    EXPECT_EQ(used["item_id"], 40);
    EXPECT_EQ(used["pos_x"], 310);
    EXPECT_EQ(used["pos_y"], 320);
    EXPECT_EQ(used["yaw"], 90);

    // Killer 1, vehicle 3 and the position come from the report; the player_id of 2 is that of
    // Bob, who sends it.
    ASSERT_TRUE(send_reliable(a.bob.client(), 0, encode_player_death(0, 1, 3, 400, 410), false));
    ASSERT_TRUE(a.run_until([&] { return a.ann.find("VehicleDeath") && a.bob.find("VehicleDeath"); }));
    for (Side* side : {&a.ann, &a.bob}) {
        const Json& death = *side->find("VehicleDeath");
        EXPECT_EQ(death["player_id"], 2);
        EXPECT_EQ(death["killer_id"], 1);
        EXPECT_EQ(death["vehicle_id"], 3);
        EXPECT_EQ(death["pos_x"], 400);
        EXPECT_EQ(death["pos_y"], 410);
    }
}

TEST(StandinRelay, DropsShortPacketsAndWaitsForTheSendersEntry) {
    Arena a;
    ASSERT_TRUE(a.first.apply_line("self 1 0", 0));
    ASSERT_TRUE(a.second.apply_line("self 2 1", 0));
    a.join(a.bob, a.second, "Bob");
    // Ann is connected and logged in but not in the arena: nothing of hers is relayed yet.
    ASSERT_TRUE(connect_zone(a.ann.client(), a.first.address()));
    ASSERT_TRUE(a.run_until([&] { return a.ann.find("Connected") != nullptr; }));
    ASSERT_TRUE(send_login(a.ann.client(), "Ann", "ticket"));
    ASSERT_TRUE(a.run_until([&] { return a.ann.find("ArenaList") != nullptr; }));
    // This report is complete, so only Ann's absence from the arena can hold it back. The two
    // after it are also too short: an update, type 28, takes 33 bytes and this one has 4.
    ASSERT_TRUE(send_reliable(a.ann.client(), 0, encode_player_death(0, 2, 3, 1, 1), false));
    ASSERT_TRUE(send_reliable(a.ann.client(), 0, Bytes{28, 1, 2, 3}, false));
    ASSERT_TRUE(send_reliable(a.ann.client(), 0, Bytes{33, 0}, false));
    // An event that must not come gives nothing to wait for, so a fixed 400 ms of fake time passes
    // instead (200 steps of 2 ms).
    for (int i = 0; i < 200; ++i) a.step();
    EXPECT_EQ(a.bob.find("VehicleDeath"), nullptr);
    EXPECT_EQ(a.bob.find("PlayerUpdate"), nullptr);
    EXPECT_EQ(a.bob.find("PlayerEnter", player(1)), nullptr);

    ASSERT_TRUE(send_arena_join(a.ann.client(), "Main"));
    ASSERT_TRUE(a.run_until([&] { return a.bob.find("PlayerEnter", player(1)) != nullptr; }));
    ASSERT_TRUE(send_reliable(a.ann.client(), 0, Bytes{33, 0}, false));  // a short death report
    for (int i = 0; i < 200; ++i) a.step();
    // Ann has entered by now, so only its length stops the last report. The check also shows that
    // the complete one sent before her entry was not kept and passed on late.
    EXPECT_EQ(a.bob.find("VehicleDeath"), nullptr);
}

}  // namespace
}  // namespace morvask::net
