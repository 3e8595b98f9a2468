// The baked HD atlas: every HD sprite of a map rendered once under the current lighting, packed onto
// 4096 × 4096 pages in "_baked" beside the HD assets with a manifest, and loaded back as sub-textures.
// Packing, names and the manifest's rules are in atlasLayout.ts; this module draws, reads and writes.
import { Container, ImageSource, Rectangle, RenderTexture, Texture, type Renderer } from "pixi.js";
import { NormalLitMesh, type NormalLitGlobals } from "../gpu/normalLitMesh";
import * as fs from "../../ipc/plugins/fs";
import { convertFileSrc } from "../../ipc/transport";
import {
  BAKED_FOLDER, bakeTargetSize, EDGE_PAD, entryLookup, keptEntries, MANIFEST_NAME, packShelves, PAGE_SIZE, pageName,
  parseManifest, stalePages, type AtlasEntry, type AtlasManifest, type SolidRect,
} from "./atlasLayout";
import { joinFolder } from "./hdPaths";

/** Sun and material settings a bake renders under; stored verbatim in the manifest. */
export interface HdLighting {
  sunDir: [number, number, number];
  sunColor: [number, number, number];
  ambient: number;
  normalStrength: number;
  specStrength: number;
  specPower: number;
  flipG: boolean;
  sunEnabled: boolean;
}

export interface BakeItem {
  /** The HD image's path as the asset mapping records it: the entry's key. */
  path: string;
  texture: Texture;
  normalTex: Texture | null;
  /** Size of the legacy frame the image replaces. */
  frW: number;
  frH: number;
  solid?: SolidRect;
}

/** The one lit quad a bake draws each item with. */
export interface BakeMesh {
  view: Container;
  setSize(w: number, h: number): void;
  setTextures(diffuse: Texture, normal: Texture | null): void;
  destroy(): void;
}

/** The file operations of the bake and the loader (the shell's file-system plugin by default). */
export interface HdFiles {
  mkdir(path: string): Promise<void>;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<void>;
  writeBytes(path: string, bytes: Uint8Array): Promise<void>;
  exists(path: string): Promise<boolean>;
  list(path: string): Promise<string[]>;
  remove(path: string): Promise<void>;
}

/** The manifest at `path`, or null when it is missing, unreadable or not a manifest. */
async function readManifest(files: HdFiles, path: string): Promise<AtlasManifest | null> {
  try {
    return (await files.exists(path)) ? parseManifest(await files.readText(path)) : null;
  } catch {
    return null;
  }
}

export const shellFiles: HdFiles = {
  mkdir: (p) => fs.mkdir(p, { recursive: true }),
  readText: (p) => fs.readTextFile(p),
  writeText: (p, t) => fs.writeTextFile(p, t),
  writeBytes: (p, b) => fs.writeFile(p, b),
  exists: (p) => fs.exists(p),
  list: async (p) => (await fs.readDir(p)).map((e) => e.name),
  remove: (p) => fs.remove(p),
};

/** The normal-lit mesh's globals under a lighting record (one ambient level for all channels). */
export function litGlobalsOf(l: HdLighting): NormalLitGlobals {
  return {
    sunDir: l.sunDir, sunColor: l.sunColor, ambient: [l.ambient, l.ambient, l.ambient], normalStrength: l.normalStrength,
    specStrength: l.specStrength, specPower: l.specPower, flipG: l.flipG, sunEnable: l.sunEnabled,
  };
}

/** The normal-lit mesh under the lighting record: no point lights, alpha 1. */
export function normalLitBakeMesh(lighting: HdLighting): BakeMesh {
  const mesh = new NormalLitMesh()
    .setGlobals(litGlobalsOf(lighting))
    .setLights([])
    .setAlpha(1);
  return {
    view: mesh,
    setSize: (w, h) => void mesh.setSize(w, h),
    setTextures: (diffuse, normal) => void mesh.setTextures(diffuse, normal),
    destroy: () => mesh.destroy(),
  };
}

export interface BakeArgs {
  renderer: Renderer;
  items: readonly BakeItem[];
  lighting: HdLighting;
  baseDir: string;
  onStatus?: (text: string) => void;
  /** Makes the lit mesh for the lighting; the normal-lit mesh when absent. */
  createMesh?: (lighting: HdLighting) => BakeMesh;
  files?: HdFiles;
  now?: () => number;
}

