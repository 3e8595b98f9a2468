#pragma once
// The player's actions as game packets: one send operation per client packet. Each takes
// the client (its lock held by the caller) and answers the error of the layer it sends
// through ("No socket" without a connection). Everything goes reliably on stream 0 except
// the two position updates, which go as single datagrams.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"
#include "net/client/net_client.h"
#include "net/protocol/game_packets.h"

namespace morvask::net {

// The server clock estimate now (tick counter + clock offset), in both wire widths.
ServerTick current_server_tick(const NetClient& client);
// Whole milliseconds since connect_zone, truncated to u32; 0 before any connection.
uint32_t ball_time(const NetClient& client);

Result<void> send_login(NetClient& client, std::string_view username, std::string_view ticket);
Result<void> send_arena_join(NetClient& client, std::string_view arena_name);
Result<void> send_chat(NetClient& client, uint8_t chat_type, std::string_view message, std::string_view recipient,
                       uint8_t bong);
// Dropped with success outside a zone or while an arena join is pending. `update.tick` is
// filled in here.
Result<void> send_player_update(NetClient& client, PlayerUpdateRecord update);
Result<void> send_spectator_update(NetClient& client, int16_t position_x, int16_t position_y,
                                   int16_t player_spectating);

Result<void> send_set_banner(NetClient& client, ByteView banner);
Result<void> send_shop(NetClient& client, int16_t item_id, int32_t quantity);
Result<void> send_explosion(NetClient& client, int16_t x, int16_t y, int16_t z, uint16_t explosion_id);
Result<void> send_shop_skill(NetClient& client, int32_t skill_id);
Result<void> send_player_switch(NetClient& client, bool open, int16_t switch_id);
Result<void> send_player_flag(NetClient& client, bool pickup, int16_t flag_id, bool success);
Result<void> send_player_join(NetClient& client, int16_t vehicle_id);
Result<void> send_player_produce(NetClient& client, uint16_t computer_vehicle_id, uint16_t produce_item_index);
Result<void> send_player_pickup(NetClient& client, uint16_t item_drop_id, uint16_t quantity);
Result<void> send_vehicle_pickup(NetClient& client, uint16_t vehicle_id);
Result<void> send_chart_request(NetClient& client, uint8_t chart_type, std::string_view options);
Result<void> send_banner_to(NetClient& client, uint16_t target_player_id, ByteView banner);
Result<void> send_damage_event(NetClient& client, int16_t x, int16_t y, int16_t z, uint16_t damage_id);
Result<void> send_frames(NetClient& client, int32_t frames);
Result<void> send_ball_pickup(NetClient& client, uint8_t ball_id);
Result<void> send_environment(NetClient& client, ByteView data);
Result<void> send_item_expired(NetClient& client, uint16_t item_id);
Result<void> send_player_portal(NetClient& client, int16_t portal_id);
Result<void> send_allow_spectator(NetClient& client, bool allow, int32_t player_id);
Result<void> send_request_spectator(NetClient& client, uint16_t player_id);

}  // namespace morvask::net
