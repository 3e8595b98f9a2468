// The zone scene's textures: one per frame of a baked sprite (HSV-shifted ones in a bounded
// cache), team-coloured soldier textures, vehicle and item graphics loaded on first use, and the
// sprites asked for while drawing, loaded in the background one batch at a time.
import { Texture, type Sprite } from "pixi.js";
import { textureFromRgba } from "../render/world/chunkLayer";
import {
  bakeSprite, BoundedCache, hsvTextureLimit, RetryGate, teamPaletteOverride, teamTextureBudget, turnsByRows, type BakedSprite, type TeamColours,
} from "../render/world/spriteTextures";
import { bakedKey, usableRef, type SpriteRef, type ZoneSprites } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import { teamColoursOf, type ZoneSceneContext } from "./zoneSceneContext";

interface VehicleGraphicRecord { blobName?: string; blobId?: string; lightPermutation?: number; hsv?: { hue?: number; saturation?: number; value?: number } }

// Records do not change while drawn: their graphics' references are made once per record.
const refCache = new WeakMap<object, Map<string, SpriteRef | null>>();

export function graphicRef(rec: Record<string, unknown> | null | undefined, name: string): SpriteRef | null {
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

/** A graphic named by a zone property: "archive/entry" or "archive,entry". */
export function graphicSetting(v: string | undefined, fallback: SpriteRef | null): SpriteRef | null {
  const [name, id] = (v ?? "").split(/[/,]/).map((x) => x.trim());
  return name && id && usableRef(name, id) ? { archive: name, entry: id } : fallback;
}

const VEHICLE_GRAPHICS = ["spriteRoll", "spriteStopped", "spriteEmpty", "spriteThrust", "spriteBroken", "spriteShadow", "spriteOccupied", "spriteBase", "spriteTurret"];
export const MAN_MODE = 5;

/** A soldier sprite in one side's team colours. */
export interface TeamPair { ref: SpriteRef; side: "player" | "enemy" }

export type ItemGraphicName = "projectileGraphic" | "trailGraphic" | "explosionGraphic" | "fireGraphic" | "shadowGraphic" | "prefireGraphic";
export const ITEM_GRAPHICS: readonly ItemGraphicName[] = ["projectileGraphic", "trailGraphic", "explosionGraphic", "fireGraphic", "shadowGraphic"];

export interface SceneTextures {
  sprites: ZoneSprites;
  frameTexture(ref: SpriteRef, s: BakedSprite, frame: number): Texture;
  /** Shows frame `frame` on `target`: through the paletted mesh when it can, else the baked texture. */
  drawFrame(target: Sprite, ref: SpriteRef, s: BakedSprite, frame: number): void;
  teamTexture(ref: SpriteRef, colours: TeamColours, frame: number): Texture | null;
  /** Loads a vehicle record's sprites once; a failed load is tried again at most once per second. */
  ensureVehicle(rec: Record<string, unknown> | null): Promise<void>;
  /** Bakes the team textures of soldier vehicles for both sides, while the budget has room for pre-baking. */
  prebakeTeams(recs: readonly (Record<string, unknown> | null)[]): void;
  /** The warm-up's pre-bake: the pairs to bake, one bake, and whether the byte budget has room. */
  teamPairs(recs: readonly (Record<string, unknown> | null)[]): TeamPair[];
  bakeTeamPair(pair: TeamPair): void;
  prebakeRoom(): boolean;
  /** An item's graphic as a sprite reference (made once per item and graphic). */
  itemGraphicRef(itemId: number, name?: ItemGraphicName): SpriteRef | null;
  /** The loaded sprite of an item's graphic; its frame count goes to the item's timing once known. */
  itemSprite(w: GameWorld, itemId: number, name: ItemGraphicName): { ref: SpriteRef; sprite: BakedSprite } | null;
  /** Loads sprites (kept parsed too while the paletted path draws). */
  load(refs: readonly SpriteRef[]): Promise<void>;
  /** Asks for sprites to load in the background. */
  request(refs: readonly SpriteRef[]): void;
  destroy(): void;
}

/** The paletted path of the scene: while `active`, sprites stay parsed (their palette indices are drawn on the GPU). */
export interface PalettedPath {
  readonly active: boolean;
  mirror(s: Sprite, ref: SpriteRef, frame: number): boolean;
}

export function createSceneTextures(ctx: ZoneSceneContext, sprites: ZoneSprites, dispose: (t: Texture) => void, gpu: PalettedPath | null = null): SceneTextures {
  const keepParsed = () => gpu?.active === true;
  const touch = ctx.host.touch ?? false;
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

  function drawFrame(target: Sprite, ref: SpriteRef, s: BakedSprite, frame: number) {
    if (gpu?.mirror(target, ref, frame)) return;
    target.renderable = true;
    target.texture = frameTexture(ref, s, frame);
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
    p = sprites.load(refs, man || keepParsed() ? refs : []).then(() => {
      if (refs.some((ref) => !sprites.get(ref))) retry.fail(key, performance.now());
      else retry.succeed(key);
    });
    vehicleLoads.set(key, p);
    return p;
  }
  /** Every (soldier sprite, team side) pair of the given vehicles; none while team colours are drawn on the GPU. */
  function teamPairs(recs: readonly (Record<string, unknown> | null)[]): TeamPair[] {
    if (keepParsed()) return [];
    const out: TeamPair[] = [];
    for (const rec of recs) {
      if (rec?.mode !== MAN_MODE) continue;
      for (const ref of vehicleRefs(rec)) for (const side of ["player", "enemy"] as const) out.push({ ref, side });
    }
    return out;
  }
  const bakeTeamPair = (p: TeamPair) => void teamTexture(p.ref, teamColoursOf(ctx, p.side), 0);
  function prebakeTeams(recs: readonly (Record<string, unknown> | null)[]) {
    // team colours drawn on the GPU need no baked textures
    if (keepParsed()) return;
    for (const rec of recs) {
      if (rec?.mode !== MAN_MODE) continue;
      for (const ref of vehicleRefs(rec))
        for (const side of ["player", "enemy"] as const) {
          if (!teamSprites.prebakeRoom) return;
          teamTexture(ref, teamColoursOf(ctx, side), 0);
        }
    }
  }

  const itemRefs = new Map<string, SpriteRef | null>();
  function itemGraphicRef(itemId: number, name: ItemGraphicName = "projectileGraphic"): SpriteRef | null {
    const key = `${itemId}:${name}`;
    let ref = itemRefs.get(key);
    if (ref !== undefined) return ref;
    const g = ctx.itemsById.get(itemId)?.[name] as { blobName?: string; blobId?: string; lightPermutation?: number; hue?: number; saturation?: number; value?: number } | undefined;
    ref = null;
    if (g && usableRef(g.blobName, g.blobId)) {
      ref = { archive: g.blobName!, entry: g.blobId! };
      if (typeof g.lightPermutation === "number" && g.lightPermutation >= 0 && g.lightPermutation <= 95) ref.lightPermutation = g.lightPermutation;
      if (g.hue || g.saturation || g.value) ref.hsv = { h: g.hue ?? 0, s: g.saturation ?? 0, v: g.value ?? 0 };
    }
    itemRefs.set(key, ref);
    return ref;
  }
  const framesTold = new Set<string>();
  const askedOnDemand = new Set<string>();
  function itemSprite(w: GameWorld, itemId: number, name: ItemGraphicName): { ref: SpriteRef; sprite: BakedSprite } | null {
    const ref = itemGraphicRef(itemId, name);
    if (!ref) return null;
    const sprite = sprites.get(ref);
    const retryKey = `item:${bakedKey(ref)}`;
    if (!sprite) {
      // The shot flies without its picture meanwhile; a failed load is tried again after a second.
      if (!sprites.has(ref)) {
        if (!askedOnDemand.has(retryKey)) {
          askedOnDemand.add(retryKey);
          console.log(`[WeaponTest] on-demand item tex item=${itemId} ${name} ${ref.archive}::${ref.entry}`);
        }
        request([ref]);
      } else {
        const now = performance.now();
        if (!retry.failed(retryKey)) retry.fail(retryKey, now);
        else if (retry.mayTry(retryKey, now)) {
          retry.fail(retryKey, now);
          sprites.forgetFailed(ref);
          request([ref]);
        }
      }
      return null;
    }
    if (retry.failed(retryKey)) retry.succeed(retryKey);
    const told = `${itemId}:${name}`;
    if (!framesTold.has(told) && name !== "shadowGraphic" && name !== "prefireGraphic") {
      framesTold.add(told);
      const timing = w.defs.get(itemId)?.[name];
      if (timing) timing.frames = turnsByRows(sprite) ? sprite.columnCount : sprite.frames.length;
    }
    return { ref, sprite };
  }

  const wanted = new Map<string, SpriteRef>();
  let loading = false;
  function request(refs: readonly SpriteRef[]) {
    for (const ref of refs) if (usableRef(ref.archive, ref.entry) && !sprites.has(ref)) wanted.set(bakedKey(ref), ref);
    if (loading || !wanted.size || ctx.destroyed) return;
    loading = true;
    const batch = [...wanted.values()];
    wanted.clear();
    void sprites.load(batch, keepParsed() ? batch : []).finally(() => {
      loading = false;
      if (wanted.size) request([]);
    });
  }

  function destroy() {
    for (const t of baseTextures.values()) t.destroy(true);
    baseTextures.clear();
    hsvTextures.clear();
    teamSprites.clear();
  }

  const load = (refs: readonly SpriteRef[]) => sprites.load(refs, keepParsed() ? refs : []);

  return { sprites, load, frameTexture, drawFrame, teamTexture, ensureVehicle, prebakeTeams, teamPairs, bakeTeamPair, prebakeRoom: () => teamSprites.prebakeRoom,
    itemGraphicRef, itemSprite, request, destroy };
}
