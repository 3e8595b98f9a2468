// The local-server page's rules, kept apart from React: the zone address, the bot count's
// bounds and warnings, what adding bots sends to either bot engine, the wizard's Next rules and
// the texts the page derives from the service's state.
import { roundFormatCommands } from "../../bots/botConfig";
import type { BotStatus, LaunchRequest, TripleThreatOptions } from "../../bots/botHost";
import { botPreset, type BotPresetId } from "../../bots/presets";
import type { SwarmSettings } from "../../bots/swarmSettings";
import type { LevelConfig, RuntimeStatus, ServerConfig, ServerStatus } from "../../stores/localServerStore";

export const WINDOW_HOST_MAX_BOTS = 24;
export const OS_BOTS_MAX_BOTS = 96;
export const OS_BOTS_POLL_MS = 5000;
export const UNSTUCK_SHOWN_MS = 4000;
export const DEFAULT_ZONE_CONFIG = "dodgeball.cfg";
export const DEFAULT_GAME_TYPE = "GameType_Blank";

/** The zone's capacities from its [Arena] section; 0 or less means no limit. */
export interface ArenaCaps {
  max: number;
  playingMax: number;
  playingDesired: number;
}

export type BotSettings = Pick<
  SwarmSettings,
  "preset" | "count" | "client" | "sayThoughts" | "privateTeams" | "osBots" | "ttMode" | "ttScramble" | "ttRounds" | "ttBotHosts" | "ttAuthPassword"
>;

/** Where this machine reaches the zone: "127.0.0.1:<bind_port>", or "" without a port. */
export function zoneAddress(config: Pick<ServerConfig, "bind_port"> | null): string {
  const port = config?.bind_port.trim() ?? "";
  return port ? `127.0.0.1:${port}` : "";
}

export function minimumBots(preset: BotPresetId): number {
  return botPreset(preset)?.minCount ?? 1;
}

/** The count every launch uses: never below the preset's minimum. */
export function effectiveBotCount(count: number, preset: BotPresetId): number {
  return Math.max(count, minimumBots(preset));
}

export function windowHostBotCount(count: number, preset: BotPresetId): number {
  return Math.min(effectiveBotCount(count, preset), WINDOW_HOST_MAX_BOTS);
}

export function usesOsBots(osBotsAvailable: boolean, osBotsSelected: boolean): boolean {
  return osBotsAvailable && osBotsSelected;
}

/** The count slider's range and where a stored count sits on it. */
export function botSlider(count: number, preset: BotPresetId, osBots: boolean): { min: number; max: number; value: number } {
  const min = minimumBots(preset);
  const max = osBots ? OS_BOTS_MAX_BOTS : WINDOW_HOST_MAX_BOTS;
  return { min, max, value: Math.min(max, Math.max(min, count)) };
}

/** The first capacity the bots and the player overflow, as the warning shown under the slider. */
export function capacityWarning(count: number, preset: BotPresetId, maxPlayers: string | undefined, caps: ArenaCaps | null): string | null {
  const n = effectiveBotCount(count, preset);
  const m = Number(maxPlayers ?? "");
  if (Number.isFinite(m) && m > 0 && n + 1 > m) {
    return `${n} bots + you = ${n + 1}, but server.xml max players is ${m} — the overflow will retry-storm the server. Raise max players under Zone details.`;
  }
  if (caps && caps.playingMax > 0 && n + 1 > caps.playingMax) {
    return `${n} bots + you = ${n + 1}, but this zone's PlayingMax is ${caps.playingMax} — extras can't unspec. Raise PlayingMax in the zone .cfg [Arena] section for more.`;
  }
  if (caps && caps.playingDesired > 0 && n + 1 > caps.playingDesired) {
    return `Heads up: joins beyond ${caps.playingDesired} playing (PlayingDesired) get assigned to Arena 2 — raise it in the zone .cfg to keep one big arena.`;
  }
  return null;
}

/** A preset that plays on flags in a zone whose game type has none. */
export function flagsWarning(preset: BotPresetId, gameType: string | undefined): string | null {
  const chosen = botPreset(preset);
  const type = gameType ?? "";
  if (!chosen?.needsFlags || /ctf/i.test(type)) return null;
  return `${chosen.label} needs flags, but this zone runs ${type.replace(/^GameType_/, "")} — the bots will idle at flag markers. Switch the game type, or pick another game.`;
}

