// Reading single values out of a zone's .cfg key/value pairs, whatever section prefix or case the
// keys carry ("Render.starfieldGapNear", "[Terrain3] starfield", "friendlyseeenergy" ...).

/** The value of `name` (in `section` when given), compared without regard to case; undefined when absent. */
export function zoneSetting(settings: Readonly<Record<string, string>>, name: string, section?: string): string | undefined {
  const n = name.toLowerCase(), s = section?.toLowerCase();
  let bare: string | undefined;
  for (const [key, value] of Object.entries(settings)) {
    const k = key.toLowerCase().replace(/[[\]]/g, "").trim();
    const parts = k.split(/[.:/\s]+/).filter(Boolean);
    if (!parts.length || parts[parts.length - 1] !== n) continue;
    if (parts.length > 1) {
      if (s === undefined || parts[parts.length - 2] === s) return value;
    } else bare ??= value;
  }
  return section === undefined ? bare : undefined;
}

export function zoneNumber(settings: Readonly<Record<string, string>>, name: string, fallback: number, section?: string): number {
  const v = zoneSetting(settings, name, section);
  const n = v === undefined ? NaN : Number(v.trim());
  return Number.isFinite(n) ? n : fallback;
}

/** A 0/1 switch; any number other than 0 is on. */
export const zoneFlag = (settings: Readonly<Record<string, string>>, name: string, fallback: boolean, section?: string) =>
  zoneNumber(settings, name, fallback ? 1 : 0, section) !== 0;

/** Terrains (0..15) whose starfield flag is 1. */
export function starfieldTerrains(settings: Readonly<Record<string, string>>): Set<number> {
  const out = new Set<number>();
  for (let t = 0; t < 16; t++) if (zoneNumber(settings, "starfield", 0, `terrain${t}`) === 1) out.add(t);
  return out;
}
