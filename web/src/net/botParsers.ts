// Server game packets turned into client events (little-endian fields, NUL-padded texts).
// Short payloads yield nothing; record lists stop at the first truncated record. Login,
// arena entry and the asset check packets are handled by the bot's game state instead.
import type { BotEvent } from "./zoneLink";

const decoder = new TextDecoder();

class Reader {
  readonly view: DataView;
  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  get length(): number {
    return this.bytes.length;
  }
  u8 = (at: number) => this.view.getUint8(at);
  i16 = (at: number) => this.view.getInt16(at, true);
  u16 = (at: number) => this.view.getUint16(at, true);
  i32 = (at: number) => this.view.getInt32(at, true);
  u32 = (at: number) => this.view.getUint32(at, true);
  /** A NUL-padded text field. */
  text(at: number, size: number): string {
    const field = this.bytes.subarray(at, Math.min(at + size, this.bytes.length));
    const end = field.indexOf(0);
    return decoder.decode(end < 0 ? field : field.subarray(0, end));
  }
  /** A NUL-terminated text from `at`; `next` is the offset after its terminator. */
  cString(at: number): { text: string; next: number } {
    const rest = this.bytes.subarray(Math.min(at, this.bytes.length));
    const end = rest.indexOf(0);
    return end < 0 ? { text: decoder.decode(rest), next: this.bytes.length } : { text: decoder.decode(rest.subarray(0, end)), next: at + end + 1 };
  }
}

/** Records of `size` bytes; between two records the packet's type byte may appear once more. */
export function separatedRecords(payload: Uint8Array, type: number, size: number): Uint8Array[] {
  const records: Uint8Array[] = [];
  let at = 0;
  while (payload.length - at >= size) {
    records.push(payload.subarray(at, at + size));
    at += size;
    if (at < payload.length && payload[at] === type && (payload.length - at) % size !== 0) at += 1;
  }
  return records;
}

function inventoryPairs(r: Reader): [number, number][] {
  const count = Math.min(Math.max(0, r.length >= 8 ? r.i16(6) : 0), 100);
  const pairs: [number, number][] = [];
  for (let i = 0; i < count && 8 + 4 * i + 4 <= r.length; i++) {
    const item = r.u16(8 + 4 * i);
    if (item !== 0) pairs.push([item, r.i16(10 + 4 * i)]);
  }
  return pairs;
}

function playerState(r: Reader, withExperience: boolean): BotEvent[] {
  const events: BotEvent[] = [];
  const experience = withExperience && r.length >= 502 ? r.i32(498) : 0;
  const remaining = withExperience && r.length >= 506 ? r.i32(502) : 0;
  events.push({ type: "PlayerState", cash: r.i32(0), experience, experience_remaining: remaining, inventory: inventoryPairs(r) });
  if (withExperience && r.length >= 510) {
    const n = Math.floor(r.i16(508) / 2);
    let start = 510;
    if (n > 0 && r.length >= 514 && r.i16(510) === 0 && r.i16(512) !== 0) start += 2;
    const skills: number[] = [];
    for (let i = 0; i < Math.min(n, 100) && start + 2 * i + 2 <= r.length; i++) {
      const id = r.i16(start + 2 * i);
      if (id > 0) skills.push(id);
    }
    if (skills.length > 0) events.push({ type: "Skills", experience, experience_remaining: remaining, skill_ids: skills });
  }
  return events;
}

function equipFrom(r: Reader, at: number): number[] {
  const ids: number[] = [];
  for (let o = at; o + 2 <= r.length; o += 2) {
    const id = r.u16(o);
    if (id !== 0) ids.push(id);
  }
  return ids;
}

