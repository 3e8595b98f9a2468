// The game client's commands through the command table: argument ranges, the texts
// before a connection, a poisoned lock, and packets reaching the stand-in zone server.

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "net/client/tick.h"
#include "net/commands/game_commands.h"
#include "server/server_config.h"
#include "shell/dispatcher.h"
#include "standin_server.h"
#include "temp_folder.h"
#include "../../support/command_call.h"

using namespace morvask;

namespace {

// Runs commands by name with JSON arguments, as the shell would, against a network state that the
// test also holds, so a test can inspect or change the client between calls. Time is a fake clock
// that moves only in run_until.
class GameCommands : public ::testing::Test {
protected:
    GameCommands() {
        app::add_net_commands(table_);
        net::NetEnvironment env = net::default_net_environment();
        env.clock = &clock_;
        env.log = [](std::string_view) {};
        state_ = net::new_net_state(std::move(env));
        // The commands look the state up in the core, so this must be the same object as state_
        // for the tests to see their effects.
        core_->states.manage(state_);
    }

    shell::Answer call(const std::string& name, const Json& args) {
        return morvask::testing::call_command(table_, name, args, shell::WindowRef{"main", shell::AppHandle(core_)});
    }
    // Answers carry JSON text; an error is a JSON string, so it has to be parsed before it is
    // compared with plain text.
    static Json value(const shell::Answer& answer) { return Json::parse(answer.json); }

    // Steps both sides on fake time until `done`.
    template <class Pred>
    bool run_until(standin::Server& server, Pred done) {
        // The limit is 2000 steps of 5 ms, or 10 seconds of fake time, so a condition that is
        // never met ends in a failed assertion instead of a hang.
        for (int i = 0; i < 2000 && !done(); ++i) {
            clock_.advance(std::chrono::milliseconds(5));
            server.step(clock_.tick_ms());
            // The guard is released at the end of each pass, before the loop condition runs again:
            // predicates call client(), which takes the same lock.
            auto guard = state_->lock();
            net::client_tick(**guard);
        }
        return done();
    }
    // The guard is a temporary that is gone once this returns, so the caller uses the reference
    // without holding the lock.
    net::NetClient& client() { return **state_->lock(); }  // only between calls

