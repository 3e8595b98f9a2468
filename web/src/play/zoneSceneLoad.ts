// Loading a zone scene: the zone settings, the floors and map entities, then the sprites of the
// map objects, the player's vehicle, the turrets and the extra weapons. The status line follows.
import type { LvlEntity } from "../formats/lvl";
import type { Texture } from "pixi.js";
import { darkenRgba, type Rgba } from "../render/world/floorChunks";
import { EntityIndex, entityRef, placeEntities } from "../render/world/lvlScene";
import type { SpriteRef } from "../render/world/zoneSprites";
import { parseZoneSettings } from "../formats/zoneCfg";
import { lioGraphics } from "./mapObjectSprites";
import { renderSettingsOf } from "./renderSettings";
import type { ZoneSceneContext } from "./zoneSceneContext";
import { buildChunks, markStarfieldFloors, type ZoneGround } from "./zoneSceneGround";
import { ITEM_GRAPHICS, type SceneTextures } from "./zoneSceneTextures";

/** The zone's .cfg read from its folder through the back end. */
export function zoneCfgReader(folder: string, cfgName: string): () => Promise<string> {
  return async () => {
    const { getPlatformAsync } = await import("../ipc/platform");
    const platform = await getPlatformAsync();
    return platform.readTextFile(await platform.joinPath(folder, cfgName));
  };
}

/** Loads the scene; floors and entities count as ready even when loading fails, so the game goes on. */
export async function loadZoneScene(ctx: ZoneSceneContext, ground: ZoneGround, tex: SceneTextures, readCfg: () => Promise<string>, dispose: (t: Texture) => void): Promise<void> {
  const { assets, host, scene } = ctx;
  const lvl = assets.lvl;
  const sprites = tex.sprites;
  try {
    try {
      ctx.cfg = renderSettingsOf(parseZoneSettings(await readCfg()));
    } catch (err) {
      console.warn(`[ZoneScene] zone settings unreadable, using the zone record's: ${err instanceof Error ? err.message : String(err)}`);
    }
    markStarfieldFloors(ground, lvl, ctx.cfg);
    host.status("Building tile map...");
    await sprites.load([...ground.floorsById.values()]);
    const floors = new Map<number, Rgba>();
    for (const [id, ref] of ground.floorsById) {
      const s = sprites.get(ref);
      const f = s?.frames[0];
      if (!f) continue;
      const copy = { width: f.width, height: f.height, data: new Uint8ClampedArray(f.data) };
      darkenRgba(copy.data);
      floors.set(id, copy);
    }
    ground.floorImages = floors;
    host.status("Placing map entities...");
    const refOf = (e: LvlEntity) => entityRef(lvl, e);
    await sprites.load(lvl.entities.map(refOf).filter((x): x is SpriteRef => x !== null));
    ground.placed = placeEntities(lvl, (e) => {
      const ref = refOf(e);
      const sprite = ref ? sprites.get(ref) : null;
      return ref && sprite ? { ref, sprite } : null;
    });
    ground.index = new EntityIndex(ground.placed);
    if (ctx.destroyed) return;
    buildChunks(ctx, ground, floors, dispose);
    scene.floorReady = true;
    scene.entitiesReady = true;
    scene.stats.entitiesPlaced = ground.placed.length;
    if (assets.lio?.length) {
      host.status("Loading LIO game objects...");
      await tex.load([...lioGraphics(assets.lio).values()].map((g) => g.ref));
    }
    host.status("Loading vehicle sprites...");
    await tex.ensureVehicle(host.vehicle());
    tex.prebakeTeams([host.vehicle()]);
    // turret types appear from hides and the server at any time: their sprites load up front
    host.status("Loading vehicles");
    await Promise.all([...ctx.vehiclesById.values()].filter((v) => v.type === 5).map((v) => tex.ensureVehicle(v)));
    host.status("Loading extra weapons");
    await tex.load([...ctx.itemsById.keys()].flatMap((id) => ITEM_GRAPHICS.map((g) => tex.itemGraphicRef(id, g))).filter((x): x is SpriteRef => x !== null));
    host.status(null);
  } catch (err) {
    console.error("[ZoneScene] loading failed:", err);
    scene.floorReady = true;
    scene.entitiesReady = true;
    host.status(null);
  }
}