function vehicles(r: Reader): BotEvent {
  const list: Record<string, unknown>[] = [];
  let at = 0;
  while (r.length - at >= 7) {
    const head = { vehicle_id: r.u16(at), type_id: r.u16(at + 2), owner_id: r.i16(at + 4) };
    const bodyLength = r.u8(at + 6);
    const body = at + 7;
    if (body + bodyLength > r.length) break;
    const h = (i: number) => r.i16(body + 2 * i);
    let trailing = 1;
    if (bodyLength === 10) list.push({ vehicle_type: "Car", ...head, health: h(0), pos_x: h(1), pos_y: h(2), pos_z: h(3), yaw: h(4) });
    else if (bodyLength === 14)
      list.push({
        vehicle_type: "Dependent",
        ...head,
        parent_id: h(0),
        health: h(1),
        pos_x: h(2),
        pos_y: h(3),
        pos_z: h(4),
        yaw: h(5),
        parent_slot: r.u8(body + 12),
        pitch: r.u8(body + 13),
      });
    else if (bodyLength === 4) {
      list.push({ vehicle_type: "Spectator", ...head, pos_x: h(0), pos_y: h(1) });
      trailing = 0;
    } else if (bodyLength === 20)
      list.push({ vehicle_type: "Computer", ...head, health: h(0), team_id: h(1), pos_x: h(2), pos_y: h(3), pos_z: h(4), yaw: r.u8(body + 10) });
    else trailing = 0;
    at = body + bodyLength + trailing;
    if (at < r.length && r.u8(at) === 37) at += 1;
  }
  return { type: "VehiclesUpdate", vehicles: list } as BotEvent;
}

function teamUpdate(r: Reader): BotEvent[] {
  const base = { energy: r.i16(1), item_id: r.i16(3), vehicle_id: r.i16(5), tick_update: r.i32(7) };
  const player = r.u16(11);
  if (player === 65535) {
    if (r.length < 17) return [];
    const state: Record<string, unknown> = { type: "ComputerStateUpdate", vehicle_id: base.vehicle_id, health: r.i16(13), team_id: r.i16(15) };
    if (r.length >= 19) state.position_x = r.i16(17);
    if (r.length >= 21) state.position_y = r.i16(19);
    if (r.length >= 23) state.position_z = r.i16(21);
    if (r.length >= 30) state.fire_angle = r.u8(29);
    const events = [state as BotEvent];
    if (base.item_id > 0 && r.length >= 23) {
      events.push({
        type: "ComputerFire",
        vehicle_id: base.vehicle_id,
        item_id: base.item_id,
        position_x: r.i16(17),
        position_y: r.i16(19),
        position_z: r.i16(21),
        fire_angle: r.length >= 30 ? r.u8(29) : 0,
        tick_update: base.tick_update,
      });
    }
    return events;
  }
  if (r.length < 31) return [];
  return [
    {
      type: "PlayerTeamUpdate",
      player_id: player,
      ...base,
      health: r.i16(13),
      velocity_x: r.i16(15),
      velocity_y: r.i16(17),
      velocity_z: r.i16(19),
      position_x: r.i16(21),
      position_y: r.i16(23),
      position_z: r.i16(25),
      yaw: r.u8(27),
      direction: r.u16(28),
      active_equip: equipFrom(r, 31),
    },
  ];
}

const SCORE_COLUMNS = [
  "vehicle_deaths",
  "vehicle_kills",
  "kill_points",
  "death_points",
  "assist_points",
  "bonus_points",
  "kills",
  "deaths",
  "spare",
  "play_seconds",
  ...Array.from({ length: 12 }, (_, i) => `zonestat${i + 1}`),
];

function scoreChart(r: Reader): BotEvent {
  const entries: Record<string, number | string>[] = [];
  let at = 129;
  while (at < r.length) {
    const alias = r.cString(at);
    const squad = r.cString(alias.next);
    const stats = squad.next + 2;
    if (alias.next > r.length || squad.next > r.length || stats + 88 > r.length) break;
    const entry: Record<string, number | string> = { alias: alias.text, squad: squad.text };
    SCORE_COLUMNS.forEach((name, i) => {
      if (name !== "spare") entry[name] = r.i32(stats + 4 * i);
    });
    entries.push(entry);
    at = stats + 88;
  }
  return { type: "ScoreChart", chart_type: r.u8(0), columns: r.text(1, 128), entries } as BotEvent;
}

function displayChart(r: Reader): BotEvent {
  const parts = decoder.decode(r.bytes).split("\0");
  if (parts.at(-1) === "") parts.pop();
  const [title = "", columns = "", ...rows] = parts;
  return { type: "DisplayChart", title, columns, rows: rows.filter((row) => row !== "") };
}

