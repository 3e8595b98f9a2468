// The canvas's combat log reaches the playground store's damage log: once a frame, the entries added
// since the last frame go over in one batch, after the step (in a micro-task).
import { usePlaygroundStore } from "../stores/useGameStores";
import type { CombatLogEntry } from "./combatLog";
import { combatOf } from "./combatSection";
import type { GameWorld } from "./gameWorld";

type Store = { getState(): { pushDamageLogBatch(entries: unknown[]): void } };

/** The entries after `last` (all of them when `last` has already left the bounded log). */
export function entriesAfter(log: readonly CombatLogEntry[], last: CombatLogEntry | null): CombatLogEntry[] {
  if (last === null) return log.slice();
  const at = log.lastIndexOf(last);
  return at < 0 ? log.slice() : log.slice(at + 1);
}

export function linkCombatLog(w: GameWorld, store: Store = usePlaygroundStore, defer: (f: () => void) => void = queueMicrotask): () => void {
  const log = combatOf(w).fire.combatLog;
  let last: CombatLogEntry | null = log.at(-1) ?? null;
  let live = true;
  const prev = w.hooks.renderHud;
  w.hooks.renderHud = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    if (!live || log.at(-1) === last || log.length === 0) return;
    const batch = entriesAfter(log, last);
    last = log.at(-1) ?? null;
    if (batch.length) defer(() => store.getState().pushDamageLogBatch(batch));
  };
  return () => {
    live = false;
  };
}
