// What a bot does with the zone's switches and flags as it passes them: it opens switches it
// stands next to, asks to pick up flags within reach (backing off when the server ignores it),
// and drops a carried flag once delivered or carried past the flag's drop delay.
import type { FlagRecord } from "../net/clientEvents";
import { LioType } from "../formats/lio";
import { defaultVisionTable, hasLineOfSight } from "../game/terrain";
import type { ObservedFlag } from "./brainSeam";
import type { BotZoneCopy, PlacedObject } from "./botZoneCopy";

const REACH_PX = 120;
const SWITCH_REPEAT_MS = 1500;
const FLAG_REQUEST_GAP_MS = 1000;
const FLAG_MAX_TRIES = 5;
const FLAG_IGNORED_BACKOFF_MS = 12000;
const FLAG_DROP_GAP_MS = 1000;
const FLAG_DROPPED_BACKOFF_MS = 20000;
const UNKNOWN_DROP_DELAY_MS = 45000;
const DELIVERY_MOVE_PX = 350;
const ROOM_DELIVERY_PX = 260;
const OWN_FLAG_DELIVERY_PX = 150;
const VEHICLE_DELIVERY_PX = 260;

export interface ObjectSink {
  sendPlayerSwitch(open: boolean, switchId: number): void;
  sendPlayerFlag(pickUp: boolean, flagId: number, flag2: boolean | number): void;
}

export interface FlagCarry {
  flagId: number;
  sinceMs: number;
  x: number;
  y: number;
}

export interface ObjectUse {
  switchSentMs: Map<number, number>;
  flagTries: Map<number, number>;
  flagRequestMs: Map<number, number>;
  flagBackoffUntilMs: Map<number, number>;
  carry: FlagCarry | null;
  lastDropMs: number;
}

export const createObjectUse = (): ObjectUse => ({
  switchSentMs: new Map(),
  flagTries: new Map(),
  flagRequestMs: new Map(),
  flagBackoffUntilMs: new Map(),
  carry: null,
  lastDropMs: -Infinity,
});

export interface ObjectUseMoment {
  nowMs: number;
  x: number;
  y: number;
  playerId: number;
  team: number;
  flags: ReadonlyMap<number, FlagRecord>;
  /** Live computer vehicles of the bot's team. */
  teamVehicles: readonly { x: number; y: number }[];
  /** The room a defender guards, when the roster gives the bot one. */
  defendedRoom: { x: number; y: number } | null;
}

const num = (v: unknown, fallback = 0) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
};

const within = (ax: number, ay: number, bx: number, by: number, px: number) => Math.abs(ax - bx) <= px && Math.abs(ay - by) <= px;

/** The server's position of a flag, the object's own while the server's is negative. */
function flagPosition(object: PlacedObject, record: FlagRecord | undefined) {
  if (!record || record.pos_x < 0 || record.pos_y < 0) return { x: object.x, y: object.y };
  return { x: record.pos_x, y: record.pos_y };
}

export function openNearSwitches(use: ObjectUse, copy: BotZoneCopy, m: ObjectUseMoment, sink: ObjectSink, log: (text: string) => void): void {
  const vision = defaultVisionTable();
  for (const sw of copy.doors.switches.values()) {
    const placed = copy.shared.objects.find((o) => o.kind === LioType.Switch && o.id === sw.record.id);
    if (!placed || sw.active || !within(m.x, m.y, placed.x, placed.y, REACH_PX)) continue;
    if (m.nowMs - (use.switchSentMs.get(placed.id) ?? -Infinity) < SWITCH_REPEAT_MS) continue;
    if (!hasLineOfSight(copy.level, vision, m.x, m.y, placed.x, placed.y)) continue;
    use.switchSentMs.set(placed.id, m.nowMs);
    log(`near switch #${placed.id} (d=${Math.round(Math.hypot(placed.x - m.x, placed.y - m.y))}) → CS_PlayerSwitch(open=true)`);
    sink.sendPlayerSwitch(true, placed.id);
  }
}

