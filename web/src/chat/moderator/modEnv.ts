// What the moderator commands act on: the live game's operations, the zone's items and vehicles,
// the player's stores and the network, as the playground provides them.

export type BotSide = "player" | "enemy";

export interface ModBotInfo {
  name: string;
  team: string;
  hp: number;
  maxHp: number;
  alive: boolean;
  x: number;
  y: number;
}

export interface ModHud {
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: number;
  speed: number;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  kills: number;
  deaths: number;
  bounty: number;
  experience: number;
}

/** The game handle's operations the commands use. */
export interface ModGame {
  getHudData(): ModHud;
  getDummyCount(): number;
  getDummyInfo(i: number): ModBotInfo | null;
  warpToPosition(x: number, y: number): unknown;
  warpToWarpGroup(group: number): boolean;
  warpToDummy(i: number): unknown;
  summonDummy(i: number): boolean;
  warpDummyToPosition(i: number, x: number, y: number): boolean;
  killVehicle(): void;
  killDummy(i: number): void;
  reviveIfDead(): void;
  resetPlayerHealth(): void;
  resetPlayerEnergy(): void;
  setPlayerBounty(v: number): void;
  setPlayerExperience(v: number): void;
  addExperience(v: number): void;
  spawnBot(team?: BotSide): number;
  removeDummy(i: number): void;
  removeAllDummies(): void;
  resetAllDummies(): void;
  setDummyTeam(i: number, side: BotSide): void;
  setDummyName(i: number, name: string): void;
  setDummyHp(i: number, hp: number): void;
  setDummyEnergy(i: number, energy: number): void;
  issueDummyMoveOrder(i: number, x: number, y: number): unknown;
  issueDummyAttackMoveOrder(i: number, x: number, y: number): unknown;
  issueDummyAttackOrder(i: number, target: number): unknown;
  issueDummyHoldOrder(i: number): unknown;
  issueDummyFollowOrder(i: number, target?: number): unknown;
  clearDummyOrders(i: number): void;
  setDummyRole(i: number, role: string): void;
  toggleObjProbe(): unknown;
}

export interface ModItem {
  id: number;
  name: string;
  itemType?: number;
}

export interface ModEnv {
  alias(): string;
  connected(): boolean;
  spectating(): boolean;
  setSpectating(on: boolean): void;
  game(): ModGame | null;
  /** A line in the chat: "feedback" unless another kind is given. */
  say(text: string, kind?: string, color?: string): void;
  sendChat(message: string, type: number, target: string): void;
  sendPlayerJoin(vehicleId: number): void;
  /** Net players in the zone, by alias. */
  netPlayers(): readonly string[];
  items(): readonly ModItem[];
  vehicles(): readonly ModItem[];
  itemTypeName(type: number | undefined): string;
  vehicleName(): string;
  inventory(): ReadonlyMap<number, number>;
  addItem(id: number, quantity: number): void;
  resetInventory(): void;
  cash(): number;
  setCash(v: number): void;
  addCash(v: number): void;
  addBlock(alias: string, reason: string, minutes: number): void;
  blocks(): readonly { alias: string; reason: string; expiry: number }[];
  removeBlock(alias: string): void;
  /** The zone's flags, for "*flags". */
  flags(): readonly { id: number; x: number; y: number; team: number }[];
  /** Bot settings of the dummy configuration. */
  setDummyConfig(patch: { respawnDelayMs?: number; aiBehavior?: string; aiFireEnabled?: boolean }): void;
  selectedBots(): number[];
  setSelectedBots(indices: number[]): void;
  /** "*unspec [team]" and a targeted unspec of oneself: the answer lines, or null to leave it to the server. */
  unspec(args: string, target?: string): string[] | null;
  /** Runs the zone's exit-spectator events offline (a targeted unspec of oneself). */
  teamJoin(name: string): string[];
  setGodMode(on: boolean): void;
  setNoAmmo(on: boolean): void;
  now(): number;
  ping(): number;
  fps(): number;
  random(): number;
  /** The three diagnostic recorders. */
  recorder: { toggle(): Promise<string> | string; save(): Promise<string> | string };
  projLog: { active(): boolean; start(max: number): number; stop(): Promise<string> };
  stateDump(rows: number): void;
}

/** A bot's name without its " (n)" suffix, lower case. */
export const botName = (name: string) => name.replace(/\s*\(\d+\)$/, "").toLowerCase();

/** The index of the bot with that name (suffix and case ignored), or −1. */
export function findBot(g: ModGame, name: string): number {
  const wanted = botName(name.trim());
  for (let i = 0; i < g.getDummyCount(); i++) if (botName(g.getDummyInfo(i)?.name ?? "") === wanted) return i;
  return -1;
}
