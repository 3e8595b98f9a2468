// The records, the surroundings and the text rules of the client session: the roster entry,
// chat lines, kill feed, tickers, the canvas operations and what the session needs from
// the page.
export interface NetPlayer {
  alias: string;
  teamName: string;
  teamId: number;
  vehicleId: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: number;
  health: number;
  bounty: number;
  lastUpdateTime: number;
  isSpectating: boolean;
  specByVehicle: boolean;
  isBot: boolean;
}

export type ChatChannel =
  | "public"
  | "private"
  | "team"
  | "arena"
  | "channel"
  | "squad"
  | "join"
  | "kill"
  | "feedback"
  | "notification";

export interface ChatLine {
  channel: ChatChannel;
  text: string;
  color?: string;
  /** The zone chat sound (1-30) the line carried, for a replay marker. */
  bong?: number;
}

export interface KillFeedEntry {
  killer: string;
  victim: string;
  killerTeam: "player" | "enemy";
  victimTeam: "player" | "enemy";
  isSelfKill: boolean;
  timestamp: number;
  victimBounty: number;
}

export interface TickerSlot {
  position: number;
  text: string;
  color?: string;
  endTime: number | null;
}

export interface ZoneTeam {
  id: number;
  name: string;
}

/** The canvas operations this module calls; any of them may be missing. */
export interface CanvasOps {
  spawnNetPlayer(id: number, alias: string, side: "player" | "enemy", teamId: number, vehicleType: number): number;
  updateNetPlayerTeam(id: number, side: "player" | "enemy", teamId: number): void;
  removeNetPlayer(id: number): void;
  removeAllNetPlayers(): void;
  enterSpectatorMode(): void;
  showChatBubble(id: number, text: string): void;
  netKillPlayer(killer: string, points: number, exp: number, cash: number): void;
  addPlayerKill(): void;
  addNetPlayerKill(id: number): void;
  killNetPlayerDummy(id: number, killer?: string): void;
  getNetDeathHoldMs(id: number): number;
  getNetVehicleName(vehicleId: number): string | undefined;
  setNetPlayerBounty(id: number, bounty: number): void;
  setPlayerBounty(bounty: number): void;
  addNetPlayerStats(id: number, kills: number, deaths: number): void;
  setNetPlayerStats(id: number, kills: number, deaths: number): void;
  setLocalPlayerStats(kills: number, deaths: number): void;
  setNetPing(ms: number): void;
  setLocalCarryingBall(carrying: boolean): void;
  updateNetPlayer(
    id: number,
    x: number,
    y: number,
    vx: number,
    vy: number,
    yaw: number,
    health: number,
    energy: number | undefined,
    direction: number,
    tick: number,
    cloaked: boolean | undefined,
    activeEquip: number[] | undefined,
  ): void;
  spawnNetProjectile(id: number, itemId: number, yaw: number, tick: number, x: number, y: number): void;
  spawnServerProjectile(x: number, y: number, z: number, projectileId: number, yaw: number, playerId: number): void;
  setNetGroundItems(items: { posX: number; posY: number; dropId: number; itemId: number; quantity: number }[]): void;
  updateNetGroundItem(dropId: number, quantity: number): void;
  resetPlayerEnergy(): void;
  resetPlayerHealth(): void;
  resetPlayerVelocity(): void;
  setPlayerEnergy(energy: number): void;
  warpToPositionNet(x: number, y: number, keepState: boolean): void;
  setNetSwitchState(switchId: number, open: boolean): boolean | void;
  applyMultiItemHeal(multiItemId: number, count: number): void;
  setNetPlayerBanner(id: number, key: string): void;
  healPlayer(): void;
  enterNetVehicle(vehicleId: number): void;
  exitNetVehicle(): void;
  changeNetPlayerVehicle(id: number, vehicleType: number): void;
  spawnNetTurret(vehicleId: number, typeId: number, x: number, y: number, team: number, health: number, angle: number | null, z: number): void;
  syncNetVehicles(vehicles: { vehicleId: number; typeId: number; posX: number; posY: number; ownerId: number; yaw: number }[]): boolean | void;
  destroyNetVehicle(vehicleId: number): void;
  applyNetRepairItem(itemId: number, x: number, y: number): void;
  applyNetRepairToTarget(targetId: number, itemId: number, x: number, y: number): void;
  noteNetRepairUse(userId: number, itemId: number): void;
  spawnNetExplosion(x: number, y: number, z: number): void;
  clearNetTurrets(): void;
  /** Adds an event to the replay being recorded (ignored when none is). */
  recordReplayEvent(event: { type: string; x: number; y: number; [field: string]: unknown }): void;
}

