/*
 * Plain value structs, one for each kind of news the client can report, gathered as the
 * alternatives of ClientEvent. They own their strings and vectors, so an event stays valid after
 * the datagram it was decoded from is gone. The Record and Entry structs are not alternatives
 * themselves and travel only inside the vectors of another event. Numbers start at zero and flags
 * at false, so a field that was never filled cannot be told from one that was sent as zero. Widths
 * and signs of similar fields differ from struct to struct and have to be looked up in each.
 */
#pragma once
// What the game client tells the front end: one tagged union, written as a JSON object
// whose first key "type" names the variant and whose other keys follow in a fixed order.
// A batch ("net-events", net_poll) is a JSON array of such objects.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.h"

namespace morvask::net {

// Connection and transport.
struct Connected {};
// Queued when this side closes the connection as well as when the server ends it. The reason is
// free text for display, not a code to branch on.
struct Disconnected { std::string reason; };
struct ReliableGapSkipped { uint8_t stream = 0; uint16_t dropped = 0; };
struct PingUpdate { uint16_t ping_ms = 0; };
struct ClockSync { int64_t server_now_ms = 0; int32_t rtt_ms = 0; };
// is_system is needed to read type_id: the same number can be a game opcode or a system packet
// type. The size leaves out the type bytes, so an unknown datagram of 10 bytes reports 9 as a game
// packet and 8 as a system packet, which has two leading bytes.
struct RawPacket { bool is_system = false; uint8_t type_id = 0; uint64_t size = 0; };

// Login, arena, chat and charts.
struct ArenaRecord { std::string arena_name; int16_t player_count = 0; };
struct ZoneRecord { std::string zone_name; int16_t player_count = 0; std::string ip_and_port; };
struct ScoreEntry {
    std::string alias, squad;
    int32_t vehicle_deaths = 0, vehicle_kills = 0, kill_points = 0, death_points = 0, assist_points = 0,
            bonus_points = 0, kills = 0, deaths = 0, play_seconds = 0;
    // Held inside the entry as a plain array, so copying a ScoreEntry copies all twelve slots.
    int32_t zonestat[12] = {};
};
// A failure can follow an earlier OK from the zone. run_login_watchdogs then queues success =
// false first and Disconnected right after it.
struct LoginResult { bool success = false; std::string message; };
struct ArenaEntered {};
struct ArenaList { std::vector<ArenaRecord> arenas; };
struct ZoneList { std::vector<ZoneRecord> zones; };
struct ArenaMessage { uint8_t colour = 0; uint32_t timer = 0; std::string message; };
struct Chat { uint8_t chat_type = 0; uint8_t bong = 0; std::string from, message; };
// Queued by the dispatcher itself without looking at the payload, hence no fields.
struct GameReset {};
struct ScoreChart { uint8_t chart_type = 0; std::string columns; std::vector<ScoreEntry> entries; };
struct DisplayChart { std::string title, columns; std::vector<std::string> rows; };

// Players.
struct PlayerEnter {
    uint16_t player_id = 0;
    std::string alias, team_name, squad_name;
    // Unsigned here but signed in ChangeTeam and VehicleRecord. The bits FFFF read as 65535 in one
    // and -1 in the other, and the two compare unequal unless one side is cast first.
    uint16_t vehicle_type_id = 0, team_id = 0;
};
struct PlayerLeave { uint16_t player_id = 0; };
// Close to PlayerTeamUpdate but not interchangeable with it: this one has cloaked and an unsigned
// vehicle_id, the other has energy and a signed vehicle_id.
struct PlayerUpdate {
    uint16_t player_id = 0, vehicle_id = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
    uint16_t direction = 0;
    int16_t health = 0;
    uint8_t yaw = 0;
    int16_t item_id = 0;
    int32_t tick_update = 0;
    bool cloaked = false;
    std::vector<uint16_t> active_equip;
};
struct PlayerTeamUpdate {
    uint16_t player_id = 0;
    int16_t vehicle_id = 0, energy = 0, item_id = 0;
    int32_t tick_update = 0;
    int16_t health = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
    uint16_t direction = 0;
    uint8_t yaw = 0;
    std::vector<uint16_t> active_equip;
};
struct ChangeTeam { uint16_t player_id = 0; int16_t team_id = 0; std::string team_name; };
struct SetBounty { uint16_t player_id = 0; int16_t bounty = 0; };
// Gives the destination as two corners in 16-bit coordinates, while PlayerWarpEx gives one
// position with a radius, in 32-bit coordinates, and adds a velocity. Code that handles both must
// not narrow the second to the first.
struct PlayerWarp {
    uint8_t warp_flags = 0;
    int16_t invuln_time = 0, top_x = 0, top_y = 0, bottom_x = 0, bottom_y = 0, energy = 0;
};
struct PlayerWarpEx {
    uint8_t warp_flags = 0;
    int16_t invuln_time = 0;
    int32_t position_x = 0, position_y = 0;
    int16_t warp_radius = 0, energy = 0, yaw = 0;
    int32_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
};
struct PlayerState {
    int32_t cash = 0, experience = 0, experience_remaining = 0;
    // A vector of pairs keeps the order of insertion and lets an item id occur twice, which a map
    // would not.
    std::vector<std::pair<uint16_t, int32_t>> inventory;  // [item id, quantity]
};
struct Skills { int32_t experience = 0, experience_remaining = 0; std::vector<uint16_t> skill_ids; };
struct ShopFinished { bool success = false; };
struct PlayerSpectate { uint16_t spectator_id = 0, player_id = 0; };
struct SetCrowns { bool crown = false; std::vector<int16_t> player_ids; };
struct BannerData { int16_t player_id = 0; std::vector<uint8_t> banner_data; };
// The same shape as BannerData with a wider player_id. It is a type of its own so that the variant
// can tell the two packets apart.
struct BannerInfo { int32_t player_id = 0; std::vector<uint8_t> banner_data; };

// Vehicles, projectiles and computers.
enum class VehicleKind { Car, Dependent, Spectator, Computer };
// yaw is 16 bits wide here, as in PlayerWarpEx, but 8 bits in the player, projectile and death
// events. A record whose kind was not set reads as Car, the default.
struct VehicleRecord {
    VehicleKind kind = VehicleKind::Car;
    uint16_t vehicle_id = 0, type_id = 0;
    int16_t owner_id = 0, parent_id = 0, health = 0, team_id = 0;
    int16_t pos_x = 0, pos_y = 0, pos_z = 0, yaw = 0;
    uint8_t parent_slot = 0, pitch = 0;
};
struct BindVehicle { int16_t vehicle_id = 0, vehicle2_id = 0, inhabitant_id = 0; bool is_spectator_vehicle = false; };
struct VehicleState { uint8_t flags = 0; int16_t energy = 0; };
struct VehicleDeath {
    uint8_t kill_type = 0;
    uint16_t player_id = 0, vehicle_id = 0;
    // Twice as wide as the two ids above it, so storing it in a 16-bit id would cut off the upper
    // half.
    uint32_t killer_id = 0;
    int16_t points = 0, personal_points = 0, personal_exp = 0, personal_cash = 0;
    int16_t pos_x = 0, pos_y = 0, pos_z = 0;
    uint8_t yaw = 0;
};
struct VehicleDestroy { uint16_t vehicle_id = 0; };
struct VehiclesUpdate { std::vector<VehicleRecord> vehicles; };
struct Projectile {
    int16_t projectile_id = 0;
    uint16_t player_id = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    uint8_t yaw = 0;
};
struct ComputerStateUpdate {
    int16_t vehicle_id = 0, health = 0, team_id = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    // Empty means that the update carried no angle, which differs from 0, an angle like any other.
    // ComputerFire has a plain field because its angle is not optional.
    std::optional<uint8_t> fire_angle;
};
struct ComputerFire {
    int16_t vehicle_id = 0, item_id = 0;
    int16_t position_x = 0, position_y = 0, position_z = 0;
    uint8_t fire_angle = 0;
    int32_t tick_update = 0;
};

// Items, flags, balls and switches.
struct ItemRecord { int16_t pos_x = 0, pos_y = 0; uint16_t drop_id = 0, item_id = 0, quantity = 0; };
struct FlagRecord { uint16_t flag_id = 0; int16_t carrier_id = 0, pos_x = 0, pos_y = 0, team_id = 0; };
struct SwitchRecord { bool open = false; int32_t switch_id = 0; };
struct ItemsUpdate { std::vector<ItemRecord> items; };
struct ItemDrop { uint16_t drop_id = 0, quantity = 0; };
struct ItemUsed {
    // Both ids are 32 bits wide, unlike the 16-bit player and vehicle ids of most other events.
    // Widen the narrow side when matching them.
    uint32_t user_player = 0, target_vehicle = 0;
    int16_t item_id = 0, pos_x = 0, pos_y = 0;
    uint8_t yaw = 0;
};
struct ItemReload { int16_t item_id = 0; };
struct MultiItem { int16_t multi_item_id = 0, item_count = 0; };
// An empty list and disable_all are separate statements, so a reader has to look at both fields.
struct FlagUpdate { std::vector<FlagRecord> flags; bool disable_all = false; };
struct BallState {
    uint8_t ball_id = 0;
    int16_t pos_x = 0, pos_y = 0, pos_z = 0;
    int16_t velocity_x = 0, velocity_y = 0, velocity_z = 0;
    int16_t carrier_player_id = 0;
};
struct LioUpdate { std::vector<SwitchRecord> updates; };

// Downloads and the asset check.
struct AssetReady { std::vector<std::string> assets; };
struct AssetOptionalUpdates { std::vector<std::string> files; };
// Counts whole files, all bytes and the bytes of the current file side by side. The totals start
// at 0, so a percentage needs a check for zero before dividing.
struct DownloadProgress {
    std::string current_file;
    uint64_t files_done = 0, files_total = 0;
    std::vector<std::string> files;
    uint64_t bytes_done = 0, bytes_total = 0;
    uint64_t current_file_bytes_done = 0, current_file_bytes_total = 0;
};

using ClientEvent = std::variant<
    Connected, Disconnected, ReliableGapSkipped, PingUpdate, ClockSync, RawPacket,
    LoginResult, ArenaEntered, ArenaList, ZoneList, ArenaMessage, Chat, GameReset, ScoreChart, DisplayChart,
    PlayerEnter, PlayerLeave, PlayerUpdate, PlayerTeamUpdate, ChangeTeam, SetBounty, PlayerWarp, PlayerWarpEx,
    PlayerState, Skills, ShopFinished, PlayerSpectate, SetCrowns, BannerData, BannerInfo,
    BindVehicle, VehicleState, VehicleDeath, VehicleDestroy, VehiclesUpdate, Projectile, ComputerStateUpdate,
    ComputerFire,
    ItemsUpdate, ItemDrop, ItemUsed, ItemReload, MultiItem, FlagUpdate, BallState, LioUpdate,
    AssetReady, AssetOptionalUpdates, DownloadProgress>;

// The variant's name, as written under "type".
const char* event_type_name(const ClientEvent& event);

Json event_to_json(const ClientEvent& event);
Json events_to_json(const std::vector<ClientEvent>& events);

}  // namespace morvask::net
