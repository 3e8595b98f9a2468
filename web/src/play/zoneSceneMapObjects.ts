// Map objects in the zone scene: the zone's LIO objects, turrets and parked vehicles (drawn by
// their sprite set, made once the zone has any), and the portal marker.
import { Sprite, Texture } from "pixi.js";
import { Z_BANDS } from "../render/world/spriteBake";
import type { SpriteRef } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import { setDoorFrameCount } from "./mapObjectOps";
import { attachedOf } from "./mapObjectState";
import { MapObjectSprites } from "./mapObjectSprites";
import type { ZoneSceneContext } from "./zoneSceneContext";
import type { SceneHud } from "./zoneSceneHud";
import type { SceneTextures } from "./zoneSceneTextures";

export interface SceneMapObjects {
  draw(w: GameWorld, nowMs: number, zoom: number, x0: number, y0: number, x1: number, y1: number): void;
  drawPortalMarker(w: GameWorld, nowMs: number): void;
  /** Whether the portal marker showed in the last frame. */
  markerShown(): boolean;
}

export function createSceneMapObjects(ctx: ZoneSceneContext, tex: SceneTextures, hud: SceneHud): SceneMapObjects {
  const { r, assets, scene } = ctx;
  const sprites = tex.sprites;
  let mapObjects: MapObjectSprites | null = null;
  let mapObjectsWorld: GameWorld | null = null;

  function draw(w: GameWorld, nowMs: number, zoom: number, x0: number, y0: number, x1: number, y1: number) {
    const a = attachedOf(w);
    if (!mapObjects && (assets.lio?.length || a?.hv.turrets.length || a?.hv.parked.length)) {
      mapObjectsWorld = w;
      mapObjects = new MapObjectSprites(r.layers.vehicle, hud.bars, assets.lio ?? [], {
        sprite: (ref) => sprites.get(ref),
        draw: tex.drawFrame,
        request: tex.request,
        vehicle: (id) => {
          const rec = ctx.vehiclesById.get(id);
          if (rec) void tex.ensureVehicle(rec);
          return rec;
        },
        doorFrames: (id, frames) => mapObjectsWorld && setDoorFrameCount(mapObjectsWorld, id, frames),
        text: (t, x, y, size, colour) => { hud.text(t, x, y, size, colour); },
      });
    }
    if (!mapObjects) return;
    mapObjects.draw(a?.sys ?? null, a?.hv ?? null, { x0, y0, x1, y1 }, nowMs, zoom);
    scene.stats.mapObjects = mapObjects.shown;
    scene.stats.turretLabels = mapObjects.labels;
  }

  const markerSprite = new Sprite(Texture.EMPTY);
  markerSprite.anchor.set(0.5);
  markerSprite.label = "portal-marker";
  r.layers.vehicle.addChild(markerSprite);
  function drawPortalMarker(w: GameWorld, nowMs: number) {
    const m = attachedOf(w)?.portalMarker;
    markerSprite.visible = false;
    if (!m) return;
    const ref: SpriteRef = { archive: m.blobName, entry: m.blobId };
    const s = sprites.get(ref);
    if (!sprites.has(ref)) tex.request([ref]);
    if (!s) return;
    if (!s.frames.length) return;
    tex.drawFrame(markerSprite, ref, s, Math.floor(nowMs / Math.max(1, m.frameMs)) % Math.max(1, s.columnCount));
    markerSprite.position.set(m.x, m.y);
    markerSprite.alpha = m.alpha;
    markerSprite.zIndex = Z_BANDS.low3;
    markerSprite.visible = true;
  }

  return { draw, drawPortalMarker, markerShown: () => markerSprite.visible };
}
