// Who sees which in-world bars, and their colours and sizes.

export type Viewer = "friend" | "enemy" | "spectator";

/** Health bar of another actor: `displayHealth` 0 never, 2 own side only (spectators see all), else always. */
export function showsHealth(displayHealth: number, viewer: Viewer): boolean {
  if (viewer === "spectator") return true;
  if (displayHealth === 0) return false;
  if (displayHealth === 2) return viewer === "friend";
  return true;
}

export interface EnergyVisibility { friendlySeeEnergy: boolean; enemySeeEnergy: boolean; specsSeeEnergy: boolean }
export const showsEnergy = (z: EnergyVisibility, viewer: Viewer) =>
  viewer === "friend" ? z.friendlySeeEnergy : viewer === "enemy" ? z.enemySeeEnergy : z.specsSeeEnergy;

/** Turret bar colour: red when dead or below the operating hit points, green above 50 %, else yellow. */
export function turretBarColour(hp: number, maxHp: number, alive: boolean, hitpointsRequiredToOperate = 0): number {
  if (!alive || hp < hitpointsRequiredToOperate || !(maxHp > 0)) return 0xff2222;
  return hp / maxHp > 0.5 ? 0x33ff55 : 0xffee33;
}

/** Turret labels: hidden when `displayHealth` is 0, or 2 and the turret is not on the player's side. */
export const showsTurretLabel = (displayHealth: number, ownSide: boolean) => !(displayHealth === 0 || (displayHealth === 2 && !ownSide));

/** Bars scale with 1 / zoom^0.6, offsets with 1 / zoom^0.4. */
export const barScale = (zoom: number) => 1 / Math.pow(zoom > 0 ? zoom : 1, 0.6);
export const offsetScale = (zoom: number) => 1 / Math.pow(zoom > 0 ? zoom : 1, 0.4);

/** Portal timer text and colour: (68, 221, 255) at 5 s and above toward (255, 68, 0) at 0. */
export function portalTimer(remainingMs: number): { text: string; color: number; pulse: number } {
  const ms = Math.max(0, remainingMs);
  const t = Math.min(1, ms / 5000);
  const mix = (a: number, b: number) => Math.round(b + (a - b) * t);
  return { text: `◉ ${Math.ceil(ms / 1000)}s`, color: (mix(68, 255) << 16) | (mix(221, 68) << 8) | mix(255, 0), pulse: ms < 2000 ? 0.2 : 0.1 };
}

/** Radar colour of a vehicle: −2 hidden; ≥ 0 its own; else the zone's when above 0; else the defaults. */
export function radarColour(vehicleColour: number, zoneColour: number, friend: boolean): string | null {
  if (vehicleColour === -2) return null;
  const c = vehicleColour >= 0 ? vehicleColour : zoneColour > 0 ? zoneColour : -1;
  if (c < 0) return friend ? "#22c55e" : "#ef4444";
  return "#" + (c & 0xffffff).toString(16).padStart(6, "0");
}

/** Outline points of a radar marker at size s (null = a dot of radius s). */
export function markerShape(shape: string, s: number): number[] | null {
  switch (shape) {
    case "square": return [-s, -s, s, -s, s, s, -s, s];
    case "triangle": return [0, -s * 1.2, s * 1.1, s * 0.8, -s * 1.1, s * 0.8];
    case "diamond": { const d = 1.3 * s; return [0, -d, d, 0, 0, d, -d, 0]; }
    case "cross": {
      const a = 1.3 * s, w = 0.45 * s;
      return [-w, -a, w, -a, w, -w, a, -w, a, w, w, w, w, a, -w, a, -w, w, -a, w, -a, -w, -w, -w];
    }
    case "star": {
      const pts: number[] = [];
      for (let k = 0; k < 10; k++) {
        const r = k % 2 ? 0.6 * s : 1.45 * s, a = -Math.PI / 2 + (k * Math.PI) / 5;
        pts.push(Math.cos(a) * r, Math.sin(a) * r);
      }
      return pts;
    }
    default: return null;
  }
}

/** Physics overlay colour of a physics value (0 = none). */
export function physicsOverlayColour(v: number): number {
  if (v >= 1 && v <= 5) return 0xff0000;
  if (v >= 6 && v <= 10) return 0x00ff00;
  if (v >= 11 && v <= 15) return 0xffff00;
  if (v >= 16 && v <= 20) return 0xff8800;
  if (v >= 21 && v <= 25) return 0x800080;
  if (v >= 26 && v <= 29) return 0xff6644;
  if (v === 30) return 0x008080;
  if (v === 31) return 0x0044aa;
  return 0;
}

/** Stars of one starfield layer cell: the deterministic jitter of cell (i, j). */
export function starJitter(i: number, j: number, spacing: number, near: boolean): { dx: number; dy: number } {
  let x = (j + 89) * (i + 57) + (j + 6);
  const step = () => (x = (x * 9301 + 49297) % 233280);
  step();
  if (near) { step(); step(); }
  const a = x / 233280;
  step();
  const b = x / 233280;
  return { dx: a * 2 * spacing, dy: b * 2 * spacing };
}

export interface EnergyDisplay {
  text: boolean;
  graphic: boolean;
  bar: boolean;
}

/**
 * How name plates show energy: from `nameplateEnergyMode` ("bar" by default), each part
 * overridden by `energyShowText`, `energyShowGraphic` or `energyShowBar` when that is set.
 */
export function nameplateEnergyDisplay(o: Readonly<Record<string, unknown>>): EnergyDisplay {
  const mode = typeof o.nameplateEnergyMode === "string" ? o.nameplateEnergyMode : "bar";
  const pick = (flag: unknown, fromMode: boolean) => (typeof flag === "boolean" ? flag : fromMode);
  return {
    text: pick(o.energyShowText, mode === "text" || mode === "both"),
    graphic: pick(o.energyShowGraphic, mode === "graphic"),
    bar: pick(o.energyShowBar, mode === "bar" || mode === "both"),
  };
}
