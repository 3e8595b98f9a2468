// The world's lighting rules: the day-night tint over the view, the energy shield's look (charge
// colour, hit flash) and the name-plate colour themes.

export const DAY_NIGHT_PERIOD_MS = 300000;

const mix = (a: number, b: number, t: number) => a + (b - a) * t;

/** Multiply tint of the day-night layer at `timeMs` (0xRRGGBB). */
export function dayNightTint(timeMs: number, phase = 0, strength = 0.85, periodMs = DAY_NIGHT_PERIOD_MS): number {
  const cycle = (((timeMs / periodMs + phase) % 1) + 1) % 1;
  const b = (Math.sin(2 * Math.PI * cycle - Math.PI / 2) + 1) / 2;
  let rgb: [number, number, number];
  if (b > 0.5) {
    const k = (b - 0.5) * 2;
    rgb = [1, mix(0.85, 0.98, k), mix(0.7, 0.95, k)];
  } else {
    const k = 2 * b;
    rgb = [mix(0.25, 1, k), mix(0.3, 0.85, k), mix(0.55, 0.7, k)];
  }
  const [r, g, bl] = rgb.map((c) => Math.round(mix(1, c, strength) * 255));
  return (r << 16) | (g << 8) | bl;
}

export type { CinematicLighting } from "../../stores/hdSettingsStore";

// ---- point lights ----

export const MAX_POINT_LIGHTS = 64;
export const GLOW_TEXTURE_SIZE = 256;

export interface PointLight { x: number; y: number; radius: number; colour: number; intensity: number }

/** Circles of the shared glow texture, drawn from the largest: circle k of 24 has radius 128 k / 24 and alpha (1 − k / 24)^2.2 × 0.12. */
export function glowCircles(): { radius: number; alpha: number }[] {
  const out: { radius: number; alpha: number }[] = [];
  for (let k = 24; k >= 1; k--) out.push({ radius: (128 * k) / 24, alpha: (1 - k / 24) ** 2.2 * 0.12 });
  return out;
}

/** How a light's sprite is shown: scale from the 256-px glow, alpha = intensity clamped to 0..2. */
export const pointLightLook = (l: PointLight) => ({ scale: (l.radius * 2) / GLOW_TEXTURE_SIZE, alpha: Math.max(0, Math.min(2, l.intensity)), tint: l.colour & 0xffffff });

// ---- energy shield ----

export interface ShieldHit { timeMs: number; angle: number; strength: number }
export interface ShieldAlphaRange { empty: number; full: number }
export const SHIELD_ALPHA_DEFAULT: ShieldAlphaRange = { empty: 0.45, full: 1 };
export const SHIELD_HITS_KEPT = 6;
const HIT_KEEP_MS = 900;
const FLASH_MS = 280;

/** Remembers a hit (strength = damage / maximum, clamped to 0..1); the oldest go beyond six. */
export function recordShieldHit(hits: ShieldHit[], timeMs: number, angle: number, strength: number): void {
  hits.push({ timeMs, angle, strength: Math.max(0, Math.min(1, Number.isFinite(strength) ? strength : 0)) });
  while (hits.length > SHIELD_HITS_KEPT) hits.shift();
}

/** The "ts.shieldAlpha" override ({empty, full}, both finite), else the defaults. */
export function readShieldAlpha(storage: Pick<Storage, "getItem"> | null): ShieldAlphaRange {
  try {
    const v = JSON.parse(storage?.getItem("ts.shieldAlpha") ?? "null") as Record<string, unknown> | null;
    if (v && typeof v.empty === "number" && typeof v.full === "number" && Number.isFinite(v.empty) && Number.isFinite(v.full)) return { empty: v.empty, full: v.full };
  } catch {
    // a broken override keeps the defaults
  }
  return SHIELD_ALPHA_DEFAULT;
}

