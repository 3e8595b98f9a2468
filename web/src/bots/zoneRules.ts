// The rules a bot takes from the zone's configuration: where it may not fire, the soul's weight
// and shield settings, spectator exit rules, team settings and the cash a new player starts with.
import { cfgLines, readCfgSection } from "../formats/zoneCfg";
import { zoneConfigValue } from "./workerZone";

export const TERRAIN_COUNT = 16;

export interface ZoneRules {
  /** Per terrain: Safety or DeleteLiveWeapons is set. */
  noFireTerrains: boolean[];
  /** Per terrain: Safety is set. */
  safetyTerrains: boolean[];
  energyShieldMode: number;
  weightNormalMax: number;
  weightStopMax: number;
  /** EnergyDefaultMax in whole thousands. */
  energyDefaultMax: number;
  warpDamageIgnoreTime: number;
  exitSpectatorMode: string | null;
  exitSpectatorLogic: string | null;
  allowPrivateFrequencies: number;
  allowManualTeamSwitch: number;
  maxPerFrequency: number;
  desiredFrequencies: number;
  teamNames: string[];
  /** The largest "setcash=" amount of the first-time and self-wipe setups; null when none. */
  startCash: number | null;
}

const numberOr = (text: string | null | undefined, fallback: number) => {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isFinite(n) ? n : fallback;
};

export function zoneRulesOf(config: string): ZoneRules {
  const lines = cfgLines(config);
  const terrains = Array.from({ length: TERRAIN_COUNT }, (_, i) => readCfgSection(lines, `Terrain${i}`));
  const isSet = (value: string | undefined) => numberOr(value, 0) !== 0;
  const soul = readCfgSection(lines, "Soul");
  const value = (key: string) => zoneConfigValue(config, key);
  const teams = lines
    .map((line) => /^\s*\[teaminfo(\d+)\]\s*$/i.exec(line))
    .filter((m): m is RegExpExecArray => m !== null)
    .map((m) => Number(m[1]))
    .sort((a, b) => a - b)
    .map((n) => readCfgSection(lines, `TeamInfo${n}`).get("name") ?? "");
  let startCash: number | null = null;
  for (const key of ["FirstTimeInvSetup", "FirstTimeSkillSetup", "SelfWipe"]) {
    for (const match of (value(key) ?? "").matchAll(/setcash\s*=\s*(\d+)/gi)) startCash = Math.max(startCash ?? 0, Number(match[1]));
  }
  return {
    noFireTerrains: terrains.map((t) => isSet(t.get("safety")) || isSet(t.get("deleteliveweapons"))),
    safetyTerrains: terrains.map((t) => isSet(t.get("safety"))),
    energyShieldMode: numberOr(soul.get("energyshieldmode"), 0),
    weightNormalMax: numberOr(soul.get("weightnormalmax"), 0),
    weightStopMax: numberOr(soul.get("weightstopmax"), 0),
    energyDefaultMax: Math.max(0, Math.floor(numberOr(value("EnergyDefaultMax"), 0) / 1000)),
    warpDamageIgnoreTime: numberOr(value("WarpDamageIgnoreTime"), 100),
    exitSpectatorMode: value("ExitSpectatorMode"),
    exitSpectatorLogic: value("ExitSpectatorLogic"),
    allowPrivateFrequencies: numberOr(value("AllowPrivateFrequencies"), 0),
    allowManualTeamSwitch: numberOr(value("AllowManualTeamSwitch"), 0),
    maxPerFrequency: numberOr(value("MaxPerFrequency"), 0),
    desiredFrequencies: numberOr(value("DesiredFrequencies"), 0),
    teamNames: teams,
    startCash,
  };
}
