// Which side a team plays for by its name, the colours of a zone's teams as spectators see them,
// and the choice of the green and red side among the two largest teams.

export interface TeamColor {
  r: number;
  g: number;
  b: number;
}

export type TeamColors = readonly [TeamColor, TeamColor, TeamColor];

export type TeamSide = "titan" | "collective";

const SPECTATOR_NAMES = new Set(["spec", "spectator", "spectators", "np"]);

export function isSpectatorTeamName(name: string): boolean {
  return SPECTATOR_NAMES.has(name.trim().toLowerCase());
}

/** "titan", "collective" or none, from the words of a team's name. */
export function teamSideOf(name: string): TeamSide | null {
  const lower = name.trim().toLowerCase();
  if (SPECTATOR_NAMES.has(lower)) return null;
  if (lower.includes("titan")) return "titan";
  if (lower.includes("collective") || lower.includes("colly")) return "collective";
  for (const word of lower.split(/[^a-z0-9]+/)) {
    if (/^t\d{0,2}$/.test(word)) return "titan";
    if (/^c\d{0,2}$/.test(word)) return "collective";
  }
  return null;
}

export const SIDE_GREEN = 0x44ff44;
export const SIDE_RED = 0xff4444;
export const SIDE_CYAN = 0x38bdf8;
export const SIDE_AMBER = 0xffa726;
export const SIDE_NEUTRAL = 0xffcc44;
export const FALLBACK_TEAM_PALETTE = [0x44ff44, 0xff4444, 0x38bdf8, 0xffa726, 0xc084fc, 0xf472b6, 0xfacc15, 0x2dd4bf];

const HUE_SPACING = 40;
const HUE_TURNS = 12;
const MIN_SATURATION = 0.12;

export function rgbToHsl(rgb: number): [number, number, number] {
  const r = ((rgb >> 16) & 0xff) / 255, g = ((rgb >> 8) & 0xff) / 255, b = (rgb & 0xff) / 255;
  const max = Math.max(r, g, b), min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return [0, 0, l];
  const s = d / (1 - Math.abs(2 * l - 1));
  let h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return [h, s, l];
}

export function hslToRgb(h: number, s: number, l: number): number {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const hh = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((hh % 2) - 1));
  const [r, g, b] = hh < 1 ? [c, x, 0] : hh < 2 ? [x, c, 0] : hh < 3 ? [0, c, x] : hh < 4 ? [0, x, c] : hh < 5 ? [x, 0, c] : [c, 0, x];
  const m = l - c / 2;
  const to = (v: number) => Math.round((v + m) * 255);
  return (to(r) << 16) | (to(g) << 8) | to(b);
}

export interface ColourTeam {
  id: number;
  nameFontColor: number;
  colors: TeamColors | null;
  radarColor: number;
}

/** Each team's colour (24 bits): readable, and no two hues within 40 degrees where it can be helped. */
export function deriveZoneTeamColors(teams: readonly ColourTeam[]): Map<number, number> {
  const out = new Map<number, number>();
  const taken: number[] = [];
  const hueDistance = (a: number, b: number) => { const d = Math.abs(a - b) % 360; return Math.min(d, 360 - d); };
  const free = (h: number) => taken.every((t) => hueDistance(t, h) >= HUE_SPACING);
  const give = (id: number, h: number, s: number) => { out.set(id, hslToRgb(h, Math.max(s, 0.72), 0.62)); taken.push(h); };

  const hued: { id: number; h: number; s: number }[] = [];
  const colourless: number[] = [];
  for (const t of teams) {
    if (t.nameFontColor >= 0) {
      out.set(t.id, t.nameFontColor & 0xffffff);
      taken.push(rgbToHsl(t.nameFontColor & 0xffffff)[0]);
      continue;
    }
    const c = t.colors?.[0];
    const rgb = c ? (c.r << 16) | (c.g << 8) | c.b : t.radarColor > 0 ? t.radarColor & 0xffffff : null;
    const hsl = rgb === null ? null : rgbToHsl(rgb);
    if (!hsl || hsl[1] < MIN_SATURATION) colourless.push(t.id);
    else hued.push({ id: t.id, h: hsl[0], s: hsl[1] });
  }
  const waiting = hued.filter((t) => {
    if (!free(t.h)) return true;
    give(t.id, t.h, t.s);
    return false;
  });
  for (const t of waiting) {
    let h = t.h;
    for (let turn = 0; turn < HUE_TURNS && !free(h); turn++) h = (h + HUE_SPACING) % 360;
    give(t.id, h, t.s);
  }
  let counter = 0;
  for (const id of colourless) {
    let chosen: number | null = null;
    for (let tries = 0; tries < FALLBACK_TEAM_PALETTE.length && chosen === null; tries++) {
      const rgb = FALLBACK_TEAM_PALETTE[counter++ % FALLBACK_TEAM_PALETTE.length];
      if (free(rgbToHsl(rgb)[0])) chosen = rgb;
    }
    if (chosen === null) chosen = hslToRgb((counter++ * 47) % 360, 0.8, 0.62);
    out.set(id, chosen);
    taken.push(rgbToHsl(chosen)[0]);
  }
  return out;
}