export const NO_INSTALL_FOR_OLD_CLIENT = "No Morvask install path set — re-run setup to use the old client.";

export function tripleThreatOptions(s: BotSettings): TripleThreatOptions {
  return { mode: s.ttMode, scramble: s.ttScramble, rounds: s.ttRounds, botHosts: s.ttBotHosts, authPassword: s.ttAuthPassword };
}

/** The round-format note: who sends the arena command, with the password never shown. */
export function tripleThreatNote(s: BotSettings): { classLine: string; roundsLine: string } {
  const options = tripleThreatOptions(s);
  const classLine = "Everyone plays Marine.";
  if (s.ttBotHosts) {
    const masked = roundFormatCommands({ ...options, authPassword: options.authPassword?.trim() ? "••••" : "" });
    return { classLine, roundsLine: `The first bot sends ${masked.join(" then ")} once, then never again.` };
  }
  const [arenaCommand] = roundFormatCommands({ ...options, authPassword: "" });
  return { classLine, roundsLine: `Run ${arenaCommand} yourself after *auth.` };
}

export interface OsBotsSpawnArgs {
  addr: string;
  serverDir: string;
  count: number;
  brain: "arbiter" | "hunt";
  skill: string | null;
  cmds: string | null;
  sayThoughts: boolean;
  ovd: boolean;
  authPw: string | null;
  privateTeams: boolean;
}

/** The arguments of "os_bots_spawn" for the chosen preset and switches. */
export function osBotsSpawnArgs(s: BotSettings, addr: string, serverDir: string): OsBotsSpawnArgs {
  const chaos = s.preset === "arbiter-chaos";
  const tripleThreat = s.preset === "triple-threat";
  return {
    addr,
    serverDir,
    count: effectiveBotCount(s.count, s.preset),
    brain: chaos ? "arbiter" : "hunt",
    skill: tripleThreat ? "Marine" : null,
    cmds: tripleThreat && s.ttBotHosts ? roundFormatCommands(tripleThreatOptions(s)).join(";") : null,
    sayThoughts: s.sayThoughts,
    ovd: s.preset === "ovd",
    authPw: chaos ? s.ttAuthPassword || null : null,
    privateTeams: chaos && s.privateTeams,
  };
}

/** The window host's launch for the chosen preset: never more bots than it can hold. */
export function windowHostLaunch(s: BotSettings, addr: string, serverPath: string): LaunchRequest {
  return {
    addr,
    serverPath,
    preset: s.preset,
    count: windowHostBotCount(s.count, s.preset),
    sayThoughts: s.sayThoughts,
    ...(s.preset === "triple-threat" ? { tripleThreat: tripleThreatOptions(s) } : {}),
    loginHoldMs: 0,
  };
}

export function osBotsSpawnFailure(error: string): string {
  return `OS bot spawn failed: ${error}. See server/botlogs/osbots-*.log. Untick "Separate OS processes" to run the bots in the in-app window host instead.`;
}

/** The preset the page selects by itself: the game type's suggestion, until the user chose or bots run. */
export function presetToSuggest(suggestion: BotPresetId | null, current: BotPresetId, presetChosen: boolean, botsRunning: boolean): BotPresetId | null {
  if (!suggestion || presetChosen || botsRunning || suggestion === current) return null;
  return suggestion;
}

// ---- wizard ----

export interface WizardFacts {
  runtimeChecked: boolean;
  serverPathValid: boolean;
  serverStatus: ServerStatus;
  morvaskInstallPath: string;
  assetSyncStatus: "idle" | "syncing" | "complete" | "error";
  assetSyncSkipped: boolean;
  zoneConfig: string;
  gameType: string;
  zoneSkipped: boolean;
}

/** Whether the wizard's Next (or, on the last step, "Complete Setup") is enabled. */
export function wizardCanAdvance(step: number, f: WizardFacts): boolean {
  switch (step) {
    case 0:
      return f.runtimeChecked;
    case 1:
      return f.serverPathValid && f.serverStatus !== "running";
    case 2:
      return !!f.morvaskInstallPath && f.assetSyncStatus !== "syncing" && (f.assetSyncStatus === "complete" || f.assetSyncSkipped);
    case 3:
      return f.zoneSkipped || (!!f.zoneConfig && !!f.gameType);
    default:
      return false;
  }
}

