// When a bot's shot may leave: the gates a weapon passes before its item id rides the next
// vehicle update, and the spacing between shots of one weapon and of any weapon.
import type { WeaponSpec } from "../game/weaponSpecs";

const MIN_SHOT_GAP_MS = 60;

export interface FireClock {
  lastShotMs: Map<number, number>;
  lastAnyShotMs: number;
  lastWeapon: WeaponSpec | null;
  prefireSinceMs: number | null;
  prefireWeaponId: number;
  /** Shots fired from the current clip, per weapon with a clip. */
  clipShots: Map<number, number>;
  reloadUntilMs: Map<number, number>;
}

export const createFireClock = (): FireClock => ({
  lastShotMs: new Map(),
  lastAnyShotMs: -Infinity,
  lastWeapon: null,
  prefireSinceMs: null,
  prefireWeaponId: 0,
  clipShots: new Map(),
  reloadUntilMs: new Map(),
});

/** A weapon with a clip reloads for its reload delay once the clip is empty. */
export const isReloading = (clock: FireClock, weapon: WeaponSpec, nowMs: number) => nowMs < (clock.reloadUntilMs.get(weapon.itemId) ?? -Infinity);

export interface ShotMoment {
  nowMs: number;
  weapon: WeaponSpec;
  owned: boolean;
  /** Carried ammunition for the weapon; -1 unlimited. */
  ammo: number;
  energy: number;
  antiFire: boolean;
  noFireZone: boolean;
  enemyInsideMinRange: boolean;
  reloading: boolean;
  /** The bot moved this tick. */
  moving: boolean;
}

export const shotGapMs = (weapon: WeaponSpec) => Math.max(MIN_SHOT_GAP_MS, weapon.fireDelay * 10);

/** Why the shot may not leave now, or null when it may. */
export function shotRefusal(clock: FireClock, m: ShotMoment): string | null {
  const w = m.weapon;
  if (m.antiFire) return "anti-fire";
  if (m.noFireZone) return "no-fire zone";
  if (m.enemyInsideMinRange) return "minRange HOLD";
  if (m.reloading) return "reloading";
  if (!m.owned) return "not owned";
  const unlimited = w.startAmmo < 0 || m.ammo < 0;
  if (!unlimited && m.ammo < Math.max(1, w.ammoPerShot)) return "out of ammo";
  const prefireMs = w.prefireDelay * 10;
  if (prefireMs > 0) {
    if (clock.prefireWeaponId !== w.itemId || clock.prefireSinceMs === null || (m.moving && w.movementCancelsPrefire)) {
      clock.prefireWeaponId = w.itemId;
      clock.prefireSinceMs = m.nowMs;
    }
    if (m.nowMs - clock.prefireSinceMs < prefireMs) return `winding up (${Math.round(m.nowMs - clock.prefireSinceMs)}/${prefireMs}ms)`;
  }
  const gap = shotGapMs(w);
  if (m.nowMs - (clock.lastShotMs.get(w.itemId) ?? -Infinity) < gap) return "fire delay";
  const switched = clock.lastWeapon !== null && clock.lastWeapon.itemId !== w.itemId;
  const anyGap = switched ? Math.max(gap, (clock.lastWeapon?.fireDelayOther ?? 0) * 10) : gap;
  if (m.nowMs - clock.lastAnyShotMs < anyGap) return "fire delay";
  if (m.energy < w.energyCost / 1000) return "low energy";
  return null;
}

export function noteShot(clock: FireClock, weapon: WeaponSpec, nowMs: number): void {
  clock.lastShotMs.set(weapon.itemId, nowMs);
  clock.lastAnyShotMs = nowMs;
  clock.lastWeapon = weapon;
  clock.prefireSinceMs = null;
  if (weapon.clip > 0) {
    const shots = (clock.clipShots.get(weapon.itemId) ?? 0) + 1;
    if (shots >= weapon.clip) {
      clock.clipShots.set(weapon.itemId, 0);
      clock.reloadUntilMs.set(weapon.itemId, nowMs + weapon.reloadDelay * 10);
    } else clock.clipShots.set(weapon.itemId, shots);
  }
}

/** A new life: weapon timers start afresh. */
export function resetFireClock(clock: FireClock): void {
  clock.lastShotMs.clear();
  clock.lastAnyShotMs = -Infinity;
  clock.lastWeapon = null;
  clock.prefireSinceMs = null;
  clock.clipShots.clear();
  clock.reloadUntilMs.clear();
}
