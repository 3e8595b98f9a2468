#pragma once
// Game packets the client sends: opcode byte first, multi-byte fields little-endian, fixed
// text fields zero-padded with at most N-1 text bytes, byte fields cut and zero-padded.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_io.h"

namespace morvask::net {

namespace client_opcode {
inline constexpr uint8_t kLogin = 1;
inline constexpr uint8_t kSetBanner = 2;
inline constexpr uint8_t kShop = 5;
inline constexpr uint8_t kExplosion = 6;
inline constexpr uint8_t kShopSkill = 7;
inline constexpr uint8_t kPlayerSwitch = 8;
inline constexpr uint8_t kPlayerFlag = 9;
inline constexpr uint8_t kPlayerJoin = 10;
inline constexpr uint8_t kFileRequest = 11;
inline constexpr uint8_t kReady = 12;
inline constexpr uint8_t kPlayerProduce = 13;
inline constexpr uint8_t kPlayerPickup = 14;
inline constexpr uint8_t kPlayerUseItem = 15;
inline constexpr uint8_t kVehiclePickup = 16;
inline constexpr uint8_t kChartRequest = 17;
inline constexpr uint8_t kBannerTo = 19;
inline constexpr uint8_t kDamageEvent = 20;
inline constexpr uint8_t kFrames = 21;
inline constexpr uint8_t kPlayerDrop = 23;
inline constexpr uint8_t kChat = 24;
inline constexpr uint8_t kBallPickup = 26;
inline constexpr uint8_t kBallDrop = 27;
inline constexpr uint8_t kPlayerUpdate = 28;
inline constexpr uint8_t kFileBatchRequest = 30;
inline constexpr uint8_t kEnvironment = 31;
inline constexpr uint8_t kItemExpired = 32;
inline constexpr uint8_t kPlayerDeath = 33;
inline constexpr uint8_t kPlayerPortal = 34;
inline constexpr uint8_t kArenaJoin = 37;
inline constexpr uint8_t kAllowSpectator = 42;
inline constexpr uint8_t kRequestSpectator = 43;
}  // namespace client_opcode

inline constexpr size_t kLoginSize = 156;
inline constexpr size_t kArenaJoinSize = 30;
inline constexpr size_t kBannerSize = 432;
inline constexpr size_t kChartOptionsSize = 64;
inline constexpr size_t kPlayerUpdateBaseSize = 33;
inline constexpr size_t kSpectatorUpdateSize = 21;
inline constexpr size_t kFileNameFieldSize = 32;

// The server clock estimate a position update is stamped with, in both wire widths.
struct ServerTick {
    uint32_t low32 = 0;
    uint16_t low16 = 0;
};
ServerTick server_tick_from(uint64_t server_clock_ms);

// The front end's player update, as sent and as resent by the stall heartbeat.
struct PlayerUpdateRecord {
    int16_t energy = 0;
    int16_t item_id = 0;
    int16_t health = 0;
    int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    uint8_t yaw = 0;
    uint16_t direction = 0;
    std::vector<uint16_t> active_equip;
    ServerTick tick;
};

// The three random values of a login; each lies in 10001..4294967294.
struct LoginNonces {
    uint32_t values[3] = {10001, 10001, 10001};
};
uint32_t login_nonce_from(uint32_t random);

Bytes encode_login(std::string_view username, std::string_view ticket, const LoginNonces& nonces);
Bytes encode_ready();
Bytes encode_arena_join(std::string_view arena_name, uint32_t asset_checksum);
Bytes encode_player_update(const PlayerUpdateRecord& update);
Bytes encode_spectator_update(ServerTick tick, int16_t position_x, int16_t position_y, int16_t player_spectating);
Bytes encode_chat(uint8_t chat_type, uint8_t bong, std::string_view recipient, std::string_view message);
Bytes encode_file_request(std::string_view name);
Bytes encode_file_batch_request(const std::vector<std::string>& names);

Bytes encode_set_banner(ByteView banner);
Bytes encode_shop(int16_t item_id, int32_t quantity);
Bytes encode_explosion(int16_t x, int16_t y, int16_t z, uint16_t explosion_id);
Bytes encode_shop_skill(int32_t skill_id);
Bytes encode_player_switch(bool open, int16_t switch_id);
Bytes encode_player_flag(bool pickup, int16_t flag_id, bool success);
Bytes encode_player_join(int16_t vehicle_id);
Bytes encode_player_produce(uint16_t computer_vehicle_id, uint16_t produce_item_index);
Bytes encode_player_pickup(uint16_t item_drop_id, uint16_t quantity);
Bytes encode_vehicle_pickup(uint16_t vehicle_id);
Bytes encode_chart_request(uint8_t chart_type, std::string_view options);
Bytes encode_banner_to(uint16_t target_player_id, ByteView banner);
Bytes encode_damage_event(int16_t x, int16_t y, int16_t z, uint16_t damage_id);
Bytes encode_frames(int32_t frames);
Bytes encode_ball_pickup(uint8_t ball_id, uint32_t ball_time);
Bytes encode_environment(ByteView data);
Bytes encode_item_expired(uint16_t item_id);
Bytes encode_player_portal(int16_t portal_id);
Bytes encode_allow_spectator(bool allow, int32_t player_id);
Bytes encode_request_spectator(uint16_t player_id);

struct BallDrop {
    bool scoring = false;
    uint8_t ball_id = 0;
    int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
    int16_t drop_x = 0, drop_y = 0, drop_z = 0;
    uint16_t player_id = 0;
    int16_t ball_friction = 0;
    uint32_t ball_time = 0;
};
Bytes encode_ball_drop(const BallDrop& drop);
Bytes encode_player_drop(int16_t drop_x, int16_t drop_y, uint16_t item_id, uint16_t quantity);
Bytes encode_player_death(uint8_t kill_type, uint32_t killer_player_id, uint16_t killed_vehicle_id, int16_t death_x,
                          int16_t death_y);
Bytes encode_player_use_item(uint32_t target_vehicle, int16_t item_id, int16_t use_x, int16_t use_y, uint8_t yaw);

}  // namespace morvask::net
