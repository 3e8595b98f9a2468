// Long file: the zone scene's layers and phases still share one module; they are to be split apart.
// The world of a loaded zone on the game renderer: floor chunks from the level with its static
// objects, culled and y-sorted map entities, vehicle and dummy sprites with their animation, projectile
// sprites and procedural visuals with trails, the starfield, fog of war, the physics overlay and the
// in-world HUD (name plates, bars, damage numbers, effect timers).
import { BlurFilter, Container, Graphics, RendererType, Sprite, Text, Texture } from "pixi.js";
import { GpuChunkBaker } from "../render/world/gpuChunkBake";
import type { LvlEntity } from "../formats/lvl";
import { cameraTransform } from "../game/camera";
import { VOID_TILE, visibilityMask, wallShape } from "../game/terrain";
import { createDisposal, disposeFrame } from "../render/frameTiming";
import type { GameRenderer } from "../render/gameRenderer";
import { ChunkLayer, textureFromRgba } from "../render/world/chunkLayer";
import { damageAlpha, damageLabels, damageRise, DAMAGE_NUMBER_LIFE_MS } from "../render/world/damageNumbers";
import { darkenRgba, type ChunkEntity, type Rgba } from "../render/world/floorChunks";
import { FrameCache } from "../render/world/frameCache";
import { barScale, offsetScale, physicsOverlayColour, showsEnergy, showsHealth, starJitter, type Viewer } from "../render/world/hudRules";
import { EntityIndex, entityFrame, entityRef, floorRefs, lvlChunkLevel, placeEntities, type PlacedEntity } from "../render/world/lvlScene";
import { drawProjectileVisual, TrailHistory, type Primitive, type ProjectileVisual } from "../render/world/projectileVisuals";
import { ySortZ, Z_BANDS } from "../render/world/spriteBake";
import {
  bakeSprite, BoundedCache, chunkEntryOf, DEFAULT_TEAM_COLOURS, directionalFrame, hsvTextureLimit, RetryGate, teamPaletteOverride,
  teamTextureBudget, turnsByRows, type BakedSprite, type TeamColours,
} from "../render/world/spriteTextures";
import { newVehicleAnim, updateVehicleFrame, type VehicleAnimState } from "../render/world/vehicleFrames";
import { backendSpriteSource, bakedKey, usableRef, ZoneSprites, type SpriteRef, type SpriteSource } from "../render/world/zoneSprites";
import { projectileVisualOf } from "./projectileLook";
import { lioGraphics, loopColumn, MapObjectSprites } from "./mapObjectSprites";
import { crownedPlayersOf } from "./warpOps";
import { setDoorFrameCount } from "./mapObjectOps";
import { attachedOf } from "./mapObjectState";
import { combatOf } from "./combatSection";
import type { GameWorld } from "./gameWorld";
import type { ZoneAssets } from "./zoneAssets";
import { cfgSections } from "../stores/zoneSettings";
import { renderSettings, renderSettingsFromPairs, type RenderSettings } from "./renderSettings";
import { setMapImageSource, type MapImageSource } from "./mapImageExport";
import { healthColour, impactAngle, nameplateColours, readShieldAlpha, recordShieldHit, shieldLook, type PointLight, type ShieldHit } from "../render/world/lightingRules";
import { pickShieldSprite, shieldSpriteChoices } from "../render/world/shieldStyles";
import { createDayNightLayer, createPointLightLayer, storedCinematic } from "./worldLighting";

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
  teamColours?: (side: "player" | "enemy") => TeamColours;
  /** The zone's .cfg text (default: read from the zone folder through the back end). */
  readCfg?: () => Promise<string>;
  touch?: boolean;
  /** The local player's own server team when connected (its team colours); none offline. */
  ownServerTeam?: () => number | undefined;
}

interface VehicleGraphicRecord { blobName?: string; blobId?: string; lightPermutation?: number; hsv?: { hue?: number; saturation?: number; value?: number } }

// Records do not change while drawn: their graphics' references are made once per record.
const refCache = new WeakMap<object, Map<string, SpriteRef | null>>();

function graphicRef(rec: Record<string, unknown> | null | undefined, name: string): SpriteRef | null {
  if (!rec) return null;
  let refs = refCache.get(rec);
  if (!refs) refCache.set(rec, (refs = new Map()));
  let ref = refs.get(name);
  if (ref === undefined) refs.set(name, (ref = makeGraphicRef(rec, name)));
  return ref;
}

function makeGraphicRef(rec: Record<string, unknown>, name: string): SpriteRef | null {
  const g = rec[name] as VehicleGraphicRecord | undefined;
  if (!g || !usableRef(g.blobName, g.blobId)) return null;
  const ref: SpriteRef = { archive: g.blobName!, entry: g.blobId! };
  const lp = g.lightPermutation;
  if (typeof lp === "number" && lp >= 0 && lp <= 95) ref.lightPermutation = lp;
  const h = g.hsv;
  if (h && (h.hue || h.saturation || h.value)) ref.hsv = { h: h.hue ?? 0, s: h.saturation ?? 0, v: h.value ?? 0 };
  return ref;
}

const VEHICLE_GRAPHICS = ["spriteRoll", "spriteStopped", "spriteEmpty", "spriteThrust", "spriteBroken", "spriteShadow", "spriteOccupied", "spriteBase", "spriteTurret"];
const MAN_MODE = 5;

interface ActorView {
  anim: VehicleAnimState;
  body: Sprite;
  thrust: Sprite;
  shadow: Sprite;
  shield: Sprite;
  puffs: { sprite: Sprite; bornMs: number }[];
  lastPuffMs: number;
  deadAtMs: number;
  shieldHits: ShieldHit[];
  lastEnergy: number;
}

interface TextSlot { text: Text; used: boolean }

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
  /** What the last frame showed (for checks and the performance line). */
  stats: { chunks: number; chunksBaked: number; entitiesShown: number; entitiesPlaced: number; vehiclesDrawn: number; hudBars: number; damageNumbers: number; mapObjects: number; turretLabels: number; crowns: number; portalMarker: boolean; gpuBakes: number; chatBubbles: number; dayNightTint: number | null; shieldFlashes: number; pointLights: number };
  destroy(): void;
}

/** How long a chat bubble stays over its sender (fading in its last 500 ms). */
export const CHAT_BUBBLE_MS = 5000;

const FONT_PX: Record<string, number> = { small: 10, medium: 12, large: 14, xlarge: 16 };

