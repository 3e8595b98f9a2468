// The seam between a bot's body and its brain: what the body shows the brain every decision
// (the observation), what the brain asks for (the intent), and how a seat's brain is made.
// The body builds the observation from its world model and its own state; the brain never
// sends packets itself.
import type { BotEvent } from "../net/zoneLink";
import type { WeaponSpec } from "../game/weaponSpecs";
import type { RandomSource } from "../game/random";
import type { BrainChoice } from "./botConfig";

export interface ObservedSelf {
  playerId: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  /** 0..239, 0 pointing up. */
  direction: number;
  health: number;
  maxHealth: number;
  energy: number;
  maxEnergy: number;
  alive: boolean;
  bounty: number;
  /** Carried weight: item weight × quantity over the server's view of the inventory. */
  weight: number;
  vehicleTypeId: number;
  /** Vehicle radius in pixels. */
  radius: number;
  topSpeed: number;
}

export interface ObservedPlayer {
  id: number;
  alias: string;
  team: number;
  vehicleTypeId: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: number;
  health: number;
  /** The vehicle's hit points (allies), else 0 when unknown. */
  maxHealth: number;
  seenAtMs: number;
}

export interface ObservedVehicle {
  id: number;
  typeId: number;
  kind: "Car" | "Dependent" | "Spectator" | "Computer";
  ownerId: number;
  team: number;
  x: number;
  y: number;
  health: number;
}

export interface ObservedFlag {
  id: number;
  x: number;
  y: number;
  team: number;
  /** Player id of the carrier, 0 when free. */
  carrierId: number;
}

export interface ObservedPortal {
  id: number;
  x: number;
  y: number;
  halfWidth: number;
  halfHeight: number;
  /** The centroid of the portal's usable destinations. */
  destination: { x: number; y: number };
  destinations: { x: number; y: number }[];
}

export interface ObservedWarp {
  id: number;
  x: number;
  y: number;
  halfWidth: number;
  halfHeight: number;
}

export interface ObservedSwitch {
  id: number;
  x: number;
  y: number;
  halfWidth: number;
  halfHeight: number;
  /** The switch's doors, including doors that follow them through linkedDoorId. */
  doorIds: number[];
  canOperate: boolean;
}

export interface ObservedDoor {
  id: number;
  x: number;
  y: number;
  open: boolean;
  /** Tile box of the door's physics. */
  tileX: number;
  tileY: number;
  tileWidth: number;
  tileHeight: number;
}

export interface ObservedNav {
  /** 16-pixel tiles of physics values as the bot's vehicle meets them (31 on void floors). */
  grid: Uint8Array;
  width: number;
  height: number;
  /** Physics values for shots (the bot's copy of the map, doors applied). */
  shotGrid: Uint8Array;
  /** Vision value per tile (upper 3 bits of the physics byte). */
  vision: Uint8Array;
}

export interface ObservedWeapon extends WeaponSpec {
  /** Carried ammunition (its own count when it is its own ammunition); -1 unlimited. */
  ammo: number;
}

export interface IncomingProjectile {
  itemId: number;
  /** Milliseconds until the closest approach or landing. */
  timeToImpactMs: number;
  missDistance: number;
  /** Corridor half-width the bot must leave: trigger radius + danger radius + 48. */
  corridor: number;
  damageRadius: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  firerPlayerId: number;
  firerVehicleId: number;
}

export interface TransportOffer {
  makerItemId: number;
  vehicleTypeId: number;
  owned: boolean;
}

export interface DriveProfile {
  topSpeed: number;
  stopDistance: number;
  strafe: boolean;
}

export interface PredictedState {
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: number;
}

export interface Observation {
  nowMs: number;
  self: ObservedSelf;
  enemies: ObservedPlayer[];
  allies: ObservedPlayer[];
  vehicles: ObservedVehicle[];
  flags: ObservedFlag[];
  /** The object file's flags with the server's positions and carriers. */
  lioFlags: ObservedFlag[];
  portals: ObservedPortal[];
  warps: ObservedWarp[];
  switches: ObservedSwitch[];
  doors: ObservedDoor[];
  /** Null when the bot runs without zone files. */
  nav: ObservedNav | null;
  /** Built by the brain side from the same zone; the body hands over what it was given. */
  warpGraph: unknown;
  arsenal: ObservedWeapon[];
  weapon: ObservedWeapon | null;
  healItem: ObservedWeapon | null;
  /** The server's view of the inventory: item id -> quantity. */
  inventory: ReadonlyMap<number, number>;
  crowns: ReadonlySet<number>;
  lastHit: { ms: number; firerPlayerId: number; firerVehicleId: number } | null;
  incomingFire: IncomingProjectile[];
  teamId: number;
  carriedFlagId: number;
  riding: boolean;
  /** The bot stands where it may not fire. */
  noFire: boolean;
  transport: TransportOffer | null;
  driveProfile: DriveProfile | null;
  /** The object file's hides, for the zone's resource fields; absent when the body has none. */
  hides?: readonly { x: number; y: number }[];
  /** The bot's own state stepped `ticks` physics ticks with the intent's keys and aim: every second state and the last. */
  predict: (intent: Intent, ticks: number) => PredictedState[];
}

export interface Intent {
  forward?: boolean;
  backward?: boolean;
  strafeLeft?: boolean;
  strafeRight?: boolean;
  rotateLeft?: boolean;
  rotateRight?: boolean;
  aimWorldX?: number;
  aimWorldY?: number;
  fire?: boolean;
  fireWeaponId?: number;
  /** The computer vehicle the shot is aimed at: the body then picks the weapon that hurts its armour. */
  fireTargetVehicleId?: number;
  spawn?: boolean;
  buy?: { itemId: number; quantity: number }[];
  usePortal?: number;
  usePortalAlso?: number[];
  useWarpItem?: { itemId: number; targetPlayerId?: number };
  useItem?: number;
  pickupItem?: number;
  dropItem?: { itemId: number; quantity: number };
  toggleUtility?: number;
  enterVehicle?: number;
  exitVehicle?: boolean;
  wantsTransport?: boolean;
  teleportTo?: { x: number; y: number };
  chat?: { text: string; chatType?: number; bong?: number; recipient?: string };
  debug?: string;
}

export interface Brain {
  name: string;
  decide(observation: Observation): Intent;
  onEvent?(event: BotEvent): void;
}

/** What a brain is made with, besides its choice of the bot's configuration. */
export interface BrainContext {
  alias: string;
  globalSeat: number;
  random: RandomSource;
  log: (text: string) => void;
}

export type BrainFactory = (choice: BrainChoice, context: BrainContext) => Brain;
