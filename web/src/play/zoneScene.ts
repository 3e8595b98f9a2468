// The world of a loaded zone on the game renderer: floor chunks from the level with its static
// objects, culled and y-sorted map entities, vehicle and dummy sprites with their animation, projectile
// sprites and procedural visuals with trails, the starfield, fog of war, the physics overlay and the
// in-world HUD (name plates, bars, damage numbers, effect timers). Each layer has its own module;
// this one sets them up, draws them in order each frame and tears them down.
import { setTeamPrewarm } from "./teamPrewarm";
import type { Texture } from "pixi.js";
import { cameraTransform } from "../game/camera";
import { createDisposal, disposeFrame } from "../render/frameTiming";
import type { GameRenderer } from "../render/gameRenderer";
import { publishProjectileItems } from "../render/gpu/projectileItems";
import { hdSpriteManager } from "../render/gpu/hdSpriteManager";
import { hdSwitchOn, setHdSwitch } from "../render/gpu/hdSpriteSets";
import { hdSettingsStore } from "../stores/hdSettingsStore";
import { appStore } from "../stores/appStore";
import { convertFileSrc, invoke } from "../ipc/transport";
import { assetMappingStore } from "../stores/assetMappingStore";
import { entityFrame } from "../render/world/lvlScene";
import { loadBakedAtlasTextures } from "../render/hd/bakedAtlas";
import { FrameCache } from "../render/world/frameCache";
import { backendSpriteSource, ZoneSprites } from "../render/world/zoneSprites";
import { engineSoundFrame, stopEngineSounds, type EngineActor } from "./engineSounds";
import type { GameWorld } from "./gameWorld";
import { setMapImageSource } from "./mapImageExport";
import { renderSettingsFromPairs } from "./renderSettings";
import { createDayNightLayer, createPointLightLayer, storedCinematic } from "./worldLighting";
import type { ZoneAssets } from "./zoneAssets";
import { createSceneActors } from "./zoneSceneActors";
import { emptyZoneSceneStats, recordsById, type ZoneScene, type ZoneSceneContext, type ZoneSceneHost } from "./zoneSceneContext";
import { createGround, drawGround, groundMapSource } from "./zoneSceneGround";
import { createSceneHud } from "./zoneSceneHud";
import { loadZoneScene, zoneCfgReader } from "./zoneSceneLoad";
import { createSceneMapObjects } from "./zoneSceneMapObjects";
import { createSceneOverlays } from "./zoneSceneOverlays";
import { createSceneHd } from "./zoneSceneHd";
import { createSceneHdMap, fetchHdImage, hdImageTexture } from "./zoneSceneHdMap";
import { createScenePaletted } from "./zoneScenePaletted";
import { createSceneShields } from "./zoneSceneShields";
import { createSceneShots } from "./zoneSceneShots";
import { createSceneTextures } from "./zoneSceneTextures";
import { createZoneLoopSounds, type ZoneLoopSounds } from "./zoneLoopSounds";

import { createPrebakeQueue, prebakeStep, type PrebakeQueue } from "./prebakeQueue";
import type { TeamPair } from "./zoneSceneTextures";

export type { ZoneScene, ZoneSceneHost } from "./zoneSceneContext";
export { CHAT_BUBBLE_MS } from "./zoneSceneActors";
export { graphicSetting } from "./zoneSceneTextures";

