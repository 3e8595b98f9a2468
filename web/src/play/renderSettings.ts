// What the world renderer takes from a zone's .cfg: starfield terrains and gaps, who sees energy
// bars, the energy shield mode and the teams' colour sets. Read from the file's sections; the flat
// key/value pairs of the zone record serve until the file is read (they keep no sections).
import type { TeamColours } from "../render/world/spriteTextures";

export type CfgSections = ReadonlyMap<string, ReadonlyMap<string, string>>;

export interface RenderSettings {
  starTerrains: Set<number>;
  starfieldGapNear: number;
  starfieldGapFar: number;
  friendlySeeEnergy: boolean;
  enemySeeEnergy: boolean;
  specsSeeEnergy: boolean;
  energyShieldMode: number;
  /** Colour sets of the teams by team id (teams without three colours are left out). */
  teamColours: Map<number, TeamColours>;
}

const intOf = (v: string | undefined, fallback: number) => {
  if (v === undefined) return fallback;
  const t = v.trim();
  const n = /^0x[0-9a-f]+$/i.test(t) ? parseInt(t, 16) : /^-?\d+$/.test(t) ? Number(t) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

/** "Colors=" value: at least three hexadecimal colours (0x, # or bare); null otherwise. */
export function parseTeamColours(v: string | undefined): TeamColours | null {
  if (!v) return null;
  const parts = v.split(",").map((p) => p.trim().replace(/^(0x|#)/i, ""));
  if (parts.length < 3 || !parts.slice(0, 3).every((p) => /^[0-9a-f]{1,6}$/i.test(p))) return null;
  return [parseInt(parts[0], 16), parseInt(parts[1], 16), parseInt(parts[2], 16)];
}

export function renderSettings(sections: CfgSections): RenderSettings {
  const get = (s: string, k: string) => sections.get(s)?.get(k.toLowerCase());
  const starTerrains = new Set<number>();
  for (let t = 0; t < 16; t++) if (intOf(get(`terrain${t}`, "starfield"), 0) === 1) starTerrains.add(t);
  const teamColours = new Map<number, TeamColours>();
  for (let id = 0; id < 50; id++) {
    const c = parseTeamColours(get(`teaminfo${id}`, "colors"));
    if (c) teamColours.set(id, c);
  }
  const gap = (k: string, d: number) => { const n = intOf(get("render", k), d); return n >= 8 ? n : d; };
  return {
    starTerrains,
    starfieldGapNear: gap("starfieldGapNear", 250),
    starfieldGapFar: gap("starfieldGapFar", 350),
    friendlySeeEnergy: intOf(get("arena", "friendlySeeEnergy"), 1) !== 0,
    enemySeeEnergy: intOf(get("arena", "enemySeeEnergy"), 0) !== 0,
    specsSeeEnergy: intOf(get("arena", "specsSeeEnergy"), 1) !== 0,
    energyShieldMode: intOf(get("soul", "energyShieldMode"), 1),
    teamColours,
  };
}

/** Settings from the flat pairs (first occurrence of each key): no per-section values. */
export function renderSettingsFromPairs(pairs: Readonly<Record<string, string>>): RenderSettings {
  const flat = new Map<string, string>();
  for (const [k, v] of Object.entries(pairs)) if (!flat.has(k.toLowerCase())) flat.set(k.toLowerCase(), v);
  const s = renderSettings(new Map([["render", flat], ["arena", flat], ["soul", flat]]));
  return s;
}
