// A zone's settings file (".cfg", INI text) read into one typed record. Every number is a decimal
// integer unless said otherwise; a missing or unparsable value takes its default.
import type { TeamColor, TeamColors } from "../lib/teamSides";

export type CfgSection = ReadonlyMap<string, string>;

const EMPTY_SECTION: CfgSection = new Map();

/**
 * The entries of section `name` (any case): from the line holding only "[name]" to the next line
 * that begins with "["; empty lines and ";" or "#" comments are skipped; keys are lower-cased and
 * trimmed, values trimmed; a line whose "=" comes first is skipped. A missing section is empty.
 */
export function readCfgSection(lines: readonly string[], name: string): CfgSection {
  const header = `[${name.toLowerCase()}]`;
  const start = lines.findIndex((l) => l.trim().toLowerCase() === header);
  if (start < 0) return EMPTY_SECTION;
  const entries = new Map<string, string>();
  for (let i = start + 1; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line.startsWith("[")) break;
    if (!line || line.startsWith(";") || line.startsWith("#")) continue;
    const eq = line.indexOf("=");
    if (eq <= 0) continue;
    const key = line.slice(0, eq).trim().toLowerCase();
    if (!entries.has(key)) entries.set(key, line.slice(eq + 1).trim());
  }
  return entries;
}

export const cfgLines = (text: string): string[] => text.split(/\r\n|\r|\n/);

export interface BlobRef {
  blobName: string;
  blobId: string;
}

export type { TeamColor, TeamColors } from "../lib/teamSides";

export interface ZoneTeam {
  id: number;
  name: string;
  defaultVehicleId: number;
  maxPlayers: number;
  colors: TeamColors | null;
  relativeVehicle: number;
  hAdjust: number;
  sAdjust: number;
  vAdjust: number;
  radarColor: number;
  nameFontColor: number;
}

export interface LosType {
  solid: number;
  visibleDistance: number;
  seeType: number[];
}

export interface ZoneTerrain {
  safety: boolean;
  storeEnabled: boolean;
  skillEnabled: boolean;
  message: string;
  quitDelaySecs: number;
  goToSpecDelaySecs: number;
  changeArenaDelaySecs: number;
  healthRate: number;
  energyRate: number;
  repairRate: number;
  starfield: boolean;
}

export interface NamedArena {
  name: string;
  displayLogic: string;
  playLogic: string;
  startLogic: string;
}

export interface KingSettings {
  deathCount: number;
  crownRecoverKills: number;
  expireTime: number;
  minimumPlayers: number;
  pointReward: number;
  experienceReward: number;
  cashReward: number;
  startDelay: number;
  crownGraphic: BlobRef | null;
  giveSpecsCrowns: boolean;
}

export interface RankConfig {
  enabled: boolean;
  label: string;
  ranks: { name: string; points: number }[];
}

export const UI_WAV_KEYS = ["pickup", "warpIn", "cantFire", "noAmmo", "melt", "changeIn", "rClick", "pickMenu"] as const;
export type UiWavName = (typeof UI_WAV_KEYS)[number];

export const EVENT_KEYS = [
  "killedEnemy", "killedTeam", "killedByEnemy", "killedByTeam", "startGame", "endGame", "soonGame",
  "joinTeam", "manualJoinTeam", "exitSpectatorMode", "enterSpawnNoScore", "changeDefaultVehicle",
  "selfWipe", "firstTimeInvSetup", "firstTimeSkillSetup", "sysopWipe", "hold1", "hold2", "hold3", "hold4",
] as const;
export type ZoneEventName = (typeof EVENT_KEYS)[number];

export const BONG_COUNT = 30;
export const TERRAIN_COUNT = 16;
export const TEAM_SECTION_COUNT = 50;
export const NAMED_ARENA_COUNT = 10;
const LOS_TYPE_COUNT = 8;
const RANK_MAX = 30;

