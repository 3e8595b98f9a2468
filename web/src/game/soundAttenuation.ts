// Volume and pan of a sound in the world, by its offset from the camera.

export interface Heard { volume: number; pan: number }

/** Hearing radius: the view's width in world pixels, within 800..2400. */
export const hearingRadius = (viewW: number, zoom: number) => Math.min(2400, Math.max(800, (viewW > 0 ? viewW : 800) / (zoom > 0 ? zoom : 1)));

/**
 * Volume (before the world sounds' 0.5 factor) and pan of a sound at (dx, dy) from the camera; null beyond
 * the hearing radius. Within 64 px it is full volume √2, centred.
 */
export function attenuate(dx: number, dy: number, radius: number): Heard | null {
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  const m = Math.max(Math.abs(dx), Math.abs(dy));
  if (m > radius) return null;
  if (m <= 64) return { volume: Math.SQRT2, pan: 0 };
  const i = Math.atan(1 / 10 ** (-Math.min(dx * dx, 10000) / 2000));
  const level = Math.max(-10000, (-10000 * (dx * dx + dy * dy)) / (radius - 64) ** 2);
  return { volume: 10 ** (level / 2000) / Math.sin(i), pan: Math.min(1, Math.max(-1, (4 * i / Math.PI - 1) * Math.sign(dx))) };
}

/** The sounds of one frame merged per name: one play each, at the loudest volume. */
export function mergePlays<T extends { name: string; volume: number }>(plays: readonly T[]): T[] {
  const best = new Map<string, T>();
  for (const p of plays) {
    const b = best.get(p.name);
    if (!b || p.volume > b.volume) best.set(p.name, p);
  }
  return [...best.values()];
}