export interface BakeResult {
  baked: number;
  pages: number;
  skipped: number;
}

const yieldToEvents = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function newCanvas(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

function renderItem(renderer: Renderer, scene: Container, mesh: BakeMesh, item: BakeItem): HTMLCanvasElement {
  const srcW = item.texture.frame?.width || item.texture.width;
  const srcH = item.texture.frame?.height || item.texture.height;
  const { w, h } = bakeTargetSize(srcW, srcH, item.frW, item.frH);
  mesh.setTextures(item.texture, item.normalTex);
  mesh.setSize(w, h);
  const target = RenderTexture.create({ width: w, height: h, resolution: 1, antialias: false });
  try {
    renderer.render({ container: scene, target, clear: true, clearColor: [0, 0, 0, 0] });
    const { pixels, width, height } = renderer.extract.pixels({ target, resolution: 1 });
    const canvas = newCanvas(w, h);
    canvas.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(pixels.subarray(0, width * height * 4)), width, height), 0, 0);
    return canvas;
  } finally {
    target.destroy(true);
  }
}

/** Draws `src` at (x, y) and stretches its edge rows, columns and corner pixels over the padding around it. */
function drawExtruded(ctx: CanvasRenderingContext2D, src: HTMLCanvasElement, x: number, y: number) {
  const w = src.width, h = src.height, p = EDGE_PAD;
  ctx.drawImage(src, x, y);
  const strips: [number, number, number, number, number, number, number, number][] = [
    [0, 0, 1, h, x - p, y, p, h], [w - 1, 0, 1, h, x + w, y, p, h],
    [0, 0, w, 1, x, y - p, w, p], [0, h - 1, w, 1, x, y + h, w, p],
    [0, 0, 1, 1, x - p, y - p, p, p], [w - 1, 0, 1, 1, x + w, y - p, p, p],
    [0, h - 1, 1, 1, x - p, y + h, p, p], [w - 1, h - 1, 1, 1, x + w, y + h, p, p],
  ];
  for (const [sx, sy, sw, sh, dx, dy, dw, dh] of strips) ctx.drawImage(src, sx, sy, sw, sh, dx, dy, dw, dh);
}

async function encodePng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) throw new Error("atlas PNG encode failed");
  return new Uint8Array(await blob.arrayBuffer());
}

/** Renders each item once under `lighting`, packs the results onto atlas pages and writes pages and manifest. */
export async function bakeHdAtlases(args: BakeArgs): Promise<BakeResult> {
  const { renderer, items, lighting, baseDir } = args;
  const files = args.files ?? shellFiles;
  const status = args.onStatus ?? (() => {});
  const startMs = (args.now ?? Date.now)();
  const folder = joinFolder(baseDir, BAKED_FOLDER);
  await files.mkdir(folder).catch(() => {});
  const n = items.length;
  status(`Baking 0/${n}…`);

  const scene = new Container();
  const mesh = (args.createMesh ?? normalLitBakeMesh)(lighting);
  scene.addChild(mesh.view);
  const baked: HTMLCanvasElement[] = [];
  try {
    for (let i = 0; i < n; i++) {
      baked.push(renderItem(renderer, scene, mesh, items[i]));
      if ((i + 1) % 8 === 0) {
        status(`Baking ${i + 1}/${n}…`);
        await yieldToEvents();
      }
    }
  } finally {
    scene.removeChildren();
    mesh.destroy();
    scene.destroy();
  }

  const { placements, pages } = packShelves(baked.map((c) => ({ w: c.width, h: c.height })));
  const pageNames = Array.from({ length: pages }, (_, i) => pageName(startMs, i));
  const canvases = pageNames.map(() => newCanvas(PAGE_SIZE, PAGE_SIZE));
  const contexts = canvases.map((c) => {
    const ctx = c.getContext("2d")!;
    ctx.imageSmoothingEnabled = false;
    return ctx;
  });
  const entries: Record<string, AtlasEntry> = {};
  baked.forEach((sprite, i) => {
    const at = placements[i];
    drawExtruded(contexts[at.page], sprite, at.x, at.y);
    const entry: AtlasEntry = { page: pageNames[at.page], x: at.x, y: at.y, w: sprite.width, h: sprite.height };
    if (items[i].solid) entry.s = items[i].solid;
    entries[items[i].path] = entry;
  });

  const manifestPath = joinFolder(folder, MANIFEST_NAME);
  const old = await readManifest(files, manifestPath);
  const kept = await keptEntries(old, new Set(Object.keys(entries)), (page) => files.exists(joinFolder(folder, page)));
  const skipped = Object.keys(kept).length;

  status(`Writing ${pages} atlas page${pages === 1 ? "" : "s"}…`);
  for (let i = 0; i < pages; i++) {
    const bytes = await encodePng(canvases[i]);
    await files.writeBytes(joinFolder(folder, pageNames[i]), bytes);
    canvases[i].width = canvases[i].height = 0;
  }
  const manifest: AtlasManifest = { version: 1, lighting, entries: { ...kept, ...entries }, bakedAt: new Date((args.now ?? Date.now)()).toISOString() };
  await files.writeText(manifestPath, JSON.stringify(manifest, null, 2));

  try {
    for (const name of stalePages(await files.list(folder), manifest.entries)) await files.remove(joinFolder(folder, name)).catch(() => {});
  } catch {
    // a folder that cannot be listed is tidied by the next bake
  }
  return { baked: n, pages, skipped };
}

