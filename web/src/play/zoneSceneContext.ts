// What the parts of the zone scene share: the host's callbacks, the scene record with its
// frame statistics, and the scene's own state (zone settings, records by id, team colours).
import type { Texture } from "pixi.js";
import type { GameRenderer } from "../render/gameRenderer";
import type { FrameCache } from "../render/world/frameCache";
import { DEFAULT_TEAM_COLOURS, type TeamColours } from "../render/world/spriteTextures";
import type { SpriteSource, ZoneSprites } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import type { RenderSettings } from "./renderSettings";
import type { ZoneAssets } from "./zoneAssets";
import type { ZoneLoopSounds } from "./zoneLoopSounds";
import type { HdSceneDeps } from "./zoneSceneHd";
import type { BakeItem } from "../render/hd/bakedAtlas";

export interface ZoneSceneHost {
  status: (text: string | null) => void;
  /** The playground's overlay settings (showPhysics, showLOS, losOpacity, losRenderMode, nameplate…). */
  overlays: () => Readonly<Record<string, unknown>>;
  /** The local player's vehicle record. */
  vehicle: () => Record<string, unknown> | null;
  /** Drawn for the local player while its vehicle has no sprite. */
  fallbackTexture: () => Texture | null;
  source?: SpriteSource;
  frameCache?: FrameCache | null;
  /** Colours that win over the zone's for a side (none: the zone's own). */
  teamColours?: (side: "player" | "enemy") => TeamColours | undefined;
  /** The zone's .cfg text (default: read from the zone folder through the back end). */
  readCfg?: () => Promise<string>;
  touch?: boolean;
  /** HD art (default: the page's HD settings and HD sprite-set manager). */
  hd?: HdSceneDeps;
  /** The vehicles' engine loops (default: the zone's sounds through the game audio engine). */
  loopSounds?: ZoneLoopSounds;
  /** The local player's own server team when connected (its team colours); none offline. */
  ownServerTeam?: () => number | undefined;
}

export interface ZoneSceneStats {
  chunks: number; chunksBaked: number; entitiesShown: number; entitiesPlaced: number; vehiclesDrawn: number; hudBars: number;
  damageNumbers: number; mapObjects: number; turretLabels: number; crowns: number; portalMarker: boolean; gpuBakes: number;
  chatBubbles: number; dayNightTint: number | null; shieldFlashes: number; pointLights: number;
  /** Vehicle bodies drawn through the paletted mesh. */
  palettedBodies: number;
  /** The lighting pass of the last frame (day-night tint and point lights), in ms. */
  lightMs: number;
  /** Other sprites (thrust, shadows, smoke, map objects, shots, shields) drawn through the paletted mesh. */
  palettedSprites: number;
  /** HD frames drawn in place of soldier bodies. */
  hdSprites: number;
}

export interface ZoneScene {
  floorReady: boolean;
  entitiesReady: boolean;
  /** Resolves once floors and map entities are loaded. */
  ready: Promise<void>;
  sprites: ZoneSprites;
  renderer: GameRenderer;
  /** The world last drawn (for checks). */
  world: GameWorld | null;
  draw(r: GameRenderer, w: GameWorld, nowMs: number, dtMs: number): void;
  /** The live HD sprites drawn so far, for an atlas bake. */
  hdBakeItems(): BakeItem[];
  /** What the last frame showed (for checks and the performance line). */
  stats: ZoneSceneStats;
  /** One warm-up frame of the team texture pre-bake; `first` queues every pair. */
  prebakeFrame(first: boolean): void;
  destroy(): void;
}

export const emptyZoneSceneStats = (): ZoneSceneStats => ({
  chunks: 0, chunksBaked: 0, entitiesShown: 0, entitiesPlaced: 0, vehiclesDrawn: 0, hudBars: 0, damageNumbers: 0, mapObjects: 0,
  turretLabels: 0, crowns: 0, portalMarker: false, gpuBakes: 0, chatBubbles: 0, dayNightTint: null, shieldFlashes: 0, pointLights: 0, palettedBodies: 0, palettedSprites: 0, hdSprites: 0, lightMs: 0,
});

/** The scene's own state, read by each of its layers while drawing. */
export interface ZoneSceneContext {
  r: GameRenderer;
  assets: ZoneAssets;
  host: ZoneSceneHost;
  scene: ZoneScene;
  /** The flat pairs of the zone record until the .cfg itself is read (they keep no sections). */
  cfg: RenderSettings;
  destroyed: boolean;
  vehiclesById: ReadonlyMap<number, Record<string, unknown>>;
  itemsById: ReadonlyMap<number, Record<string, unknown>>;
}

export function recordsById(assets: ZoneAssets): Pick<ZoneSceneContext, "vehiclesById" | "itemsById"> {
  const vehiclesById = new Map<number, Record<string, unknown>>();
  for (const v of assets.vehicles?.vehicles ?? []) vehiclesById.set(v.id, v);
  const itemsById = new Map<number, Record<string, unknown>>();
  for (const it of assets.items?.items ?? []) {
    const id = (it as Record<string, unknown>).id;
    if (typeof id === "number") itemsById.set(id, it as Record<string, unknown>);
  }
  return { vehiclesById, itemsById };
}

/** A remote player's own team decides; else the side ([TeamInfo0] for the player's side, [TeamInfo1] for the other). */
export function teamColoursOf(ctx: ZoneSceneContext, side: "player" | "enemy", teamId = -1): TeamColours {
  return ctx.host.teamColours?.(side) ?? (teamId >= 0 ? ctx.cfg.teamColours.get(teamId) : undefined) ?? ctx.cfg.teamColours.get(side === "player" ? 0 : 1) ?? DEFAULT_TEAM_COLOURS;
}

/** A value of the zone record, its key matched without regard to case. */
export function zoneSettingOf(assets: ZoneAssets, name: string): string | undefined {
  const k = Object.keys(assets.settings).find((key) => key.toLowerCase() === name.toLowerCase());
  return k === undefined ? undefined : assets.settings[k];
}
