/*
 * Decodes server packet bodies into updates of the NetClient record and typed events for the rest
 * of the program. The usual path is a length check, reads at fixed little offsets of the payload,
 * and client.push, which queues the event in client.events. The login group also drives the
 * connection: on_login enters LoggingIn and may hold back a failure, note_zone_answered discards
 * that held failure, and on_enter_arena enters InZone. The handlers take no lock themselves, so
 * the caller must hold the NetState lock around each call.
 */
#pragma once
// The server packet handlers behind dispatch_game_packet, one per opcode, grouped by family.

#include <cstdint>
#include <string_view>

#include "base/byte_io.h"
#include "net/client/net_client.h"

namespace morvask::net {

// Login, arena, chat and charts.
void on_login(NetClient& client, ByteView payload);
// Has no payload because the arrival itself is the signal. It clears arena_join_pending, and until
// then send_player_update drops position updates.
void on_enter_arena(NetClient& client);
void on_patch_info(NetClient& client);
void on_arena_message(NetClient& client, ByteView payload);
void on_arena_list(NetClient& client, ByteView payload);
void on_zone_list(NetClient& client, ByteView payload);
void on_chat(NetClient& client, ByteView payload);
void on_score_chart(NetClient& client, ByteView payload);
void on_display_chart(NetClient& client, ByteView payload);
// The zone answered CS_Ready (SC_PatchInfo or SC_AssetInfo).
void note_zone_answered(NetClient& client, std::string_view packet_name);

// Players, vehicles and projectiles.
void on_player_enter(NetClient& client, ByteView payload);
void on_player_leave(NetClient& client, ByteView payload);
void on_change_team(NetClient& client, ByteView payload);
void on_player_update(NetClient& client, ByteView payload);
// Handles two layouts under one opcode, for players and for computer vehicles, and pushes
// different event types for them.
void on_player_team_update(NetClient& client, ByteView payload);
void on_vehicles_update(NetClient& client, ByteView payload);
void on_bind_vehicle(NetClient& client, ByteView payload);
void on_vehicle_state(NetClient& client, ByteView payload);
void on_vehicle_death(NetClient& client, ByteView payload);
void on_vehicle_destroy(NetClient& client, ByteView payload);
void on_player_warp_ex(NetClient& client, ByteView payload);
void on_player_warp(NetClient& client, ByteView payload);
void on_projectile(NetClient& client, ByteView payload);
void on_set_bounty(NetClient& client, ByteView payload);
void on_player_spectate(NetClient& client, ByteView payload);
void on_set_crowns(NetClient& client, ByteView payload);

// Items, objects, banners and player state.
void on_player_state(NetClient& client, ByteView payload);
void on_player_inventory(NetClient& client, ByteView payload);
void on_skills(NetClient& client, ByteView payload);
void on_items_update(NetClient& client, ByteView payload);
void on_item_drop(NetClient& client, ByteView payload);
void on_item_used(NetClient& client, ByteView payload);
void on_multi_item(NetClient& client, ByteView payload);
void on_item_reload(NetClient& client, ByteView payload);
void on_shop_finished(NetClient& client, ByteView payload);
void on_ball_state(NetClient& client, ByteView payload);
void on_flag_update(NetClient& client, ByteView payload);
void on_lio_update(NetClient& client, ByteView payload);
void on_send_banner(NetClient& client, ByteView payload);
void on_banner_info(NetClient& client, ByteView payload);

// The asset list and file download (assets.cpp).
void on_asset_info(NetClient& client, ByteView payload);
void on_asset_update_info(NetClient& client, ByteView payload);
void on_asset_update(NetClient& client, ByteView payload);

}  // namespace morvask::net