    // Declared before core_ and state_ and therefore destroyed after them, because the network
    // environment keeps a plain pointer to it.
    FakeClock clock_;
    shell::CommandTable table_;
    std::shared_ptr<shell::AppCore> core_ = std::make_shared<shell::AppCore>();
    std::shared_ptr<net::NetState> state_;
};

// One valid call of every game action, with its error prefix.
struct ActionCase {
    const char* command;
    const char* args;
    const char* prefix;
};
// Many values sit on the edge of their range, such as 4294967295 for killerPlayerId or 255 for
// ballId. Reaching "No socket" with them shows that the argument check lets the limits through.
const ActionCase kActions[] = {
    {"net_send_frames", R"({"frames":-5})", "Frames failed: "},
    {"net_send_chat", R"({"chatType":1,"message":"hi","recipient":""})", "Chat failed: "},
    {"net_send_shop", R"({"itemId":-1,"quantity":3})", "Shop failed: "},
    {"net_send_shop_skill", R"({"skillId":7})", "ShopSkill failed: "},
    {"net_send_player_death", R"({"killType":1,"killerPlayerId":4294967295,"killedVehicleId":3,"deathX":-1,"deathY":2})",
     "PlayerDeath failed: "},
    {"net_send_player_drop", R"({"itemId":65535,"quantity":1,"dropX":0,"dropY":0})", "PlayerDrop failed: "},
    {"net_send_player_flag", R"({"pickup":true,"flagId":-3,"success":false})", "PlayerFlag failed: "},
    {"net_send_player_switch", R"({"open":true,"switchId":2})", "PlayerSwitch failed: "},
    {"net_send_player_portal", R"({"portalId":-2})", "PlayerPortal failed: "},
    {"net_send_player_use_item", R"({"itemId":-1,"useX":1,"useY":2,"yaw":255,"targetVehicle":9})", "PlayerUseItem failed: "},
    {"net_send_player_pickup", R"({"itemDropId":1,"quantity":2})", "PlayerPickup failed: "},
    {"net_send_player_produce", R"({"computerVehicleId":1,"produceItemIndex":2})", "PlayerProduce failed: "},
    {"net_send_player_join", R"({"vehicleId":-1})", "PlayerJoin failed: "},
    {"net_send_vehicle_pickup", R"({"vehicleId":65535})", "VehiclePickup failed: "},
    {"net_send_item_expired", R"({"itemId":0})", "ItemExpired failed: "},
    {"net_send_damage_event", R"({"damageX":1,"damageY":2,"damageZ":3,"damageId":4})", "DamageEvent failed: "},
    {"net_send_explosion", R"({"positionX":1,"positionY":2,"positionZ":3,"explosionId":4})", "Explosion failed: "},
    {"net_send_ball_pickup", R"({"ballId":255})", "BallPickup failed: "},
    {"net_send_ball_drop",
     R"({"ballId":1,"scoring":true,"velocityX":1,"velocityY":2,"velocityZ":3,"dropX":4,"dropY":5,"dropZ":6,"playerId":7,"ballFriction":8})",
     "BallDrop failed: "},
    {"net_send_set_banner", R"({"bannerData":[]})", "SetBanner failed: "},
    {"net_send_banner_to", R"({"targetPlayerId":3,"bannerData":[1,2,255]})", "SendBannerTo failed: "},
    {"net_send_environment", R"({"data":[0]})", "Environment failed: "},
    {"net_send_chart_request", R"({"chartType":2,"options":"x"})", "ChartRequest failed: "},
    {"net_send_allow_spectator", R"({"allow":false,"playerId":-1})", "AllowSpectator failed: "},
    {"net_send_request_spectator", R"({"playerId":65535})", "RequestSpectator failed: "},
};

// A complete and valid movement report, shared by the tests before and after a connection so that
// neither can succeed or fail because of a bad argument.
const Json kPlayerUpdate = Json::parse(
    R"({"energy":1,"health":2,"velocityX":3,"velocityY":4,"velocityZ":5,"positionX":6,"positionY":7,"positionZ":8,)"
    R"("yaw":9,"direction":10,"itemId":-1,"activeEquip":[1,2,3,4,5,6,7,8,9,10,11,12]})");

TEST_F(GameCommands, BeforeAConnectionActionsHaveNoSocket) {
    for (const ActionCase& c : kActions) {
        shell::Answer answer = call(c.command, Json::parse(c.args));
        ASSERT_EQ(answer.kind, shell::AnswerKind::error) << c.command;
        // The whole text is compared, so this also ties each command to its own prefix.
        EXPECT_EQ(value(answer), std::string(c.prefix) + "No socket") << c.command;
    }
    EXPECT_EQ(value(call("net_login", Json{{"username", "u"}, {"ticket", "t"}})), "Login failed: No socket");
    EXPECT_EQ(value(call("net_join_arena", Json{{"arenaName", "a"}})), "Join failed: No socket");
    // The movement reports and the optional updates answer null without sending.
    EXPECT_EQ(call("net_send_player_update", kPlayerUpdate).json, "null");
    EXPECT_EQ(call("net_send_spectator_update", Json{{"positionX", 1}, {"positionY", 2}, {"playerSpectating", -1}}).json,
              "null");
    EXPECT_EQ(call("net_accept_optional_updates", Json{{"filenames", {"a.wav"}}}).json, "null");
    // Without a connection the queries give plain empty values and a disconnect succeeds; none of
    // them is an error.
    EXPECT_EQ(value(call("net_state", Json::object())), "disconnected");
    EXPECT_EQ(value(call("net_server_addr", Json::object())), "");
    EXPECT_EQ(value(call("net_poll", Json::object())), Json::array());
    EXPECT_EQ(call("net_disconnect", Json::object()).json, "null");
}

TEST_F(GameCommands, ArgumentRangesAreCheckedBeforeTheBody) {
    // Accepted arguments reach the body (and its "No socket"); refused ones never do.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"net_send_ball_pickup", R"({"ballId":256})", false},
        {"net_send_ball_pickup", R"({"ballId":-1})", false},
        {"net_send_shop", R"({"itemId":-32768,"quantity":-2147483648})", true},
        {"net_send_shop", R"({"itemId":32768,"quantity":0})", false},
        {"net_send_item_expired", R"({"itemId":-1})", false},
        {"net_send_explosion", R"({"positionX":12.5,"positionY":0,"positionZ":0,"explosionId":0})", false},
        {"net_send_chat", R"({"chatType":0,"message":"","recipient":"","bong":null})", true},
        {"net_send_chat", R"({"chatType":0,"message":"","recipient":"","bong":255})", true},
        {"net_send_chat", R"({"chatType":0,"message":"","recipient":"","bong":256})", false},
        {"net_send_chat", R"({"chatType":0,"message":"","bong":1})", false},
        {"net_send_set_banner", R"({"bannerData":[256]})", false},
        {"net_send_set_banner", R"({"bannerData":"AAAA"})", false},
        {"net_send_player_death", R"({"killType":0,"killerPlayerId":4294967296,"killedVehicleId":0,"deathX":0,"deathY":0})", false},
        {"net_send_allow_spectator", R"({"allow":1,"playerId":0})", false},
        {"net_send_request_spectator", R"({"playerId":-1})", false},
        {"net_send_frames", R"({"frames":2147483648})", false},
    };
    // Most pairs lie on either side of a limit: itemId -32768 passes and 32768 does not, bong 255
    // passes and 256 does not. The others concern the type: a fraction for a whole number, text
    // for a byte list, 1 for a boolean. bong may be null, but a missing recipient is refused.
    for (const auto& [command, args, accepted] : cases) {
        shell::Answer answer = call(command, Json::parse(args));
        ASSERT_EQ(answer.kind, shell::AnswerKind::error) << command << args;
        // Both outcomes are errors, so the kind of the answer cannot tell them apart; the ending
        // shows whether the body ran.
        bool reached_body = value(answer).get<std::string>().ends_with("No socket");
        EXPECT_EQ(reached_body, accepted) << command << " " << args << ": " << answer.json;
    }
}

