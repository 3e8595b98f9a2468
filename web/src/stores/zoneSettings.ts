// The values of a zone's .cfg that the playground hands to the game and uses itself: teams and
// side names, named arenas, the per-terrain action delays and the play settings of the canvas.

/** Sections by lower-cased name, each with lower-cased keys and trimmed values. */
export function cfgSections(text: string): Map<string, Map<string, string>> {
  const sections = new Map<string, Map<string, string>>();
  let current: Map<string, string> | null = null;
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line.startsWith("[")) {
      const m = /^\[([^\]]*)\]$/.exec(line);
      current = m ? (sections.get(m[1].trim().toLowerCase()) ?? new Map()) : null;
      if (m && current) sections.set(m[1].trim().toLowerCase(), current);
      continue;
    }
    if (!current || !line || line.startsWith(";") || line.startsWith("#")) continue;
    const eq = line.indexOf("=");
    if (eq <= 0) continue;
    current.set(line.slice(0, eq).trim().toLowerCase(), line.slice(eq + 1).trim());
  }
  return sections;
}

export interface TerrainDelays {
  quitDelaySecs: number;
  goToSpecDelaySecs: number;
  changeArenaDelaySecs: number;
}

export interface TerrainSettings extends TerrainDelays {
  /** Weapons are safe (value 1 only). */
  safety: boolean;
  /** Hit points per 10000 ms (negative hurts). */
  healthRate: number;
}

export interface ZoneSettings {
  teams: { id: number; name: string }[];
  /** The two side names. */
  sides: [string, string];
  namedArenas: string[];
  terrains: TerrainSettings[];
  itemPickupDistance: number;
  warpDamageIgnoreTime: number;
  hitTriggerDelay: number;
  weightNormalMax: number;
  weightStopMax: number;
  combatAwarenessTime: number;
  exitSpectatorMode: string;
  /** Runs when the player comes back offline after being destroyed. */
  killedByEnemy: string;
}

export const TERRAIN_COUNT = 16;

export function readZoneSettings(text: string): ZoneSettings {
  const sections = cfgSections(text);
  const get = (section: string, key: string) => sections.get(section)?.get(key);
  const int = (section: string, key: string, fallback: number) => {
    const v = get(section, key);
    if (v === undefined || !/^-?\d+$/.test(v)) return fallback;
    return Number(v);
  };
  const teams: { id: number; name: string }[] = [];
  for (let id = 0; id < 50; id++) {
    const s = sections.get(`teaminfo${id}`);
    if (s && s.size > 0) teams.push({ id, name: s.get("name") || `Team${id}` });
  }
  const sides: [string, string] =
    teams.length >= 2 ? [teams[0].name, teams[1].name] : teams.length === 1 ? [teams[0].name, "Collective Evil"] : ["Titan Militia", "Collective Evil"];
  const namedArenas: string[] = [];
  for (let i = 0; i < 10; i++) {
    const name = get(`namedarena${i}`, "name");
    if (name) namedArenas.push(name);
  }
  const terrains = Array.from({ length: TERRAIN_COUNT }, (_, i) => ({
    quitDelaySecs: int(`terrain${i}`, "quitdelaysecs", 0),
    goToSpecDelaySecs: int(`terrain${i}`, "gotospecdelaysecs", 0),
    changeArenaDelaySecs: int(`terrain${i}`, "changearenadelaysecs", 0),
    safety: int(`terrain${i}`, "safety", 0) === 1,
    healthRate: int(`terrain${i}`, "healthrate", 0),
  }));
  return {
    teams,
    sides,
    namedArenas,
    terrains,
    itemPickupDistance: int("arena", "itempickupdistance", 192),
    warpDamageIgnoreTime: int("vehicle", "warpdamageignoretime", 100),
    hitTriggerDelay: int("vehicle", "hittriggerdelay", 200),
    weightNormalMax: int("soul", "weightnormalmax", 0),
    weightStopMax: int("soul", "weightstopmax", 0),
    combatAwarenessTime: int("soul", "combatawarenesstime", 0),
    exitSpectatorMode: get("event", "exitspectatormode") ?? "",
    killedByEnemy: get("event", "killedbyenemy") ?? "",
  };
}

/** The delays of terrain `terrain` (none outside 0-15). */
export function terrainDelays(settings: ZoneSettings | null, terrain: number): TerrainDelays {
  const t = settings?.terrains[terrain];
  return t
    ? { quitDelaySecs: t.quitDelaySecs, goToSpecDelaySecs: t.goToSpecDelaySecs, changeArenaDelaySecs: t.changeArenaDelaySecs }
    : { quitDelaySecs: 0, goToSpecDelaySecs: 0, changeArenaDelaySecs: 0 };
}