export type SpectatorColorScheme = "auto" | "zone" | "swap" | "contrast";

export const SPECTATOR_COLOR_SCHEMES: { value: SpectatorColorScheme; label: string; hint: string }[] = [
  { value: "auto", label: "Green / Red", hint: "Titan side green, Collective side red. Falls back to team order in zones that name their sides something else." },
  { value: "zone", label: "Zone Uniforms", hint: "Derived from each team\u2019s [TeamN] uniform colours in the zone .cfg, brightened for legibility and spread apart so no two teams read alike." },
  { value: "swap", label: "Swapped", hint: "Same as Green / Red with the two sides flipped." },
  { value: "contrast", label: "High Contrast", hint: "Cyan vs amber \u2014 stays distinguishable with red/green colour blindness." },
];

export interface SideChoice {
  green: number | null;
  red: number | null;
  /** The choice came from the teams' names, not from their order. */
  named: boolean;
}

/** The two counted teams: the published list, else remote players' teams by count (most first) then id. */
export function countedTeams(published: readonly { id: number; name: string }[] | null, playerTeams: readonly { id: number; name: string }[]): { id: number; name: string }[] {
  if (published && published.length > 0) return published.slice(0, 2);
  const counts = new Map<number, { id: number; name: string; n: number }>();
  for (const p of playerTeams) {
    const c = counts.get(p.id) ?? { id: p.id, name: p.name, n: 0 };
    c.n++;
    counts.set(p.id, c);
  }
  return [...counts.values()].sort((a, b) => b.n - a.n || a.id - b.id).slice(0, 2).map(({ id, name }) => ({ id, name }));
}

/** Green and red among the (at most two) counted teams, keeping the previous green where the rules allow. */
export function chooseSides(two: readonly { id: number; name: string }[], previous: SideChoice | null): SideChoice {
  const titan = two.find((t) => teamSideOf(t.name) === "titan");
  const collective = two.find((t) => teamSideOf(t.name) === "collective");
  const other = (id: number | undefined) => two.find((t) => t.id !== id)?.id ?? null;
  let fresh: SideChoice;
  if (titan && titan !== collective) fresh = { green: titan.id, red: collective && collective !== titan ? collective.id : other(titan.id), named: true };
  else if (collective) fresh = { green: other(collective.id), red: collective.id, named: true };
  else {
    const ids = two.map((t) => t.id).sort((a, b) => a - b);
    fresh = { green: ids[0] ?? null, red: ids[1] ?? null, named: false };
  }
  const prev = previous?.green;
  if (prev === null || prev === undefined || !two.some((t) => t.id === prev)) return fresh;
  const replaced = fresh.named && !previous!.named && fresh.green !== prev;
  if (replaced) return fresh;
  return { green: prev, red: other(prev), named: previous!.named || fresh.named };
}

/** The colour of every team under the scheme; other teams keep their derived colour or go neutral. */
export function spectatorTeamColors(scheme: string, sides: SideChoice, teamIds: readonly number[], derived: ReadonlyMap<number, number>): Map<number, number> {
  const bySide = (id: number, green: number, red: number) => (id === sides.green ? green : id === sides.red ? red : SIDE_NEUTRAL);
  const out = new Map<number, number>();
  if (scheme === "zone") {
    for (const [id, c] of derived) out.set(id, c);
    for (const id of teamIds) if (!out.has(id)) out.set(id, bySide(id, SIDE_GREEN, SIDE_RED));
    return out;
  }
  const [green, red] = scheme === "contrast" ? [SIDE_CYAN, SIDE_AMBER] : scheme === "swap" ? [SIDE_RED, SIDE_GREEN] : [SIDE_GREEN, SIDE_RED];
  for (const id of teamIds) out.set(id, bySide(id, green, red));
  return out;
}