/** The HUD's counters that client events move. */
export interface HudStats {
  netPlayerTeamKills: number;
  netEnemyTeamKills: number;
  ping: number;
}

export interface RadarFlag {
  flagId: number;
  x: number;
  y: number;
  color: string;
  carried: boolean;
}

export interface RadarPlayer {
  x: number;
  y: number;
  teamId: number;
  alias: string;
  netPlayerId: number;
  lastUpdateTime: number;
}

export interface SessionEnv {
  now(): number;
  /** The local player's alias as typed at login. */
  ownAlias(): string;
  /** Teams of the zone's settings, in order. */
  zoneTeams(): ZoneTeam[];
  canvas(): Partial<CanvasOps> | null;
  chat(line: ChatLine): void;
  ignoreList(): string[];
  /** When the last zone transition ended (lines of players entering come only after it). */
  zoneTransitionEndedAt(): number;
  /** Called once per animation frame at most with the roster to publish. */
  requestFrame(callback: () => void): void;
  publish(roster: RosterSummary): void;
  setTimeout(callback: () => void, ms: number): void;
  sendRequestSpectator?(playerId: number): void;
  sendAllowSpectator?(allow: boolean): void;
  sendPlayerJoin?(vehicleId: number): void;
  /** A zone vehicle definition's type (4 is a spectator vehicle), when the zone defines the id. */
  vehicleDefType?(typeId: number): number | undefined;
  /** A team's radar colour as 0xRRGGBB, when the zone gives one. */
  teamRadarColor?(teamId: number): number | undefined;
  /** Seconds a crown lasts in this zone. */
  crownExpireSeconds?(): number;
  /** Offers a chat notification with one action. */
  notify?(text: string, actionId: string, action: () => void): void;
  /** The banner editor: open with a pending banner. */
  receiveBanner?(name: string, bytes: number[]): void;
  /** Plays bong 1-30 of the zone; false when it cannot be played. */
  playBong?(bong: number): boolean;
  /** The away message while away mode is on, else null. */
  awayMessage?(): string | null;
  sendPrivate?(to: string, text: string): void;
  /** Once per arena, after the local player's first entry: menu, channels, banner. */
  onOwnFirstEntry?(): void;
  /** The game's install folder, else the back end's detection; "" when unknown. */
  installPath?(): string;
  /** The local server's folder; "" when unknown. */
  localServerPath?(): string;
  /** The zone server's address the controller connected to. */
  zoneAddress?(): string | null;
  connectionGen?(): number;
  /** New files are coming: the next zone load rebuilds its sprite caches. */
  forgetLoadedZone?(): void;
  /** Starts loading the zone from its .cfg; the load ends by completing the arena join. */
  startZoneLoad?(cfgPath: string, generation: number): void;
  /** The network controller's state ("in_zone" once in an arena). */
  netState?(): string;
  /** "spectator" for a zone where players only watch. */
  zoneMode?(): string;
  /** The chat channels the local player has joined. */
  chatChannels?(): string[];
  acceptOptionalUpdates?(files: string[]): void;
  /** Asks the user; resolves to the answer. */
  confirm?(text: string): Promise<boolean>;
  /** Stores a decoded 18 x 12 banner under `key`. */
  storeBanner?(key: string, bytes: number[]): void;
  /** When the local player last asked for a chart (ms), or 0. */
  lastChartRequestAt?(): number;
  /** The local player's account items as the inventory store holds them. */
  inventory?: {
    isUpgrade(itemId: number): boolean;
    hasExpireTimer(itemId: number): boolean;
    held(): { itemId: number; quantity: number }[];
    setQuantity(itemId: number, quantity: number): void;
    syncAlwaysOnUtilities(): void;
    cash(): number;
    addCash(amount: number): void;
    /** After a sync that kept items: the key slots follow the kept ids. */
    slotsAfterSync?(keptIds: number[]): void;
  };
}

