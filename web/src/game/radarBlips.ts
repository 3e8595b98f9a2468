// Radar blips of shots the zone creates: an item with a radar colour leaves a blip where it was fired,
// shown for the item's lifetime (300 ticks of 10 ms when it has none).

export interface RadarBlip {
  x: number;
  y: number;
  /** The item's radar colour number. */
  colour: number;
  untilMs: number;
}

export const MAX_RADAR_BLIPS = 256;
const DEFAULT_LIFE_TICKS = 300;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The blip a shot of `item` at (x, y) leaves, or null when the item has no radar colour (0 or less). */
export function blipOfShot(item: Readonly<Record<string, unknown>> | undefined, x: number, y: number, now: number): RadarBlip | null {
  const colour = num(item?.radarColor);
  if (colour <= 0 || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  const ticks = num(item?.aliveTime) > 0 ? num(item?.aliveTime) : DEFAULT_LIFE_TICKS;
  return { x, y, colour, untilMs: now + ticks * 10 };
}

/** Adds a blip; past the cap the oldest goes. */
export function addBlip(blips: RadarBlip[], blip: RadarBlip): void {
  blips.push(blip);
  if (blips.length > MAX_RADAR_BLIPS) blips.splice(0, blips.length - MAX_RADAR_BLIPS);
}

/** Drops the blips whose time is up and returns the list. */
export function liveBlips(blips: RadarBlip[], now: number): RadarBlip[] {
  let kept = 0;
  for (const b of blips) if (b.untilMs > now) blips[kept++] = b;
  blips.length = kept;
  return blips;
}
