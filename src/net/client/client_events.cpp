/*
 * Turns client events into JSON for a consumer that tells them apart by a "type" key.
 * event_to_json writes that key and then visits the variant, and overload resolution picks the put
 * function that adds the event's own fields. The type names come from a second overload set,
 * name_of, built by a macro from the struct names. A new alternative of ClientEvent needs an entry
 * in both sets, or the visits have no overload to call.
 */
#include "net/client/client_events.h"

namespace morvask::net {

namespace {

// The parameter has no name because only its type matters: a pointer picks the overload without
// copying an event. The string is the struct's own name, so EV_NAME(Chat) returns "Chat", and
// renaming a struct changes the JSON that consumers match on.
#define EV_NAME(T) \
    constexpr const char* name_of(const T*) { return #T; }
EV_NAME(Connected) EV_NAME(Disconnected) EV_NAME(ReliableGapSkipped) EV_NAME(PingUpdate) EV_NAME(ClockSync)
EV_NAME(RawPacket) EV_NAME(LoginResult) EV_NAME(ArenaEntered) EV_NAME(ArenaList) EV_NAME(ZoneList)
EV_NAME(ArenaMessage) EV_NAME(Chat) EV_NAME(GameReset) EV_NAME(ScoreChart) EV_NAME(DisplayChart)
EV_NAME(PlayerEnter) EV_NAME(PlayerLeave) EV_NAME(PlayerUpdate) EV_NAME(PlayerTeamUpdate) EV_NAME(ChangeTeam)
EV_NAME(SetBounty) EV_NAME(PlayerWarp) EV_NAME(PlayerWarpEx) EV_NAME(PlayerState) EV_NAME(Skills)
EV_NAME(ShopFinished) EV_NAME(PlayerSpectate) EV_NAME(SetCrowns) EV_NAME(BannerData) EV_NAME(BannerInfo)
EV_NAME(BindVehicle) EV_NAME(VehicleState) EV_NAME(VehicleDeath) EV_NAME(VehicleDestroy) EV_NAME(VehiclesUpdate)
EV_NAME(Projectile) EV_NAME(ComputerStateUpdate) EV_NAME(ComputerFire) EV_NAME(ItemsUpdate) EV_NAME(ItemDrop)
EV_NAME(ItemUsed) EV_NAME(ItemReload) EV_NAME(MultiItem) EV_NAME(FlagUpdate) EV_NAME(BallState)
EV_NAME(LioUpdate) EV_NAME(AssetReady) EV_NAME(AssetOptionalUpdates) EV_NAME(DownloadProgress)
#undef EV_NAME

// Fields of each variant, in their documented order.
void put(Json&, const Connected&) {}
// Events without fields still need an overload, since std::visit must compile for each
// alternative; their JSON holds only the type.
void put(Json&, const ArenaEntered&) {}
void put(Json&, const GameReset&) {}
void put(Json& j, const Disconnected& e) { j["reason"] = e.reason; }
void put(Json& j, const ReliableGapSkipped& e) { j["stream"] = e.stream; j["dropped"] = e.dropped; }
void put(Json& j, const PingUpdate& e) { j["ping_ms"] = e.ping_ms; }
void put(Json& j, const ClockSync& e) { j["server_now_ms"] = e.server_now_ms; j["rtt_ms"] = e.rtt_ms; }
void put(Json& j, const RawPacket& e) { j["is_system"] = e.is_system; j["type_id"] = e.type_id; j["size"] = e.size; }
void put(Json& j, const LoginResult& e) { j["success"] = e.success; j["message"] = e.message; }
// An empty list is written as an empty array rather than left out, because `list` starts as an
// array before the loop. The other events that build a list in a loop follow the same pattern.
void put(Json& j, const ArenaList& e) {
    Json list = Json::array();
    for (const auto& a : e.arenas) list.push_back(Json{{"arena_name", a.arena_name}, {"player_count", a.player_count}});
    j["arenas"] = std::move(list);
}
void put(Json& j, const ZoneList& e) {
    Json list = Json::array();
    for (const auto& z : e.zones)
        list.push_back(Json{{"zone_name", z.zone_name}, {"player_count", z.player_count}, {"ip_and_port", z.ip_and_port}});
    j["zones"] = std::move(list);
}
void put(Json& j, const ArenaMessage& e) { j["colour"] = e.colour; j["timer"] = e.timer; j["message"] = e.message; }
void put(Json& j, const Chat& e) {
    j["chat_type"] = e.chat_type; j["bong"] = e.bong; j["from"] = e.from; j["message"] = e.message;
}
void put(Json& j, const ScoreChart& e) {
    j["chart_type"] = e.chart_type;
    j["columns"] = e.columns;
    Json list = Json::array();
    for (const auto& s : e.entries) {
        Json r;
        r["alias"] = s.alias; r["squad"] = s.squad;
        r["vehicle_deaths"] = s.vehicle_deaths; r["vehicle_kills"] = s.vehicle_kills;
        r["kill_points"] = s.kill_points; r["death_points"] = s.death_points;
        r["assist_points"] = s.assist_points; r["bonus_points"] = s.bonus_points;
        r["kills"] = s.kills; r["deaths"] = s.deaths; r["play_seconds"] = s.play_seconds;
        // The keys count from 1 and the array from 0: zonestat[0] becomes "zonestat1" and
        // zonestat[11] "zonestat12". The struct must hold at least 12 values.
        for (int i = 0; i < 12; ++i) r["zonestat" + std::to_string(i + 1)] = s.zonestat[i];
        list.push_back(std::move(r));
    }
    j["entries"] = std::move(list);
}
void put(Json& j, const DisplayChart& e) { j["title"] = e.title; j["columns"] = e.columns; j["rows"] = e.rows; }
void put(Json& j, const PlayerEnter& e) {
    j["player_id"] = e.player_id; j["alias"] = e.alias; j["team_name"] = e.team_name;
    j["squad_name"] = e.squad_name; j["vehicle_type_id"] = e.vehicle_type_id; j["team_id"] = e.team_id;
}
void put(Json& j, const PlayerLeave& e) { j["player_id"] = e.player_id; }
void put(Json& j, const PlayerUpdate& e) {
    j["player_id"] = e.player_id; j["vehicle_id"] = e.vehicle_id;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["position_z"] = e.position_z;
    j["velocity_x"] = e.velocity_x; j["velocity_y"] = e.velocity_y; j["velocity_z"] = e.velocity_z;
    j["direction"] = e.direction; j["health"] = e.health; j["yaw"] = e.yaw; j["item_id"] = e.item_id;
    j["tick_update"] = e.tick_update; j["cloaked"] = e.cloaked; j["active_equip"] = e.active_equip;
}
// Close to PlayerUpdate but with different keys: this one has energy and no cloaked, the other the
// reverse, so a reader cannot treat both alike.
void put(Json& j, const PlayerTeamUpdate& e) {
    j["player_id"] = e.player_id; j["vehicle_id"] = e.vehicle_id; j["energy"] = e.energy; j["item_id"] = e.item_id;
    j["tick_update"] = e.tick_update; j["health"] = e.health;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["position_z"] = e.position_z;
    j["velocity_x"] = e.velocity_x; j["velocity_y"] = e.velocity_y; j["velocity_z"] = e.velocity_z;
    j["direction"] = e.direction; j["yaw"] = e.yaw; j["active_equip"] = e.active_equip;
}
void put(Json& j, const ChangeTeam& e) { j["player_id"] = e.player_id; j["team_id"] = e.team_id; j["team_name"] = e.team_name; }
void put(Json& j, const SetBounty& e) { j["player_id"] = e.player_id; j["bounty"] = e.bounty; }
void put(Json& j, const PlayerWarp& e) {
    j["warp_flags"] = e.warp_flags; j["invuln_time"] = e.invuln_time; j["top_x"] = e.top_x; j["top_y"] = e.top_y;
    j["bottom_x"] = e.bottom_x; j["bottom_y"] = e.bottom_y; j["energy"] = e.energy;
}
// Gives one position with a warp_radius plus yaw and velocity, where PlayerWarp gives top and
// bottom coordinates; only warp_flags, invuln_time and energy are common to both.
void put(Json& j, const PlayerWarpEx& e) {
    j["warp_flags"] = e.warp_flags; j["invuln_time"] = e.invuln_time;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["warp_radius"] = e.warp_radius;
    j["energy"] = e.energy; j["yaw"] = e.yaw;
    j["velocity_x"] = e.velocity_x; j["velocity_y"] = e.velocity_y; j["velocity_z"] = e.velocity_z;
}
void put(Json& j, const PlayerState& e) {
    j["cash"] = e.cash; j["experience"] = e.experience; j["experience_remaining"] = e.experience_remaining;
    Json list = Json::array();
    // Each pair becomes a two-element array, not an object, so position carries the meaning: 3 of
    // item 12 is [12, 3].
    for (const auto& [item, quantity] : e.inventory) list.push_back(Json::array({item, quantity}));
    j["inventory"] = std::move(list);
}
void put(Json& j, const Skills& e) {
    j["experience"] = e.experience; j["experience_remaining"] = e.experience_remaining; j["skill_ids"] = e.skill_ids;
}
void put(Json& j, const ShopFinished& e) { j["success"] = e.success; }
void put(Json& j, const PlayerSpectate& e) { j["spectator_id"] = e.spectator_id; j["player_id"] = e.player_id; }
void put(Json& j, const SetCrowns& e) { j["crown"] = e.crown; j["player_ids"] = e.player_ids; }
void put(Json& j, const BannerData& e) { j["player_id"] = e.player_id; j["banner_data"] = e.banner_data; }
// Has the same keys as BannerData, so the type is all that separates the two in JSON.
void put(Json& j, const BannerInfo& e) { j["player_id"] = e.player_id; j["banner_data"] = e.banner_data; }
void put(Json& j, const BindVehicle& e) {
    j["vehicle_id"] = e.vehicle_id; j["vehicle2_id"] = e.vehicle2_id; j["inhabitant_id"] = e.inhabitant_id;
    j["is_spectator_vehicle"] = e.is_spectator_vehicle;
}
void put(Json& j, const VehicleState& e) { j["flags"] = e.flags; j["energy"] = e.energy; }
// Coordinates here are pos_x, pos_y and pos_z, while events such as PlayerUpdate and Projectile
// use position_x and so on. The keys copy the struct's field names, so a reader must go by event
// type.
void put(Json& j, const VehicleDeath& e) {
    j["kill_type"] = e.kill_type; j["player_id"] = e.player_id; j["vehicle_id"] = e.vehicle_id;
    j["killer_id"] = e.killer_id; j["points"] = e.points; j["personal_points"] = e.personal_points;
    j["personal_exp"] = e.personal_exp; j["personal_cash"] = e.personal_cash;
    j["pos_x"] = e.pos_x; j["pos_y"] = e.pos_y; j["pos_z"] = e.pos_z; j["yaw"] = e.yaw;
}
void put(Json& j, const VehicleDestroy& e) { j["vehicle_id"] = e.vehicle_id; }
// Builds one entry of VehiclesUpdate: the kind and three ids first, then the fields that belong to
// that kind. Fields that do not apply are left out instead of written as 0, so a reader must look
// at vehicle_type first.
Json vehicle_json(const VehicleRecord& v) {
    Json r;
    // Indexed by the numeric value of the kind, so the names must stand in the order of
    // VehicleKind's values, counted from 0. A new kind needs a name here, or the lookup reads past
    // the array.
    static constexpr const char* kNames[] = {"Car", "Dependent", "Spectator", "Computer"};
    r["vehicle_type"] = kNames[static_cast<int>(v.kind)];
    r["vehicle_id"] = v.vehicle_id; r["type_id"] = v.type_id; r["owner_id"] = v.owner_id;
    // There is no default: a kind without a case would give an entry with the common keys only.
    switch (v.kind) {
        case VehicleKind::Car:
            r["health"] = v.health; r["pos_x"] = v.pos_x; r["pos_y"] = v.pos_y; r["pos_z"] = v.pos_z; r["yaw"] = v.yaw;
            break;
        // On top of what Car writes, this kind carries parent_id, parent_slot and pitch.
        case VehicleKind::Dependent:
            r["parent_id"] = v.parent_id; r["health"] = v.health; r["pos_x"] = v.pos_x; r["pos_y"] = v.pos_y;
            r["pos_z"] = v.pos_z; r["yaw"] = v.yaw; r["parent_slot"] = v.parent_slot; r["pitch"] = v.pitch;
            break;
        case VehicleKind::Spectator:
            r["pos_x"] = v.pos_x; r["pos_y"] = v.pos_y;
            break;
        case VehicleKind::Computer:
            r["health"] = v.health; r["team_id"] = v.team_id; r["pos_x"] = v.pos_x; r["pos_y"] = v.pos_y;
            r["pos_z"] = v.pos_z; r["yaw"] = v.yaw;
            break;
    }
    return r;
}
void put(Json& j, const VehiclesUpdate& e) {
    Json list = Json::array();
    for (const auto& v : e.vehicles) list.push_back(vehicle_json(v));
    j["vehicles"] = std::move(list);
}
void put(Json& j, const Projectile& e) {
    j["projectile_id"] = e.projectile_id; j["player_id"] = e.player_id;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["position_z"] = e.position_z; j["yaw"] = e.yaw;
}
void put(Json& j, const ComputerStateUpdate& e) {
    j["vehicle_id"] = e.vehicle_id; j["health"] = e.health; j["team_id"] = e.team_id;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["position_z"] = e.position_z;
    // The key is always present, with null when there is no angle, unlike ComputerFire, which
    // writes its fire_angle directly. Both branches are wrapped in Json to give the conditional
    // one type.
    j["fire_angle"] = e.fire_angle ? Json(*e.fire_angle) : Json(nullptr);
}
void put(Json& j, const ComputerFire& e) {
    j["vehicle_id"] = e.vehicle_id; j["item_id"] = e.item_id;
    j["position_x"] = e.position_x; j["position_y"] = e.position_y; j["position_z"] = e.position_z;
    j["fire_angle"] = e.fire_angle; j["tick_update"] = e.tick_update;
}
void put(Json& j, const ItemsUpdate& e) {
    Json list = Json::array();
    for (const auto& i : e.items)
        list.push_back(Json{{"pos_x", i.pos_x}, {"pos_y", i.pos_y}, {"drop_id", i.drop_id}, {"item_id", i.item_id},
                            {"quantity", i.quantity}});
    j["items"] = std::move(list);
}
void put(Json& j, const ItemDrop& e) { j["drop_id"] = e.drop_id; j["quantity"] = e.quantity; }
void put(Json& j, const ItemUsed& e) {
    j["user_player"] = e.user_player; j["target_vehicle"] = e.target_vehicle; j["item_id"] = e.item_id;
    j["pos_x"] = e.pos_x; j["pos_y"] = e.pos_y; j["yaw"] = e.yaw;
}
void put(Json& j, const ItemReload& e) { j["item_id"] = e.item_id; }
void put(Json& j, const MultiItem& e) { j["multi_item_id"] = e.multi_item_id; j["item_count"] = e.item_count; }
void put(Json& j, const FlagUpdate& e) {
    Json list = Json::array();
    for (const auto& f : e.flags)
        list.push_back(Json{{"flag_id", f.flag_id}, {"carrier_id", f.carrier_id}, {"pos_x", f.pos_x},
                            {"pos_y", f.pos_y}, {"team_id", f.team_id}});
    j["flags"] = std::move(list);
    j["disable_all"] = e.disable_all;
}
void put(Json& j, const BallState& e) {
    j["ball_id"] = e.ball_id; j["pos_x"] = e.pos_x; j["pos_y"] = e.pos_y; j["pos_z"] = e.pos_z;
    j["velocity_x"] = e.velocity_x; j["velocity_y"] = e.velocity_y; j["velocity_z"] = e.velocity_z;
    j["carrier_player_id"] = e.carrier_player_id;
}
void put(Json& j, const LioUpdate& e) {
    Json list = Json::array();
    for (const auto& s : e.updates) list.push_back(Json{{"open", s.open}, {"switch_id", s.switch_id}});
    j["updates"] = std::move(list);
}
// When a list check ends, these are the names of the whole list, including files that needed no
// download.
void put(Json& j, const AssetReady& e) { j["assets"] = e.assets; }
void put(Json& j, const AssetOptionalUpdates& e) { j["files"] = e.files; }
// After the last file, push_progress reports an empty current_file with a current_file_bytes_total
// of 0, and files_done equal to files_total. A reader should expect the empty name, not a missing
// key.
void put(Json& j, const DownloadProgress& e) {
    j["current_file"] = e.current_file; j["files_done"] = e.files_done; j["files_total"] = e.files_total;
    j["files"] = e.files; j["bytes_done"] = e.bytes_done; j["bytes_total"] = e.bytes_total;
    j["current_file_bytes_done"] = e.current_file_bytes_done;
    j["current_file_bytes_total"] = e.current_file_bytes_total;
}

}  // namespace

// Passes the event's address to name_of, so the held type alone decides the result. The returned
// string is a literal and outlives the event.
const char* event_type_name(const ClientEvent& event) {
    return std::visit([](const auto& e) { return name_of(&e); }, event);
}

// None of the put functions writes a key called "type", so the one set here survives; their own
// keys have names such as chat_type or type_id. A PingUpdate with ping_ms 42 gives "type":
// "PingUpdate" and "ping_ms": 42.
Json event_to_json(const ClientEvent& event) {
    Json j = Json::object();
    j["type"] = event_type_name(event);
    std::visit([&j](const auto& e) { put(j, e); }, event);
    return j;
}

// Keeps the order of the input, one element per event with nothing merged or dropped. No events
// give an empty array.
Json events_to_json(const std::vector<ClientEvent>& events) {
    Json list = Json::array();
    for (const auto& e : events) list.push_back(event_to_json(e));
    return list;
}

}  // namespace morvask::net
