// Opening and saving a legacy level for the map viewer: read and parse, pad for editing, find
// and parse its floor, object and overlay sprites, settle the minimap palette; and on saving
// clean ghost floors, trim, rebuild the palette, write the level and its radar image.
import type { BatchEntryRequest } from "../ipc/desktopBackend";
import type { BatchEntryResult } from "../ipc/rawDecoders";
import { computeRadarIndices, padLevel, renderMinimapBmp, trimMapToContent } from "../formats/levelTools";
import { LVLParser, type LvlLevel, type SpriteReference } from "../formats/lvl";
import { MAPParser } from "../formats/map";
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { cleanGhostFloors, type FloorCleanup } from "./levelSave";
import { LOAD_GAMMA, rebuildFloorPalette, rebuildUnifiedPalette, shouldRebuildPalette } from "./minimapPalette";

export interface LoadedLevel {
  path: string;
  name: string;
  data: LvlLevel;
  originalWidth: number;
  originalHeight: number;
  floorSprites: Map<number, ZpkSprite>;
  objectSprites: Map<number, ZpkSprite>;
  physicsZpk: ZpkSprite | null;
  visionZpk: ZpkSprite | null;
}

export interface IndexEntry {
  bloPath: string;
  entryName: string;
}

export interface LoadDeps {
  readBytes(path: string): Promise<Uint8Array>;
  indexEntries(): Iterable<IndexEntry>;
  indexSize(): number;
  findEntry(name: string, archiveHint?: string): IndexEntry | null;
  extractBatch(requests: BatchEntryRequest[]): Promise<BatchEntryResult[]>;
  progress(text: string): void;
  pause(): Promise<void>;
}

const fileNameOf = (p: string) => p.split(/[\\/]/).pop() ?? p;
export const isMapFile = (p: string) => /\.map$/i.test(p);
const archiveHint = (fileName: string | null) => (fileName ?? "").toLowerCase().replace(/\.blo$/, "").replace(/\.lvb$/, "");
const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** The index entry of a level's sprite reference, by archive and entry name, else by entry name alone. */
export function findReference(ref: SpriteReference, deps: Pick<LoadDeps, "findEntry">): IndexEntry | null {
  const id = ref.id.trim();
  if (!id) return null;
  const hint = archiveHint(ref.fileName);
  return deps.findEntry(id, hint || undefined) ?? deps.findEntry(id) ?? deps.findEntry(id.replace(/\.zpk$/i, "")) ?? deps.findEntry(`${id}.zpk`);
}

/** "physics.zpk" from the index; "vision.zpk" (or "vision") preferably from an archive under "uiart". */
export function overlayEntries(deps: Pick<LoadDeps, "indexEntries" | "findEntry">): { physics: IndexEntry | null; vision: IndexEntry | null } {
  const physics = deps.findEntry("physics.zpk") ?? deps.findEntry("physics");
  let vision: IndexEntry | null = null;
  for (const e of deps.indexEntries()) {
    const n = e.entryName.toLowerCase();
    if (n !== "vision.zpk" && n !== "vision") continue;
    if (e.bloPath.toLowerCase().includes("uiart")) return { physics, vision: e };
    vision ??= e;
  }
  return { physics, vision };
}

async function loadSprites(kind: "Floor" | "Object", refs: readonly SpriteReference[], deps: LoadDeps): Promise<Map<number, ZpkSprite>> {
  const out = new Map<number, ZpkSprite>();
  if (deps.indexSize() === 0) {
    console.warn(`[MapViewer] ZPK index is empty - ${kind.toLowerCase()} sprites will not load`);
    return out;
  }
  const requests: BatchEntryRequest[] = [];
  let misses = 0;
  refs.forEach((ref, index) => {
    const entry = findReference(ref, deps);
    if (!entry) {
      if (ref.id && misses++ < 5) console.warn(`[MapViewer] ${kind} ${index} not found: ${ref.fileName}/${ref.id}`);
      return;
    }
    requests.push({ blo_path: entry.bloPath, entry_name: entry.entryName, index });
  });
  if (requests.length === 0) return out;
  let results: BatchEntryResult[] = [];
  try {
    results = await deps.extractBatch(requests);
  } catch (err) {
    console.warn(`[MapViewer] ${kind} sprite extraction failed:`, err);
    return out;
  }
  let done = 0;
  for (const r of results) {
    if (r.success && r.data) {
      const sprite = ZPKParser.safeParse(r.data);
      if (sprite) out.set(r.index, sprite);
    }
    done++;
    if (done % 10 === 0) deps.progress(`Loading ${kind.toLowerCase()} sprites... ${done}/${results.length}`);
    if (done % 20 === 0) await deps.pause();
  }
  return out;
}

