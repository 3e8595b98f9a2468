// The weapon test's damage meter reaches the playground store's combat summary: once a frame, when
// the meter moved, its figures go over in one update, after the step (in a micro-task).
import { usePlaygroundStore } from "../stores/useGameStores";
import type { CombatSummary } from "../stores/playgroundSession";
import { combatOf } from "./combatSection";
import type { DamageMeter } from "./damageMeter";
import type { GameWorld } from "./gameWorld";

type Store = { getState(): { updateCombatSummary(partial: Partial<CombatSummary>): void } };

/** The summary's figures of a meter: damage per second over the hits' span, shots and time to kill (0 before a kill). */
export function summaryOfMeter(m: DamageMeter): Partial<CombatSummary> {
  const total = m.hp + m.energy;
  const spanMs = m.firstHitMs !== null && m.lastHitMs !== null ? m.lastHitMs - m.firstHitMs : 0;
  return {
    dps: spanMs > 0 ? total / (spanMs / 1000) : 0,
    shotsToKill: m.shotsToKill ?? 0,
    timeToKillMs: m.timeToKillMs ?? 0,
    shotCount: m.shots,
    totalHpDamage: m.hp,
    totalEnergyDamage: m.energy,
    perTypeTotals: [...m.perType],
    clipNumber: m.clip,
    clipDamage: m.clipDamage,
    clipShots: m.clipShots,
    visible: m.shots > 0 || m.firstHitMs !== null,
    firstHitMs: m.firstHitMs ?? 0,
    lastHitMs: m.lastHitMs ?? 0,
  };
}

const stamp = (m: DamageMeter) => `${m.shots}|${m.clip}|${m.clipShots}|${m.hp}|${m.energy}|${m.shotsToKill}|${m.firstHitMs}`;

export function linkCombatSummary(w: GameWorld, store: Store = usePlaygroundStore, defer: (f: () => void) => void = queueMicrotask): () => void {
  let last = "";
  let live = true;
  const prev = w.hooks.renderHud;
  w.hooks.renderHud = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    const meter = combatOf(w).fire.meter;
    const now = stamp(meter);
    if (!live || now === last) return;
    last = now;
    const partial = summaryOfMeter(meter);
    defer(() => live && store.getState().updateCombatSummary(partial));
  };
  return () => {
    live = false;
  };
}