export function mixColour(a: number, b: number, t: number): number {
  const ch = (s: number) => Math.round(mix((a >> s) & 255, (b >> s) & 255, t));
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

export interface ShieldLook { visible: boolean; alpha: number; tint: number; frame: number; scale: number; flash: number; flashAngle: number }

/** The shield's look at charge fraction `f`; drops hits older than 900 ms from `hits`. */
export function shieldLook(hits: ShieldHit[], f: number, nowMs: number, frameCount: number, range: ShieldAlphaRange = SHIELD_ALPHA_DEFAULT): ShieldLook {
  for (let i = hits.length - 1; i >= 0; i--) if (nowMs - hits[i].timeMs > HIT_KEEP_MS) hits.splice(i, 1);
  let flash = 0, flashAngle = 0;
  for (const h of hits) {
    const age = nowMs - h.timeMs;
    if (age < 0 || age > FLASH_MS) continue;
    const v = h.strength * (1 - age / FLASH_MS) ** 2;
    if (v > flash) { flash = v; flashAngle = h.angle; }
  }
  const c = Math.max(0, Math.min(1, Number.isFinite(f) ? f : 0));
  if (c <= 0 && flash <= 0.01) return { visible: false, alpha: 0, tint: 0xff5a4a, frame: 0, scale: 0.7, flash, flashAngle };
  const alpha = Math.min(1, range.empty + (range.full - range.empty) * c + 0.4 * flash);
  let tint = c >= 2 / 3 ? mixColour(0xffe066, 0x66ff88, (c - 2 / 3) * 3) : c >= 1 / 3 ? 0xffe066 : mixColour(0xff5a4a, 0xffe066, c * 3);
  if (flash > 0.01) tint = mixColour(tint, 0xffffff, Math.min(1, flash * 1.4));
  return { visible: alpha > 0.02, alpha, tint, frame: Math.round(c * frameCount), scale: 0.7 + 0.3 * c + 0.1 * flash, flash, flashAngle };
}

// ---- name plates ----

export type NameplateTheme = "vivid" | "muted" | "pastel" | "neon" | "monochrome";

export interface NameplateColours {
  friend: string;
  enemy: string;
  hpHigh: number;
  hpMid: number;
  hpLow: number;
  energy: number;
  /** Energy below the warning threshold. */
  energyLow: number;
}

const THEMES: Record<NameplateTheme, NameplateColours> = {
  vivid: { friend: "#bbf7d0", enemy: "#fecaca", hpHigh: 0x33ff55, hpMid: 0xffee33, hpLow: 0xff2222, energy: 0x60a5fa, energyLow: 0x38bdf8 },
  muted: { friend: "#a7c4a0", enemy: "#c9a3a3", hpHigh: 0x6b9e6b, hpMid: 0xb8a55c, hpLow: 0xa85454, energy: 0x6f88a8, energyLow: 0x8fa4bf },
  pastel: { friend: "#d9f99d", enemy: "#fbcfe8", hpHigh: 0xa7f3d0, hpMid: 0xfde68a, hpLow: 0xfca5a5, energy: 0xbfdbfe, energyLow: 0xddd6fe },
  neon: { friend: "#39ff14", enemy: "#ff2079", hpHigh: 0x39ff14, hpMid: 0xfff01f, hpLow: 0xff073a, energy: 0x00f0ff, energyLow: 0xbc13fe },
  monochrome: { friend: "#f5f5f5", enemy: "#a3a3a3", hpHigh: 0xe5e5e5, hpMid: 0xa3a3a3, hpLow: 0x525252, energy: 0xd4d4d4, energyLow: 0x737373 },
};

/** Colours of a name-plate theme; an unknown theme is "vivid". */
export const nameplateColours = (theme: unknown): NameplateColours => THEMES[(typeof theme === "string" && theme in THEMES ? theme : "vivid") as NameplateTheme];

/** Health bar colour of a fraction: above 50 % high, above 25 % middle, else low. */
export const healthColour = (c: NameplateColours, f: number) => (f > 0.5 ? c.hpHigh : f > 0.25 ? c.hpMid : c.hpLow);

/** Side a hit came from: the direction to the nearest point (last frame's shots, this frame's blasts) within `maxDist`. */
export function impactAngle(x: number, y: number, points: readonly { x: number; y: number }[], maxDist = 96): number | null {
  let best = maxDist * maxDist, angle: number | null = null;
  for (const p of points) {
    const d = (p.x - x) ** 2 + (p.y - y) ** 2;
    if (d <= best) { best = d; angle = Math.atan2(p.y - y, p.x - x); }
  }
  return angle;
}
