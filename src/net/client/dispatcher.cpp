/*
 * Picks the handler for a game packet by its opcode and passes on the payload without the opcode
 * byte. The handlers decode it and report through the client, so no result comes back to the
 * caller. The text helpers above the switch cut strings out of a payload, either from a field of
 * fixed width or up to a zero byte, and convert both through lossy_text.
 */
#include "net/client/dispatcher.h"

#include "net/client/handlers.h"
#include "net/client/packet_reader.h"
#include "formats/utf8_text.h"

namespace morvask::net {

std::string lossy_text(ByteView bytes) { return formats::utf8_lossy(bytes); }

// The caller must have checked that at + width lies within the payload. The text ends at the first
// zero byte and whatever follows it in the field is ignored: a field of width 8 holding "abc", a
// zero and leftovers gives "abc". Without a zero the full width is used.
std::string Payload::fixed_text(size_t at, size_t width) const {
    ByteView field = bytes.subspan(at, width);
    size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    return lossy_text(field.first(n));
}

// `at` may be at most the size of the bytes. For "ab", a zero and "cd", reading at 0 gives "ab",
// terminated, with next = 3. Reading at 3 gives "cd", not terminated, with next = 5, the end.
TerminatedText terminated_text(ByteView bytes, size_t at) {
    TerminatedText out;
    size_t end = at;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    out.text = lossy_text(bytes.subspan(at, end - at));
    out.terminated = end < bytes.size();
    // Steps over the zero byte only if there is one, so next never passes the end and can be used
    // as the start of another read, which then gives an empty text.
    out.next = out.terminated ? end + 1 : end;
    return out;
}

// Opcode 0 does not come from handle_datagram, which takes a leading 0 as a system packet. Numbers
// without a case, such as 10 and 14, fall to the default and are reported as RawPacket. `p` is a
// view of the datagram, so whatever has to outlive the call must be copied.
void dispatch_game_packet(NetClient& client, uint8_t opcode, ByteView p) {
    switch (opcode) {
        case 1: on_login(client, p); return;
        case 2: on_player_enter(client, p); return;
        case 3: on_player_leave(client, p); return;
        // Takes no payload: the arrival of the packet is the whole message, as with opcode 7.
        case 4: on_enter_arena(client); return;
        case 5: on_arena_message(client, p); return;
        case 6: on_send_banner(client, p); return;
        case 7: on_patch_info(client); return;
        case 8: on_arena_list(client, p); return;
        case 9: on_ball_state(client, p); return;
        case 11: on_bind_vehicle(client, p); return;
        case 12: on_change_team(client, p); return;
        case 13: on_player_state(client, p); return;
        case 15: on_vehicle_death(client, p); return;
        case 16: on_items_update(client, p); return;
        case 17: on_item_drop(client, p); return;
        case 18: on_player_inventory(client, p); return;
        case 19: on_skills(client, p); return;
        case 20: on_player_warp_ex(client, p); return;
        case 21: on_shop_finished(client, p); return;
        case 22: client.push(GameReset{}); return;
        // Listed only to keep these opcodes out of the default branch, which would report each one
        // as an unknown packet.
        case 23: case 29: case 34: return;  // known, carry nothing for the client
        case 24: on_item_used(client, p); return;
        case 25: on_lio_update(client, p); return;
        case 26: on_flag_update(client, p); return;
        case 27: on_player_update(client, p); return;
        case 30: on_set_crowns(client, p); return;
        case 32: on_asset_update_info(client, p); return;
        case 33: on_multi_item(client, p); return;
        case 35: on_chat(client, p); return;
        case 36: on_vehicle_destroy(client, p); return;
        case 37: on_vehicles_update(client, p); return;
        case 38: on_asset_update(client, p); return;
        case 39: on_asset_info(client, p); return;
        case 40: on_player_team_update(client, p); return;
        case 41: on_projectile(client, p); return;
        case 42: on_vehicle_state(client, p); return;
        case 44: on_player_warp(client, p); return;
        case 45: on_score_chart(client, p); return;
        case 46: on_set_bounty(client, p); return;
        case 48: on_display_chart(client, p); return;
        case 50: on_banner_info(client, p); return;
        case 51: on_item_reload(client, p); return;
        case 53: on_player_spectate(client, p); return;
        case 55: on_zone_list(client, p); return;
        default: client.push(RawPacket{false, opcode, p.size()}); return;
    }
}

}  // namespace morvask::net