export interface ZoneSettings {
  lvl_file: string;
  veh_file: string;
  itm_file: string;
  rpg_file: string;
  nws_file: string;
  lio_file: string;
  uiWavs: Record<UiWavName, BlobRef | null>;
  uiArt: { warp: BlobRef | null; portal: BlobRef | null };
  events: Record<ZoneEventName, string>;
  los: { defaultDistance: number; defaultAngle: number; defaultXray: number; types: LosType[] };
  losTeamSharing: number;
  starfieldGapNear: number;
  starfieldGapFar: number;
  teams: ZoneTeam[];
  frequencyMax: number;
  itemPickupDistance: number;
  storeScreenExists: boolean;
  skillScreenExists: boolean;
  spectatorStore: boolean;
  spectatorSkills: boolean;
  teamKillsAllowed: boolean;
  specsSeeEnergy: boolean;
  friendlySeeEnergy: boolean;
  enemySeeEnergy: boolean;
  ceilingHeight: number;
  levelGravity: number;
  energyShieldMode: number;
  energyDefaultMax: number;
  energyDefaultRate: number;
  energyDefaultStart: number;
  combatAwarenessTime: number;
  weightNormalMax: number;
  weightStopMax: number;
  weightPrunePercentage: number;
  warpDamageIgnoreTime: number;
  hitTriggerDelay: number;
  bongs: (BlobRef | null)[];
  bongRanges: {
    publicLow: number; publicHigh: number; privateLow: number; privateHigh: number; teamLow: number;
    teamHigh: number; chatLow: number; chatHigh: number; squadLow: number; squadHigh: number;
  };
  terrains: ZoneTerrain[];
  namedArenas: NamedArena[];
  king: KingSettings;
  rankConfig: RankConfig;
  unownedColors: TeamColors | null;
  unownedHAdjust: number;
  unownedSAdjust: number;
  unownedVAdjust: number;
}

/** A decimal integer, or the fallback for a missing or unparsable value. */
export function cfgInt(value: string | undefined, fallback: number): number {
  if (value === undefined || !/^[+-]?\d+$/.test(value)) return fallback;
  const n = Number(value);
  return Number.isSafeInteger(n) ? n : fallback;
}

/** Decimal or "0x" hexadecimal. */
function cfgIntOrHex(value: string | undefined, fallback: number): number {
  if (value !== undefined && /^0x[0-9a-f]{1,8}$/i.test(value)) return parseInt(value.slice(2), 16);
  return cfgInt(value, fallback);
}

/** "archive, entry": both parts non-empty, else none. */
export function cfgBlobRef(value: string | undefined): BlobRef | null {
  if (!value) return null;
  const comma = value.indexOf(",");
  if (comma < 0) return null;
  const blobName = value.slice(0, comma).trim();
  const blobId = value.slice(comma + 1).trim();
  return blobName && blobId ? { blobName, blobId } : null;
}