export interface BakedTexture {
  texture: Texture;
  solid?: SolidRect;
}

/** Loads a page image through the asset protocol as a linear, mipmapped texture. */
export async function loadPageTexture(path: string, name: string): Promise<Texture> {
  const img = new Image();
  img.crossOrigin = "anonymous";
  img.src = convertFileSrc(path);
  let bitmap: ImageBitmap;
  try {
    await img.decode();
    bitmap = await createImageBitmap(img);
  } catch {
    throw new Error(`baked page load: ${name}`);
  }
  return new Texture({ source: new ImageSource({ resource: bitmap, scaleMode: "linear", autoGenerateMipmaps: true }) });
}

export interface LoadDeps {
  files?: HdFiles;
  loadPage?: (path: string, name: string) => Promise<Texture>;
}

/** Baked textures of the requested keys from the first base whose "_baked/manifest.json" reads; never fails for missing files. */
export async function loadBakedAtlasTextures(keys: readonly string[], bases: readonly string[], deps: LoadDeps = {}): Promise<Map<string, BakedTexture>> {
  const files = deps.files ?? shellFiles;
  const loadPage = deps.loadPage ?? loadPageTexture;
  const result = new Map<string, BakedTexture>();
  const usable = bases.filter((b) => b);
  let manifest: AtlasManifest | null = null;
  let folder = "";
  for (const base of usable) {
    const dir = joinFolder(base, BAKED_FOLDER);
    manifest = await readManifest(files, joinFolder(dir, MANIFEST_NAME));
    if (manifest) {
      folder = dir;
      break;
    }
  }
  if (!manifest) {
    console.log("[HD Baked] no _baked/manifest.json under bases:", usable.join(" | "));
    return result;
  }
  console.log(`[HD Baked] manifest: ${folder} (${Object.keys(manifest.entries).length} entries, baked ${manifest.bakedAt})`);
  const lookup = entryLookup(manifest.entries, usable);
  const pages = new Map<string, Promise<Texture | null>>();
  const page = (name: string) => {
    let p = pages.get(name);
    if (!p) {
      p = loadPage(joinFolder(folder, name), name).catch((err: unknown) => {
        console.warn("[HD Baked] page failed:", name, err instanceof Error ? err.message : String(err));
        return null;
      });
      pages.set(name, p);
    }
    return p;
  };
  for (const key of keys) {
    const entry = lookup.find(key);
    if (!entry) continue;
    const tex = await page(entry.page);
    if (!tex) continue;
    const texture = new Texture({ source: tex.source, frame: new Rectangle(entry.x, entry.y, entry.w, entry.h) });
    result.set(key, entry.s ? { texture, solid: entry.s } : { texture });
  }
  return result;
}