export function createZoneScene(r: GameRenderer, assets: ZoneAssets, host: ZoneSceneHost): ZoneScene {
  const source = host.source ?? backendSpriteSource(assets.folder, assets.archiveFolders);
  const cache = host.frameCache === undefined ? new FrameCache(typeof indexedDB === "undefined" ? null : indexedDB) : host.frameCache;
  const sprites = new ZoneSprites(source, cache, host.status);
  const disposal = createDisposal<Texture>();
  const dispose = (t: Texture) => disposal.queue.push(t);

  const scene: ZoneScene = {
    floorReady: false,
    entitiesReady: false,
    ready: Promise.resolve(),
    sprites,
    renderer: r,
    world: null,
    draw,
    hdBakeItems: () => hd.bakeItems(),
    stats: emptyZoneSceneStats(),
    prebakeFrame,
    destroy,
  };
  const ctx: ZoneSceneContext = {
    r, assets, host, scene, cfg: renderSettingsFromPairs(assets.settings), destroyed: false, ...recordsById(assets),
  };
  publishProjectileItems(ctx.itemsById.values());
  const paletted = createScenePaletted(ctx, sprites);
  const tex = createSceneTextures(ctx, sprites, dispose, paletted);
  const ground = createGround(assets.lvl);
  const hdFolders = async () => [(await invoke<string | null>("get_assets_path").catch(() => null)) ?? "", appStore.getState().upscaledAssetsPath ?? ""];
  ground.hdMap = createSceneHdMap<ImageBitmap>({
    enabled: () => hdSettingsStore.getState().hdEnabled,
    lookup: (blo, zpk, frame) => assetMappingStore.getState().getMappingByZpk(blo, zpk, frame),
    bases: async () => (await hdFolders()).filter((b) => b !== ""),
    exists: (path) => invoke<boolean>("file_exists", { path }),
    loadImage: (path) => fetchHdImage(convertFileSrc(path)),
    sizeOf: (image) => ({ width: image.width, height: image.height }),
    textureOf: hdImageTexture,
    log: (line) => console.log(line),
  }, {
    ready: () => scene.entitiesReady && ground.floorImages !== null,
    floorsById: ground.floorsById,
    floorSize: (id) => ground.floorImages?.get(id) ?? null,
    placed: () => ground.placed,
    frameOf: (p) => entityFrame(p, 0),
  });
  const mapSource = groundMapSource(ctx, ground);
  let drawnWorld: GameWorld | null = null;
  let loopSounds: ZoneLoopSounds | null = host.loopSounds ?? null;
  const engines = () => (loopSounds ??= createZoneLoopSounds(assets.folder, assets.archiveFolders));

  scene.ready = loadZoneScene(ctx, ground, tex, host.readCfg ?? zoneCfgReader(assets.folder, assets.cfgName), dispose);

  const overlays = createSceneOverlays(ctx, ground);
  const hud = createSceneHud(ctx, tex);
  const cinematic = storedCinematic();
  const dayNight = createDayNightLayer(r.dayNight, cinematic);
  const pointLights = createPointLightLayer(r.layers.lighting);
  const mapObjects = createSceneMapObjects(ctx, tex, hud);
  const shields = createSceneShields(ctx, tex, hud);
  const hd = createSceneHd(host.hd ?? {
    settings: () => hdSettingsStore.getState(), frames: hdSpriteManager, switchOn: hdSwitchOn, setSwitch: setHdSwitch,
    loadBaked: async (keys) => loadBakedAtlasTextures(keys, await hdFolders()),
    log: (line) => console.log(line),
  });
  const actors = createSceneActors(ctx, tex, hud, shields, paletted, hd);
  const shots = createSceneShots(ctx, tex, cinematic);

  function draw(rr: GameRenderer, w: GameWorld, nowMs: number, dtMs: number) {
    scene.world = w;
    if (drawnWorld !== w) {
      if (drawnWorld) setTeamPrewarm(drawnWorld, null);
      setMapImageSource((drawnWorld = w), mapSource);
      setTeamPrewarm(w, (ids) => tex.prebakeTeams(ids.map((id) => ctx.vehiclesById.get(id) ?? null)));
      // A switched-to item's prefire picture loads from the texture cache or in the background.
      w.callbacks.loadPrefireGraphic = (itemId) => {
        const ref = tex.itemGraphicRef(itemId, "prefireGraphic");
        if (ref && !sprites.has(ref)) tex.request([ref]);
      };
    }
    const view = rr.app.renderer;
    const t = cameraTransform(w.camera, view.width, view.height, 1);
    rr.world.position.set(t.x, t.y);
    rr.world.scale.set(t.scale);
    const zoom = t.scale > 0 ? t.scale : 1;
    const x0 = -t.x / zoom, y0 = -t.y / zoom, x1 = x0 + view.width / zoom, y1 = y0 + view.height / zoom;
    const ov = host.overlays();

    hd.begin(nowMs);
    overlays.drawStarfield(w, x0, y0, x1, y1, zoom);
    drawGround(ctx, ground, tex, nowMs, x0, y0, x1, y1);
    const spectating = !!w.config.spectator;
    hud.begin();
    scene.stats.hudBars = 0;
    scene.stats.chatBubbles = 0;
    scene.stats.vehiclesDrawn = 0;
    shields.noteBlasts(w);
    actors.draw(w, nowMs, dtMs, zoom, ov, spectating);
    shields.noteShots(w);
    mapObjects.draw(w, nowMs, zoom, x0, y0, x1, y1);
    mapObjects.drawPortalMarker(w, nowMs);
    hud.endCrowns();
    scene.stats.portalMarker = mapObjects.markerShown();
    shots.draw(rr, w);
    hud.drawDamageNumbers(w, nowMs, zoom);
    hud.drawEffectTimers(w, nowMs, zoom);
    overlays.drawPhysics(w, ov, x0, y0, x1, y1);
    overlays.drawFog(w, ov, x0, y0, x1, y1);
    const lightStart = performance.now();
    scene.stats.dayNightTint = dayNight.update(nowMs, view.width, view.height);
    scene.stats.pointLights = pointLights.update(cinematic().enabled ? shots.lightsOf(w) : []);
    scene.stats.lightMs = performance.now() - lightStart;
    scene.stats.palettedSprites = paletted.endFrame();
    scene.stats.hdSprites = hd.end();
    hud.end();
    engineSoundFrame(engineScene(w, view.width, zoom), engines());
    disposeFrame(disposal, (tex) => tex.destroy(true));
  }

  let prebake: PrebakeQueue<TeamPair> | null = null;
  function prebakeFrame(first: boolean) {
    if (first || !prebake) prebake = createPrebakeQueue(tex.teamPairs([...ctx.vehiclesById.values()]));
    prebakeStep(prebake, tex.bakeTeamPair, tex.prebakeRoom, (line) => console.log(line));
  }

  function engineScene(w: GameWorld, viewW: number, zoom: number) {
    const p = w.player;
    const driven = !p.spectating && !w.config.spectator;
    const player: EngineActor | null = driven
      ? { id: "local", x: p.drawX, y: p.drawY, alive: p.alive, thrusting: p.body.animState === "thrusting", vehicle: w.vehicle ?? host.vehicle() }
      : null;
    const others = w.dummies.list.map((d, i): EngineActor => ({
      id: d.isNetPlayer ? `n${d.netPlayerId}` : `d${i}`, x: d.body.x, y: d.body.y, alive: d.alive, thrusting: d.body.animState === "thrusting",
      vehicle: ctx.vehiclesById.get(d.vehicleId) ?? null,
    }));
    return { player, others, listener: { x: w.camera.x, y: w.camera.y, viewW, zoom } };
  }

  function destroy() {
    ctx.destroyed = true;
    if (loopSounds) stopEngineSounds(loopSounds);
    dayNight.destroy();
    pointLights.destroy();
    if (drawnWorld) {
      setMapImageSource(drawnWorld, null);
      setTeamPrewarm(drawnWorld, null);
    }
    ground.gpuBaker?.destroy();
    tex.destroy();
    paletted.destroy();
    for (const t of disposal.queue.concat(disposal.list)) t.destroy(true);
    cache?.close();
  }

  return scene;
}
