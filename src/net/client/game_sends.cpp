/*
 * Builds the client's outgoing game packets and hands each to one of two ways of sending. Login,
 * joins, chat and single actions go over reliable stream 0. Player and spectator positions go out
 * through send_raw without resending, since the next update replaces a lost one. These two are
 * also held back until the client is in an arena, and they carry the server tick computed from the
 * local clock and the measured offset.
 */
#include "net/client/game_sends.h"

#include <algorithm>

#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/text.h"

namespace morvask::net {

namespace {

// The shared way for everything reliable but the login, which passes true as the last argument and
// so calls send_reliable itself.
Result<void> on_stream0(NetClient& client, const Bytes& packet) { return send_reliable(client, 0, packet, false); }

// Being InZone is not enough: send_arena_join sets arena_join_pending, and positions stay held
// back for as long as it is set.
bool position_updates_allowed(const NetClient& client) {
    return client.state == ConnState::InZone && !client.arena_join_pending;
}

}  // namespace

// A negative offset still works, because unsigned addition wraps around: with a count of 1000 and
// an offset of -5 the sum is 995. After a disconnect the offset is 0 and the tick follows the
// local clock alone.
ServerTick current_server_tick(const NetClient& client) {
    return server_tick_from(client.tick_count_ms() + static_cast<uint64_t>(client.clock_offset_ms));
}

// Milliseconds since connect_zone, not the server tick, and 0 before the first connection. The 32
// bits wrap around after about 49.7 days.
uint32_t ball_time(const NetClient& client) {
    return static_cast<uint32_t>(elapsed_ms_or_zero(client.connected_at, client.now()));
}

Result<void> send_login(NetClient& client, std::string_view username, std::string_view ticket) {
    LoginNonces nonces;
    // Every nonce is drawn anew for each login, so two attempts with the same name and ticket do
    // not share them.
    for (uint32_t& value : nonces.values) value = login_nonce_from(client.env.random_u32());
    Bytes packet = encode_login(username, ticket, nonces);
    // Only the name is logged; the ticket must stay out of the log.
    client.log(cat("[NET] CS_Login sent as '", username, "' (+", elapsed_ms_or_zero(client.connected_at, client.now()),
                   "ms)"));
    return send_reliable(client, 0, packet, true);
}

Result<void> send_arena_join(NetClient& client, std::string_view arena_name) {
    // Set before the packet is sent, so no position update slips out between the request and the
    // zone's answer.
    client.arena_join_pending = true;
    client.log(cat("[NET] CS_ArenaJoin '", arena_name, "' (+", elapsed_ms_or_zero(client.connected_at, client.now()),
                   "ms)"));
    // Sends the checksum as it stands at this moment, so the asset check has to be done before
    // joining. disconnect sets it back to 0.
    return on_stream0(client, encode_arena_join(arena_name, client.asset_checksum));
}

Result<void> send_chat(NetClient& client, uint8_t chat_type, std::string_view message, std::string_view recipient,
                       uint8_t bong) {
    return on_stream0(client, encode_chat(chat_type, bong, recipient, message));
}

// A held-back update also answers success, so the caller cannot tell it from a sent one. The
// record is taken by value because its tick is overwritten here, whatever the caller put in.
Result<void> send_player_update(NetClient& client, PlayerUpdateRecord update) {
    if (!position_updates_allowed(client)) return {};
    // A count above zero means that heartbeats stood in for missing updates. Clearing it here logs
    // the recovery once per stall instead of with every update.
    if (client.heartbeat_count != 0) {
        client.log(cat("[NET] JS update stream resumed after ", client.heartbeat_count, " stall heartbeat(s)"));
        client.heartbeat_count = 0;
    }
    update.tick = current_server_tick(client);
    client.last_player_update = update;
    Instant now = client.now();
    if (client.player_update_sent_at) {
        // The first update only stores its time, as there is no gap to measure yet. The cap keeps
        // a long pause from swamping the average: a gap of 5 seconds counts as 1000 ms.
        double sample = static_cast<double>(std::min<uint64_t>(elapsed_ms(*client.player_update_sent_at, now), 1000));
        // A running average that gives the newest gap one eighth of the weight. With an average of
        // 100 ms, a gap of 180 gives 87.5 + 22.5 = 110. With no average yet, the gap is taken as
        // it is.
        client.update_interval_ms =
            client.update_interval_ms <= 0 ? sample : 0.875 * client.update_interval_ms + 0.125 * sample;
    }
    client.player_update_sent_at = now;
    return send_raw(client, encode_player_update(update));
}

// Keeps its own send time and leaves last_player_update and the interval average alone, so
// spectating does not distort the measured rate of player updates.
Result<void> send_spectator_update(NetClient& client, int16_t position_x, int16_t position_y,
                                   int16_t player_spectating) {
    if (!position_updates_allowed(client)) return {};
    client.spectator_update_sent_at = client.now();
    return send_raw(client, encode_spectator_update(current_server_tick(client), position_x, position_y,
                                                    player_spectating));
}

// From here on the functions only encode and send. They do not ask position_updates_allowed, so a
// call made outside an arena still reaches send_reliable, whose result goes back to the caller.
Result<void> send_set_banner(NetClient& c, ByteView banner) { return on_stream0(c, encode_set_banner(banner)); }
Result<void> send_shop(NetClient& c, int16_t item_id, int32_t quantity) {
    return on_stream0(c, encode_shop(item_id, quantity));
}
Result<void> send_explosion(NetClient& c, int16_t x, int16_t y, int16_t z, uint16_t explosion_id) {
    return on_stream0(c, encode_explosion(x, y, z, explosion_id));
}
Result<void> send_shop_skill(NetClient& c, int32_t skill_id) { return on_stream0(c, encode_shop_skill(skill_id)); }
Result<void> send_player_switch(NetClient& c, bool open, int16_t switch_id) {
    return on_stream0(c, encode_player_switch(open, switch_id));
}
Result<void> send_player_flag(NetClient& c, bool pickup, int16_t flag_id, bool success) {
    return on_stream0(c, encode_player_flag(pickup, flag_id, success));
}
Result<void> send_player_join(NetClient& c, int16_t vehicle_id) { return on_stream0(c, encode_player_join(vehicle_id)); }
Result<void> send_player_produce(NetClient& c, uint16_t computer_vehicle_id, uint16_t produce_item_index) {
    return on_stream0(c, encode_player_produce(computer_vehicle_id, produce_item_index));
}
Result<void> send_player_pickup(NetClient& c, uint16_t item_drop_id, uint16_t quantity) {
    return on_stream0(c, encode_player_pickup(item_drop_id, quantity));
}
Result<void> send_vehicle_pickup(NetClient& c, uint16_t vehicle_id) {
    return on_stream0(c, encode_vehicle_pickup(vehicle_id));
}
Result<void> send_chart_request(NetClient& c, uint8_t chart_type, std::string_view options) {
    return on_stream0(c, encode_chart_request(chart_type, options));
}
// Addresses one player, whereas send_set_banner carries no target.
Result<void> send_banner_to(NetClient& c, uint16_t target_player_id, ByteView banner) {
    return on_stream0(c, encode_banner_to(target_player_id, banner));
}
Result<void> send_damage_event(NetClient& c, int16_t x, int16_t y, int16_t z, uint16_t damage_id) {
    return on_stream0(c, encode_damage_event(x, y, z, damage_id));
}
Result<void> send_frames(NetClient& c, int32_t frames) { return on_stream0(c, encode_frames(frames)); }
Result<void> send_ball_pickup(NetClient& c, uint8_t ball_id) {
    // Stamped with the time since connecting, unlike the position updates, which use the server
    // tick. The two must not be mixed.
    return on_stream0(c, encode_ball_pickup(ball_id, ball_time(c)));
}
Result<void> send_environment(NetClient& c, ByteView data) { return on_stream0(c, encode_environment(data)); }
Result<void> send_item_expired(NetClient& c, uint16_t item_id) { return on_stream0(c, encode_item_expired(item_id)); }
Result<void> send_player_portal(NetClient& c, int16_t portal_id) {
    return on_stream0(c, encode_player_portal(portal_id));
}
// player_id has 32 bits here but 16 in send_request_spectator, so an id passed from here to there
// would be narrowed.
Result<void> send_allow_spectator(NetClient& c, bool allow, int32_t player_id) {
    return on_stream0(c, encode_allow_spectator(allow, player_id));
}
Result<void> send_request_spectator(NetClient& c, uint16_t player_id) {
    return on_stream0(c, encode_request_spectator(player_id));
}

}  // namespace morvask::net
