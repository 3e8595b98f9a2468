/*
 * Feeds game packets to dispatch_game_packet by opcode and checks the events, client state and log
 * lines that come out. Payloads are put together with a small chained builder, and the fixture's
 * run and one collect the events of a single packet. Much of the testing is about lengths:
 * payloads one byte short, cut in the middle of a field, longer than a limit, or made of several
 * records. The login tests also check the CS_Ready frame that is sent in reply and the later
 * failure that is held back.
 */
#include <gtest/gtest.h>

#include "fake_net.h"
#include "net/client/datagram.h"
#include "net/client/dispatcher.h"

namespace morvask::net {
namespace {

using testing::sc_initial;

// Payload builder: little-endian fields and fixed texts.
struct P {
    ByteWriter w;
    // Every writer returns the builder itself, so fields can be chained in the order they have on
    // the wire.
    P& u8(uint8_t v) { w.u8(v); return *this; }
    P& u16(uint16_t v) { w.u16_le(v); return *this; }
    P& i16(int16_t v) { w.i16_le(v); return *this; }
    P& u32(uint32_t v) { w.u32_le(v); return *this; }
    P& i32(int32_t v) { w.i32_le(v); return *this; }
    P& text(std::string_view t) { w.append(t); return *this; }
    P& cstr(std::string_view t) { w.append(t); w.u8(0); return *this; }
    // Cuts or pads the text to exactly n bytes: "one" with 32 gives 3 characters and 29 zeros. The
    // min keeps the subtraction from wrapping when the text is longer than n. A text that fills
    // the field has no NUL behind it.
    P& fixed(std::string_view t, size_t n) { w.append(t.substr(0, n)); w.zeros(n - std::min(n, t.size())); return *this; }
    P& zeros(size_t n) { w.zeros(n); return *this; }
    P& fill(size_t n, uint8_t v) { for (size_t i = 0; i < n; ++i) w.u8(v); return *this; }
    Bytes bytes() { return w.bytes(); }
};

struct DispatchTest : testing::ConnectedClientTest {
    // Clears the old events first, so the result holds only what this packet caused.
    std::vector<ClientEvent> run(uint8_t opcode, Bytes payload) {
        client.events.clear();
        dispatch_game_packet(client, opcode, payload);
        return client.events;
    }
    // For packets that must yield exactly one event. A wrong count or type is recorded as a
    // failure without stopping the test, and the default T lets the checks that follow run without
    // reading an event that is not there.
    template <class T>
    T one(uint8_t opcode, Bytes payload) {
        auto events = run(opcode, std::move(payload));
        EXPECT_EQ(events.size(), 1u);
        if (events.empty() || !std::holds_alternative<T>(events[0])) {
            ADD_FAILURE() << "no event of the expected type";
            return T{};
        }
        return std::get<T>(events[0]);
    }
};

TEST_F(DispatchTest, UnlistedOpcodesBecomeRawPacketsAndIgnoredOnesVanish) {
    net.log.clear();
    // Opcodes without a handler are passed on with the size of their payload, not counting the
    // opcode.
    for (uint8_t op : {0, 10, 56, 255}) {
        auto raw = one<RawPacket>(op, Bytes(7, 1));
        EXPECT_FALSE(raw.is_system);
        EXPECT_EQ(raw.type_id, op);
        EXPECT_EQ(raw.size, 7u);
    }
    // These opcodes are known but deliberately yield nothing, not even a RawPacket.
    for (uint8_t op : {23, 29, 34}) EXPECT_TRUE(run(op, Bytes(40, 9)).empty()) << int(op);
    // A listed opcode never falls back, even when too short.
    EXPECT_TRUE(run(3, Bytes{1}).empty());
    EXPECT_TRUE(net.log.empty());
}

TEST_F(DispatchTest, TextsAreLossyAndFixedFieldsMayFillUp) {
    // The name fills all 32 bytes, so reading must stop at the field's end and not look for a NUL.
    Bytes arenas = P().text(std::string(32, 'a')).i16(5).bytes();
    auto list = one<ArenaList>(8, arenas);
    ASSERT_EQ(list.arenas.size(), 1u);
    EXPECT_EQ(list.arenas[0].arena_name, std::string(32, 'a'));
    // 0xFF is never valid in UTF-8 and is replaced by U+FFFD, which takes the three bytes EF BF
    // BD.
    Bytes bad = P().u8(0).u8(0).text("x\xFFy").u8(0).cstr("m").bytes();
    EXPECT_EQ(one<Chat>(35, bad).from, "x\xEF\xBF\xBDy");
}

TEST_F(DispatchTest, RecordListsWithSeparatorsAndShortTails) {
    // A record takes 32 + 2 = 34 bytes; one less gives an event with an empty list.
    EXPECT_TRUE(one<ArenaList>(8, Bytes(33, 'a')).arenas.empty());
    // The separator, byte 8 like the opcode, stands between the first two records but not before
    // the third, so it has to be optional. The 10 zeros at the end are too short for a record and
    // are dropped.
    Bytes joined = P().fixed("one", 32).i16(1).u8(8).fixed("two", 32).i16(-2).fixed("three", 32).i16(3).zeros(10).bytes();
    auto list = one<ArenaList>(8, joined);
    ASSERT_EQ(list.arenas.size(), 3u);
    EXPECT_EQ(list.arenas[1].arena_name, "two");
    EXPECT_EQ(list.arenas[1].player_count, -2);
    auto zones = one<ZoneList>(55, P().fixed("z", 32).i16(4).fixed("1.2.3.4:5", 32).bytes());
    ASSERT_EQ(zones.zones.size(), 1u);
    EXPECT_EQ(zones.zones[0].ip_and_port, "1.2.3.4:5");
}

TEST_F(DispatchTest, LoginAcceptedSendsReadyFrame) {
    // The fixed part is 1 + 2 + 24 = 27 bytes with no text behind it, so the message is made from
    // the result code.
    auto login = one<LoginResult>(1, P().u8(0).u16(0).fixed("", 24).bytes());
    EXPECT_TRUE(login.success);
    EXPECT_EQ(login.message, "Result: 0");
    EXPECT_EQ(client.state, ConnState::LoggingIn);
    EXPECT_EQ(client.cs_ready_sends, 1);
    ASSERT_EQ(net.wire->sent.size(), 1u);
    // A stream 0 frame with sequence 0 that carries only opcode 0x0C.
    EXPECT_EQ(net.wire->sent[0], (Bytes{0x00, 0x09, 0x00, 0x00, 0x0C}));
    EXPECT_TRUE(net.logged_containing("[NET] SC_Login result=0 (+"));
    EXPECT_TRUE(net.logged_containing("ms) OK — sending CS_Ready"));
}

TEST_F(DispatchTest, LoginRefusals) {
    // One byte short of the fixed part, so there is no event.
    EXPECT_TRUE(run(1, Bytes(26, 0)).empty());
    // A result other than 0 takes the text after the fixed part as its message, and the client
    // stays Connected so that it can try again.
    auto refused = one<LoginResult>(1, P().u8(3).u16(0).fixed("", 24).cstr("Banned").bytes());
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "Banned");
    EXPECT_EQ(client.state, ConnState::Connected);

