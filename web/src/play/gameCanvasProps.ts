// What the game canvas component is given: the level, the local vehicle and its look, the zone's
// scene and assets, and the callbacks the live game reports through.
import type { Texture, TextureSource } from "pixi.js";
import type { Ref } from "react";
import type { AimMode } from "../game/physics";
import type { SimLevel } from "../game/terrain";
import type { DamageRecord } from "../stores/damageRecords";
import type { SlotPictures } from "../render/slotPicture";
import type { CanvasAction } from "./canvasMenus";
import type { CombatTerrain } from "./combatZone";
import type { GameHandle } from "./gameHandle";
import type { MapObjectNet } from "./mapObjectOps";
import type { ZoneAssets } from "./zoneAssets";
import type { ZoneScene } from "./zoneScene";

export interface GameCanvasProps {
  ref?: Ref<GameHandle | null>;
  level: SimLevel | null;
  vehicle: Record<string, unknown> | null;
  /** The local vehicle's sprite; the world stays hidden until it exists. */
  vehicleTexture: Texture | TextureSource | HTMLCanvasElement | null;
  allItems?: readonly Record<string, unknown>[];
  item?: number;
  /** Whether the zone's primary assets have loaded. */
  assetsLoaded?: boolean;
  spawn?: { x: number; y: number };
  speed?: number;
  playgroundMode?: boolean;
  spectator?: boolean;
  aimMode?: AimMode;
  rotateTimeMs?: number;
  inputBlocked?: boolean;
  godMode?: boolean;
  noAmmo?: boolean;
  /** Hold-to-fire repeat: the selected item fires whenever the weapon allows (also in the weapon-test strip). */
  autoFire?: boolean;
  itemPickupDistance?: number;
  netConnected?: boolean;
  warpDamageIgnoreTime?: number;
  cfgWeightNormalMax?: number;
  cfgWeightStopMax?: number;
  cfgCombatAwarenessTime?: number;
  /** Whether damage from the player's own side may kill the player (default true). */
  cfgTeamKillsAllowed?: boolean;
  /** The player's own uniform colours (0xRRGGBB × 3) over the zone's team colours; null keeps the zone's. */
  ownUniformColours?: () => readonly [number, number, number] | null;
  zoneTransition?: string;
  onReady?: () => void;
  zoneAssets?: ZoneAssets;
  /** What the map objects of `zoneAssets.lio` send and report. */
  mapObjectNet?: MapObjectNet;
  onLoadingStatus?: (text: string | null) => void;
  onGameMessage?: (channel: string, text: string) => void;
  /** Told of each zone scene made for `zoneAssets` (and null when it goes). */
  onWorldScene?: (scene: ZoneScene | null) => void;
  /** Connected: the local player's own server team (read each frame; its team colours). */
  ownServerTeam?: () => number | undefined;
  /** After every shot of the local player that leaves. */
  onShotFired?: (x: number, y: number, itemId: number, time: number) => void;
  /** Offline, the local player came back after the respawn delay (ms, default 3000). */
  onRespawn?: () => void;
  respawnDelayMs?: number;
  /** Canvas actions the playground carries out (chat overlay, HD, panels, classic HUD, spectating, chat…). */
  onCanvasAction?: CanvasAction;
  /** Connected: a repair, item-maker or vehicle-maker use for the zone (item, x, y, direction mod 256, target net id). */
  onNetUseItem?: (itemId: number, x: number, y: number, direction: number, targetNetId: number) => void;
  /** Each damage or healing record of the local fights (the local player is target -1). */
  onDamage?: (record: DamageRecord) => void;
  /** Given the drawer of spectator camera pictures once the renderer exists, and null when it goes. */
  onSlotPictures?: (pictures: SlotPictures | null) => void;
  /** An explosion of the local player's own projectile. */
  onNetExplosion?: (x: number, y: number, z: number, itemId: number) => void;
  /** The zone's terrains 0-15 (health rate, weapon safety) and its hit trigger delay, for the combat passes. */
  combatTerrains?: { terrains: readonly CombatTerrain[]; hitTriggerDelay?: number };
}