/** Minimum payload lengths by packet type. */
const MINIMUM: Record<number, number> = {
  3: 2, 5: 5, 6: 2, 9: 21, 11: 6, 12: 36, 15: 21, 17: 4, 18: 8, 19: 12, 20: 30, 24: 21, 27: 28, 30: 1,
  33: 4, 35: 2, 36: 2, 40: 13, 41: 11, 42: 3, 44: 13, 45: 129, 46: 4, 50: 4, 51: 2, 53: 4,
};

/** The events of a server game packet; null for types this table does not know. */
export function parseServerPacket(type: number, payload: Uint8Array): BotEvent[] | null {
  const r = new Reader(payload);
  if (r.length < (MINIMUM[type] ?? 0)) return [];
  switch (type) {
    case 2:
      return separatedRecords(payload, 2, 107).flatMap((rec) => {
        const p = new Reader(rec);
        const alias = p.text(32, 32);
        if (!alias) return [];
        return [
          { type: "PlayerEnter", team_name: p.text(0, 32), alias, squad_name: p.text(64, 32), player_id: p.u16(96), vehicle_type_id: p.u16(98), team_id: p.u16(100) },
        ] as BotEvent[];
      });
    case 3:
      return [{ type: "PlayerLeave", player_id: r.u16(0) }];
    case 5: {
      const message = r.cString(5).text;
      return message ? [{ type: "ArenaMessage", colour: r.u8(0), timer: r.u32(1), message }] : [];
    }
    case 6:
      return [{ type: "BannerData", player_id: r.i16(0), banner_data: [...payload.subarray(2)] }];
    case 8:
      return [
        { type: "ArenaList", arenas: separatedRecords(payload, 8, 34).map((rec) => ({ arena_name: new Reader(rec).text(0, 32), player_count: new Reader(rec).i16(32) })) },
      ];
    case 9:
      return [
        {
          type: "BallState",
          ball_id: r.u8(0),
          pos_x: r.i16(7),
          pos_y: r.i16(9),
          pos_z: r.i16(11),
          velocity_x: r.i16(13),
          velocity_y: r.i16(15),
          velocity_z: r.i16(17),
          carrier_player_id: r.i16(19),
        },
      ];
    case 11:
      return [{ type: "BindVehicle", vehicle_id: r.i16(0), vehicle2_id: r.i16(2), inhabitant_id: r.i16(4), is_spectator_vehicle: r.length === 10 }];
    case 12:
      return [{ type: "ChangeTeam", player_id: r.u16(0), team_id: r.i16(2), team_name: r.text(4, 32) }];
    case 13:
      return r.length >= 8 ? playerState(r, true) : [];
    case 15: {
      const event: Record<string, unknown> = {
        type: "VehicleDeath",
        kill_type: r.u8(0),
        player_id: r.u16(1),
        vehicle_id: r.u16(3),
        killer_id: r.u32(5),
        points: r.i16(9),
        personal_points: r.i16(11),
        personal_exp: r.i16(13),
        personal_cash: r.i16(15),
        pos_x: r.i16(17),
        pos_y: r.i16(19),
        pos_z: r.length >= 23 ? r.i16(21) : 0,
        yaw: r.length >= 24 ? r.u8(23) : 0,
      };
      return [event as BotEvent];
    }
    case 16: {
      const items = [];
      for (let at = 0; at + 10 <= r.length; at += 10)
        items.push({ pos_x: r.i16(at), pos_y: r.i16(at + 2), drop_id: r.u16(at + 4), item_id: r.u16(at + 6), quantity: r.u16(at + 8) });
      return [{ type: "ItemsUpdate", items }];
    }
    case 17:
      return [{ type: "ItemDrop", drop_id: r.u16(0), quantity: r.u16(2) }];
    case 18:
      return playerState(r, false);
    case 19: {
      const count = Math.max(0, r.i16(10));
      const ids: number[] = [];
      for (let i = 0; i < count && 12 + 2 * i + 2 <= r.length; i++) ids.push(r.u16(12 + 2 * i));
      return [{ type: "Skills", experience: r.i32(0), experience_remaining: r.i32(4), skill_ids: ids }];
    }
    case 20:
      return [
        {
          type: "PlayerWarpEx",
          warp_flags: r.u8(0),
          invuln_time: r.i16(1),
          position_x: r.i32(3),
          position_y: r.i32(7),
          warp_radius: r.i16(11),
          energy: r.i16(14),
          yaw: r.i16(16),
          velocity_x: r.i32(18),
          velocity_y: r.i32(22),
          velocity_z: r.i32(26),
        } as BotEvent,
      ];
    case 21:
      return [{ type: "ShopFinished", success: r.length > 0 && r.u8(0) !== 0 }];
    case 22:
      return [{ type: "GameReset" }];
    case 24:
      return [{ type: "ItemUsed", user_player: r.u32(1), target_vehicle: r.u32(5), item_id: r.i16(13), pos_x: r.i16(15), pos_y: r.i16(17), yaw: r.u8(19) }];
    case 25:
      return [{ type: "LioUpdate", updates: separatedRecords(payload, 25, 5).map((rec) => ({ open: rec[0] !== 0, switch_id: new Reader(rec).i32(1) })) }];
    case 26: {
      if (r.length === 10 && payload.every((b) => b === 0xff)) return [{ type: "FlagUpdate", flags: [], disable_all: true }];
      const flags = separatedRecords(payload, 26, 10).map((rec) => {
        const f = new Reader(rec);
        return { flag_id: f.u16(0), carrier_id: f.i16(2), pos_x: f.i16(4), pos_y: f.i16(6), team_id: f.i16(8) };
      });
      return flags.length > 0 ? [{ type: "FlagUpdate", flags, disable_all: false }] : [];
    }
    case 27:
      return [
        {
          type: "PlayerUpdate",
          cloaked: r.u8(0) !== 0,
          item_id: r.i16(1),
          vehicle_id: r.u16(3),
          tick_update: r.i32(5),
          player_id: r.u16(9),
          health: r.i16(11),
          velocity_x: r.i16(13),
          velocity_y: r.i16(15),
          velocity_z: r.i16(17),
          position_x: r.i16(19),
          position_y: r.i16(21),
          position_z: r.i16(23),
          yaw: r.u8(25),
          direction: r.u16(26),
          active_equip: equipFrom(r, 29),
        } as BotEvent,
      ];
    case 30: {
      const ids: number[] = [];
      for (let at = 1; at + 2 <= r.length; at += 2) ids.push(r.i16(at));
      return [{ type: "SetCrowns", crown: r.u8(0) !== 0, player_ids: ids }];
    }
    case 33:
      return [{ type: "MultiItem", multi_item_id: r.i16(0), item_count: r.i16(2) }];
    case 35: {
      const from = r.cString(2);
      return [{ type: "Chat", chat_type: r.u8(0), bong: r.u8(1), from: from.text, message: r.cString(from.next).text }];
    }
    case 36:
      return [{ type: "VehicleDestroy", vehicle_id: r.u16(0) }];
    case 37:
      return [vehicles(r)];
    case 40:
      return teamUpdate(r);
    case 41:
      return [{ type: "Projectile", yaw: r.u8(0), position_x: r.i16(1), position_y: r.i16(3), position_z: r.i16(5), player_id: r.u16(7), projectile_id: r.i16(9) }];
    case 42:
      return [{ type: "VehicleState", flags: r.u8(0), energy: r.i16(1) }];
    case 44:
      return [
        { type: "PlayerWarp", warp_flags: r.u8(0), invuln_time: r.i16(1), top_x: r.i16(3), top_y: r.i16(5), bottom_x: r.i16(7), bottom_y: r.i16(9), energy: r.i16(11) },
      ];
    case 45:
      return [scoreChart(r)];
    case 46:
      return [{ type: "SetBounty", player_id: r.u16(0), bounty: r.i16(2) }];
    case 48:
      return [displayChart(r)];
    case 50:
      return [{ type: "BannerInfo", player_id: r.i32(0), banner_data: [...payload.subarray(4)] }];
    case 51:
      return [{ type: "ItemReload", item_id: r.i16(0) }];
    case 53:
      return [{ type: "PlayerSpectate", spectator_id: r.u16(0), player_id: r.u16(2) }];
    case 55:
      return [
        {
          type: "ZoneList",
          zones: separatedRecords(payload, 55, 66).map((rec) => {
            const z = new Reader(rec);
            return { zone_name: z.text(0, 32), player_count: z.i16(32), ip_and_port: z.text(34, 32) };
          }),
        },
      ];
    case 23:
    case 29:
    case 34:
      return [];
    default:
      return null;
  }
}
