// The projectile log: the world's projectile events as tab-separated lines (tick, event, position,
// item, owner, rotation, target, player state), kept for a bounded number of events until stopped.
import type { GameWorld } from "./gameWorld";

export const DEFAULT_PROJ_LOG_EVENTS = 5000;
export const PROJ_LOG_HEADER = "tick\tevent\tx\ty\titem\towner\trotation\ttarget\tplayer";

interface ProjLog {
  max: number;
  lines: string[];
}

const logs = new WeakMap<GameWorld, ProjLog>();

/** Starts (or restarts) the log; at most `max` events are kept. Returns the bound. */
export function startProjLog(w: GameWorld, max = DEFAULT_PROJ_LOG_EVENTS): number {
  const bound = Number.isInteger(max) && max > 0 ? max : DEFAULT_PROJ_LOG_EVENTS;
  logs.set(w, { max: bound, lines: [] });
  return bound;
}

export const isProjLogActive = (w: GameWorld) => logs.has(w);

/** Ends the log: its text (header and one line per event), or null when none was running. */
export function stopProjLog(w: GameWorld): { text: string; events: number } | null {
  const log = logs.get(w);
  if (!log) return null;
  logs.delete(w);
  return { text: [PROJ_LOG_HEADER, ...log.lines].join("\n") + "\n", events: log.lines.length };
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? String(Math.round(v * 10) / 10) : "");
const field = (v: unknown) => (v === undefined || v === null ? "" : String(v).replace(/[\t\n]/g, " "));

/** Adds the frame's projectile events (after the step) while the log runs and has room. */
export function noteProjectileEvents(w: GameWorld): void {
  const log = logs.get(w);
  if (!log) return;
  const p = w.player;
  const player = `${num(p.body.x)},${num(p.body.y)},${p.alive ? 1 : 0},${num(w.stats.hp)}`;
  const tick = String(Math.round(w.nowMs / 10));
  for (const e of w.projectiles.events) {
    if (log.lines.length >= log.max) return;
    const r = e as Record<string, unknown>;
    const target = r.targetIdx ?? r.target ?? r.homingTargetIdx ?? "";
    log.lines.push([tick, field(e.type), num(r.x), num(r.y), field(r.itemId), field(r.owner), num(r.rotation), field(target), player].join("\t"));
  }
}