export function createZoneScene(r: GameRenderer, assets: ZoneAssets, host: ZoneSceneHost): ZoneScene {
  const lvl = assets.lvl;
  const source = host.source ?? backendSpriteSource(assets.folder);
  const cache = host.frameCache === undefined ? new FrameCache(typeof indexedDB === "undefined" ? null : indexedDB) : host.frameCache;
  const sprites = new ZoneSprites(source, cache, host.status);
  const touch = host.touch ?? false;
  const disposal = createDisposal<Texture>();
  const dispose = (t: Texture) => disposal.queue.push(t);
  const zoneSettingOf = (name: string) => {
    const k = Object.keys(assets.settings).find((key) => key.toLowerCase() === name.toLowerCase());
    return k === undefined ? undefined : assets.settings[k];
  };
  // the flat pairs until the .cfg itself is read (they keep no sections)
  let cfg: RenderSettings = renderSettingsFromPairs(assets.settings);
  const readCfg = host.readCfg ?? (async () => {
    const { getPlatformAsync } = await import("../ipc/platform");
    const platform = await getPlatformAsync();
    return platform.readTextFile(await platform.joinPath(assets.folder, assets.cfgName));
  });
  /** A remote player's own team decides; else the side ([TeamInfo0] for the player's side, [TeamInfo1] for the other). */
  const teamColoursOf = (side: "player" | "enemy", teamId = -1): TeamColours =>
    host.teamColours?.(side) ?? (teamId >= 0 ? cfg.teamColours.get(teamId) : undefined) ?? cfg.teamColours.get(side === "player" ? 0 : 1) ?? DEFAULT_TEAM_COLOURS;
  const vehiclesById = new Map<number, Record<string, unknown>>();
  for (const v of assets.vehicles?.vehicles ?? []) vehiclesById.set(v.id, v);
  const itemsById = new Map<number, Record<string, unknown>>();
  for (const it of assets.items?.items ?? []) {
    const id = (it as Record<string, unknown>).id;
    if (typeof id === "number") itemsById.set(id, it as Record<string, unknown>);
  }

  // --- textures -----------------------------------------------------------------------------
  const baseTextures = new Map<string, Texture>();
  const hsvTextures = new BoundedCache<Texture>(Infinity, hsvTextureLimit(touch), dispose);
  const teamSprites = new BoundedCache<{ sprite: BakedSprite; textures: (Texture | undefined)[] }>(teamTextureBudget(touch), Infinity, (v) => v.textures.forEach((t) => t && dispose(t)));
  const retry = new RetryGate(1000);

  function frameTexture(ref: SpriteRef, s: BakedSprite, frame: number): Texture {
    const key = `${bakedKey(ref)}#${frame}`;
    const hsv = !!ref.hsv;
    const found = hsv ? hsvTextures.get(key) : baseTextures.get(key);
    if (found) return found;
    const img = s.frames[frame];
    if (!img) return Texture.EMPTY;
    const t = textureFromRgba(img);
    if (hsv) hsvTextures.set(key, t, img.data.byteLength);
    else baseTextures.set(key, t);
    return t;
  }

  function teamTexture(ref: SpriteRef, colours: TeamColours, frame: number): Texture | null {
    const key = `${bakedKey(ref)}|team${colours.join(",")}`;
    let entry = teamSprites.get(key);
    if (!entry) {
      const parsed = sprites.parsedSprite(ref.archive, ref.entry);
      if (!parsed) return null;
      const baked = bakeSprite(parsed, { lightPermutation: ref.lightPermutation, hsv: ref.hsv, paletteOverride: teamPaletteOverride(parsed.palette, colours) });
      if (!baked) return null;
      entry = { sprite: baked, textures: [] };
      teamSprites.set(key, entry, baked.frames.reduce((n, f) => n + f.data.byteLength, 0));
    }
    const f = Math.max(0, Math.min(entry.sprite.frames.length - 1, frame));
    return (entry.textures[f] ??= textureFromRgba(entry.sprite.frames[f]));
  }

  // --- loading ------------------------------------------------------------------------------
  const chunkLevel = lvlChunkLevel(lvl);
  const floorsById = floorRefs(lvl);
  function starfieldFloors() {
    if (!cfg.starTerrains.size) return;
    const over = new Set<number>();
    for (const id of floorsById.keys()) if (cfg.starTerrains.has((((lvl.terrainIds[id - 1] ?? 0) % 16) + 16) % 16)) over.add(id);
    chunkLevel.overrideFloors = over;
  }
  let placed: PlacedEntity[] = [];
  let index = new EntityIndex([]);
  const chunkEntries = new Map<string, ChunkEntity["entry"]>();
  let chunks: ChunkLayer | null = null;
  let gpuBaker: GpuChunkBaker | null = null;
  const entitySprites = new Map<number, Sprite>();
  let shownEntities = new Set<number>();

  // The map image bakes every chunk of the level from the loaded floors and the map entities.
  let floorImages: ReadonlyMap<number, Rgba> | null = null;
  let drawnWorld: GameWorld | null = null;
  const mapSource: MapImageSource = {
    width: lvl.width, height: lvl.height, levelFile: assets.settings.LvlFile ?? "",
    chunkParts: (col, row) => (floorImages && scene.entitiesReady ? { level: chunkLevel, floors: floorImages, entities: chunkEntitiesOf(col, row) } : null),
  };

  const scene: ZoneScene = {
    floorReady: false,
    entitiesReady: false,
    ready: Promise.resolve(),
    sprites,
    renderer: r,
    world: null,
    draw,
    stats: { chunks: 0, chunksBaked: 0, entitiesShown: 0, entitiesPlaced: 0, vehiclesDrawn: 0, hudBars: 0, damageNumbers: 0, mapObjects: 0, turretLabels: 0, crowns: 0, portalMarker: false, gpuBakes: 0, chatBubbles: 0, dayNightTint: null, shieldFlashes: 0, pointLights: 0 },
    destroy,
  };

  let destroyed = false;
  scene.ready = (async () => {
    try {
      cfg = renderSettings(cfgSections(await readCfg()));
    } catch (err) {
      console.warn(`[ZoneScene] zone settings unreadable, using the zone record's: ${err instanceof Error ? err.message : String(err)}`);
    }
    starfieldFloors();
    host.status("Building tile map...");
    await sprites.load([...floorsById.values()]);
    const floors = new Map<number, Rgba>();
    for (const [id, ref] of floorsById) {
      const s = sprites.get(ref);
      const f = s?.frames[0];
      if (!f) continue;
      const copy = { width: f.width, height: f.height, data: new Uint8ClampedArray(f.data) };
      darkenRgba(copy.data);
      floors.set(id, copy);
    }
    floorImages = floors;
    host.status("Placing map entities...");
    const refOf = (e: LvlEntity) => entityRef(lvl, e);
    await sprites.load(lvl.entities.map(refOf).filter((x): x is SpriteRef => x !== null));
    placed = placeEntities(lvl, (e) => {
      const ref = refOf(e);
      const sprite = ref ? sprites.get(ref) : null;
      return ref && sprite ? { ref, sprite } : null;
    });
    index = new EntityIndex(placed);
    if (destroyed) return;
    // the GPU bake needs WebGL; the 2D-canvas fallback renderer bakes on the CPU
    gpuBaker = r.app.renderer.type === RendererType.WEBGL || r.app.renderer.type === RendererType.WEBGPU ? new GpuChunkBaker(r.app.renderer, chunkLevel, floors) : null;
    chunks = new ChunkLayer(r.layers.floor, chunkLevel, floors, (col, row) => chunkEntitiesOf(col, row), dispose,
      gpuBaker ? (col, row, ents) => (gpuBaker!.canBake(col, row) ? gpuBaker!.bake(col, row, ents) : null) : null);
    scene.floorReady = true;
    scene.entitiesReady = true;
    scene.stats.entitiesPlaced = placed.length;
    if (assets.lio?.length) {
      host.status("Loading LIO game objects...");
      await sprites.load([...lioGraphics(assets.lio).values()].map((g) => g.ref));
    }
    host.status("Loading vehicle sprites...");
    await ensureVehicle(host.vehicle());
    prebakeTeams([host.vehicle()]);
    // turret types appear from hides and the server at any time: their sprites load up front
    host.status("Loading vehicles");
    await Promise.all([...vehiclesById.values()].filter((v) => v.type === 5).map((v) => ensureVehicle(v)));
    host.status("Loading extra weapons");
    await sprites.load([...itemsById.keys()].flatMap((id) => ITEM_GRAPHICS.map((g) => itemGraphicRef(id, g))).filter((x): x is SpriteRef => x !== null));
    host.status(null);
  })().catch((err) => {
    console.error("[ZoneScene] loading failed:", err);
    scene.floorReady = true;
    scene.entitiesReady = true;
    host.status(null);
  });

  function chunkEntitiesOf(col: number, row: number): ChunkEntity[] {
    const out: ChunkEntity[] = [];
    for (const i of index.inChunk(col, row)) {
      const p = placed[i];
      if (!p.inChunk) continue;
      const frame = entityFrame(p, 0);
      const key = `${bakedKey(p.ref)}#${frame}`;
      let entry = chunkEntries.get(key);
      if (!entry) chunkEntries.set(key, (entry = chunkEntryOf(p.sprite, p.sprite.frames[frame])));
      out.push({ x: p.x - 1, y: p.y - 1, entry, alpha: p.alpha, lightBlend: p.sprite.lightBlend });
    }
    return out;
  }

  // Vehicle sprites load on first use; a failed load is tried again at most once per second.
  const vehicleLoads = new Map<string, Promise<void>>();
  function vehicleRefs(rec: Record<string, unknown> | null): SpriteRef[] {
    return VEHICLE_GRAPHICS.map((g) => graphicRef(rec, g)).filter((x): x is SpriteRef => x !== null);
  }
  const vehicleKeys = new WeakMap<object, { refs: SpriteRef[]; key: string }>();
  function ensureVehicle(rec: Record<string, unknown> | null): Promise<void> {
    if (!rec) return Promise.resolve();
    let known = vehicleKeys.get(rec);
    if (!known) {
      const list = vehicleRefs(rec);
      vehicleKeys.set(rec, (known = { refs: list, key: list.map(bakedKey).join("\n") }));
    }
    const { refs, key } = known;
    if (!refs.length) return Promise.resolve();
    const now = performance.now();
    let p = vehicleLoads.get(key);
    if (p && !(retry.failed(key) && retry.mayTry(key, now))) return p;
    if (p) refs.forEach((ref) => sprites.forgetFailed(ref));
    const man = rec?.mode === MAN_MODE;
    p = sprites.load(refs, man ? refs : []).then(() => {
      if (refs.some((ref) => !sprites.get(ref))) retry.fail(key, performance.now());
      else retry.succeed(key);
    });
    vehicleLoads.set(key, p);
    return p;
  }
  /** Bakes the team textures of soldier vehicles for both sides, while the budget has room for pre-baking. */
  function prebakeTeams(recs: readonly (Record<string, unknown> | null)[]) {
    for (const rec of recs) {
      if (rec?.mode !== MAN_MODE) continue;
      for (const ref of vehicleRefs(rec))
        for (const side of ["player", "enemy"] as const) {
          if (!teamSprites.prebakeRoom) return;
          teamTexture(ref, teamColoursOf(side), 0);
        }
    }
  }
  type ItemGraphicName = "projectileGraphic" | "trailGraphic" | "explosionGraphic" | "fireGraphic" | "shadowGraphic";
  const ITEM_GRAPHICS: readonly ItemGraphicName[] = ["projectileGraphic", "trailGraphic", "explosionGraphic", "fireGraphic", "shadowGraphic"];
  const itemRefs = new Map<string, SpriteRef | null>();
  /** An item's graphic as a sprite reference (made once per item and graphic). */
  function itemGraphicRef(itemId: number, name: ItemGraphicName = "projectileGraphic"): SpriteRef | null {
    const key = `${itemId}:${name}`;
    let ref = itemRefs.get(key);
    if (ref !== undefined) return ref;
    const g = itemsById.get(itemId)?.[name] as { blobName?: string; blobId?: string; lightPermutation?: number; hue?: number; saturation?: number; value?: number } | undefined;
    ref = null;
    if (g && usableRef(g.blobName, g.blobId)) {
      ref = { archive: g.blobName!, entry: g.blobId! };
      if (typeof g.lightPermutation === "number" && g.lightPermutation >= 0 && g.lightPermutation <= 95) ref.lightPermutation = g.lightPermutation;
      if (g.hue || g.saturation || g.value) ref.hsv = { h: g.hue ?? 0, s: g.saturation ?? 0, v: g.value ?? 0 };
    }
    itemRefs.set(key, ref);
    return ref;
  }
  /** The loaded sprite of an item's graphic; its frame count goes to the item's timing once known. */
  const framesTold = new Set<string>();
  function itemSprite(w: GameWorld, itemId: number, name: ItemGraphicName): { ref: SpriteRef; sprite: BakedSprite } | null {
    const ref = itemGraphicRef(itemId, name);
    if (!ref) return null;
    const sprite = sprites.get(ref);
    if (!sprite) {
      if (!sprites.has(ref)) request([ref]);
      return null;
    }
    const told = `${itemId}:${name}`;
    if (!framesTold.has(told) && name !== "shadowGraphic") {
      framesTold.add(told);
      const timing = w.defs.get(itemId)?.[name];
      if (timing) timing.frames = turnsByRows(sprite) ? sprite.columnCount : sprite.frames.length;
    }
    return { ref, sprite };
  }

  // Sprites asked for while drawing load in the background, one batch at a time.
  const wanted = new Map<string, SpriteRef>();
  let loading = false;
  function request(refs: readonly SpriteRef[]) {
    for (const ref of refs) if (usableRef(ref.archive, ref.entry) && !sprites.has(ref)) wanted.set(bakedKey(ref), ref);
    if (loading || !wanted.size || destroyed) return;
    loading = true;
    const batch = [...wanted.values()];
    wanted.clear();
    void sprites.load(batch).finally(() => {
      loading = false;
      if (wanted.size) request([]);
    });
  }
  let mapObjects: MapObjectSprites | null = null;
  let mapObjectsWorld: GameWorld | null = null;

  // --- display objects ----------------------------------------------------------------------
  const stars = new Graphics();
  stars.label = "starfield";
  r.layers.floor.addChildAt(stars, 0);
  const hud = new Container();
  hud.label = "world-hud";
  r.layers.overlay.addChild(hud);
  const bars = new Graphics();
  bars.label = "hud-bars";
  hud.addChild(bars);
  const texts: TextSlot[] = [];
  let textUsed = 0;
  function text(s: string, x: number, y: number, size: number, colour: string, alpha = 1): Text {
    let slot = texts[textUsed];
    if (!slot) {
      const t = new Text({ text: "", style: { fontFamily: "sans-serif", fontSize: 12, fill: "#ffffff", stroke: { color: "#000000", width: 3 }, fontWeight: "bold" } });
      t.anchor.set(0.5, 1);
      t.resolution = 2;
      hud.addChild(t);
      texts.push((slot = { text: t, used: true }));
    }
    textUsed++;
    const t = slot.text;
    if (t.text !== s) t.text = s;
    if (t.style.fontSize !== size) t.style.fontSize = size;
    if (t.style.fill !== colour) t.style.fill = colour;
    t.position.set(x, y);
    t.alpha = alpha;
    t.visible = true;
    return t;
  }

  const actors = new Map<string, ActorView>();
  function actorView(id: string): ActorView {
    let a = actors.get(id);
    if (!a) {
      const mk = (layer: Container, label: string) => {
        const s = new Sprite(Texture.EMPTY);
        s.anchor.set(0.5);
        s.label = label;
        layer.addChild(s);
        return s;
      };
      a = { anim: newVehicleAnim(), body: mk(r.layers.vehicle, `vehicle-${id}`), thrust: mk(r.layers.vehicle, `thrust-${id}`), shadow: mk(r.layers.shadows, `shadow-${id}`), shield: mk(r.layers.vehicle, `shield-${id}`), puffs: [], lastPuffMs: -Infinity, deadAtMs: -1, shieldHits: [], lastEnergy: NaN };
      actors.set(id, a);
    }
    return a;
  }

  const trails = new TrailHistory();
  const fog = r.pools.overlays.fog;
  const physicsG = r.pools.overlays.physicsOverlay;
  const fogBlur = new BlurFilter({ strength: 3 });
  let fogKey = "";
  let fogMask: { mask: Uint8Array; x0: number; y0: number; w: number; h: number } | null = null;
  let physicsKey = "";
  let starKey = { x: NaN, y: NaN, zoom: NaN };
  /** Last frame's shots and this frame's blasts: where a shield hit came from. */
  let shotsNear: { x: number; y: number }[] = [];
  const cinematic = storedCinematic();
  const dayNight = createDayNightLayer(r.dayNight, cinematic);
  const pointLights = createPointLightLayer(r.layers.lighting);

  // --- the frame ----------------------------------------------------------------------------
  function draw(rr: GameRenderer, w: GameWorld, nowMs: number, dtMs: number) {
    scene.world = w;
    if (drawnWorld !== w) setMapImageSource((drawnWorld = w), mapSource);
    const view = rr.app.renderer;
    const t = cameraTransform(w.camera, view.width, view.height, 1);
    rr.world.position.set(t.x, t.y);
    rr.world.scale.set(t.scale);
    const zoom = t.scale > 0 ? t.scale : 1;
    const x0 = -t.x / zoom, y0 = -t.y / zoom, x1 = x0 + view.width / zoom, y1 = y0 + view.height / zoom;
    const ov = host.overlays();

    drawStarfield(w, x0, y0, x1, y1, zoom);
    if (chunks) {
      chunks.update(x0, y0, x1, y1);
      scene.stats.chunks = chunks.size;
      scene.stats.chunksBaked = chunks.bakes;
      scene.stats.gpuBakes = gpuBaker?.bakes ?? 0;
    }
    drawEntities(nowMs, x0, y0, x1, y1);
    const viewer: Viewer | "self" = w.config.spectator ? "spectator" : "friend";
    bars.clear();
    textUsed = 0;
    scene.stats.hudBars = 0;
    scene.stats.chatBubbles = 0;
    scene.stats.vehiclesDrawn = 0;
    for (const e of w.projectiles.explosions) shotsNear.push({ x: e.x, y: e.y });
    drawActors(w, nowMs, dtMs, zoom, ov, viewer === "spectator");
    shotsNear = [];
    w.projectiles.projectiles.forEach((p) => void shotsNear.push({ x: p.x, y: p.y }));
    drawMapObjects(w, nowMs, zoom, x0, y0, x1, y1);
    drawPortalMarker(w, nowMs);
    for (let i = crownIndex; i < crownSprites.length; i++) crownSprites[i].visible = false;
    scene.stats.crowns = crownIndex;
    scene.stats.portalMarker = markerSprite.visible;
    drawProjectiles(rr, w, nowMs);
    drawDamageNumbers(w, nowMs, zoom);
    drawEffectTimers(w, nowMs, zoom);
    drawPhysics(w, ov, x0, y0, x1, y1);
    drawFog(w, ov, x0, y0, x1, y1);
    scene.stats.dayNightTint = dayNight.update(nowMs, view.width, view.height);
    scene.stats.pointLights = pointLights.update(cinematic().enabled ? lightsOf(w) : []);
    for (let i = textUsed; i < texts.length; i++) texts[i].text.visible = false;
    disposeFrame(disposal, (tex) => tex.destroy(true));
  }

  function drawEntities(nowMs: number, x0: number, y0: number, x1: number, y1: number) {
    if (!scene.entitiesReady) return;
    const vis = index.visible(x0, y0, x1, y1, 64);
    let shown = 0;
    for (const i of shownEntities) if (!vis.has(i)) { const s = entitySprites.get(i); if (s) s.visible = false; }
    for (const i of vis) {
      const p = placed[i];
      if (p.inChunk) continue;
      let s = entitySprites.get(i);
      if (!s) {
        s = new Sprite(Texture.EMPTY);
        s.position.set(p.x, p.y);
        s.alpha = p.alpha;
        s.zIndex = p.z;
        if (p.sprite.lightBlend) s.blendMode = "add";
        s.label = "map-entity";
        r.layers.entities.addChild(s);
        entitySprites.set(i, s);
      }
      s.texture = frameTexture(p.ref, p.sprite, entityFrame(p, nowMs));
      s.visible = true;
      shown++;
    }
    shownEntities = vis;
    scene.stats.entitiesShown = shown;
  }

  function vehicleSprite(rec: Record<string, unknown> | null, state: string, alive: boolean): { ref: SpriteRef; sprite: BakedSprite } | null {
    const order = !alive ? ["spriteBroken", "spriteStopped", "spriteRoll", "spriteEmpty", "spriteBase"]
      : state === "stopped" ? ["spriteStopped", "spriteRoll", "spriteEmpty", "spriteOccupied", "spriteBase"]
      : ["spriteRoll", "spriteStopped", "spriteEmpty", "spriteOccupied", "spriteBase"];
    for (const g of order) {
      const ref = graphicRef(rec, g);
      const sprite = ref ? sprites.get(ref) : null;
      if (ref && sprite) return { ref, sprite };
    }
    return null;
  }

  interface ActorInfo {
    id: string; rec: Record<string, unknown> | null; x: number; y: number; heading: number; state: string; thrusting: boolean;
    alive: boolean; side: "player" | "enemy"; name: string; bounty: number; hp: number; maxHp: number; energy: number; maxEnergy: number;
    visible: boolean; local: boolean; crowned: boolean; chat: string; chatAtMs: number; teamId: number;
  }

  function drawActors(w: GameWorld, nowMs: number, dtMs: number, zoom: number, ov: Readonly<Record<string, unknown>>, spectating: boolean) {
    const p = w.player;
    const crowned = crownedPlayersOf(w);
    const list: ActorInfo[] = [];
    if (!p.spectating) {
      list.push({
        id: "local", rec: w.vehicle ?? host.vehicle(), x: p.drawX, y: p.drawY, heading: p.body.displayAimAngle, state: p.body.animState,
        thrusting: p.body.animState === "thrusting", alive: p.alive, side: "player", name: w.readAlias(nowMs) || "", bounty: w.stats.bounty,
        hp: w.stats.hp, maxHp: w.stats.maxHp, energy: w.stats.energy, maxEnergy: w.stats.maxEnergy, visible: true, local: true, crowned: false, chat: "", chatAtMs: 0, teamId: host.ownServerTeam?.() ?? -1,
      });
    }
    w.dummies.list.forEach((d, i) => {
      list.push({
        id: `d${i}`, rec: vehiclesById.get(d.vehicleId) ?? null, x: d.body.x, y: d.body.y, heading: d.body.displayAimAngle, state: d.body.animState,
        thrusting: d.body.animState === "thrusting", alive: d.alive, side: d.team, name: d.name, bounty: d.bounty, hp: d.hp, maxHp: d.maxHp,
        energy: d.energy, maxEnergy: d.maxEnergy, visible: d.losVisible, local: false, crowned: d.isNetPlayer && crowned.has(d.netPlayerId),
        chat: (d as { _chatText?: string })._chatText ?? "", chatAtMs: (d as { _chatStartMs?: number })._chatStartMs ?? 0,
        teamId: d.isNetPlayer ? d._netTeamId : -1,
      });
    });
    const seen = new Set<string>();
    crownIndex = 0;
    const bs = barScale(zoom), os = offsetScale(zoom);
    const plates = ov.nameplateVisibility !== "none";
    const aliasPx = FONT_PX[String(ov.fontSizePlayerAlias ?? "xlarge")] ?? 16;
    const theme = nameplateColours(ov.nameplateColorTheme);
    scene.stats.shieldFlashes = 0;
    for (const a of list) {
      seen.add(a.id);
      const v = actorView(a.id);
      if (!a.alive && v.deadAtMs < 0) v.deadAtMs = nowMs;
      if (a.alive) v.deadAtMs = -1;
      if (a.rec) void ensureVehicle(a.rec);
      const got = vehicleSprite(a.rec, a.state, a.alive);
      const show = a.visible || spectating;
      v.body.visible = show && (a.alive || !!got);
      v.thrust.visible = false;
      v.shadow.visible = false;
      v.shield.visible = false;
      if (!v.body.visible) continue;
      const z = ySortZ(a.y, a.x);
      v.body.zIndex = z;
      v.body.position.set(a.x, a.y);
      if (got) {
        const mode = typeof a.rec?.mode === "number" ? (a.rec.mode as number) : 0;
        let col: number;
        if (!a.alive) col = Math.min(got.sprite.columnCount - 1, Math.floor(((nowMs - v.deadAtMs) / 10 / Math.max(1, got.sprite.animTime)) * got.sprite.columnCount));
        else col = updateVehicleFrame(v.anim, { mode, columns: got.sprite.columnCount, animTime: got.sprite.animTime, dtMs, heading: a.heading, x: a.x, y: a.y, thrust: a.thrusting });
        const frame = directionalFrame(got.sprite, a.heading, col);
        const team = mode === MAN_MODE ? teamTexture(got.ref, teamColoursOf(a.side, a.teamId), frame) : null;
        v.body.texture = team ?? frameTexture(got.ref, got.sprite, frame);
        v.body.rotation = turnsByRows(got.sprite) ? 0 : a.heading + Math.PI / 2;
        v.body.anchor.set(0.5);
        const num = (k: string) => (typeof a.rec?.[k] === "number" && Number.isFinite(a.rec[k]) ? (a.rec[k] as number) : 0);
        drawFollower(v.thrust, a.thrusting && a.alive ? graphicRef(a.rec, "spriteThrust") : null, a, z - 1, nowMs, num("thrustOffsetX"), num("thrustOffsetY"));
        smoke(v, a, nowMs, num("smokeCount"), num("smokeDelta"), num("thrustOffsetX"), num("thrustOffsetY"));
        drawFollower(v.shadow, a.alive ? graphicRef(a.rec, "spriteShadow") : null, a, 0, nowMs);
      } else {
        const fb = a.local ? host.fallbackTexture() : null;
        v.body.texture = fb ?? Texture.EMPTY;
        v.body.rotation = a.heading + Math.PI / 2;
        if (!fb) {
          bars.circle(a.x, a.y, 8).fill(a.alive ? (a.side === "player" ? 0x3fa34d : 0xc0392b) : 0x555555);
        }
      }
      scene.stats.vehiclesDrawn++;
      noteShieldHit(v, a, nowMs);
      if (a.alive) drawShield(v, a, z + 2, nowMs, ov);
      if (!a.alive || !plates) continue;
      // name plate and bars
      const top = a.y - 26 * os;
      const viewerKind: Viewer = spectating ? "spectator" : a.side === "player" ? "friend" : "enemy";
      const displayHealth = typeof a.rec?.displayHealth === "number" ? (a.rec.displayHealth as number) : 1;
      const bw = 52 * bs, bh = 5 * bs;
      let y = top;
      const hpMode = String(ov.nameplateHpMode ?? "bar");
      if ((a.local || showsHealth(displayHealth, viewerKind)) && a.maxHp > 0) {
        const f = Math.max(0, Math.min(1, a.hp / a.maxHp));
        if (hpMode !== "text") {
          bars.rect(a.x - bw / 2, y, bw, bh).fill({ color: 0x000000, alpha: 0.6 });
          bars.rect(a.x - bw / 2, y, bw * f, bh).fill(healthColour(theme, f));
          scene.stats.hudBars++;
        }
        if (hpMode !== "bar") text(`${Math.round(a.hp)}`, a.x, y - 1, (FONT_PX[String(ov.fontSizePlayerBars ?? "medium")] ?? 12) * bs, "#ffffff");
        y += bh + 1;
      }
      if (a.maxEnergy > 0 && (a.local || showsEnergy(cfg, viewerKind))) {
        const f = Math.max(0, Math.min(1, a.energy / a.maxEnergy));
        const warn = Number(ov.energyWarnPercent ?? 100);
        bars.rect(a.x - bw / 2, y, bw, bh * 0.8).fill({ color: 0x000000, alpha: 0.6 });
        bars.rect(a.x - bw / 2, y, bw * f, bh * 0.8).fill(f * 100 < warn ? theme.energyLow : theme.energy);
        scene.stats.hudBars++;
      }
      const label = [ov.nameplateShowAlias !== false ? a.name : "", ov.nameplateShowBounty !== false && a.bounty > 0 ? `(${a.bounty})` : ""].filter(Boolean).join(" ");
      let above = top - 2;
      if (label) {
        const t = text(label, a.x, top - 2, aliasPx * bs, a.side === "player" ? theme.friend : theme.enemy);
        if (a.crowned) drawCrown(a.x + t.width / 2 + 2 * bs, top - 2, aliasPx * bs, nowMs);
        above -= t.height + 2 * bs;
      }
      const chatAge = nowMs - a.chatAtMs;
      if (a.chat && chatAge >= 0 && chatAge < CHAT_BUBBLE_MS) {
        const alpha = chatAge > CHAT_BUBBLE_MS - 500 ? (CHAT_BUBBLE_MS - chatAge) / 500 : 1;
        const t = text(a.chat, a.x, above - 3 * bs, 12 * bs, "#f8fafc", alpha);
        scene.stats.chatBubbles++;
        bars.roundRect(a.x - t.width / 2 - 5 * bs, above - t.height - 6 * bs, t.width + 10 * bs, t.height + 6 * bs, 4 * bs).fill({ color: 0x0f172a, alpha: 0.75 * alpha });
      }
    }
    for (const [id, v] of actors)
      if (!seen.has(id)) {
        v.body.destroy(); v.thrust.destroy(); v.shadow.destroy(); v.shield.destroy();
        for (const p of v.puffs) p.sprite.destroy();
        actors.delete(id);
      }
  }

  function drawMapObjects(w: GameWorld, nowMs: number, zoom: number, x0: number, y0: number, x1: number, y1: number) {
    const a = attachedOf(w);
    if (!mapObjects && (assets.lio?.length || a?.hv.turrets.length || a?.hv.parked.length)) {
      mapObjectsWorld = w;
      mapObjects = new MapObjectSprites(r.layers.vehicle, bars, assets.lio ?? [], {
        sprite: (ref) => sprites.get(ref),
        texture: frameTexture,
        request,
        vehicle: (id) => {
          const rec = vehiclesById.get(id);
          if (rec) void ensureVehicle(rec);
          return rec;
        },
        doorFrames: (id, frames) => mapObjectsWorld && setDoorFrameCount(mapObjectsWorld, id, frames),
        text: (t, x, y, size, colour) => { text(t, x, y, size, colour); },
      });
    }
    if (!mapObjects) return;
    mapObjects.draw(a?.sys ?? null, a?.hv ?? null, { x0, y0, x1, y1 }, nowMs, zoom);
    scene.stats.mapObjects = mapObjects.shown;
    scene.stats.turretLabels = mapObjects.labels;
  }

  // The crown beside a crowned player's name, scaled to the text height; the portal marker.
  const crownRef = graphicSetting(zoneSettingOf("crownGraphic"), null);
  const crownSprites: Sprite[] = [];
  let crownIndex = 0;
  function drawCrown(x: number, bottom: number, height: number, nowMs: number) {
    if (!crownRef) return;
    const s = sprites.get(crownRef);
    if (!sprites.has(crownRef)) request([crownRef]);
    if (!s) return;
    let sp = crownSprites[crownIndex];
    if (!sp) {
      sp = new Sprite(Texture.EMPTY);
      sp.anchor.set(0, 1);
      sp.label = "crown";
      hud.addChild(sp);
      crownSprites.push(sp);
    }
    crownIndex++;
    sp.texture = frameTexture(crownRef, s, loopColumn(s.columnCount, s.animTime > 0 ? s.animTime : 15, nowMs));
    sp.scale.set(height / Math.max(1, opaqueHeight(s)));
    sp.position.set(x, bottom);
    sp.visible = true;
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
    if (!sprites.has(ref)) request([ref]);
    if (!s) return;
    if (!s.frames.length) return;
    markerSprite.texture = frameTexture(ref, s, Math.floor(nowMs / Math.max(1, m.frameMs)) % Math.max(1, s.columnCount));
    markerSprite.position.set(m.x, m.y);
    markerSprite.alpha = m.alpha;
    markerSprite.zIndex = Z_BANDS.low3;
    markerSprite.visible = true;
  }

  // The energy shield: the zone's shield sprite, its frame following the energy, else a drawn ring.
  const shieldRef: SpriteRef = { archive: storedText("ts.shieldBlo") || "shields.blo", entry: "ForceShield" };
  const shieldOffset = (() => {
    const m = /^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$/.exec(storedText("ts.shieldOffset"));
    return m ? { x: Number(m[1]), y: Number(m[2]) } : { x: 0, y: -20 };
  })();
  let shieldVariants: string | null = null;
  void import("../ipc/transport")
    .then(({ invoke }) => invoke<string | null>("shield_variants_path"))
    .then((p) => void (shieldVariants = typeof p === "string" && p ? p : null))
    .catch(() => undefined);
  const shieldAlpha = readShieldAlpha(typeof localStorage === "undefined" ? null : { getItem: storedText });
  /** An energy drop of a living actor is a shield hit, on the side of the nearest shot or blast. */
  function noteShieldHit(v: ActorView, a: ActorInfo, nowMs: number) {
    const drop = v.lastEnergy - a.energy;
    v.lastEnergy = a.energy;
    if (!a.alive || !(drop > 0) || !(a.maxEnergy > 0)) return;
    const near = impactAngle(a.x, a.y, shotsNear) ?? a.heading;
    recordShieldHit(v.shieldHits, nowMs, near, drop / a.maxEnergy);
  }
  function drawShield(v: ActorView, a: ActorInfo, z: number, nowMs: number, ov: Readonly<Record<string, unknown>>) {
    const style = ov.shieldVariant;
    // the player's "Shield Intensity" and "Shield Size" options
    const intensity = Math.max(0.2, Math.min(2, Number(ov.shieldIntensity ?? 1) || 1));
    const size = Math.max(0.5, Math.min(1, Number(ov.shieldScale ?? 1) || 1));
    if (cfg.energyShieldMode === 0 || !(a.maxEnergy > 0)) return;
    const frac = Math.max(0, Math.min(1, a.energy / a.maxEnergy));
    const picked = pickShieldSprite(shieldSpriteChoices(style, shieldRef, shieldVariants), (ref) => (!sprites.has(ref) ? "unknown" : sprites.get(ref) ? "loaded" : "failed"), (ref) => sprites.get(ref)!);
    if (picked && "pending" in picked) request([picked.pending]);
    const sprite = picked && "sprite" in picked ? picked.sprite : null;
    const ref = picked && "ref" in picked ? picked.ref : shieldRef;
    const look = shieldLook(v.shieldHits, frac, nowMs, sprite ? sprite.frames.length : 1, shieldAlpha);
    if (!look.visible) return;
    const s = v.shield;
    if (look.flash > 0.01) {
      // the impact side lights up brightest
      const r = (sprite ? Math.max(sprite.width, sprite.height) / 2 : 18) * look.scale * size;
      const cx = a.x + (sprite ? shieldOffset.x : 0), cy = a.y + (sprite ? shieldOffset.y : 0);
      bars.arc(cx, cy, r, look.flashAngle - 0.7, look.flashAngle + 0.7).stroke({ color: 0xffffff, width: 3, alpha: Math.min(1, look.flash * 1.4) });
      scene.stats.shieldFlashes++;
    }
    if (sprite) {
      s.texture = frameTexture(ref, sprite, Math.min(sprite.frames.length - 1, look.frame));
      s.position.set(a.x + shieldOffset.x, a.y + shieldOffset.y);
      s.rotation = 0;
      s.zIndex = z;
      s.tint = look.tint;
      s.alpha = Math.min(1, look.alpha * intensity);
      s.scale.set(look.scale * size);
      s.visible = true;
    } else {
      bars.circle(a.x, a.y, 18 * look.scale * size).stroke({ color: look.tint, width: 1.5, alpha: Math.min(1, (0.15 + 0.45 * look.alpha) * intensity) });
    }
  }

  /** A sprite that follows its vehicle, at an offset in the vehicle's frame (x right, y back from the nose). */
  function drawFollower(s: Sprite, ref: SpriteRef | null, a: ActorInfo, z: number, nowMs: number, offX = 0, offY = 0) {
    const sprite = ref ? sprites.get(ref) : null;
    if (!ref || !sprite) return;
    const col = loopColumn(sprite.columnCount, sprite.animTime, nowMs);
    s.texture = frameTexture(ref, sprite, directionalFrame(sprite, a.heading, col));
    s.rotation = turnsByRows(sprite) ? 0 : a.heading + Math.PI / 2;
    const t = a.heading + Math.PI / 2, c = Math.cos(t), sn = Math.sin(t);
    s.position.set(a.x + offX * c - offY * sn, a.y + offX * sn + offY * c);
    s.zIndex = z;
    s.visible = true;
  }

  // Smoke puffs behind a thrusting vehicle: one every smokeDelta × 10 ms (at least 50), at most
  // smokeCount alive per vehicle, each playing the smoke sprite's columns once where it was left.
  function smoke(v: ActorView, a: ActorInfo, nowMs: number, count: number, delta: number, offX: number, offY: number) {
    const ref = graphicRef(a.rec, "spriteSmoke");
    const sprite = ref ? sprites.get(ref) : null;
    const life = sprite ? Math.max(100, (sprite.animTime > 0 ? sprite.animTime : 50) * 10) : 0;
    v.puffs = v.puffs.filter((p) => {
      const alive = !!sprite && nowMs - p.bornMs < life;
      if (!alive) p.sprite.destroy();
      return alive;
    });
    if (!ref || !sprite || count <= 0) return;
    if (a.thrusting && a.alive && v.puffs.length < Math.min(16, count) && nowMs - v.lastPuffMs >= Math.max(50, delta * 10)) {
      v.lastPuffMs = nowMs;
      const t = a.heading + Math.PI / 2, c = Math.cos(t), sn = Math.sin(t);
      const ps = new Sprite(Texture.EMPTY);
      ps.anchor.set(0.5);
      ps.label = "smoke";
      ps.position.set(a.x + offX * c - offY * sn, a.y + offX * sn + offY * c);
      ps.zIndex = ySortZ(a.y, a.x) - 2;
      r.layers.vehicle.addChild(ps);
      v.puffs.push({ sprite: ps, bornMs: nowMs });
    }
    for (const p of v.puffs) {
      const col = Math.min(sprite.columnCount - 1, Math.floor(((nowMs - p.bornMs) / life) * sprite.columnCount));
      p.sprite.texture = frameTexture(ref, sprite, Math.min(sprite.frames.length - 1, col));
    }
  }

  /** Point lights of the frame: blasts, and shots with a procedural look in their primary colour. */
  function lightsOf(w: GameWorld): PointLight[] {
    const c = cinematic();
    const out: PointLight[] = [];
    for (const e of w.projectiles.explosions) out.push({ x: e.x, y: e.y, radius: c.lightRadius * 1.5, colour: 0xffb060, intensity: c.lightIntensity });
    w.projectiles.projectiles.forEach((p) => {
      const look = lookOf(p.itemId);
      if (look) out.push({ x: p.x, y: p.y - p.z * 0.7, radius: c.lightRadius, colour: look.primaryColor, intensity: c.lightIntensity * 0.8 });
    });
    return out;
  }

  function drawProjectiles(rr: GameRenderer, w: GameWorld, nowMs: number) {
    const pool = rr.pools.projectiles;
    pool.begin();
    rr.pools.projectileShadows.begin();
    drawAnims(w, rr.pools.trails, w.projectiles.trails, "trailGraphic");
    drawAnims(w, rr.pools.explosions, w.projectiles.explosions, "explosionGraphic");
    drawAnims(w, rr.pools.muzzleFires, w.projectiles.fireFlashes, "fireGraphic");
    const g = rr.proceduralProjectiles;
    g.clear();
    const alive = new Set<number>();
    let additive = false;
    w.projectiles.projectiles.forEach((proj) => {
      const x = proj.x, y = proj.y - proj.z * 0.7;
      const heading = proj.vx !== 0 || proj.vy !== 0 ? Math.atan2(proj.vy, proj.vx) : proj.rotation;
      const look = lookOf(proj.itemId);
      if (look) {
        alive.add(proj.serial);
        const trail = trails.push(proj.serial, x, y, look.trailLength);
        additive ||= look.additiveBlend;
        paint(g, drawProjectileVisual(look, x, y, heading, proj.age, trail));
        return;
      }
      const s = pool.take();
      if (!s) return;
      s.position.set(x, y);
      s.rotation = proj.rotation;
      s.alpha = 1;
      const got = itemSprite(w, proj.itemId, "projectileGraphic");
      if (got) {
        placeAnimSprite(s, got.sprite, got.ref, proj.frameIndex, proj.rotation, heading);
        if (proj.z > 0) {
          const sh = itemSprite(w, proj.itemId, "shadowGraphic");
          const ss = sh ? rr.pools.projectileShadows.take() : null;
          if (sh && ss) {
            ss.position.set(proj.x, proj.y);
            ss.alpha = 1;
            placeAnimSprite(ss, sh.sprite, sh.ref, proj.frameIndex, proj.rotation, heading);
          }
        }
      } else {
        s.texture = Texture.WHITE;
        s.width = s.height = 3;
      }
    });
    g.blendMode = additive ? "add" : "normal";
    trails.retain(alive);
    void nowMs;
  }

  const looks = new Map<number, ProjectileVisual | null>();
  const lookOf = (itemId: number) => {
    let v = looks.get(itemId);
    if (v === undefined) {
      const item = itemsById.get(itemId);
      looks.set(itemId, (v = item ? projectileVisualOf(item) : null));
    }
    return v;
  };

  /** A sprite of an animated item graphic: the animation column, the row by direction when rows are directions. */
  function placeAnimSprite(s: Sprite, sprite: BakedSprite, ref: SpriteRef, frame: number, rotation: number, heading = rotation) {
    const rows = turnsByRows(sprite);
    const count = rows ? sprite.columnCount : sprite.frames.length;
    const f = count > 0 ? ((Math.trunc(frame) % count) + count) % count : 0;
    s.texture = frameTexture(ref, sprite, rows ? directionalFrame(sprite, heading, f) : f);
    s.scale.set(1);
    s.rotation = rows ? 0 : rotation;
  }

  function drawAnims(w: GameWorld, pool: GameRenderer["pools"]["trails"], list: readonly { x: number; y: number; rotation: number; itemId: number; frame: number; alpha: number }[], name: ItemGraphicName) {
    pool.begin();
    for (const a of list) {
      const got = itemSprite(w, a.itemId, name);
      if (!got) continue;
      const s = pool.take();
      if (!s) break;
      s.position.set(a.x, a.y);
      s.alpha = a.alpha;
      placeAnimSprite(s, got.sprite, got.ref, a.frame, a.rotation);
    }
  }

  /** The combat side's damage and healing numbers, over their targets while those exist. */
  function drawDamageNumbers(w: GameWorld, nowMs: number, zoom: number) {
    const os = offsetScale(zoom), bs = barScale(zoom);
    let n = 0;
    for (const e of combatOf(w).numbers) {
      const age = nowMs - e.bornMs;
      if (!(age >= 0 && age < DAMAGE_NUMBER_LIFE_MS)) continue;
      const target = e.target === -1 ? { x: w.player.drawX, y: w.player.drawY } : w.dummies.list[e.target]?.body;
      const x = target?.x ?? e.x, y = target?.y ?? e.y;
      const labels = damageLabels(e.perType, e.healed, e.killed, e.maxHp);
      labels.forEach((l, k) => {
        text(l.text, x + (k ? 18 * os : 0), y - 34 * os - damageRise(age), 14 * bs * l.scale, l.colour, damageAlpha(age));
        n++;
      });
    }
    scene.stats.damageNumbers = n;
  }

  const EFFECTS: [string, "tickAntiFire" | "tickAntiRotate" | "tickAntiRecharge" | "tickAntiThrust", "antiFireDuration" | "antiRotateDuration" | "antiRechargeDuration" | "antiThrustDuration", number][] = [
    ["⊘", "tickAntiFire", "antiFireDuration", 0xf87171],
    ["⟲", "tickAntiRotate", "antiRotateDuration", 0xfbbf24],
    ["⚡", "tickAntiRecharge", "antiRechargeDuration", 0x60a5fa],
    ["⇥", "tickAntiThrust", "antiThrustDuration", 0xc084fc],
  ];
  function drawEffectTimers(w: GameWorld, nowMs: number, zoom: number) {
    const p = w.player;
    if (!p.alive || p.spectating) return;
    const b = p.body;
    const bs = barScale(zoom), os = offsetScale(zoom);
    let y = p.drawY + 22 * os;
    for (const [sym, tick, dur, colour] of EFFECTS) {
      const remaining = b[tick] - nowMs;
      if (!(remaining > 0)) continue;
      const alpha = remaining < 500 ? remaining / 500 : 1;
      const frac = b[dur] > 0 ? Math.min(1, remaining / b[dur]) : 1;
      text(`${sym} ${(remaining / 1000).toFixed(1)}`, p.drawX - 10 * bs, y + 10 * bs, 11 * bs, "#ffffff", alpha);
      bars.rect(p.drawX + 2 * bs, y + 4 * bs, 30 * bs * frac, 3 * bs).fill({ color: colour, alpha });
      y += 12 * bs;
    }
  }

  function drawStarfield(w: GameWorld, x0: number, y0: number, x1: number, y1: number, zoom: number) {
    if (!cfg.starTerrains.size) return;
    const near = cfg.starfieldGapNear, far = cfg.starfieldGapFar;
    const cam = w.camera;
    if (Math.abs(cam.x - starKey.x) <= near / 4 && Math.abs(cam.y - starKey.y) <= near / 4 && Math.abs(zoom - starKey.zoom) <= 0.001) return;
    starKey = { x: cam.x, y: cam.y, zoom };
    stars.clear();
    const pad = Math.max(near, far) * 2;
    for (const [gap, factor, colour, isNear] of [[far, 5, 0x6b6b6b, false], [near, 3, 0x8c8c8c, true]] as const) {
      if (!(gap >= 8)) continue;
      const ox = cam.x * (1 - 1 / factor), oy = cam.y * (1 - 1 / factor);
      for (let j = Math.floor((y0 - oy - pad) / gap); j <= Math.floor((y1 - oy) / gap); j++)
        for (let i = Math.floor((x0 - ox - pad) / gap); i <= Math.floor((x1 - ox) / gap); i++) {
          const { dx, dy } = starJitter(i, j, gap, isNear);
          const sx = i * gap + dx + ox, sy = j * gap + dy + oy;
          const tx = Math.floor(sx / 16), ty = Math.floor(sy / 16);
          const inside = tx >= 0 && ty >= 0 && tx < lvl.width && ty < lvl.height;
          if (!cfg.starTerrains.has(inside ? chunkLevel.terrainAt(tx, ty) : 0)) continue;
          stars.rect(sx, sy, 1 / zoom, 1 / zoom).fill(colour);
        }
    }
  }

  function drawPhysics(w: GameWorld, ov: Readonly<Record<string, unknown>>, x0: number, y0: number, x1: number, y1: number) {
    const level = w.level;
    if (!ov.showPhysics || !level) {
      if (physicsKey) { physicsG.clear(); physicsKey = ""; }
      return;
    }
    const tx0 = Math.max(0, Math.floor(x0 / 16) - 2), ty0 = Math.max(0, Math.floor(y0 / 16) - 2);
    const tx1 = Math.min(level.width, Math.ceil(x1 / 16) + 2), ty1 = Math.min(level.height, Math.ceil(y1 / 16) + 2);
    const key = `${tx0 >> 3},${ty0 >> 3},${tx1 >> 3},${ty1 >> 3},${Math.floor(w.nowMs / 500)}`;
    if (key === physicsKey) return;
    physicsKey = key;
    const g = physicsG;
    g.clear();
    const at = (tx: number, ty: number) => (tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? level.physics[ty * level.width + tx] : VOID_TILE);
    for (let ty = ty0 - 8; ty < ty1 + 8; ty++)
      for (let tx = tx0 - 8; tx < tx1 + 8; tx++) {
        if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) continue;
        const v = at(tx, ty);
        const c = physicsOverlayColour(v);
        if (!c) continue;
        const x = tx * 16, y = ty * 16;
        const shape = v <= 25 ? wallShape(v) : 0;
        if (shape >= 1) {
          const tri = [[], [x, y, x + 16, y, x, y + 16], [x, y, x + 16, y, x + 16, y + 16], [x, y + 16, x + 16, y + 16, x, y], [x + 16, y, x + 16, y + 16, x, y + 16]][shape];
          g.poly(tri).fill({ color: c, alpha: 0.45 });
        } else g.rect(x, y, 16, 16).fill({ color: c, alpha: 0.45 });
        if (at(tx + 1, ty) !== v) g.moveTo(x + 16, y).lineTo(x + 16, y + 16);
        if (at(tx, ty + 1) !== v) g.moveTo(x, y + 16).lineTo(x + 16, y + 16);
      }
    g.stroke({ color: 0xffffff, width: 1, alpha: 0.8 });
  }

  function drawFog(w: GameWorld, ov: Readonly<Record<string, unknown>>, x0: number, y0: number, x1: number, y1: number) {
    const level = w.level;
    if (!ov.showLOS || !level?.vision || w.config.spectator || w.player.spectating) {
      if (fogKey) { fog.clear(); fogKey = ""; fogMask = null; }
      return;
    }
    const p = w.player;
    const ptx = Math.floor(p.body.x / 16), pty = Math.floor(p.body.y / 16);
    const distance = Math.max(10, Number(ov.losDistanceOverride) || 30);
    const vx0 = Math.max(0, Math.floor(x0 / 16) - 1), vy0 = Math.max(0, Math.floor(y0 / 16) - 1);
    const vx1 = Math.min(level.width, Math.ceil(x1 / 16) + 1), vy1 = Math.min(level.height, Math.ceil(y1 / 16) + 1);
    const opacity = Math.max(0, Math.min(1, Number(ov.losOpacity ?? 0.7)));
    const soft = ov.losRenderMode === "soft";
    const key = `${ptx},${pty},${p.body.direction},${vx0},${vy0},${vx1},${vy1},${opacity},${soft}`;
    if (key === fogKey) return;
    fogKey = key;
    const rect = { x0: vx0, y0: vy0, x1: vx1, y1: vy1 };
    const mask = visibilityMask(level, w.vision, p.body.x, p.body.y, distance, rect, null, 0, false, fogMask?.mask);
    fogMask = { mask, x0: vx0, y0: vy0, w: vx1 - vx0, h: vy1 - vy0 };
    fog.clear();
    for (let ty = vy0; ty < vy1; ty++) {
      let run = -1;
      for (let tx = vx0; tx <= vx1; tx++) {
        const hidden = tx < vx1 && mask[(ty - vy0) * (vx1 - vx0) + (tx - vx0)] === 0;
        if (hidden && run < 0) run = tx;
        if (!hidden && run >= 0) { fog.rect(run * 16, ty * 16, (tx - run) * 16, 16); run = -1; }
      }
    }
    fog.fill({ color: 0x000000, alpha: opacity });
    fog.filters = soft ? [fogBlur] : [];
  }

  function destroy() {
    destroyed = true;
    dayNight.destroy();
    pointLights.destroy();
    if (drawnWorld) setMapImageSource(drawnWorld, null);
    gpuBaker?.destroy();
    for (const t of baseTextures.values()) t.destroy(true);
    baseTextures.clear();
    hsvTextures.clear();
    teamSprites.clear();
    for (const t of disposal.queue.concat(disposal.list)) t.destroy(true);
    cache?.close();
  }

  return scene;
}