/** At least three comma-separated hexadecimal 0xRRGGBB numbers: primary, secondary, tertiary. */
export function cfgTeamColors(value: string | undefined): TeamColors | null {
  if (!value) return null;
  const parts = value.split(",").map((p) => p.trim().replace(/^(0x|#)/i, ""));
  if (parts.length < 3) return null;
  const colors: TeamColor[] = [];
  for (const part of parts.slice(0, 3)) {
    if (!/^[0-9a-f]{1,6}$/i.test(part)) return null;
    const n = parseInt(part, 16);
    colors.push({ r: (n >> 16) & 0xff, g: (n >> 8) & 0xff, b: n & 0xff });
  }
  return [colors[0], colors[1], colors[2]];
}

/** The value of a file key given before any section (the key in any case). */
function fileKey(lines: readonly string[], key: string): string {
  const want = key.toLowerCase();
  for (const raw of lines) {
    const line = raw.trim();
    if (line.startsWith("[")) break;
    const eq = line.indexOf("=");
    if (eq > 0 && line.slice(0, eq).trim().toLowerCase() === want) return line.slice(eq + 1).trim();
  }
  return "";
}

function readTeam(id: number, s: CfgSection): ZoneTeam {
  const nameFontColor = cfgIntOrHex(s.get("namefontcolor"), -1);
  return {
    id,
    name: s.get("name") || `Team${id}`,
    defaultVehicleId: cfgInt(s.get("defaultvehicleid"), -1),
    maxPlayers: cfgInt(s.get("maxplayers"), -1),
    colors: cfgTeamColors(s.get("colors")),
    relativeVehicle: cfgInt(s.get("relativevehicle"), 0),
    hAdjust: cfgInt(s.get("hadjust"), 0),
    sAdjust: cfgInt(s.get("sadjust"), 0),
    vAdjust: cfgInt(s.get("vadjust"), 0),
    radarColor: cfgIntOrHex(s.get("radarcolor"), 0) & 0xffffff,
    nameFontColor: nameFontColor >= 0 ? nameFontColor : -1,
  };
}

function readTerrain(s: CfgSection): ZoneTerrain {
  const one = (k: string) => cfgInt(s.get(k), 0) === 1;
  return {
    safety: one("safety"),
    storeEnabled: one("storeenabled"),
    skillEnabled: one("skillenabled"),
    message: s.get("message") ?? "",
    quitDelaySecs: cfgInt(s.get("quitdelaysecs"), 0),
    goToSpecDelaySecs: cfgInt(s.get("gotospecdelaysecs"), 0),
    changeArenaDelaySecs: cfgInt(s.get("changearenadelaysecs"), 0),
    healthRate: cfgInt(s.get("healthrate"), 0),
    energyRate: cfgInt(s.get("energyrate"), 0),
    repairRate: cfgInt(s.get("repairrate"), 1000),
    starfield: one("starfield"),
  };
}

function readLosType(type: number, s: CfgSection): LosType {
  return {
    solid: cfgInt(s.get("solid"), type === 1 || type === 2 ? 1 : 0),
    visibleDistance: cfgInt(s.get("visibledistance"), type <= 2 ? -1 : 4 * type - 12),
    seeType: Array.from({ length: LOS_TYPE_COUNT }, (_, i) => cfgInt(s.get(`seetype${i}`), 1)),
  };
}

/** Pairs name<i>/points<i> from 0 up, stopping at the first missing or non-numeric pair. */
function readRanks(s: CfgSection): RankConfig["ranks"] {
  const ranks: RankConfig["ranks"] = [];
  for (let i = 0; i < RANK_MAX; i++) {
    const name = s.get(`name${i}`);
    const points = s.get(`points${i}`);
    if (name === undefined || points === undefined || !/^[+-]?\d+$/.test(points)) break;
    ranks.push({ name, points: Number(points) });
  }
  return ranks.sort((a, b) => a.points - b.points);
}

function readNamedArenaList(lines: readonly string[]): NamedArena[] {
  const arenas: NamedArena[] = [];
  for (let i = 0; i < NAMED_ARENA_COUNT; i++) {
    const s = readCfgSection(lines, `NamedArena${i}`);
    const name = s.get("name");
    if (!name) continue;
    arenas.push({ name, displayLogic: s.get("displaylogic") ?? "", playLogic: s.get("playlogic") ?? "", startLogic: s.get("startlogic") ?? "" });
  }
  return arenas;
}

/** The named arenas alone: [NamedArena0]..[NamedArena9] with a non-empty name. */
export function parseNamedArenas(text: string): NamedArena[] {
  return readNamedArenaList(cfgLines(text));
}

/** The whole record from the file's text. */
export function parseZoneSettings(text: string): ZoneSettings {
  const lines = cfgLines(text);
  const section = (name: string) => readCfgSection(lines, name);
  const arena = section("Arena");
  const level = section("Level");
  const soul = section("Soul");
  const vehicle = section("Vehicle");
  const bong = section("Bong");
  const king = section("King");
  const rank = section("Rank");
  const los = section("LOS");
  const uiWav = section("Uiwav");
  const uiArt = section("Uiart");
  const event = section("Event");
  const render = section("Render");
  const publicColors = section("PublicColors");
  const flag = (s: CfgSection, key: string, fallback: number) => cfgInt(s.get(key), fallback) !== 0;

  const teams: ZoneTeam[] = [];
  for (let id = 0; id < TEAM_SECTION_COUNT; id++) {
    const s = section(`TeamInfo${id}`);
    if (s.size > 0) teams.push(readTeam(id, s));
  }
  const rangeKeys = ["public", "private", "team", "chat", "squad"] as const;
  const bongRanges = Object.fromEntries(
    rangeKeys.flatMap((k) => [[`${k}Low`, cfgInt(bong.get(`${k}low`), 0)], [`${k}High`, cfgInt(bong.get(`${k}high`), 0)]]),
  ) as ZoneSettings["bongRanges"];

  return {
    lvl_file: fileKey(lines, "LvlFile"),
    veh_file: fileKey(lines, "VehFile"),
    itm_file: fileKey(lines, "ItmFile"),
    rpg_file: fileKey(lines, "RpgFile"),
    nws_file: fileKey(lines, "NwsFile"),
    lio_file: fileKey(lines, "LioFile"),
    uiWavs: Object.fromEntries(UI_WAV_KEYS.map((k) => [k, cfgBlobRef(uiWav.get(k.toLowerCase()))])) as ZoneSettings["uiWavs"],
    uiArt: { warp: cfgBlobRef(uiArt.get("warp")), portal: cfgBlobRef(uiArt.get("portal")) },
    events: Object.fromEntries(EVENT_KEYS.map((k) => [k, event.get(k.toLowerCase()) ?? ""])) as ZoneSettings["events"],
    los: {
      defaultDistance: cfgInt(los.get("defaultdistance"), 256),
      defaultAngle: cfgInt(los.get("defaultangle"), 100),
      defaultXray: cfgInt(los.get("defaultxray"), 0),
      types: Array.from({ length: LOS_TYPE_COUNT }, (_, t) => readLosType(t, section(`LosType${t}`))),
    },
    losTeamSharing: cfgInt(los.get("teamsharing"), 0),
    starfieldGapNear: cfgInt(render.get("starfieldgapnear"), 250),
    starfieldGapFar: cfgInt(render.get("starfieldgapfar"), 350),
    teams,
    frequencyMax: cfgInt(arena.get("frequencymax"), 20),
    itemPickupDistance: cfgInt(arena.get("itempickupdistance"), 192),
    storeScreenExists: flag(arena, "storescreenexists", 1),
    skillScreenExists: flag(arena, "skillscreenexists", 1),
    spectatorStore: flag(arena, "spectatorstore", 0),
    spectatorSkills: flag(arena, "spectatorskills", 0),
    teamKillsAllowed: flag(arena, "teamkillsallowed", 1),
    specsSeeEnergy: flag(arena, "specsseeenergy", 1),
    friendlySeeEnergy: flag(arena, "friendlyseeenergy", 1),
    enemySeeEnergy: flag(arena, "enemyseeenergy", 0),
    ceilingHeight: cfgInt(level.get("ceilingheight") ?? arena.get("ceilingheight"), 4096),
    levelGravity: cfgInt(level.get("gravity"), -25),
    energyShieldMode: cfgInt(soul.get("energyshieldmode"), 0),
    energyDefaultMax: cfgInt(soul.get("energydefaultmax"), 0),
    energyDefaultRate: cfgInt(soul.get("energydefaultrate"), 0),
    energyDefaultStart: cfgInt(soul.get("energydefaultstart"), -1),
    combatAwarenessTime: cfgInt(soul.get("combatawarenesstime"), 0),
    weightNormalMax: cfgInt(soul.get("weightnormalmax"), 0),
    weightStopMax: cfgInt(soul.get("weightstopmax"), 0),
    weightPrunePercentage: cfgInt(soul.get("weightprunepercentage"), -1),
    warpDamageIgnoreTime: cfgInt(vehicle.get("warpdamageignoretime"), 100),
    hitTriggerDelay: cfgInt(vehicle.get("hittriggerdelay"), 200),
    bongs: Array.from({ length: BONG_COUNT }, (_, i) => cfgBlobRef(bong.get(`bong${i + 1}`))),
    bongRanges,
    terrains: Array.from({ length: TERRAIN_COUNT }, (_, t) => readTerrain(section(`Terrain${t}`))),
    namedArenas: readNamedArenaList(lines),
    king: {
      deathCount: cfgInt(king.get("deathcount"), 0),
      crownRecoverKills: cfgInt(king.get("crownrecoverkills"), 0),
      expireTime: cfgInt(king.get("expiretime"), 0),
      minimumPlayers: cfgInt(king.get("minimumplayers"), 0),
      pointReward: cfgInt(king.get("pointreward"), 0),
      experienceReward: cfgInt(king.get("experiencereward"), 0),
      cashReward: cfgInt(king.get("cashreward"), 0),
      startDelay: cfgInt(king.get("startdelay"), 0),
      crownGraphic: cfgBlobRef(king.get("crowngraphic")),
      giveSpecsCrowns: flag(king, "givespecscrowns", 0),
    },
    rankConfig: { enabled: flag(rank, "enabled", 0), label: rank.get("label") || "Rank", ranks: readRanks(rank) },
    unownedColors: cfgTeamColors(publicColors.get("unowneduniform")),
    unownedHAdjust: cfgInt(publicColors.get("unownedhadjust"), 0),
    unownedSAdjust: cfgInt(publicColors.get("unownedsadjust"), 0),
    unownedVAdjust: cfgInt(publicColors.get("unownedvadjust"), 0),
  };
}

/** The two side names: the first two teams; one team faces "Collective Evil"; none is the default pair. */
export function zoneSideNames(teams: readonly Pick<ZoneTeam, "name">[]): [string, string] {
  if (teams.length >= 2) return [teams[0].name, teams[1].name];
  if (teams.length === 1) return [teams[0].name, "Collective Evil"];
  return ["Titan Militia", "Collective Evil"];
}
