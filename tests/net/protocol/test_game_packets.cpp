/*
 * Pins the exact bytes that the game packet encoders produce. The tests feed fixed values to an
 * encoder and compare the size and chosen byte ranges with literals, so a moved, resized or
 * reordered field fails here. Numbers wider than a byte are little-endian, with negatives in two's
 * complement. Text and binary fields of fixed size are cut when too long and filled with zeros
 * when too short, and whether the last byte is kept for a terminator differs from field to field.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/protocol/game_packets.h"

namespace morvask::net {
namespace {

// Copies the bytes from "from" up to but not including "to". There is no bounds check, so tests
// assert the packet's size first where it could be wrong.
Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// The user name field is 32 bytes from offset 8 and keeps its last byte zero, so 40 letters are
// cut to 31. An equal field follows at 40, then the 64-byte ticket at 72, and the three nonces
// stand at 140, 144 and 148.
TEST(GamePackets, LoginCutsUserNameAndTicket) {
    LoginNonces nonces;
    nonces.values[0] = 0x11111111;
    nonces.values[1] = 0x22222222;
    nonces.values[2] = 0x33333333;
    std::string user(40, 'u');
    Bytes p = encode_login(user, "", nonces);
    ASSERT_EQ(p.size(), 156u);
    EXPECT_EQ(slice(p, 0, 8), (Bytes{1, 0, 155, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slice(p, 8, 39), Bytes(31, 'u'));
    EXPECT_EQ(p[39], 0);
    EXPECT_EQ(slice(p, 40, 136), Bytes(96, 0));  // empty second field and empty ticket
    EXPECT_EQ(slice(p, 136, 140), Bytes(4, 0));
    EXPECT_EQ(load_u32_le(&p[140]), 0x11111111u);
    EXPECT_EQ(load_u32_le(&p[144]), 0x22222222u);
    EXPECT_EQ(load_u32_le(&p[148]), 0x33333333u);
    EXPECT_EQ(slice(p, 152, 156), Bytes(4, 0));

    // The ticket also reserves its last byte: of 70 letters 63 are kept, and byte 135 stays zero.
    Bytes with_ticket = encode_login("ab", std::string(70, 't'), nonces);
    EXPECT_EQ(slice(with_ticket, 72, 135), Bytes(63, 't'));
    EXPECT_EQ(with_ticket[135], 0);
}

// The results match 10001 + raw % 4294957294, which keeps a nonce between 10001 and 4294967294.
// The largest raw value, 4294967295, leaves a remainder of 10001 and so gives 20002.
TEST(GamePackets, LoginNonceRange) {
    EXPECT_EQ(login_nonce_from(0), 10001u);
    EXPECT_EQ(login_nonce_from(4294957293u), 4294967294u);
    EXPECT_EQ(login_nonce_from(4294957294u), 10001u);
    EXPECT_EQ(login_nonce_from(0xFFFFFFFFu), 10001u + 10001u);
}

// The name has 16 bytes from offset 14, the last always zero, so 20 letters are cut to 15. The
// second argument sits little-endian at offset 6.
TEST(GamePackets, ArenaJoinNameField) {
    Bytes p = encode_arena_join("abc", 0xA1B2C3D4u);
    ASSERT_EQ(p.size(), 30u);
    EXPECT_EQ(slice(p, 0, 14), (Bytes{37, 0, 0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 0x80, 0x07, 0x38, 0x04}));
    EXPECT_EQ(slice(p, 14, 17), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(slice(p, 17, 30), Bytes(13, 0));
    Bytes long_name = encode_arena_join(std::string(20, 'x'), 0);
    EXPECT_EQ(slice(long_name, 14, 29), Bytes(15, 'x'));
    EXPECT_EQ(long_name[29], 0);
}

// The packet has two sizes: 33 bytes with no active equipment set, and 49 when the eight 16-bit
// slots (16 bytes) are added at the end.
TEST(GamePackets, PlayerUpdateSizesAndLayout) {
    PlayerUpdateRecord u;
    u.energy = -2;
    u.item_id = 7;
    u.health = 60;
    u.velocity_x = 1; u.velocity_y = -1; u.velocity_z = 2;
    u.position_x = 100; u.position_y = 200; u.position_z = 3;
    u.yaw = 9;
    u.direction = 0x0102;
    // Only the low part of the 64-bit time reaches the packet: 0x7788 at offset 5 and 0x55667788
    // at offset 11.
    u.tick = server_tick_from(0x1122334455667788ull);
    Bytes p = encode_player_update(u);
    ASSERT_EQ(p.size(), 33u);
    EXPECT_EQ(slice(p, 0, 11), (Bytes{28, 0xFE, 0xFF, 0, 0, 0x88, 0x77, 0, 0, 7, 0}));
    EXPECT_EQ(load_u32_le(&p[11]), 0x55667788u);
    EXPECT_EQ(slice(p, 15, 33), (Bytes{60, 0, 1, 0, 0xFF, 0xFF, 2, 0, 100, 0, 200, 0, 3, 0, 9, 0x02, 0x01, 0x49}));
    // The last slot has two different bytes, so the check on bytes 47 and 48 proves both its place
    // at the end and its byte order.
    u.active_equip = {1, 2, 3, 4, 5, 6, 7, 0x0809};
    Bytes full = encode_player_update(u);
    ASSERT_EQ(full.size(), 49u);
    EXPECT_EQ(slice(full, 47, 49), (Bytes{0x09, 0x08}));
}

// This shares the type byte 28 and the tick places (offsets 5 and 11) with the player update, but
// ends after three 16-bit values, at 21 bytes; -6 becomes 0xFA, 0xFF.
TEST(GamePackets, SpectatorUpdateLayout) {
    Bytes p = encode_spectator_update(server_tick_from(0xAABBCCDDull), 5, -6, 7);
    EXPECT_EQ(p, (Bytes{28, 0, 0, 0, 0, 0xDD, 0xCC, 0, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 5, 0, 0xFA, 0xFF, 7, 0}));
}

// A banner is always 432 bytes on the wire. After the type byte that makes 433, and with a 16-bit
// id in front 435, so ten bytes of banner are followed by 422 zeros.
TEST(GamePackets, BannersAndChartOptionsAreCutAndPadded) {
    Bytes big(500, 0xAB);
    Bytes set = encode_set_banner(big);
    ASSERT_EQ(set.size(), 433u);
    EXPECT_EQ(slice(set, 1, 433), Bytes(432, 0xAB));
    Bytes small = encode_banner_to(0x0102, Bytes(10, 1));
    ASSERT_EQ(small.size(), 435u);
    EXPECT_EQ(slice(small, 0, 3), (Bytes{19, 0x02, 0x01}));
    EXPECT_EQ(slice(small, 13, 435), Bytes(422, 0));
    // Chart options may fill all 64 bytes with no terminator, unlike the login and arena names.
    Bytes chart = encode_chart_request(2, std::string(64, 'o'));
    ASSERT_EQ(chart.size(), 66u);
    EXPECT_EQ(slice(chart, 2, 66), Bytes(64, 'o'));
    EXPECT_EQ(slice(encode_chart_request(2, ""), 2, 66), Bytes(64, 0));
}

// In chat both the name and the message end in a zero byte, so an empty name still takes one byte
// before the message.
TEST(GamePackets, ChatAndFileRequests) {
    EXPECT_EQ(encode_chat(1, 0, "", "hi"), (Bytes{24, 1, 0, 0, 'h', 'i', 0}));
    EXPECT_EQ(encode_chat(2, 3, "bo", "x"), (Bytes{24, 2, 3, 'b', 'o', 0, 'x', 0}));
    EXPECT_EQ(encode_file_request("a.cfg"), (Bytes{11, 0, 0, 0, 0, 'a', '.', 'c', 'f', 'g', 0}));
    std::string long_name(40, 'n');
    // Each name in a batch takes 33 bytes, its own type byte 30 and a 32-byte field, so two names
    // make 66. A name of 40 letters fills the field completely, with no zero at the end.
    Bytes batch = encode_file_batch_request({"a", long_name});
    ASSERT_EQ(batch.size(), 66u);
    EXPECT_EQ(batch[0], 30);
    EXPECT_EQ(batch[1], 'a');
    EXPECT_EQ(slice(batch, 2, 33), Bytes(31, 0));
    EXPECT_EQ(batch[33], 30);
    EXPECT_EQ(slice(batch, 34, 66), Bytes(32, 'n'));
}

TEST(GamePackets, ShortPacketLayouts) {
    struct Case { const char* name; Bytes got, want; };
    // Only these fields are set; the others keep their defaults and appear as the run of zeros in
    // the last row.
    BallDrop drop;
    drop.scoring = true;
    drop.ball_id = 2;
    drop.player_id = 0x0304;
    drop.ball_friction = -1;
    drop.ball_time = 0x01020304;
    Case cases[] = {
        {"shop", encode_shop(-1, -5), {5, 0xFF, 0xFF, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}},
        {"explosion", encode_explosion(1, 2, 3, 4), {6, 1, 0, 2, 0, 3, 0, 4, 0}},
        {"shop skill", encode_shop_skill(0x01020304), {7, 4, 3, 2, 1}},
        {"switch", encode_player_switch(true, -2), {8, 1, 0xFE, 0xFF}},
        {"flag", encode_player_flag(false, 3, true), {9, 0, 3, 0, 1}},
        {"join", encode_player_join(-1), {10, 0xFF, 0xFF}},
        {"produce", encode_player_produce(1, 2), {13, 1, 0, 2, 0}},
        {"pickup", encode_player_pickup(1, 2), {14, 1, 0, 2, 0}},
        {"vehicle pickup", encode_vehicle_pickup(0x0102), {16, 2, 1}},
        {"damage", encode_damage_event(1, 2, 3, 4), {20, 1, 0, 2, 0, 3, 0, 4, 0}},
        {"frames", encode_frames(60), {21, 60, 0, 0, 0}},
        {"ball pickup", encode_ball_pickup(3, 0), {26, 3, 0, 0, 0, 0, 0}},
        {"environment", encode_environment(Bytes{9, 8}), {31, 2, 0, 9, 8}},
        {"item expired", encode_item_expired(5), {32, 5, 0}},
        {"portal", encode_player_portal(-3), {34, 0xFD, 0xFF}},
        {"allow spectator", encode_allow_spectator(true, 7), {42, 1, 7, 0, 0, 0}},
        {"request spectator", encode_request_spectator(9), {43, 9, 0, 0, 0, 0, 0}},
        {"use item", encode_player_use_item(1, 2, 3, 4, 5), {15, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0}},
        {"drop", encode_player_drop(1, 2, 3, 4), {23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 4, 0}},
        {"death", encode_player_death(1, 2, 3, 4, 5), {33, 1, 2, 0, 0, 0, 0, 0, 3, 0, 4, 0, 5, 0, 0, 0}},
        {"ball drop", encode_ball_drop(drop),
         {27, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0xFF, 0xFF, 4, 3, 2, 1}},
    };
    // The row's name is printed on failure, since all the layouts share this one check.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace morvask::net