/** The zone step's defaults: "dodgeball.cfg" and "GameType_Blank", where nothing is set and they exist. */
export function zoneDefaults(config: Pick<ServerConfig, "zone_config" | "game_type">, configs: string[], gameTypes: string[]): Partial<ServerConfig> {
  const changes: Partial<ServerConfig> = {};
  if (!config.zone_config && configs.includes(DEFAULT_ZONE_CONFIG)) changes.zone_config = DEFAULT_ZONE_CONFIG;
  if (!config.game_type && gameTypes.includes(DEFAULT_GAME_TYPE)) changes.game_type = DEFAULT_GAME_TYPE;
  return changes;
}

export function runtimeModeLabel(mode: RuntimeStatus["runtime_mode"]): string {
  return mode === "windows" ? "Windows Native" : mode === "private" ? "App-managed Runtime" : mode === "wsl" ? "WSL" : "None";
}

// ---- main page ----

const STATUS_PILL: Record<ServerStatus, string> = { running: "Running", starting: "Starting…", stopping: "Stopping…", error: "Error", stopped: "Stopped" };

/** The server pill's detail: "PID <pid> · " when running, the runtime and " · 127.0.0.1:<port>". */
export function statusPill(status: ServerStatus, pid: number | null, runtime: RuntimeStatus | null, port: string | undefined): { label: string; detail: string } {
  const pidPart = pid !== null ? `PID ${pid} · ` : "";
  const runtimePart = runtime?.runtime_mode === "wsl" ? "WSL" : "native";
  const portPart = port?.trim() ? ` · 127.0.0.1:${port.trim()}` : "";
  return { label: STATUS_PILL[status], detail: `${pidPart}${runtimePart}${portPart}` };
}

export function assetStatusText(syncStatus: "idle" | "syncing" | "complete" | "error", stale: [number, number] | null): string {
  if (syncStatus === "complete") return "synced";
  if (!stale) return "not checked";
  const [staleFiles, total] = stale;
  return staleFiles === 0 ? `${total} up to date` : `${staleFiles} of ${total} stale`;
}

export function zoneSummary(level: LevelConfig | null, config: ServerConfig | null): string {
  return `${level?.lvl_file || "no level"} · ${config?.zone_name || "unnamed"} · max ${config?.max_players || "?"}`;
}

export const LEVEL_KEYS: readonly { key: keyof LevelConfig; ext: "lvl" | "veh" | "itm" | "rpg" | "nws" | "lio" }[] = [
  { key: "lvl_file", ext: "lvl" },
  { key: "veh_file", ext: "veh" },
  { key: "itm_file", ext: "itm" },
  { key: "rpg_file", ext: "rpg" },
  { key: "nws_file", ext: "nws" },
  { key: "lio_file", ext: "lio" },
];

/** "Match to <zone>": every key whose "<zone>.<ext>" is among the server's files, and whether all matched. */
export function matchZoneFiles(zone: string, files: Record<string, string[]>): { changes: Partial<LevelConfig>; allMatched: boolean } {
  const changes: Partial<LevelConfig> = {};
  for (const { key, ext } of LEVEL_KEYS) {
    const wanted = `${zone}.${ext}`.toLowerCase();
    const found = (files[ext] ?? []).find((name) => name.toLowerCase() === wanted);
    if (found) changes[key] = found;
  }
  return { changes, allMatched: Object.keys(changes).length === LEVEL_KEYS.length };
}

// ---- roster ----

export type BotTileState = "connecting" | "no-class" | "ghost" | "alive" | "dead";

export function botTile(bot: BotStatus): { text: string; state: BotTileState } {
  if (!bot.connected) return { text: "connecting…", state: "connecting" };
  if (bot.defaultVehicle) return { text: "no class!", state: "no-class" };
  if (bot.ghost) return { text: "ghost", state: "ghost" };
  return { text: bot.skill || bot.brain, state: bot.alive ? "alive" : "dead" };
}

export function seatedCount(bots: readonly BotStatus[], requested: number): { text: string; full: boolean } {
  const connected = bots.filter((b) => b.connected).length;
  return { text: `${connected}/${requested} seated`, full: connected === requested };
}
