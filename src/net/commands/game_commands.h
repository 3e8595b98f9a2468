#pragma once
// The front end's handle on the game client: each function takes the NetState lock, runs
// one operation of the client (connect, disconnect, one step and drain, or one game packet
// built and sent) and releases the lock before it answers. A poisoned lock answers
// "poisoned lock: another task failed inside"; a failed operation answers the command's
// prefix ("Chat failed: ") and the operation's text ("No socket" before a connection).
//
// Nothing here resolves names or talks HTTP before taking the lock, apart from what the
// connect operation itself does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

// ---- connection ----------------------------------------------------------------------

Result<void> command_connect(NetState& state, const std::string& address);
// The address a local server's bind settings give: "0.0.0.0" becomes "127.0.0.1".
std::string local_server_address(const std::string& bind_ip, const std::string& bind_port);
// Connects to local_server_address and answers it.
Result<std::string> command_connect_local_server(NetState& state, const std::string& bind_ip,
                                                 const std::string& bind_port);
Result<void> command_disconnect(NetState& state);
// One client step, then every queued event (the same queue the pump drains).
Result<Json> command_poll(NetState& state);
Result<std::string> command_state(NetState& state);
Result<std::string> command_server_addr(NetState& state);
Result<void> command_set_morvask_path(NetState& state, const std::string& path);

// ---- game actions on reliable stream 0 -------------------------------------------------

// Builds nothing itself: sends `packet` under the lock; errors are `prefix` + the cause.
Result<void> command_send_packet(NetState& state, const char* prefix, const Bytes& packet);

Result<void> command_send_chat(NetState& state, uint8_t chat_type, const std::string& message,
                               const std::string& recipient, std::optional<uint8_t> bong);
// The ball commands stamp the milliseconds since the last connect (0 before any).
Result<void> command_send_ball_pickup(NetState& state, uint8_t ball_id);
Result<void> command_send_ball_drop(NetState& state, BallDrop drop);
// Zeroes the motion of the stored player update (the heartbeat resends it), then sends.
Result<void> command_send_player_death(NetState& state, uint8_t kill_type, uint32_t killer_player_id,
                                       uint16_t killed_vehicle_id, int16_t death_x, int16_t death_y);
// Writes the "[SendBannerTo] " line before it takes the lock.
Result<void> command_send_banner_to(NetState& state, uint16_t target_player_id, const std::vector<uint8_t>& banner);

// ---- login, arena and position updates --------------------------------------------------

Result<void> command_login(NetState& state, const std::string& username, const std::string& ticket);
Result<void> command_join_arena(NetState& state, const std::string& arena_name);
// Keeps the first 8 equipment entries; a wait for the lock above 5 ms is written to
// standard error. Outside a zone the client drops the update and this answers null.
Result<void> command_send_player_update(NetState& state, PlayerUpdateRecord update, Clock& clock = system_clock());
Result<void> command_send_spectator_update(NetState& state, int16_t position_x, int16_t position_y,
                                           int16_t player_spectating);
// A failed send of the requests is not reported.
Result<void> command_accept_optional_updates(NetState& state, const std::vector<std::string>& file_names);

}  // namespace morvask::net
