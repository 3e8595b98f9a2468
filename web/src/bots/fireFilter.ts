// Incoming fire that a bot has already simulated: the zone may deliver one shot more than once
// (the firer's update and the projectile packet, or a resend). A repeat of the same firer and
// item within a second of wall time whose server stamp lies inside the item's window is dropped.

const REPEAT_WALL_MS = 1000;

/** The stamp window in 10 ms ticks for an item's fire delay (in 10 ms units); 0 means no filter. */
export function fireRepeatWindowTicks(fireDelay: number | null | undefined): number {
  const delay = Number(fireDelay);
  if (!Number.isFinite(delay) || delay <= 0) return 1;
  const ms = delay * 10;
  if (ms >= 1200) return 60;
  if (ms >= 400) return Math.floor(delay / 2);
  return 0;
}

export interface FireFilter {
  seen: Map<string, { wallMs: number; stamp: number }>;
}

export const createFireFilter = (): FireFilter => ({ seen: new Map() });

/** True when this fire event repeats one already taken; otherwise it is remembered. */
export function isRepeatedFire(filter: FireFilter, firer: string, itemId: number, fireDelay: number | null | undefined, stamp: number, wallMs: number): boolean {
  const key = `${firer}:${itemId}`;
  const window = fireRepeatWindowTicks(fireDelay);
  const previous = filter.seen.get(key);
  if (window > 0 && previous && wallMs - previous.wallMs < REPEAT_WALL_MS && Math.abs(stamp - previous.stamp) < window) return true;
  filter.seen.set(key, { wallMs, stamp });
  return false;
}
