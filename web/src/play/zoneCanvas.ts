// The game canvas's slot for a loaded zone's scene: made when zone assets arrive, replaced when
// they change, and drawn instead of the basic scene while it exists.
import { Texture, type TextureSource } from "pixi.js";
import type { GameRenderer } from "../render/gameRenderer";
import { usePlaygroundStore } from "../stores/useGameStores";
import type { BasicScene } from "./basicScene";
import type { GameCanvasProps } from "./gameCanvasProps";
import type { GameWorld } from "./gameWorld";
import type { ZoneAssets } from "./zoneAssets";
import type { BakeItem } from "../render/hd/bakedAtlas";
import { createZoneScene, type ZoneScene } from "./zoneScene";

export interface ZoneSceneSlot {
  update(assets: ZoneAssets | undefined): void;
  /** Draws the zone's world; false while there is none (the basic scene draws). */
  draw(w: GameWorld, nowMs: number, dtMs: number): boolean;
  floorReady(): boolean | null;
  /** The live HD sprites of the zone's world, for an atlas bake. */
  hdBakeItems(): BakeItem[];
  /** The last frame's lighting pass, in ms. */
  lightMs(): number;
  /** One warm-up frame of the team texture pre-bake. */
  prebakeFrame(first: boolean): void;
  destroy(): void;
}

/** How long the warm-up waits for a zone's floor before going on without it. */
export const FLOOR_STALL_MS = 20000;

export function attachZoneScene(r: GameRenderer, basic: BasicScene, props: () => GameCanvasProps): ZoneSceneSlot {
  let current: { assets: ZoneAssets; scene: ZoneScene; since: number; stalled: boolean } | null = null;
  let fallback: { source: unknown; texture: Texture | null } = { source: null, texture: null };
  const fallbackTexture = () => {
    const src = props().vehicleTexture;
    if (src !== fallback.source) {
      fallback = { source: src, texture: !src ? null : src instanceof Texture ? src : Texture.from(src as TextureSource) };
    }
    return fallback.texture;
  };
  const drop = () => {
    if (!current) return;
    current.scene.destroy();
    current = null;
    props().onWorldScene?.(null);
  };
  return {
    update(assets) {
      if (assets === current?.assets) return;
      drop();
      basic.floor.visible = basic.dummies.visible = !assets;
      if (!assets) return;
      const scene = createZoneScene(r, assets, {
        status: (t) => queueMicrotask(() => props().onLoadingStatus?.(t)),
        overlays: () => usePlaygroundStore.getState().debugOverlays,
        vehicle: () => props().vehicle,
        fallbackTexture,
        ownServerTeam: () => props().ownServerTeam?.(),
        teamColours: (side) => (side === "player" ? props().ownUniformColours?.() ?? undefined : undefined),
      });
      current = { assets, scene, since: performance.now(), stalled: false };
      props().onWorldScene?.(scene);
    },
    draw(w, nowMs, dtMs) {
      if (!current) return false;
      basic.vehicle.visible = false;
      current.scene.draw(r, w, nowMs, dtMs);
      return true;
    },
    floorReady() {
      if (!current) return null;
      if (current.scene.floorReady || current.stalled) return true;
      if (performance.now() - current.since < FLOOR_STALL_MS) return false;
      current.stalled = true;
      console.warn("[LOAD] STALLED: floor textures never built");
      return true;
    },
    hdBakeItems: () => current?.scene.hdBakeItems() ?? [],
    lightMs: () => current?.scene.stats.lightMs ?? 0,
    prebakeFrame: (first) => current?.scene.prebakeFrame(first),
    destroy: drop,
  };
}