/** A graphic named by a zone property: "archive/entry" or "archive,entry". */
export function graphicSetting(v: string | undefined, fallback: SpriteRef | null): SpriteRef | null {
  const [name, id] = (v ?? "").split(/[/,]/).map((x) => x.trim());
  return name && id && usableRef(name, id) ? { archive: name, entry: id } : fallback;
}

/** Rows of a sprite's first frame that hold an opaque pixel. */
function opaqueHeight(s: BakedSprite): number {
  const f = s.frames[0];
  if (!f) return 1;
  let top = -1, bottom = -1;
  for (let y = 0; y < f.height; y++)
    for (let x = 0; x < f.width; x++)
      if (f.data[(y * f.width + x) * 4 + 3] > 0) { if (top < 0) top = y; bottom = y; break; }
  return top < 0 ? f.height : bottom - top + 1;
}

function storedText(key: string): string {
  try {
    return (typeof localStorage === "undefined" ? null : localStorage.getItem(key)) ?? "";
  } catch {
    return "";
  }
}

function paint(g: Graphics, prims: readonly Primitive[]) {
  for (const p of prims) {
    if (p.kind === "circle") g.circle(p.x, p.y, p.r).fill({ color: p.color, alpha: p.alpha });
    else if (p.kind === "poly") g.poly(p.points).fill({ color: p.color, alpha: p.alpha });
    else g.moveTo(p.x0, p.y0).lineTo(p.x1, p.y1).stroke({ color: p.color, width: p.width, alpha: p.alpha });
  }
}
