#include "net/protocol/game_packets.h"

#include <algorithm>

namespace morvask::net {

namespace {

ByteWriter start(uint8_t opcode, size_t size) {
    ByteWriter w;
    w.reserve(size);
    w.u8(opcode);
    return w;
}

// A text field of `width` bytes: at most width-1 text bytes, then zeros.
void fixed_text(ByteWriter& w, std::string_view text, size_t width) {
    size_t n = std::min(text.size(), width - 1);
    w.append(text.substr(0, n));
    w.zeros(width - n);
}

// A byte field of `width` bytes: cut to the width, zero-padded.
void fixed_bytes(ByteWriter& w, ByteView data, size_t width) {
    size_t n = std::min(data.size(), width);
    w.append(data.first(n));
    w.zeros(width - n);
}

ByteView view_of(std::string_view text) {
    return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

ServerTick server_tick_from(uint64_t server_clock_ms) {
    return ServerTick{static_cast<uint32_t>(server_clock_ms), static_cast<uint16_t>(server_clock_ms)};
}

uint32_t login_nonce_from(uint32_t random) { return 10001u + (random % 4294957294u); }

Bytes encode_login(std::string_view username, std::string_view ticket, const LoginNonces& nonces) {
    ByteWriter w = start(client_opcode::kLogin, kLoginSize);
    w.u8(0);
    w.u16_le(155);
    w.u32_le(0);
    fixed_text(w, username, 32);
    w.zeros(32);
    fixed_text(w, ticket, 64);
    w.u32_le(0);
    for (uint32_t value : nonces.values) w.u32_le(value);
    w.u32_le(0);
    return w.take();
}

Bytes encode_ready() { return Bytes{client_opcode::kReady}; }

Bytes encode_arena_join(std::string_view arena_name, uint32_t asset_checksum) {
    ByteWriter w = start(client_opcode::kArenaJoin, kArenaJoinSize);
    w.u8(0);
    w.u32_le(0);
    w.u32_le(asset_checksum);
    w.u16_le(1920);
    w.u16_le(1080);
    fixed_text(w, arena_name, 16);
    return w.take();
}

Bytes encode_player_update(const PlayerUpdateRecord& u) {
    ByteWriter w = start(client_opcode::kPlayerUpdate, kPlayerUpdateBaseSize + 2 * u.active_equip.size());
    w.i16_le(u.energy);
    w.u16_le(0);
    w.u16_le(u.tick.low16);
    w.u16_le(0);
    w.i16_le(u.item_id);
    w.u32_le(u.tick.low32);
    w.i16_le(u.health);
    w.i16_le(u.velocity_x);
    w.i16_le(u.velocity_y);
    w.i16_le(u.velocity_z);
    w.i16_le(u.position_x);
    w.i16_le(u.position_y);
    w.i16_le(u.position_z);
    w.u8(u.yaw);
    w.u16_le(u.direction);
    w.u8(0x49);
    for (uint16_t id : u.active_equip) w.u16_le(id);
    return w.take();
}

Bytes encode_spectator_update(ServerTick tick, int16_t position_x, int16_t position_y, int16_t player_spectating) {
    ByteWriter w = start(client_opcode::kPlayerUpdate, kSpectatorUpdateSize);
    w.i16_le(0);
    w.u16_le(0);
    w.u16_le(tick.low16);
    w.u16_le(0);
    w.i16_le(0);
    w.u32_le(tick.low32);
    w.i16_le(position_x);
    w.i16_le(position_y);
    w.i16_le(player_spectating);
    return w.take();
}

Bytes encode_chat(uint8_t chat_type, uint8_t bong, std::string_view recipient, std::string_view message) {
    ByteWriter w = start(client_opcode::kChat, 5 + recipient.size() + message.size());
    w.u8(chat_type);
    w.u8(bong);
    w.append(recipient);
    w.u8(0);
    w.append(message);
    w.u8(0);
    return w.take();
}

Bytes encode_file_request(std::string_view name) {
    ByteWriter w = start(client_opcode::kFileRequest, 6 + name.size());
    w.u32_le(0);
    w.append(name);
    w.u8(0);
    return w.take();
}

Bytes encode_file_batch_request(const std::vector<std::string>& names) {
    ByteWriter w = start(client_opcode::kFileBatchRequest, 33 * names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) w.u8(client_opcode::kFileBatchRequest);
        fixed_bytes(w, view_of(names[i]), kFileNameFieldSize);
    }
    return w.take();
}

Bytes encode_set_banner(ByteView banner) {
    ByteWriter w = start(client_opcode::kSetBanner, 1 + kBannerSize);
    fixed_bytes(w, banner, kBannerSize);
    return w.take();
}

Bytes encode_shop(int16_t item_id, int32_t quantity) {
    ByteWriter w = start(client_opcode::kShop, 9);
    w.i16_le(item_id);
    w.u16_le(0);
    w.i32_le(quantity);
    return w.take();
}

Bytes encode_explosion(int16_t x, int16_t y, int16_t z, uint16_t explosion_id) {
    ByteWriter w = start(client_opcode::kExplosion, 9);
    w.i16_le(x);
    w.i16_le(y);
    w.i16_le(z);
    w.u16_le(explosion_id);
    return w.take();
}

Bytes encode_shop_skill(int32_t skill_id) {
    ByteWriter w = start(client_opcode::kShopSkill, 5);
    w.i32_le(skill_id);
    return w.take();
}

Bytes encode_player_switch(bool open, int16_t switch_id) {
    ByteWriter w = start(client_opcode::kPlayerSwitch, 4);
    w.u8(open ? 1 : 0);
    w.i16_le(switch_id);
    return w.take();
}

Bytes encode_player_flag(bool pickup, int16_t flag_id, bool success) {
    ByteWriter w = start(client_opcode::kPlayerFlag, 5);
    w.u8(pickup ? 1 : 0);
    w.i16_le(flag_id);
    w.u8(success ? 1 : 0);
    return w.take();
}

Bytes encode_player_join(int16_t vehicle_id) {
    ByteWriter w = start(client_opcode::kPlayerJoin, 3);
    w.i16_le(vehicle_id);
    return w.take();
}

Bytes encode_player_produce(uint16_t computer_vehicle_id, uint16_t produce_item_index) {
    ByteWriter w = start(client_opcode::kPlayerProduce, 5);
    w.u16_le(computer_vehicle_id);
    w.u16_le(produce_item_index);
    return w.take();
}

Bytes encode_player_pickup(uint16_t item_drop_id, uint16_t quantity) {
    ByteWriter w = start(client_opcode::kPlayerPickup, 5);
    w.u16_le(item_drop_id);
    w.u16_le(quantity);
    return w.take();
}

Bytes encode_vehicle_pickup(uint16_t vehicle_id) {
    ByteWriter w = start(client_opcode::kVehiclePickup, 3);
    w.u16_le(vehicle_id);
    return w.take();
}

Bytes encode_chart_request(uint8_t chart_type, std::string_view options) {
    ByteWriter w = start(client_opcode::kChartRequest, 2 + kChartOptionsSize);
    w.u8(chart_type);
    fixed_bytes(w, view_of(options), kChartOptionsSize);
    return w.take();
}

Bytes encode_banner_to(uint16_t target_player_id, ByteView banner) {
    ByteWriter w = start(client_opcode::kBannerTo, 3 + kBannerSize);
    w.u16_le(target_player_id);
    fixed_bytes(w, banner, kBannerSize);
    return w.take();
}

Bytes encode_damage_event(int16_t x, int16_t y, int16_t z, uint16_t damage_id) {
    ByteWriter w = start(client_opcode::kDamageEvent, 9);
    w.i16_le(x);
    w.i16_le(y);
    w.i16_le(z);
    w.u16_le(damage_id);
    return w.take();
}

Bytes encode_frames(int32_t frames) {
    ByteWriter w = start(client_opcode::kFrames, 5);
    w.i32_le(frames);
    return w.take();
}

Bytes encode_ball_pickup(uint8_t ball_id, uint32_t ball_time) {
    ByteWriter w = start(client_opcode::kBallPickup, 7);
    w.u8(ball_id);
    w.u8(0);
    w.u32_le(ball_time);
    return w.take();
}

Bytes encode_environment(ByteView data) {
    ByteWriter w = start(client_opcode::kEnvironment, 3 + data.size());
    w.u16_le(static_cast<uint16_t>(data.size()));
    w.append(data);
    return w.take();
}

Bytes encode_item_expired(uint16_t item_id) {
    ByteWriter w = start(client_opcode::kItemExpired, 3);
    w.u16_le(item_id);
    return w.take();
}

Bytes encode_player_portal(int16_t portal_id) {
    ByteWriter w = start(client_opcode::kPlayerPortal, 3);
    w.i16_le(portal_id);
    return w.take();
}

Bytes encode_allow_spectator(bool allow, int32_t player_id) {
    ByteWriter w = start(client_opcode::kAllowSpectator, 6);
    w.u8(allow ? 1 : 0);
    w.i32_le(player_id);
    return w.take();
}

Bytes encode_request_spectator(uint16_t player_id) {
    ByteWriter w = start(client_opcode::kRequestSpectator, 7);
    w.u16_le(player_id);
    w.u32_le(0);
    return w.take();
}

Bytes encode_ball_drop(const BallDrop& d) {
    ByteWriter w = start(client_opcode::kBallDrop, 23);
    w.u8(d.scoring ? 1 : 0);
    w.u8(d.ball_id);
    w.i16_le(d.velocity_x);
    w.i16_le(d.velocity_y);
    w.i16_le(d.velocity_z);
    w.i16_le(d.drop_x);
    w.i16_le(d.drop_y);
    w.i16_le(d.drop_z);
    w.u16_le(d.player_id);
    w.i16_le(d.ball_friction);
    w.u32_le(d.ball_time);
    return w.take();
}

Bytes encode_player_drop(int16_t drop_x, int16_t drop_y, uint16_t item_id, uint16_t quantity) {
    ByteWriter w = start(client_opcode::kPlayerDrop, 21);
    w.zeros(10);
    w.i16_le(drop_x);
    w.i16_le(drop_y);
    w.u16_le(0);
    w.u16_le(item_id);
    w.u16_le(quantity);
    return w.take();
}

Bytes encode_player_death(uint8_t kill_type, uint32_t killer_player_id, uint16_t killed_vehicle_id, int16_t death_x,
                          int16_t death_y) {
    ByteWriter w = start(client_opcode::kPlayerDeath, 16);
    w.u8(kill_type);
    w.u32_le(killer_player_id);
    w.u16_le(0);
    w.u16_le(killed_vehicle_id);
    w.i16_le(death_x);
    w.i16_le(death_y);
    w.u16_le(0);
    return w.take();
}

Bytes encode_player_use_item(uint32_t target_vehicle, int16_t item_id, int16_t use_x, int16_t use_y, uint8_t yaw) {
    ByteWriter w = start(client_opcode::kPlayerUseItem, 17);
    w.u32_le(target_vehicle);
    w.u32_le(0);
    w.i16_le(item_id);
    w.i16_le(use_x);
    w.i16_le(use_y);
    w.u8(yaw);
    w.u8(0);
    return w.take();
}

}  // namespace morvask::net