export function pickUpNearFlags(use: ObjectUse, objects: readonly PlacedObject[], m: ObjectUseMoment, sink: ObjectSink, log: (text: string) => void): void {
  for (const object of objects) {
    if (object.kind !== LioType.Flag) continue;
    const record = m.flags.get(object.id);
    if (!record) continue;
    if (m.team >= 0 && record.team_id === m.team) {
      const tries = use.flagTries.get(object.id) ?? 0;
      if (tries > 0) log(`flag#${object.id} "${object.name}" OWNERSHIP→us — captured (was ${tries} tries; FlagCarriable=${num(object.entry.typeData.flagCarriable)})`);
      use.flagTries.delete(object.id);
      continue;
    }
    if (record.carrier_id > 0 || m.nowMs < (use.flagBackoffUntilMs.get(object.id) ?? -Infinity)) continue;
    const at = flagPosition(object, record);
    if (!within(m.x, m.y, at.x, at.y, REACH_PX) || m.nowMs - (use.flagRequestMs.get(object.id) ?? -Infinity) < FLAG_REQUEST_GAP_MS) continue;
    use.flagRequestMs.set(object.id, m.nowMs);
    const tries = (use.flagTries.get(object.id) ?? 0) + 1;
    if (tries > FLAG_MAX_TRIES) {
      use.flagBackoffUntilMs.set(object.id, m.nowMs + FLAG_IGNORED_BACKOFF_MS);
      use.flagTries.delete(object.id);
      log(`flag #${object.id} pickup not registering after ${FLAG_MAX_TRIES} tries → back off 12s`);
      continue;
    }
    use.flagTries.set(object.id, tries);
    sink.sendPlayerFlag(true, object.id, true);
  }
}

/** The flag the server names the bot as carrying, 0 for none. */
export function carriedFlagId(flags: ReadonlyMap<number, FlagRecord>, playerId: number): number {
  if (playerId <= 0) return 0;
  for (const f of flags.values()) if (f.carrier_id === playerId) return f.flag_id;
  return 0;
}

function delivered(carry: FlagCarry, m: ObjectUseMoment): boolean {
  const moved = Math.hypot(m.x - carry.x, m.y - carry.y) > DELIVERY_MOVE_PX;
  if (m.defendedRoom) return moved && Math.hypot(m.x - m.defendedRoom.x, m.y - m.defendedRoom.y) <= ROOM_DELIVERY_PX;
  const ownFree = [...m.flags.values()].filter((f) => m.team >= 0 && f.team_id === m.team && f.carrier_id <= 0 && f.flag_id !== carry.flagId);
  if (ownFree.length > 0) return ownFree.some((f) => Math.hypot(m.x - f.pos_x, m.y - f.pos_y) <= OWN_FLAG_DELIVERY_PX);
  return moved && m.teamVehicles.some((v) => Math.hypot(m.x - v.x, m.y - v.y) <= VEHICLE_DELIVERY_PX);
}

/** Notes the carry the server reports and drops the flag once delivered or held past its drop delay. */
export function carryFlag(use: ObjectUse, objects: readonly PlacedObject[], m: ObjectUseMoment, sink: ObjectSink, log: (text: string) => void): void {
  const flagId = carriedFlagId(m.flags, m.playerId);
  if (flagId === 0) {
    use.carry = null;
    return;
  }
  if (!use.carry || use.carry.flagId !== flagId) use.carry = { flagId, sinceMs: m.nowMs, x: m.x, y: m.y };
  if (m.nowMs - use.lastDropMs < FLAG_DROP_GAP_MS) return;
  const carry = use.carry;
  const object = objects.find((o) => o.kind === LioType.Flag && o.id === flagId);
  // A flag without a positive drop delay is held no longer than an unknown one.
  const dropDelayMs = object && num(object.entry.typeData.dropDelay) > 0 ? num(object.entry.typeData.dropDelay) * 10 : UNKNOWN_DROP_DELAY_MS;
  const heldMs = m.nowMs - carry.sinceMs;
  let line: string;
  if (delivered(carry, m)) line = `carried flag #${flagId} DELIVERED at (${Math.round(m.x)},${Math.round(m.y)}) -> CS_PlayerFlag(drop)`;
  else if (heldMs > dropDelayMs) line = `carried flag #${flagId} ${Math.round(heldMs / 1000)}s >= dropDelay ${Math.round(dropDelayMs / 1000)}s -> CS_PlayerFlag(drop)`;
  else return;
  use.lastDropMs = m.nowMs;
  use.flagBackoffUntilMs.set(flagId, m.nowMs + FLAG_DROPPED_BACKOFF_MS);
  log(line);
  sink.sendPlayerFlag(false, flagId, true);
}

/** The object file's flags with the server's positions and carriers (only those the server lists). */
export function observedLioFlags(objects: readonly PlacedObject[], flags: ReadonlyMap<number, FlagRecord>): ObservedFlag[] {
  const out: ObservedFlag[] = [];
  for (const object of objects) {
    if (object.kind !== LioType.Flag) continue;
    const record = flags.get(object.id);
    if (!record) continue;
    const at = flagPosition(object, record);
    out.push({ id: object.id, x: at.x, y: at.y, team: record.team_id, carrierId: Math.max(0, record.carrier_id) });
  }
  return out;
}
