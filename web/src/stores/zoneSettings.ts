// The values of a zone's .cfg that the playground hands to the game and uses itself: teams and
// side names, named arenas, the per-terrain action delays and the play settings of the canvas.
import { parseZoneSettings, TERRAIN_COUNT, zoneSideNames, type TeamColors, type ZoneSettings as ZoneRecord, type ZoneTerrain } from "../formats/zoneCfg";

export { TERRAIN_COUNT };

export interface TerrainDelays {
  quitDelaySecs: number;
  goToSpecDelaySecs: number;
  changeArenaDelaySecs: number;
}

export type TerrainSettings = ZoneTerrain;

export interface ZoneSettings {
  teams: { id: number; name: string; colors?: TeamColors | null }[];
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
  /** Whether damage from the player's own side may kill. */
  teamKillsAllowed: boolean;
  exitSpectatorMode: string;
  /** Runs when the player comes back offline after being destroyed. */
  killedByEnemy: string;
}

/** The playground's values of the zone settings record. */
export function playgroundZoneSettings(s: ZoneRecord): ZoneSettings {
  return {
    teams: s.teams.map((t) => ({ id: t.id, name: t.name, colors: t.colors })),
    sides: zoneSideNames(s.teams),
    namedArenas: s.namedArenas.map((a) => a.name),
    terrains: s.terrains,
    itemPickupDistance: s.itemPickupDistance,
    warpDamageIgnoreTime: s.warpDamageIgnoreTime,
    hitTriggerDelay: s.hitTriggerDelay,
    weightNormalMax: s.weightNormalMax,
    weightStopMax: s.weightStopMax,
    combatAwarenessTime: s.combatAwarenessTime,
    teamKillsAllowed: s.teamKillsAllowed,
    exitSpectatorMode: s.events.exitSpectatorMode,
    killedByEnemy: s.events.killedByEnemy,
  };
}

/** The playground's values straight from the file's text. */
export const playgroundZoneSettingsOf = (text: string): ZoneSettings => playgroundZoneSettings(parseZoneSettings(text));

/** The delays of terrain `terrain` (none outside 0-15). */
export function terrainDelays(settings: ZoneSettings | null, terrain: number): TerrainDelays {
  const t = settings?.terrains[terrain];
  return t
    ? { quitDelaySecs: t.quitDelaySecs, goToSpecDelaySecs: t.goToSpecDelaySecs, changeArenaDelaySecs: t.changeArenaDelaySecs }
    : { quitDelaySecs: 0, goToSpecDelaySecs: 0, changeArenaDelaySecs: 0 };
}
