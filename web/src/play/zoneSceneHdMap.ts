// HD art of the zone's floors and map objects. The first frame HD art is on (the HD settings'
// `hdEnabled`), the floors and placed objects that have an asset mapping get their HD images, found
// under the HD folders (the asset pack's, then the upscaled-assets folder) and loaded once; from then
// on, while HD art is on, chunks touching an HD floor are baked with it and mapped objects draw their
// HD image instead of the legacy frame. Switching HD art on or off bakes the chunks afresh.
import { ImageSource, Texture } from "pixi.js";
import { findHdFile, hdFloorSize, hdMappingOf, hdObjectBox, type HdArtMapping, type HdFloorArt, type HdMappingLookup } from "../render/hd/hdMapArt";
import type { PlacedEntity } from "../render/world/lvlScene";
import type { SpriteRef } from "../render/world/zoneSprites";

export interface HdMapDeps<I> {
  enabled(): boolean;
  lookup: HdMappingLookup;
  /** The HD folders, in the order they are searched. */
  bases(): Promise<string[]>;
  exists(path: string): Promise<boolean>;
  loadImage(path: string): Promise<I>;
  sizeOf(image: I): { width: number; height: number };
  textureOf(image: I): Texture;
  log(line: string): void;
}

export interface HdObjectArt { texture: Texture; x: number; y: number; w: number; h: number }

export interface SceneHdMap {
  /** Follows the switch each frame; true when the chunks must be baked afresh. */
  frame(): boolean;
  /** The HD floors by floor id while HD art is on and loaded (empty otherwise). */
  floors(): ReadonlyMap<number, HdFloorArt<CanvasImageSource>>;
  /** The HD image of placed object `index` while HD art is on, or null. */
  object(index: number): HdObjectArt | null;
  /** Resolves when the art asked for so far has loaded (for checks). */
  settled(): Promise<void>;
}

export interface HdMapSource {
  /** Floors and placed objects are loaded. */
  ready(): boolean;
  floorsById: ReadonlyMap<number, SpriteRef>;
  /** The legacy floor sprite's size by floor id. */
  floorSize(id: number): { width: number; height: number } | null;
  placed(): readonly PlacedEntity[];
  frameOf(p: PlacedEntity): number;
}

export function createSceneHdMap<I extends CanvasImageSource>(deps: HdMapDeps<I>, src: HdMapSource): SceneHdMap {
  let on = false;
  let loading: Promise<void> | null = null;
  let dirty = false;
  const floorArt = new Map<number, HdFloorArt<CanvasImageSource>>();
  const objectArt = new Map<number, HdObjectArt>();

  async function load(): Promise<void> {
    const bases = await deps.bases().catch(() => []);
    const images = new Map<string, Promise<I | null>>();
    const imageOf = (m: HdArtMapping) => {
      let p = images.get(m.upscaledAssetPath);
      if (!p) {
        p = findHdFile(m.upscaledAssetPath, bases, deps.exists)
          .then((file) => (file ? deps.loadImage(file) : null))
          .catch((err) => (deps.log(`[HD] ${m.upscaledAssetPath}: ${err instanceof Error ? err.message : String(err)}`), null));
        images.set(m.upscaledAssetPath, p);
      }
      return p;
    };
    const floorJobs = [...src.floorsById].map(async ([id, ref]) => {
      const m = hdMappingOf(deps.lookup, ref.archive, ref.entry, 0);
      const size = src.floorSize(id);
      const image = m && size ? await imageOf(m) : null;
      if (!m || !size || !image) return;
      const { width: imageWidth, height: imageHeight } = deps.sizeOf(image);
      floorArt.set(id, { image, imageWidth, imageHeight, ...hdFloorSize(size.width, size.height, m), offsetX: m.offsetX || 0, offsetY: m.offsetY || 0 });
    });
    const textures = new Map<I, Texture>();
    const objectJobs = src.placed().map(async (p, i) => {
      const m = hdMappingOf(deps.lookup, p.ref.archive, p.ref.entry, src.frameOf(p));
      const image = m ? await imageOf(m) : null;
      if (!m || !image) return;
      let texture = textures.get(image);
      if (!texture) textures.set(image, (texture = deps.textureOf(image)));
      objectArt.set(i, { texture, ...hdObjectBox({ x: p.x, y: p.y, w: p.w, h: p.h }, m) });
    });
    await Promise.all([...floorJobs, ...objectJobs]);
    if (floorArt.size || objectArt.size) deps.log(`[HD] map art: ${floorArt.size} floors, ${objectArt.size} objects`);
    dirty = true;
  }

  return {
    frame() {
      const now = deps.enabled();
      if (now !== on) {
        on = now;
        dirty = true;
      }
      if (on && !loading && src.ready()) loading = load();
      const out = dirty;
      dirty = false;
      return out;
    },
    floors: () => (on ? floorArt : new Map()),
    object: (index) => (on ? (objectArt.get(index) ?? null) : null),
    settled: () => loading ?? Promise.resolve(),
  };
}

/** The page's HD image loading: files through the asset protocol, decoded as they are. */
export async function fetchHdImage(url: string): Promise<ImageBitmap> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return createImageBitmap(await res.blob(), { premultiplyAlpha: "default", colorSpaceConversion: "none" });
}

export const hdImageTexture = (image: ImageBitmap) => new Texture({ source: new ImageSource({ resource: image, scaleMode: "linear" }) });
