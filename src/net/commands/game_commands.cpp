/*
 * Exposes the game client as commands that each answer a Result. Most pass through with_client,
 * which locks the NetState, runs one operation on the NetClient and turns a lock failure into an
 * error; prefixed then labels the operation's own failure. Packets that need no client state are
 * encoded before the lock and sent through command_send_packet, while those that read or change
 * the client do so inside the lambda. Polling and player updates take other routes to the lock.
 */
#include "net/commands/game_commands.h"

#include "base/log.h"
#include "net/client/assets.h"
#include "net/client/connection.h"
#include "net/client/game_sends.h"
#include "net/client/pump.h"
#include "net/client/reliable.h"

namespace morvask::net {

namespace {

constexpr uint8_t kActionStream = 0;

// The return type is the operation's own, and it must be a Result so that the lock error converts
// to it. The guard lives until the operation has returned, so an operation should return values,
// not references into the client. The double dereference unwraps the Result, then the guard.
template <class Operation>
auto with_client(NetState& state, Operation operation) -> decltype(operation(std::declval<NetClient&>())) {
    auto guard = state.lock();
    if (!guard) return make_error(guard.error());
    return operation(**guard);
}

Result<void> prefixed(const char* prefix, Result<void> result) {
    if (!result) return make_error(prefix + result.error());
    return {};
}

constexpr size_t kMaxActiveEquip = 8;
constexpr uint64_t kLockWaitReportMs = 5;

}  // namespace

Result<void> command_connect(NetState& state, const std::string& address) {
    return with_client(state, [&](NetClient& client) { return prefixed("Connect failed: ", connect_zone(client, address)); });
}

std::string local_server_address(const std::string& bind_ip, const std::string& bind_port) {
    return (bind_ip == "0.0.0.0" ? std::string("127.0.0.1") : bind_ip) + ":" + bind_port;
}

Result<std::string> command_connect_local_server(NetState& state, const std::string& bind_ip,
                                                 const std::string& bind_port) {
    std::string address = local_server_address(bind_ip, bind_port);
    // The lock is taken and released inside command_connect; the address is answered only when the
    // connect reported no error.
    if (Result<void> connected = command_connect(state, address); !connected) return make_error(connected.error());
    return address;
}

Result<void> command_disconnect(NetState& state) {
    return with_client(state, [](NetClient& client) -> Result<void> {
        disconnect(client, "Client disconnected");
        return {};
    });
}

Result<Json> command_poll(NetState& state) {
    // step_and_drain is given the state, not a client, so with_client is not used here. The
    // drained events belong to this call, and the JSON is built from them afterwards.
    Result<std::vector<ClientEvent>> events = step_and_drain(state);
    if (!events) return make_error(events.error());
    return events_to_json(*events);
}

Result<std::string> command_state(NetState& state) {
    // The text is copied into a string while the lock is held, so the answer does not depend on
    // the client later.
    return with_client(state, [](NetClient& client) -> Result<std::string> { return std::string(conn_state_text(client.state)); });
}

Result<std::string> command_server_addr(NetState& state) {
    return with_client(state, [](NetClient& client) -> Result<std::string> { return client.server_addr; });
}

Result<void> command_set_morvask_path(NetState& state, const std::string& path) {
    return with_client(state, [&](NetClient& client) -> Result<void> {
        // Only stored; a wrong path gives no error here.
        client.morvask_path = path;
        return {};
    });
}

Result<void> command_send_packet(NetState& state, const char* prefix, const Bytes& packet) {
    return with_client(state, [&](NetClient& client) {
        return prefixed(prefix, send_reliable(client, kActionStream, packet, false));
    });
}

Result<void> command_send_chat(NetState& state, uint8_t chat_type, const std::string& message,
                               const std::string& recipient, std::optional<uint8_t> bong) {
    // A missing bong is sent as 0, so the packet does not distinguish it from an explicit 0.
    return command_send_packet(state, "Chat failed: ", encode_chat(chat_type, bong.value_or(0), recipient, message));
}

Result<void> command_send_ball_pickup(NetState& state, uint8_t ball_id) {
    return with_client(state, [&](NetClient& client) { return prefixed("BallPickup failed: ", send_ball_pickup(client, ball_id)); });
}

Result<void> command_send_ball_drop(NetState& state, BallDrop drop) {
    return with_client(state, [&](NetClient& client) {
        // The time comes from the client, so encoding has to wait for the lock, unlike in
        // command_send_chat. Whatever ball_time the caller supplied is overwritten.
        drop.ball_time = ball_time(client);
        return prefixed("BallDrop failed: ", send_reliable(client, kActionStream, encode_ball_drop(drop), false));
    });
}

Result<void> command_send_player_death(NetState& state, uint8_t kill_type, uint32_t killer_player_id,
                                       uint16_t killed_vehicle_id, int16_t death_x, int16_t death_y) {
    Bytes packet = encode_player_death(kill_type, killer_player_id, killed_vehicle_id, death_x, death_y);
    return with_client(state, [&](NetClient& client) {
        // Edits the stored record in place, before the send, so the change stays even if the send
        // fails. Health 0 makes send_stall_heartbeat return early, so a dead player's position is
        // not held. Without a stored update there is nothing to change and the packet is simply
        // sent.
        if (client.last_player_update) {
            PlayerUpdateRecord& update = *client.last_player_update;
            update.item_id = 0;
            update.health = 0;
            update.velocity_x = update.velocity_y = update.velocity_z = 0;
            update.direction = 0;
        }
        return prefixed("PlayerDeath failed: ", send_reliable(client, kActionStream, packet, false));
    });
}

Result<void> command_send_banner_to(NetState& state, uint16_t target_player_id, const std::vector<uint8_t>& banner) {
    log_plain("[SendBannerTo] target_player_id=" + std::to_string(target_player_id) +
              " banner_data.len=" + std::to_string(banner.size()));
    return command_send_packet(state, "SendBannerTo failed: ", encode_banner_to(target_player_id, banner));
}

Result<void> command_login(NetState& state, const std::string& username, const std::string& ticket) {
    return with_client(state, [&](NetClient& client) { return prefixed("Login failed: ", send_login(client, username, ticket)); });
}

Result<void> command_join_arena(NetState& state, const std::string& arena_name) {
    return with_client(state, [&](NetClient& client) { return prefixed("Join failed: ", send_arena_join(client, arena_name)); });
}

Result<void> command_send_player_update(NetState& state, PlayerUpdateRecord update, Clock& clock) {
    // Trims this function's own copy before locking, so 10 entries become the first 8 and the
    // caller's record is unaffected.
    if (update.active_equip.size() > kMaxActiveEquip) update.active_equip.resize(kMaxActiveEquip);
    Instant asked = clock.now();
    // Locks directly instead of through with_client, because the clock must be read on both sides
    // of the wait. The guard then stays held through the send below.
    auto guard = state.lock();
    if (!guard) return make_error(guard.error());
    uint64_t waited = elapsed_ms(asked, clock.now());
    // Exactly 5 ms is not reported, 6 ms is.
    if (waited > kLockWaitReportMs) log_plain("[IPC] net_send_player_update lock_wait=" + std::to_string(waited) + "ms");
    return prefixed("Update failed: ", send_player_update(**guard, std::move(update)));
}

Result<void> command_send_spectator_update(NetState& state, int16_t position_x, int16_t position_y,
                                           int16_t player_spectating) {
    return with_client(state, [&](NetClient& client) {
        return prefixed("Spectator update failed: ", send_spectator_update(client, position_x, position_y, player_spectating));
    });
}

Result<void> command_accept_optional_updates(NetState& state, const std::vector<std::string>& file_names) {
    return with_client(state, [&](NetClient& client) -> Result<void> {
        // Success here means that the lock was obtained and the requests were attempted.
        request_optional_updates(client, file_names);
        return {};
    });
}

}  // namespace morvask::net