    // After an accepted login a failure is held back, logged once, and yields nothing.
    run(1, P().u8(0).u16(0).fixed("", 24).bytes());
    EXPECT_TRUE(run(1, P().u8(1).u16(0).fixed("", 24).cstr("stale").bytes()).empty());
    EXPECT_TRUE(run(1, P().u8(1).u16(0).fixed("", 24).cstr("stale").bytes()).empty());
    size_t suppressing = 0;
    // Each comparison adds 0 or 1, which counts the matching lines: two refusals were sent, but
    // only the first is logged.
    for (const auto& l : net.log) suppressing += l.find("Suppressing stale SC_Login") != std::string::npos;
    EXPECT_EQ(suppressing, 1u);
    ASSERT_TRUE(client.pending_login_failure);
    // The text is kept because the login watchdog reports it later if the zone stays silent.
    EXPECT_EQ(client.pending_login_failure->second, "stale");
    // The zone answering discards it.
    run(7, {});
    EXPECT_FALSE(client.pending_login_failure);
    EXPECT_TRUE(net.logged_containing("[NET] SC_PatchInfo arrived "));
    // Packet 7 counts as an answer from the zone just as an asset list does, so the watchdog stops
    // waiting.
    EXPECT_TRUE(client.asset_info_seen);
}

TEST_F(DispatchTest, ArenaEntryChatMessagesAndCharts) {
    client.arena_join_pending = true;
    // Entering an arena both changes the state and ends the pending join.
    one<ArenaEntered>(4, Bytes{1, 2});
    EXPECT_EQ(client.state, ConnState::InZone);
    EXPECT_FALSE(client.arena_join_pending);

    auto chat = one<Chat>(35, P().u8(2).u8(0).cstr("Bob").cstr("hi").bytes());
    EXPECT_EQ(chat.chat_type, 2);
    EXPECT_EQ(chat.from, "Bob");
    EXPECT_EQ(chat.message, "hi");
    // A sender without its NUL leaves nothing for the message, yet the chat event still comes.
    EXPECT_EQ(one<Chat>(35, P().u8(1).u8(4).text("NoEnd").bytes()).message, "");
    EXPECT_TRUE(run(35, Bytes{1}).empty());

    // The byte and the timer are there but no text follows, so nothing is reported.
    EXPECT_TRUE(run(5, P().u8(1).u32(5).bytes()).empty());
    auto msg = one<ArenaMessage>(5, P().u8(3).u32(500).cstr("*1 go").bytes());
    EXPECT_EQ(msg.timer, 500u);
    EXPECT_EQ(msg.message, "*1 go");

    // Exactly the 1 + 128 bytes of the header: a chart without entries is still an event.
    EXPECT_TRUE(one<ScoreChart>(45, Bytes(129, 0)).entries.empty());
    P chart;
    chart.u8(2).fixed("cols", 128).cstr("Ann").cstr("Sq").zeros(2);
    // Each value is its own position, which shows where every field is read: deaths is the 8th and
    // zonestat begins at the 11th, so zonestat[11] is the 22nd. The 10th is negative to show that
    // play_seconds is signed.
    for (int i = 1; i <= 22; ++i) chart.i32(i == 10 ? -9 : i);
    chart.cstr("Cut");  // a second entry without room for its values
    auto score = one<ScoreChart>(45, chart.bytes());
    ASSERT_EQ(score.entries.size(), 1u);
    EXPECT_EQ(score.entries[0].alias, "Ann");
    EXPECT_EQ(score.entries[0].deaths, 8);
    EXPECT_EQ(score.entries[0].play_seconds, -9);
    EXPECT_EQ(score.entries[0].zonestat[11], 22);

    auto display = one<DisplayChart>(48, P().cstr("T").cstr("a|b").cstr("r1").cstr("").text("r2").bytes());
    EXPECT_EQ(display.columns, "a|b");
    // The empty row is left out, and the last row counts although it has no NUL.
    EXPECT_EQ(display.rows, (std::vector<std::string>{"r1", "r2"}));
    auto title_only = one<DisplayChart>(48, P().cstr("T").bytes());
    EXPECT_EQ(title_only.columns, "");
    EXPECT_TRUE(title_only.rows.empty());
    one<GameReset>(22, {});
}

TEST_F(DispatchTest, PlayerEnterAndUpdates) {
    P enter;
    // A record is three texts of 32 bytes, three ids and 5 more bytes, with byte 2, the opcode,
    // between records. The second text is the alias, and it is empty in this first record.
    enter.fixed("red", 32).fixed("", 32).fixed("sq", 32).u16(1).u16(2).u16(3).zeros(5).u8(2);
    enter.fixed("blue", 32).fixed("Ann", 32).fixed("", 32).u16(7).u16(8).u16(9).zeros(5);
    auto events = run(2, enter.bytes());
    ASSERT_EQ(events.size(), 1u);  // the record with an empty alias yields nothing
    auto e = std::get<PlayerEnter>(events[0]);
    EXPECT_EQ(e.alias, "Ann");
    EXPECT_EQ(e.team_name, "blue");
    EXPECT_EQ(e.player_id, 7);
    EXPECT_EQ(e.team_id, 9);

    P update;
    // The fields add up to 29 bytes, the least that is accepted; 28 yields nothing. Each value is
    // different, so a field read from the wrong place shows up.
    update.u8(2).i16(-3).u16(11).i32(-5).u16(7).i16(-1).i16(1).i16(2).i16(3).i16(4).i16(5).i16(6).u8(200).u16(9).u8(0);
    Bytes fixed_part = update.bytes();
    ASSERT_EQ(fixed_part.size(), 29u);
    auto u = one<PlayerUpdate>(27, fixed_part);
    EXPECT_TRUE(u.cloaked);
    EXPECT_EQ(u.item_id, -3);
    EXPECT_EQ(u.tick_update, -5);
    EXPECT_EQ(u.health, -1);
    EXPECT_EQ(u.position_z, 6);
    EXPECT_EQ(u.yaw, 200);
    EXPECT_TRUE(u.active_equip.empty());
    // Whatever follows the fixed part is a list of equipment ids. The 0 in the middle is an unused
    // entry and is skipped without ending the list.
    Bytes with_equip = P().text(std::string(fixed_part.begin(), fixed_part.end())).u16(5).u16(0).u16(7).bytes();
    EXPECT_EQ(one<PlayerUpdate>(27, with_equip).active_equip, (std::vector<uint16_t>{5, 7}));
    EXPECT_TRUE(run(27, Bytes(28, 0)).empty());
    EXPECT_EQ(one<PlayerLeave>(3, Bytes{0x34, 0x12}).player_id, 0x1234);
}

TEST_F(DispatchTest, PlayerTeamUpdateForms) {
    // The player id lies in bytes 11 and 12 counted from 0 and decides between the two forms, so
    // 12 bytes are too few to choose one.
    EXPECT_TRUE(run(40, Bytes(12, 0)).empty());
    EXPECT_TRUE(net.logged("[NET] SC_PlayerTeamUpdate too short: 12 bytes"));
    EXPECT_TRUE(run(40, Bytes(20, 0)).empty());  // player form needs 31

    // The fixed part of the player form is 31 bytes, and the last two bytes are one equipment id,
    // 33 in all as the log line says.
    Bytes player = P().u8(0).i16(50).i16(3).i16(-1).i32(99).u16(12).i16(80).zeros(12).u8(4).u16(5).u8(0).u16(6).bytes();
    auto t = one<PlayerTeamUpdate>(40, player);
    EXPECT_EQ(t.energy, 50);
    EXPECT_EQ(t.vehicle_id, -1);
    EXPECT_EQ(t.player_id, 12);
    EXPECT_EQ(t.active_equip, (std::vector<uint16_t>{6}));
    EXPECT_TRUE(net.logged_containing("[NET] SC_PlayerTeamUpdate raw (33B): [00, 32, 00, 03"));

    // The id 0xFFFF marks the computer form. The full payload is 30 bytes and is then cut to the
    // wanted size, so one builder serves all lengths.
    auto computer = [](int16_t item, size_t size) {
        P p;
        p.u8(0).i16(0).i16(item).i16(77).i32(1234).u16(0xFFFF).i16(60).i16(2).i16(10).i16(20).i16(30).zeros(6).u8(90);
        Bytes b = p.bytes();
        b.resize(size);
        return b;
    };
    // At 22 bytes the second byte of z is missing, so z reads as 0, and the angle in the last byte
    // is absent rather than 0.
    auto short_form = run(40, computer(3, 22));
    ASSERT_EQ(short_form.size(), 1u);
    auto state = std::get<ComputerStateUpdate>(short_form[0]);
    EXPECT_EQ(state.position_x, 10);
    EXPECT_EQ(state.position_y, 20);
    EXPECT_EQ(state.position_z, 0);
    EXPECT_FALSE(state.fire_angle);
    EXPECT_EQ(run(40, computer(0, 23)).size(), 1u);
    // With the angle present and item 3, the packet gives a second event for the shot, queued
    // after the state update.
    auto full = run(40, computer(3, 30));
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(std::get<ComputerStateUpdate>(full[0]).fire_angle, 90);
    auto fire = std::get<ComputerFire>(full[1]);
    EXPECT_EQ(fire.fire_angle, 90);
    EXPECT_EQ(fire.item_id, 3);
    EXPECT_EQ(fire.tick_update, 1234);
    EXPECT_EQ(fire.position_z, 30);
}

TEST_F(DispatchTest, VehiclesBindingsDeathsAndCrowns) {
    P v;
    // The byte 10 is the length of what follows, five 2-byte values, and here it is what tells a
    // car from a spectator with 4.
    v.u16(1).u16(2).i16(-1).u8(10).i16(100).i16(5).i16(6).i16(7).i16(8).u8(0);  // car + trailing byte
    v.u8(37);
    // The length byte still says how far to step, so the record behind an unknown one is read from
    // the right place.
    v.u16(3).u16(4).i16(0).u8(6).zeros(6);  // unknown length: skipped
    v.u16(5).u16(6).i16(9).u8(4).i16(11).i16(12);  // spectator
    auto vehicles = one<VehiclesUpdate>(37, v.bytes()).vehicles;
    ASSERT_EQ(vehicles.size(), 2u);
    EXPECT_EQ(vehicles[0].kind, VehicleKind::Car);
    EXPECT_EQ(vehicles[0].yaw, 8);
    EXPECT_EQ(vehicles[1].kind, VehicleKind::Spectator);
    EXPECT_EQ(vehicles[1].pos_y, 12);

    EXPECT_FALSE(one<BindVehicle>(11, Bytes(6, 0)).is_spectator_vehicle);
    // Only exactly 10 bytes mean a spectator vehicle; the shorter and the longer payload do not.
    EXPECT_TRUE(one<BindVehicle>(11, Bytes(10, 0)).is_spectator_vehicle);
    EXPECT_FALSE(one<BindVehicle>(11, Bytes(11, 0)).is_spectator_vehicle);

    // These 21 bytes end before z and yaw, which then read as 0. The three bytes added below
    // supply them: 10 00 is 16, and yaw is the single byte 0x21.
    Bytes death = P().u8(1).u16(2).u16(3).u32(0x00050007).i16(10).i16(11).i16(12).i16(13).i16(14).i16(15).bytes();
    auto d = one<VehicleDeath>(15, death);
    EXPECT_EQ(d.killer_id, 0x00050007u);
    EXPECT_EQ(d.pos_z, 0);
    EXPECT_EQ(d.yaw, 0);
    death.insert(death.end(), {0x10, 0x00, 0x21});
    d = one<VehicleDeath>(15, death);
    EXPECT_EQ(d.pos_z, 16);
    EXPECT_EQ(d.yaw, 0x21);

    auto crowns = one<SetCrowns>(30, Bytes{1, 0});
    EXPECT_TRUE(crowns.crown);
    // The single byte behind the flag is half an id and is ignored.
    EXPECT_TRUE(crowns.player_ids.empty());
    EXPECT_EQ(one<SetCrowns>(30, Bytes{0, 0xFF, 0xFF, 2, 0}).player_ids, (std::vector<int16_t>{-1, 2}));
    EXPECT_TRUE(run(30, {}).empty());

    // The packet needs 1 + 6 * 2 = 13 bytes, so 12 fail and leave only a log line.
    EXPECT_TRUE(run(41, Bytes(12, 0)).empty());
    EXPECT_TRUE(net.logged("[NET] SC_Projectile deserialize FAILED: failed to fill whole buffer (payload len=12)"));
    auto shot = one<Projectile>(41, P().u8(9).i16(1).i16(2).i16(3).u16(4).i16(-5).zeros(2).bytes());
    EXPECT_EQ(shot.projectile_id, -5);
    EXPECT_EQ(shot.player_id, 4);
}

TEST_F(DispatchTest, PlayerStateInventoryAndSkills) {
    // Three slots are announced but none follow; the state is still reported, with an empty
    // inventory.
    auto small = run(13, P().i32(10).zeros(2).u16(3).bytes());
    ASSERT_EQ(small.size(), 1u);
    EXPECT_TRUE(std::get<PlayerState>(small[0]).inventory.empty());

    P many;
    many.i32(-7).zeros(2).u16(150);
    for (int i = 0; i < 150; ++i) many.u16(uint16_t(i % 3 == 0 ? 0 : i)).i16(-1);
    auto state = std::get<PlayerState>(run(18, many.bytes())[0]);
    EXPECT_EQ(state.cash, -7);
    // Of the 100 slots read, 0 to 99, the 34 whose number divides by 3 have item id 0 and are
    // skipped, leaving 66.
    EXPECT_EQ(state.inventory.size(), 66u);  // 100 slots read, every third skipped
    EXPECT_EQ(state.inventory[0], (std::pair<uint16_t, int32_t>{1, -1}));

    Bytes full(520, 0);
    store_u32_le(&full[498], 1000);
    store_u32_le(&full[502], 300);
    full[508] = 10;
    auto events = run(13, full);
    ASSERT_EQ(events.size(), 1u);  // all skill values 0: no Skills
    EXPECT_EQ(std::get<PlayerState>(events[0]).experience, 1000);
    // The skill values start at offset 510 and take 2 bytes each, so offset 518 is the fifth. The
    // zeros between them are dropped, and a single value other than 0 is enough to add a Skills
    // event.
    full[510] = 4;
    full[518] = 9;
    events = run(13, full);
    ASSERT_EQ(events.size(), 2u);
    auto skills = std::get<Skills>(events[1]);
    EXPECT_EQ(skills.skill_ids, (std::vector<uint16_t>{4, 9}));
    EXPECT_EQ(skills.experience_remaining, 300);
    full.resize(700, 0);
    store_u16_le(&full[508], 300);
    // The last value that fits: (700 - 510) / 2 = 95 values, and the 95th starts at 510 + 2 * 94 =
    // 698.
    full[698] = 5;  // k = 300 allows 100 values; the payload holds 95 of them
    events = run(13, full);
    EXPECT_EQ(std::get<Skills>(events[1]).skill_ids.back(), 5);

    // A negative number before the ids gives an empty list. In the next check the number is 3 but
    // only two ids follow, and both are kept: unlike in packet 13, a 0 stays in the list.
    EXPECT_TRUE(one<Skills>(19, P().i32(1).i32(2).zeros(2).i16(-2).u16(5).bytes()).skill_ids.empty());
    EXPECT_EQ(one<Skills>(19, P().i32(1).i32(2).zeros(2).i16(3).u16(0).u16(6).bytes()).skill_ids,
              (std::vector<uint16_t>{0, 6}));
}

TEST_F(DispatchTest, FlagsBannersAndSmallItems) {
    // A single 10-byte record with id 0xFFFF means that all flags are off. The same bytes twice
    // are two ordinary records with id 65535, so the special meaning holds only for a record on
    // its own.
    auto reset = one<FlagUpdate>(26, Bytes(10, 0xFF));
    EXPECT_TRUE(reset.disable_all);
    EXPECT_TRUE(reset.flags.empty());
    auto two = one<FlagUpdate>(26, Bytes(20, 0xFF));
    EXPECT_FALSE(two.disable_all);
    ASSERT_EQ(two.flags.size(), 2u);
    EXPECT_EQ(two.flags[0].flag_id, 65535);
    EXPECT_TRUE(run(26, Bytes(9, 0)).empty());

    // Banner data is cut to 432 bytes. With only the player id present the event still comes, with
    // no data.
    EXPECT_EQ(one<BannerData>(6, Bytes(500, 3)).banner_data.size(), 432u);
    EXPECT_TRUE(one<BannerData>(6, Bytes{1, 0}).banner_data.empty());
    EXPECT_TRUE(net.logged("[NET] SC_SendBanner from player_id=1 (0 bytes)"));
    EXPECT_TRUE(run(6, Bytes{1}).empty());
    EXPECT_TRUE(net.logged("[NET] SC_SendBanner deserialize failed: failed to fill whole buffer"));
    EXPECT_EQ(one<BannerInfo>(50, Bytes(440, 1)).banner_data.size(), 432u);

    EXPECT_TRUE(run(21, {}).empty());
    EXPECT_TRUE(one<ShopFinished>(21, Bytes{5}).success);
    EXPECT_TRUE(one<ItemsUpdate>(16, Bytes(9, 0)).items.empty());
    // Two 5-byte records with byte 25, the opcode, between them.
    EXPECT_EQ(one<LioUpdate>(25, P().u8(1).i32(-4).u8(25).u8(0).i32(5).bytes()).updates.size(), 2u);
    auto used = one<ItemUsed>(24, P().u8(0).u32(3).u32(4).zeros(4).i16(5).i16(6).i16(7).u8(8).u8(0).bytes());
    EXPECT_EQ(used.target_vehicle, 4u);
    EXPECT_EQ(used.yaw, 8);
    // A carrier of -1 has to stay negative, so the field is read as signed and not as 65535.
    auto ball = one<BallState>(9, P().u8(2).zeros(6).i16(1).i16(2).i16(3).i16(4).i16(5).i16(6).i16(-1).u32(0).bytes());
    EXPECT_EQ(ball.carrier_player_id, -1);
}

}  // namespace
}  // namespace morvask::net
