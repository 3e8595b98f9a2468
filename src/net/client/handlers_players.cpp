// Player, vehicle and projectile packets.

#include "net/client/handlers.h"
#include "net/client/packet_reader.h"
#include "net/client/text.h"

namespace morvask::net {

namespace {

// Collects ids up to the end of the payload, as there is no count on the wire. Zero entries are
// skipped and an odd last byte is ignored. A start at or past the end gives an empty list.
std::vector<uint16_t> nonzero_u16_list(const Payload& p, size_t from) {
    std::vector<uint16_t> out;
    for (size_t at = from; at + 2 <= p.size(); at += 2)
        if (uint16_t v = p.u16(at); v != 0) out.push_back(v);
    return out;
}

}  // namespace

// Pushes one event per 107-byte record, not one for the whole packet.
void on_player_enter(NetClient& client, ByteView payload) {
    Payload p{payload};
    for_each_record(payload, 107, 2, [&](size_t at) {
        PlayerEnter e;
        e.alias = p.fixed_text(at + 32, 32);
        // Leaves the lambda only, so a record without an alias is skipped and the following ones
        // are still read.
        if (e.alias.empty()) return;
        e.team_name = p.fixed_text(at, 32);
        e.squad_name = p.fixed_text(at + 64, 32);
        e.player_id = p.u16(at + 96);
        e.vehicle_type_id = p.u16(at + 98);
        e.team_id = p.u16(at + 100);
        client.push(std::move(e));
    });
}

void on_player_leave(NetClient& client, ByteView payload) {
    if (payload.size() < 2) return;
    client.push(PlayerLeave{Payload{payload}.u16(0)});
}

void on_change_team(NetClient& client, ByteView payload) {
    if (payload.size() < 36) return;
    Payload p{payload};
    client.push(ChangeTeam{p.u16(0), p.i16(2), p.fixed_text(4, 32)});
}

// The fixed part takes 29 bytes, of which byte 28 is not read; whatever follows is the equipment
// list. A payload of exactly 29 bytes gives an empty list.
void on_player_update(NetClient& client, ByteView payload) {
    if (payload.size() < 29) return;
    Payload p{payload};
    PlayerUpdate e;
    e.cloaked = p.flag(0);
    e.item_id = p.i16(1);
    e.vehicle_id = p.u16(3);
    e.tick_update = p.i32(5);
    e.player_id = p.u16(9);
    e.health = p.i16(11);
    e.velocity_x = p.i16(13);
    e.velocity_y = p.i16(15);
    e.velocity_z = p.i16(17);
    e.position_x = p.i16(19);
    e.position_y = p.i16(21);
    e.position_z = p.i16(23);
    e.yaw = p.u8(25);
    e.direction = p.u16(26);
    e.active_equip = nonzero_u16_list(p, 29);
    client.push(std::move(e));
}

// The u16 at 11 selects the layout. A normal value is a player id and gives one PlayerTeamUpdate;
// 0xFFFF marks a computer vehicle, which gives a ComputerStateUpdate and, if it fired, a
// ComputerFire after it.
void on_player_team_update(NetClient& client, ByteView payload) {
    // The selector occupies bytes 11 and 12, so at least 13 bytes are needed before it can be
    // read.
    if (payload.size() <= 12) {
        client.log(cat("[NET] SC_PlayerTeamUpdate too short: ", payload.size(), " bytes"));
        return;
    }
    Payload p{payload};
    if (p.u16(11) != 0xFFFF) {
        if (payload.size() < 31) return;
        // Limits the raw dumps in the log; the budget lives in the client record and shrinks by
        // one per dump.
        if (client.raw_dump_budget > 0) {
            client.raw_dump_budget -= 1;
            client.log(cat("[NET] SC_PlayerTeamUpdate raw (", payload.size(), "B): ", hex_list_lower(payload, 40)));
        }
        PlayerTeamUpdate e;
        // From the tick on, the fields match on_player_update but sit two bytes later, so the
        // equipment list starts at 31 instead of 29.
        e.energy = p.i16(1);
        e.item_id = p.i16(3);
        e.vehicle_id = p.i16(5);
        e.tick_update = p.i32(7);
        e.player_id = p.u16(11);
        e.health = p.i16(13);
        e.velocity_x = p.i16(15);
        e.velocity_y = p.i16(17);
        e.velocity_z = p.i16(19);
        e.position_x = p.i16(21);
        e.position_y = p.i16(23);
        e.position_z = p.i16(25);
        e.yaw = p.u8(27);
        e.direction = p.u16(28);
        e.active_equip = nonzero_u16_list(p, 31);
        client.push(std::move(e));
        return;
    }
    if (payload.size() < 17) return;
    size_t n = payload.size();
    ComputerStateUpdate state;
    state.vehicle_id = p.i16(5);
    state.health = p.i16(13);
    state.team_id = p.i16(15);
    // Shorter packets are accepted, and each coordinate that does not fit becomes 0. With 20
    // bytes, x is read from 17 and 18, but y would need 21 bytes and stays 0.
    state.position_x = n >= 19 ? p.i16(17) : 0;
    state.position_y = n >= 21 ? p.i16(19) : 0;
    state.position_z = n >= 23 ? p.i16(21) : 0;
    if (n >= 30) state.fire_angle = p.u8(29);
    // Pushed as a copy, because the fire event below still reads from state.
    client.push(state);
    int16_t item = p.i16(3);
    // An item of 1 or more means a shot. It is reported only when all three coordinates were
    // present, so a shot is not placed at a filled-in 0; a missing angle does become 0.
    if (n >= 23 && item >= 1) {
        client.push(ComputerFire{state.vehicle_id, item, state.position_x, state.position_y, state.position_z,
                                 state.fire_angle.value_or(0), p.i32(7)});
    }
}

// Walks records of varying size: a 7-byte header whose last byte is the body length, then the
// body. That length alone decides the vehicle kind and the field layout. All known records go out
// in one event, even if there are none.
void on_vehicles_update(NetClient& client, ByteView payload) {
    Payload p{payload};
    VehiclesUpdate update;
    size_t pos = 0;
    // pos never passes the payload's end, as the body check and the guards on each extra step
    // ensure; the unsigned subtraction relies on that.
    while (payload.size() - pos >= 7) {
        size_t n = p.u8(pos + 6);
        // A body cut short ends the walk, and the records already read are kept.
        if (payload.size() - pos - 7 < n) break;
        VehicleRecord v;
        v.vehicle_id = p.u16(pos);
        v.type_id = p.u16(pos + 2);
        v.owner_id = p.i16(pos + 4);
        size_t f = pos + 7;
        // Says whether one more byte follows the body that the length does not count. This holds
        // for the car, dependent and computer layouts.
        bool trailing = true;
        bool known = true;
        switch (n) {
            case 10:
                v.kind = VehicleKind::Car;
                v.health = p.i16(f); v.pos_x = p.i16(f + 2); v.pos_y = p.i16(f + 4); v.pos_z = p.i16(f + 6);
                v.yaw = p.i16(f + 8);
                break;
            case 14:
                v.kind = VehicleKind::Dependent;
                v.parent_id = p.i16(f); v.health = p.i16(f + 2); v.pos_x = p.i16(f + 4); v.pos_y = p.i16(f + 6);
                v.pos_z = p.i16(f + 8); v.yaw = p.i16(f + 10); v.parent_slot = p.u8(f + 12); v.pitch = p.u8(f + 13);
                break;
            case 4:
                v.kind = VehicleKind::Spectator;
                v.pos_x = p.i16(f); v.pos_y = p.i16(f + 2);
                trailing = false;
                break;
            case 20:
                v.kind = VehicleKind::Computer;
                v.health = p.i16(f); v.team_id = p.i16(f + 2); v.pos_x = p.i16(f + 4); v.pos_y = p.i16(f + 6);
                // Yaw is a single byte here, unlike the i16 of the car and dependent layouts. The
                // rest of the 20-byte body is not read.
                v.pos_z = p.i16(f + 8); v.yaw = p.u8(f + 10);
                break;
            default:
                // An unknown length is stepped over by its own count, so the walk can go on
                // without recording the vehicle.
                known = false;
                trailing = false;
                break;
        }
        if (known) update.vehicles.push_back(v);
        pos += 7 + n;
        // For a car at position 0 with length 10, the line above moves pos to 17 and this one to
        // 18.
        if (trailing && pos < payload.size()) ++pos;
        if (pos < payload.size() && payload[pos] == 37) ++pos;
    }
    client.push(std::move(update));
}

void on_bind_vehicle(NetClient& client, ByteView payload) {
    if (payload.size() < 6) return;
    Payload p{payload};
    // The last member is true just for a payload of exactly 10 bytes; the bytes after the first 6
    // are not read themselves.
    client.push(BindVehicle{p.i16(0), p.i16(2), p.i16(4), payload.size() == 10});
}

void on_vehicle_state(NetClient& client, ByteView payload) {
    if (payload.size() < 3) return;
    Payload p{payload};
    client.push(VehicleState{p.u8(0), p.i16(1)});
}

void on_vehicle_death(NetClient& client, ByteView payload) {
    if (payload.size() < 21) return;
    Payload p{payload};
    VehicleDeath e;
    e.kill_type = p.u8(0);
    e.player_id = p.u16(1);
    e.vehicle_id = p.u16(3);
    e.killer_id = p.u32(5);
    e.points = p.i16(9);
    e.personal_points = p.i16(11);
    e.personal_exp = p.i16(13);
    e.personal_cash = p.i16(15);
    e.pos_x = p.i16(17);
    e.pos_y = p.i16(19);
    // Height and yaw are optional tail fields: 21 or 22 bytes give neither, 23 give the height,
    // and 24 give both. A missing one is 0.
    e.pos_z = payload.size() >= 23 ? p.i16(21) : 0;
    e.yaw = payload.size() >= 24 ? p.u8(23) : 0;
    client.push(e);
}

void on_vehicle_destroy(NetClient& client, ByteView payload) {
    if (payload.size() < 2) return;
    client.push(VehicleDestroy{Payload{payload}.u16(0)});
}

// Positions and velocities are 32 bits wide here, while on_player_warp reads 16-bit values. Byte
// 13 is skipped, so energy starts at 14.
void on_player_warp_ex(NetClient& client, ByteView payload) {
    if (payload.size() < 30) return;
    Payload p{payload};
    PlayerWarpEx e;
    e.warp_flags = p.u8(0);
    e.invuln_time = p.i16(1);
    e.position_x = p.i32(3);
    e.position_y = p.i32(7);
    e.warp_radius = p.i16(11);
    e.energy = p.i16(14);
    e.yaw = p.i16(16);
    e.velocity_x = p.i32(18);
    e.velocity_y = p.i32(22);
    e.velocity_z = p.i32(26);
    client.push(e);
}

void on_player_warp(NetClient& client, ByteView payload) {
    if (payload.size() < 13) return;
    Payload p{payload};
    client.push(PlayerWarp{p.u8(0), p.i16(1), p.i16(3), p.i16(5), p.i16(7), p.i16(9), p.i16(11)});
}

void on_projectile(NetClient& client, ByteView payload) {
    if (payload.size() < 13) {
        client.log(cat("[NET] SC_Projectile deserialize FAILED: failed to fill whole buffer (payload len=",
                       payload.size(), ")"));
        return;
    }
    Payload p{payload};
    // The event's members are not in wire order: the first two come from offsets 9 and 7, and the
    // packet's first byte goes last.
    client.push(Projectile{p.i16(9), p.u16(7), p.i16(1), p.i16(3), p.i16(5), p.u8(0)});
}

void on_set_bounty(NetClient& client, ByteView payload) {
    if (payload.size() < 4) return;
    Payload p{payload};
    client.push(SetBounty{p.u16(0), p.i16(2)});
}

// Requires 12 bytes but uses the first four.
void on_player_spectate(NetClient& client, ByteView payload) {
    if (payload.size() < 12) return;
    Payload p{payload};
    client.push(PlayerSpectate{p.u16(0), p.u16(2)});
}

void on_set_crowns(NetClient& client, ByteView payload) {
    if (payload.empty()) return;
    Payload p{payload};
    SetCrowns e{p.flag(0), {}};
    // The ids run to the end of the payload without a count, and an odd last byte is ignored. With
    // no ids the event still carries the flag.
    for (size_t at = 1; at + 2 <= payload.size(); at += 2) e.player_ids.push_back(p.i16(at));
    client.push(std::move(e));
}

}  // namespace morvask::net