/** The text of the dialog that offers a server's optional file updates. */
export function optionalUpdatesQuestion(files: string[]): string {
  const lines = [`Server has updated versions of ${files.length} file${files.length > 1 ? "s" : ""}:`, ...files.slice(0, 10)];
  if (files.length > 10) lines.push(`...and ${files.length - 10} more`);
  return lines.join("\n") + "\n\nDownload updates? (They apply the next time you enter the zone.)";
}

/** A 32-bit float carried in the bits of an integer, rounded to the nearest whole number. */
export function floatFromBits(bits: number): number {
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, bits >>> 0);
  return Math.round(view.getFloat32(0));
}

export const BANNER_BYTES = 432;
export const BOT_SIGHTING_MS = 500;
export const DISPLAY_CHART_SELECT_MS = 15000;

export interface RosterSummary {
  players: NetPlayer[];
  summary: {
    players: { alias: string; teamName: string; teamId: number; playerId: number; isSpectating: boolean }[];
    myTeamId: number | null;
    myTeamName: string | null;
  };
  teamCounts: { teamId: number; teamName: string; count: number }[];
  radarPlayers: RadarPlayer[];
  radarFlags: RadarFlag[];
}

export const KILL_FEED_MAX = 20;
export const KILL_COLOR = "#ff4444";
export const JOIN_COLOR = "#cc88ff";
const ARENA_PREFIX_COLORS: Record<string, string> = {
  "!": "#ff6666",
  "@": "#cc3333",
  "#": "#cc66ff",
  $: "#9933cc",
  "%": "#6699ff",
  "^": "#3366cc",
  "&": "#ffffff",
  "*": "#cccccc",
  "~": "#86efac",
};
const MODCHAT_COLOR = "#e8e0ff";
export const TICKER_TIMER_CAP = 8_640_000;
export const SPECTATE_REFUSAL =
  /(doesn'?t allow|isn'?t allow|not allow|aren'?t allow|won'?t allow|cannot be|can'?t be|not be|this time)/i;

export { isSpectatorTeamName } from "../lib/teamSides";

/**
 * Removes "%" + one or two digits (0-30) not followed by a third; returns the bongs found.
 * The blanks around a removed mark shrink to one between words and vanish at either end.
 */
export function stripBongs(text: string): { text: string; bongs: number[] } {
  const bongs: number[] = [];
  const cut = "\u0000";
  const marked = text.replace(/%(\d{1,2})(?!\d)/g, (whole, digits: string) => {
    const value = Number(digits);
    if (value > 30) return whole;
    bongs.push(value);
    return cut;
  });
  if (bongs.length === 0) return { text, bongs };
  const stripped = marked.replace(/[ \t]*\u0000[ \t\u0000]*/g, (run: string, at: number, all: string) =>
    at === 0 || at + run.length === all.length || !/[ \t]/.test(run) ? "" : " ",
  );
  return { text: stripped, bongs };
}

/** The colour an arena line's first character picks, and the line without it. */
export function arenaLine(text: string, allowGreen: boolean): { text: string; color?: string } {
  const first = text[0];
  const color = first !== undefined && (first !== "~" || allowGreen) ? ARENA_PREFIX_COLORS[first] : undefined;
  const rest = color ? text.slice(1) : text;
  if (rest.startsWith("[ModChat]")) return { text: rest, color: MODCHAT_COLOR };
  return { text: rest, color };
}
