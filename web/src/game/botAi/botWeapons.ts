// Bot weapons: the loadout, the slot choice of each weapon switch mode, the fire cycle (prefire, fire
// interval, clip and reload) and the target rules of firing.
import type { WeaponCategory } from "../weaponSpecs";
import type { BotWeaponState, LoadoutSlot, SwitchMode } from "./botTypes";

export const SLOT_CHANGE_MS = 800;
export const MAX_SHOTS_PER_FRAME = 2;
const PREFIRE_DROP_PX = 1200;

/** What the bot needs of a weapon item. */
export interface BotWeaponInfo {
  itemId: number;
  fireDelay: number;
  prefireDelay: number;
  clip: number;
  reloadMs: number;
  speed: number;
  range: number;
  category: WeaponCategory;
  movementCancelsPrefire: boolean;
}

export interface BotSlot extends LoadoutSlot { info: BotWeaponInfo }

/** The configured loadout minus banned weapons, with each weapon's facts (unknown items are left out). */
export function botLoadout(loadout: readonly LoadoutSlot[], banned: readonly number[], info: (id: number) => BotWeaponInfo | null): BotSlot[] {
  const out: BotSlot[] = [];
  for (const s of loadout) {
    if (banned.includes(s.weaponId)) continue;
    const i = info(s.weaponId);
    if (i) out.push({ ...s, info: i });
  }
  return out;
}

export const fireIntervalMs = (w: BotWeaponInfo) => Math.max(10, (w.fireDelay || 50) * 10);

const loaded = (st: BotWeaponState, slots: readonly BotSlot[], i: number) => slots[i].info.clip <= 0 || (st.clips[i] ?? slots[i].info.clip) > 0;

/** The slot the switch mode wants at a distance (Infinity without a target); the current one when nothing better. */
export function wantedSlot(mode: SwitchMode, slots: readonly BotSlot[], st: BotWeaponState, distance: number, grenadeSequence: boolean): number {
  if (slots.length === 0) return -1;
  if (grenadeSequence) {
    const g = slots.findIndex((s) => s.info.category === "grenade");
    if (g >= 0) return g;
  }
  if ((mode === "range" || mode === "tactical") && !Number.isFinite(distance)) {
    let best = -1;
    slots.forEach((s, i) => {
      if (loaded(st, slots, i) && (best < 0 || s.info.range > slots[best].info.range)) best = i;
    });
    return best >= 0 ? best : st.slot;
  }
  if (mode === "range") {
    let best = -1;
    slots.forEach((s, i) => {
      if (distance >= s.minRange && distance <= s.maxRange && (best < 0 || s.priority < slots[best].priority)) best = i;
    });
    return best >= 0 ? best : st.slot;
  }
  if (mode === "tactical") {
    const clipOf = (i: number) => slots[i].info.clip;
    let best = -1;
    slots.forEach((s, i) => {
      if (s.info.clip > 0 && loaded(st, slots, i) && (best < 0 || clipOf(i) > clipOf(best))) best = i;
    });
    if (best >= 0) return best;
    const noClip = slots.findIndex((s) => s.info.clip <= 0);
    return noClip >= 0 ? noClip : st.slot;
  }
  return st.slot;
}

/** Changes slot at most every 800 ms; each slot keeps its clip. */
export function switchSlot(st: BotWeaponState, slot: number, now: number): boolean {
  if (slot < 0 || slot === st.slot || now - st.lastSlotChange < SLOT_CHANGE_MS) return false;
  st.slot = slot;
  st.lastSlotChange = now;
  st.cycle = "idle";
  return true;
}

export interface FireInput {
  now: number;
  /** A target fit to shoot at (range, sight and facing checked). */
  canFire: boolean;
  /** Distance to the nearest enemy (Infinity without one). */
  enemyDistance: number;
  mode: SwitchMode;
  slotCount: number;
}

/**
 * Advances the fire cycle of the current slot; returns how many shots leave this frame (at most 2).
 * idle → prefiring (with a prefire delay) or firing; an empty clip reloads, then goes back to
 * prefiring (while it can fire) or idle; "cycle" advances the slot after each reload.
 */
export function stepFireCycle(st: BotWeaponState, slot: BotSlot, f: FireInput): number {
  const w = slot.info;
  const interval = fireIntervalMs(w);
  if (st.clips[st.slot] === undefined) st.clips[st.slot] = w.clip;
  if (st.cycle === "reloading") {
    if (f.now < st.cycleUntil) return 0;
    st.clips[st.slot] = w.clip;
    st.cycle = f.canFire && w.prefireDelay > 0 ? "prefiring" : "idle";
    st.cycleUntil = f.now + Math.max(w.prefireDelay * 10, interval);
    if (f.mode === "cycle" && f.slotCount > 1) {
      st.slot = (st.slot + 1) % f.slotCount;
      st.cycle = "idle";
    }
    return 0;
  }
  if (st.cycle === "prefiring" && f.enemyDistance > PREFIRE_DROP_PX) {
    st.cycle = "idle";
    return 0;
  }
  if (!f.canFire) {
    if (st.cycle === "firing") st.cycle = "idle";
    return 0;
  }
  if (st.cycle === "idle") {
    if (w.prefireDelay > 0) {
      st.cycle = "prefiring";
      st.cycleUntil = f.now + Math.max(w.prefireDelay * 10, interval);
      return 0;
    }
    st.cycle = "firing";
  }
  if (st.cycle === "prefiring") {
    if (f.now < st.cycleUntil) return 0;
    st.cycle = "firing";
  }
  let shots = 0;
  // Long pauses do not bank shots: at most one interval is owed after a gap.
  if (f.now - st.lastShotAt > 2 * interval) st.lastShotAt = f.now - interval;
  while (shots < MAX_SHOTS_PER_FRAME && f.now - st.lastShotAt >= interval) {
    st.lastShotAt += interval;
    shots++;
    if (w.clip > 0 && --st.clips[st.slot] <= 0) {
      st.cycle = "reloading";
      st.cycleUntil = f.now + w.reloadMs;
      break;
    }
  }
  return shots;
}

/** Whether a bot may shoot at a target: within 1.8 × range, within 1.57 rad of its facing, sight clear (not needed for grenades). */
export function fireAllowed(distance: number, range: number, facingOff: number, clear: boolean, grenade: boolean): boolean {
  if (distance > 1.8 * Math.max(range, 1)) return false;
  if (Math.abs(facingOff) > 1.57) return false;
  return grenade || clear;
}