TEST_F(GameCommands, APoisonedLockRefusesEveryCommand) {
    try {
        auto locked = state_->lock();
        auto guard = std::move(*locked);
        // The exception unwinds the stack while guard is still held, and that is what poisons the
        // lock. A guard released before the throw would leave the state usable.
        throw std::runtime_error("task failed");
    } catch (const std::runtime_error&) {
    }
    // Even commands that merely read, such as net_state, must report the poisoning instead of a
    // value.
    for (const char* command : {"net_state", "net_poll", "net_disconnect", "net_server_addr"})
        EXPECT_EQ(value(call(command, Json::object())), "poisoned lock: another task failed inside") << command;
    // The lock error comes without the "Chat failed: " prefix that the action's own errors carry.
    EXPECT_EQ(value(call("net_send_chat", Json{{"chatType", 0}, {"message", "m"}, {"recipient", ""}})),
              "poisoned lock: another task failed inside");
}

TEST_F(GameCommands, ChatReachesTheServerOnConsecutiveSequenceNumbers) {
    standin::Server server{standin::Script{}};
    // The command returns before the connection exists; the handshake makes progress only in the
    // ticks of run_until.
    ASSERT_EQ(call("net_connect", Json{{"addr", server.address()}}).json, "null");
    EXPECT_EQ(value(call("net_server_addr", Json::object())), server.address());
    ASSERT_TRUE(run_until(server, [&] { return client().state == net::ConnState::Connected; }));

    // Connected but not in a zone: the update is dropped and the call still succeeds.
    EXPECT_EQ(call("net_send_player_update", kPlayerUpdate).json, "null");

    // Read before the first chat, as this is the number that message will take.
    uint16_t seq = client().streams[0].send_seq;
    ASSERT_EQ(call("net_send_chat", Json{{"chatType", 2}, {"message", "hello"}, {"recipient", "bob"}}).json, "null");
    // seq + 1 is computed as int, so the cast is needed for the wrap: after 65535 the next number
    // is 0.
    EXPECT_EQ(client().streams[0].send_seq, uint16_t(seq + 1));
    ASSERT_EQ(call("net_send_chat", Json{{"chatType", 2}, {"message", "again"}, {"recipient", ""}, {"bong", 3}}).json, "null");
    EXPECT_EQ(client().streams[0].send_seq, uint16_t(seq + 2));
    // The frames that went out carry the two sequence numbers in order.
    EXPECT_TRUE(client().streams[0].unacked.contains(seq));
    EXPECT_TRUE(client().streams[0].unacked.contains(uint16_t(seq + 1)));

    // Sending just queues the frames on the client's side, so both parties need more steps before
    // the server has seen the messages.
    ASSERT_TRUE(run_until(server, [&] { return server.observed().reliable_in_order.size() >= 2; }));
    // Shows that the movement report sent outside a zone was really dropped and not merely
    // delayed.
    EXPECT_EQ(server.observed().player_updates, 0);
    const auto& got = server.observed().reliable_in_order;
    // After the leading 24 come the chat type, the bong, then recipient and message, each ended by
    // a zero. The first call gave no bong and sends 0; the second sends 3, and its empty recipient
    // is a lone zero byte.
    const standin::Bytes first{24, 2, 0, 'b', 'o', 'b', 0, 'h', 'e', 'l', 'l', 'o', 0};
    const standin::Bytes second{24, 2, 3, 0, 'a', 'g', 'a', 'i', 'n', 0};
    // Earlier reliable messages may be in the list too, so the comparison counts from its end.
    EXPECT_EQ(got[got.size() - 2], first);
    EXPECT_EQ(got.back(), second);

    // A death zeroes the motion of the update the heartbeat repeats.
    {
        // The record is planted directly in the client. The block ends the guard before the next
        // command needs the lock.
        auto guard = state_->lock();
        net::PlayerUpdateRecord update;
        update.energy = 50;
        update.health = 80;
        update.velocity_x = 5;
        update.item_id = 9;
        update.direction = 3;
        update.position_x = 100;
        (*guard)->last_player_update = update;
    }
    ASSERT_EQ(call("net_send_player_death",
                   Json{{"killType", 1}, {"killerPlayerId", 2}, {"killedVehicleId", 3}, {"deathX", 4}, {"deathY", 5}})
                  .json,
              "null");
    const net::PlayerUpdateRecord& kept = *client().last_player_update;
    // Health 80, velocity 5, item 9 and direction 3 all become 0, while energy stays 50. The
    // position stays 100 and does not take over deathX, which was 4.
    EXPECT_EQ(std::tuple(kept.energy, kept.health, kept.velocity_x, kept.item_id, kept.direction, kept.position_x),
              std::tuple(int16_t(50), int16_t(0), int16_t(0), int16_t(0), uint16_t(0), int16_t(100)));

    EXPECT_EQ(call("net_disconnect", Json::object()).json, "null");
    EXPECT_EQ(value(call("net_state", Json::object())), "disconnected");
    // The address outlives the connection: after the disconnect it is still reported, although
    // sending already fails for want of a socket.
    EXPECT_EQ(value(call("net_server_addr", Json::object())), server.address());
    EXPECT_EQ(value(call("net_send_frames", Json{{"frames", 1}})), "Frames failed: No socket");
}

