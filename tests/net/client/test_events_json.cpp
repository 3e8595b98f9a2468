/*
 * Pins the exact JSON text that events turn into, so a renamed key, a changed key order or a
 * different number form fails here. json_of turns one event into text through event_to_json, and
 * events_to_json does the same for a batch. Most shapes are compared as whole strings, while the
 * score entry, with its 23 keys, is checked by count and by a few positions. The tests need no
 * client, socket or clock.
 */
#include <gtest/gtest.h>

#include "net/client/client_events.h"

namespace morvask::net {
namespace {

std::string json_of(const ClientEvent& e) { return event_to_json(e).dump(); }

TEST(EventsJson, GoldenForms) {
    // A row holds the full text, so default values have to show up too: an empty optional is
    // written as null and an empty list as [].
    struct Case { ClientEvent event; const char* json; };
    VehicleRecord spectator;
    spectator.kind = VehicleKind::Spectator;
    spectator.vehicle_id = 4;
    spectator.type_id = 5;
    spectator.owner_id = -1;
    spectator.pos_x = 7;
    spectator.pos_y = -8;
    spectator.health = 99;  // not written for a spectator
    // current_file and its two byte counters stay at their defaults, and the expected text still
    // carries them as an empty string and zeros, so these keys must not be dropped when unset.
    DownloadProgress last;
    last.files = {"a.cfg"};
    last.files_done = 1;
    last.files_total = 1;
    last.bytes_done = 10;
    last.bytes_total = 10;
    Case cases[] = {
        {Connected{}, R"({"type":"Connected"})"},
        {ArenaEntered{}, R"({"type":"ArenaEntered"})"},
        {GameReset{}, R"({"type":"GameReset"})"},
        {Disconnected{"Server disconnected"}, R"({"type":"Disconnected","reason":"Server disconnected"})"},
        {PlayerState{5, 6, 7, {{5, 3}, {9, -1}}},
         R"({"type":"PlayerState","cash":5,"experience":6,"experience_remaining":7,"inventory":[[5,3],[9,-1]]})"},
        {FlagUpdate{{}, true}, R"({"type":"FlagUpdate","flags":[],"disable_all":true})"},
        {ComputerStateUpdate{-1, -5, 2, 1, 2, 3, std::nullopt},
         R"({"type":"ComputerStateUpdate","vehicle_id":-1,"health":-5,"team_id":2,"position_x":1,"position_y":2,"position_z":3,"fire_angle":null})"},
        {ComputerFire{1, 2, 3, 4, 5, 0, -7},
         R"({"type":"ComputerFire","vehicle_id":1,"item_id":2,"position_x":3,"position_y":4,"position_z":5,"fire_angle":0,"tick_update":-7})"},
        {VehiclesUpdate{{spectator}},
         R"({"type":"VehiclesUpdate","vehicles":[{"vehicle_type":"Spectator","vehicle_id":4,"type_id":5,"owner_id":-1,"pos_x":7,"pos_y":-8}]})"},
        {ArenaList{}, R"({"type":"ArenaList","arenas":[]})"},
        {ScoreChart{2, "c", {}}, R"({"type":"ScoreChart","chart_type":2,"columns":"c","entries":[]})"},
        {RawPacket{false, 56, 3}, R"({"type":"RawPacket","is_system":false,"type_id":56,"size":3})"},
        {ReliableGapSkipped{0, 3}, R"({"type":"ReliableGapSkipped","stream":0,"dropped":3})"},
        {ClockSync{-5, 20}, R"({"type":"ClockSync","server_now_ms":-5,"rtt_ms":20})"},
        {last,
         R"({"type":"DownloadProgress","current_file":"","files_done":1,"files_total":1,"files":["a.cfg"],"bytes_done":10,"bytes_total":10,"current_file_bytes_done":0,"current_file_bytes_total":0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_of(c.event), c.json);
}

TEST(EventsJson, PlayerUpdateKeyOrderAndSigns) {
    PlayerUpdate u;
    u.player_id = 3;
    u.health = -5;
    u.item_id = -1;
    u.active_equip = {7};
    EXPECT_EQ(json_of(u),
              R"({"type":"PlayerUpdate","player_id":3,"vehicle_id":0,"position_x":0,"position_y":0,"position_z":0,)"
              R"("velocity_x":0,"velocity_y":0,"velocity_z":0,"direction":0,"health":-5,"yaw":0,"item_id":-1,)"
              R"("tick_update":0,"cloaked":false,"active_equip":[7]})");
}

TEST(EventsJson, ScoreEntryCarriesAllTwentyOneValues) {
    ScoreEntry e;
    e.alias = "a";
    // The array counts from 0 and the keys count from 1, so index 11 comes out as zonestat12.
    e.zonestat[11] = 12;
    Json j = event_to_json(ScoreChart{1, "", {e}});
    const Json& entry = j["entries"][0];
    // 2 + 9 + 12 makes 23 keys: positions 0 to 10 come first and the twelve zonestat keys fill 11
    // to 22. The check is fatal because keys[10] below is read without a bounds check.
    ASSERT_EQ(entry.size(), 2u + 9u + 12u);
    std::vector<std::string> keys;
    for (const auto& item : entry.items()) keys.push_back(item.key());
    EXPECT_EQ(keys.front(), "alias");
    EXPECT_EQ(keys[10], "play_seconds");
    EXPECT_EQ(keys.back(), "zonestat12");
    EXPECT_EQ(entry["zonestat12"], 12);
}

TEST(EventsJson, BatchIsAnArrayInQueueOrder) {
    EXPECT_EQ(events_to_json({Connected{}, PingUpdate{5}}).dump(),
              R"([{"type":"Connected"},{"type":"PingUpdate","ping_ms":5}])");
    // An empty batch is still an array, not null.
    EXPECT_EQ(events_to_json({}).dump(), "[]");
}

}  // namespace
}  // namespace morvask::net