async function loadOverlay(entry: IndexEntry | null, deps: LoadDeps): Promise<ZpkSprite | null> {
  if (!entry) return null;
  try {
    const [r] = await deps.extractBatch([{ blo_path: entry.bloPath, entry_name: entry.entryName, index: 0 }]);
    return r?.success && r.data ? ZPKParser.safeParse(r.data) : null;
  } catch (err) {
    console.warn("[MapViewer] Failed to load overlay sprite:", err);
    return null;
  }
}

/** Settles the minimap palette: rebuilt (and flagged generated) unless it is one to keep. */
export function settlePalette(level: LvlLevel, floorSprites: ReadonlyMap<number, ZpkSprite>, objectSprites: ReadonlyMap<number, ZpkSprite>, gamma: number): void {
  if (!level.minimapPalette || level.minimapPalette.length === 0 || !shouldRebuildPalette(level)) return;
  const { tileColors } = computeRadarIndices(level, floorSprites, 0, 0, objectSprites);
  if (tileColors.some((c) => c !== 0)) rebuildUnifiedPalette(level, tileColors, gamma);
  else rebuildFloorPalette(level, floorSprites);
  level._paletteGenerated = !level._paletteImported;
}

export async function loadLevelFile(path: string, deps: LoadDeps): Promise<LoadedLevel> {
  deps.progress("Reading LVL file...");
  const bytes = await deps.readBytes(path);
  const kind = isMapFile(path) ? "MAP" : "LVL";
  deps.progress(`Parsing ${kind} data...`);
  let parsed: LvlLevel;
  try {
    parsed = kind === "MAP" ? MAPParser.parse(bytes) : LVLParser.parse(bytes, fileNameOf(path));
  } catch (err) {
    throw new Error(`Failed to parse ${kind}: ${errorText(err)}`);
  }
  const sprites = await loadLevelSprites(parsed, deps);
  // The palette is settled on the level as stored: padding only adds tiles without colour.
  settlePalette(parsed, sprites.floorSprites, sprites.objectSprites, LOAD_GAMMA);
  deps.progress("Expanding map for editing...");
  const data = padLevel(parsed);
  return { path, name: fileNameOf(path), data, originalWidth: parsed.width, originalHeight: parsed.height, ...sprites };
}

/** The level's floor, object and overlay sprites, looked up in the archive index and parsed. */
export async function loadLevelSprites(data: LvlLevel, deps: LoadDeps): Promise<Pick<LoadedLevel, "floorSprites" | "objectSprites" | "physicsZpk" | "visionZpk">> {
  const floorSprites = await loadSprites("Floor", data.floors, deps);
  const objectSprites = await loadSprites("Object", data.objects, deps);
  const overlays = overlayEntries(deps);
  return { floorSprites, objectSprites, physicsZpk: await loadOverlay(overlays.physics, deps), visionZpk: await loadOverlay(overlays.vision, deps) };
}

export interface SaveDeps {
  writeBytes(path: string, bytes: Uint8Array): Promise<void>;
  remove(path: string): Promise<void>;
}

export interface SaveResult {
  cleanup: FloorCleanup;
  bmpPath: string;
}

export const radarPathFor = (levelPath: string) => levelPath.replace(/\.(lvl|map)$/i, "") + ".bmp";

/** Writes the level (LVL form) and, when asked, its radar image; without it an old radar image is removed. */
export async function saveLevelFile(level: LoadedLevel, path: string, options: { generateBmp: boolean; gamma: number }, deps: SaveDeps): Promise<SaveResult> {
  const cleanup = cleanGhostFloors(level.data, new Set(level.floorSprites.keys()));
  const trimmed = trimMapToContent(level.data);
  settlePalette(trimmed, level.floorSprites, level.objectSprites, options.gamma);
  const { tileColors } = computeRadarIndices(trimmed, level.floorSprites, 0, 0, level.objectSprites);
  await deps.writeBytes(path, LVLParser.serialize(trimmed));
  const bmpPath = radarPathFor(path);
  if (options.generateBmp) {
    try {
      await deps.writeBytes(bmpPath, renderMinimapBmp(trimmed, level.floorSprites, level.objectSprites, tileColors, options.gamma));
    } catch (err) {
      console.warn("[MapViewer] Failed to save radar BMP:", err);
    }
  } else {
    await deps.remove(bmpPath).catch(() => {});
  }
  return { cleanup, bmpPath };
}
