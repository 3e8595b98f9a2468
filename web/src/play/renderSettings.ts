// What the world renderer takes from a zone's .cfg: starfield terrains and gaps, who sees energy
// bars, the energy shield mode and the teams' colour sets. Read from the zone settings record; the
// flat key/value pairs of the zone record serve until the file is read (they keep no sections).
import type { TeamColor, ZoneSettings, ZoneTeam } from "../formats/zoneCfg";
import type { TeamColours } from "../render/world/spriteTextures";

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
  /** The zone's teams, for the colours spectators see. */
  zoneTeams: ZoneTeam[];
}

const intOf = (v: string | undefined, fallback: number) => {
  if (v === undefined) return fallback;
  const t = v.trim();
  const n = /^0x[0-9a-f]+$/i.test(t) ? parseInt(t, 16) : /^-?\d+$/.test(t) ? Number(t) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

const colourOf = (c: TeamColor) => (c.r << 16) | (c.g << 8) | c.b;

/** What the renderer takes from the zone settings record. */
export function renderSettingsOf(zone: ZoneSettings): RenderSettings {
  const starTerrains = new Set<number>();
  zone.terrains.forEach((t, i) => t.starfield && starTerrains.add(i));
  const teamColours = new Map<number, TeamColours>();
  for (const team of zone.teams) if (team.colors) teamColours.set(team.id, [colourOf(team.colors[0]), colourOf(team.colors[1]), colourOf(team.colors[2])]);
  // A gap below 8 pixels would fill the sky with stars; such a value keeps the default.
  const gap = (n: number, d: number) => (n >= 8 ? n : d);
  return {
    starTerrains,
    starfieldGapNear: gap(zone.starfieldGapNear, 250),
    starfieldGapFar: gap(zone.starfieldGapFar, 350),
    friendlySeeEnergy: zone.friendlySeeEnergy,
    enemySeeEnergy: zone.enemySeeEnergy,
    specsSeeEnergy: zone.specsSeeEnergy,
    energyShieldMode: zone.energyShieldMode,
    teamColours,
    zoneTeams: zone.teams,
  };
}

/** Settings from the flat pairs (first occurrence of each key): no per-section values. */
export function renderSettingsFromPairs(pairs: Readonly<Record<string, string>>): RenderSettings {
  const flat = new Map<string, string>();
  for (const [k, v] of Object.entries(pairs)) if (!flat.has(k.toLowerCase())) flat.set(k.toLowerCase(), v);
  const gap = (k: string, d: number) => { const n = intOf(flat.get(k), d); return n >= 8 ? n : d; };
  return {
    starTerrains: new Set(),
    starfieldGapNear: gap("starfieldgapnear", 250),
    starfieldGapFar: gap("starfieldgapfar", 350),
    friendlySeeEnergy: intOf(flat.get("friendlyseeenergy"), 1) !== 0,
    enemySeeEnergy: intOf(flat.get("enemyseeenergy"), 0) !== 0,
    specsSeeEnergy: intOf(flat.get("specsseeenergy"), 1) !== 0,
    energyShieldMode: intOf(flat.get("energyshieldmode"), 1),
    teamColours: new Map(),
    zoneTeams: [],
  };
}