TEST_F(GameCommands, ConnectThroughALocalServersSettings) {
    net_test::TempFolder folder;
    shell::Answer missing = call("net_connect_server_xml", Json{{"serverPath", (folder.path / "none").string()}});
    ASSERT_EQ(missing.kind, shell::AnswerKind::error);
    EXPECT_TRUE(value(missing).get<std::string>().starts_with("Failed to read server.xml: ")) << missing.json;
    // Failing to read the settings must leave the client as it was, without a half-started
    // connection.
    EXPECT_EQ(value(call("net_state", Json::object())), "disconnected");

    standin::Server server{standin::Script{}};
    ASSERT_TRUE(server::default_server_xml(folder.path / "server.xml", server::ServerPasswords{}));
    server::ServerConfig config;
    config.bind_ip = "0.0.0.0";
    config.bind_port = std::to_string(server.port());
    ASSERT_TRUE(server::write_server_config(folder.path, config));
    shell::Answer connected = call("net_connect_server_xml", Json{{"serverPath", folder.str()}});
    ASSERT_EQ(connected.kind, shell::AnswerKind::json) << connected.json;
    EXPECT_EQ(value(connected), server.address());
    // No tick has run since the call, so the state cannot have moved past connecting.
    EXPECT_EQ(value(call("net_state", Json::object())), "connecting");

    // The wildcard is matched exactly: with a leading blank the text is not recognised and passes
    // through unchanged.
    EXPECT_EQ(net::local_server_address(" 0.0.0.0", "1"), " 0.0.0.0:1");
    EXPECT_EQ(net::local_server_address("192.168.1.5", "43213"), "192.168.1.5:43213");
}

}  // namespace

namespace {

// Answers `start` on its first reading and `start + wait` afterwards: the lock wait that
// the command measures between the two.
class WaitClock final : public Clock {
public:
    explicit WaitClock(std::chrono::milliseconds wait) : wait_(wait) {}
    // With a wait of 6 the readings are 1 h and 1 h + 6 ms, so the measured difference is 6 ms. A
    // further reading before the lock is taken would make the measured wait 0.
    Instant now() const override { return Instant(std::chrono::hours(1)) + (reads_++ == 0 ? Millis(0) : wait_); }
    void sleep_for(std::chrono::nanoseconds) override {}

private:
    std::chrono::milliseconds wait_;
    // Mutable because now() is const but must know whether it has been called before.
    mutable int reads_ = 0;
};

TEST(PlayerUpdateLockWait, OnlyWaitsAboveFiveMillisecondsAreReported) {
    // 5 is the largest wait that stays silent and 6 the smallest that is logged. Each pass needs a
    // new clock, as its first reading can be used once.
    for (int wait : {5, 6}) {
        auto state = net::new_net_state();
        WaitClock clock{std::chrono::milliseconds(wait)};
        ::testing::internal::CaptureStderr();
        // Called directly and not through the table, so that the clock can be passed in. It
        // succeeds on a state that was never connected.
        EXPECT_TRUE(net::command_send_player_update(*state, net::PlayerUpdateRecord{}, clock));
        std::string log = ::testing::internal::GetCapturedStderr();
        if (wait == 5) EXPECT_EQ(log, "");
        else EXPECT_EQ(log, "[IPC] net_send_player_update lock_wait=6ms\n");
    }
}

}  // namespace
