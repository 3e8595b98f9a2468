// The asset-mapping store's bulk work: mappings found from the HD folder layout, alignment of
// mapped images against their ZPK frames, and copying loose HD files into the canonical tree.
// Pure over injected file access, so every rule is testable without a back end.
import { errorText } from "../lib/errorText";
import type { AssetMapping, MappingFields, NewMapping } from "./assetMappingStore";

export const MAP_OBJECTS = "map objects";
export const MAP_TEXTURES = "map textures";
export const CATEGORY_FOLDERS = [MAP_OBJECTS, MAP_TEXTURES] as const;
export const NORMALS_FOLDER = "_normals";

export interface FolderEntry {
  name: string;
  isDirectory: boolean;
}

/** Joins path parts with "/", dropping separators at the joins. */
export function joinAssetPath(...parts: string[]): string {
  return parts
    .filter((p) => p !== "")
    .map((p, i) => (i === 0 ? p.replace(/[\\/]+$/, "") : p.replace(/^[\\/]+|[\\/]+$/g, "")))
    .join("/");
}

/** A mapping's image as a full path: absolute paths (a drive letter or "/" first) stay as they are. */
export function resolveMappingImagePath(assetFolder: string, imagePath: string): string {
  return /^([A-Za-z]:[\\/]|\/)/.test(imagePath) ? imagePath : joinAssetPath(assetFolder, imagePath);
}

/**
 * The sprite and frame an HD file name stands for. File names count frames from 1, frame
 * indexes from 0: "rock_3.png" is rock.zpk's third frame, index 2; "rock.png" is rock.zpk.
 * A "_0" suffix counts no frame, so it is part of the sprite's name.
 */
export function spriteOfImageName(fileName: string): { zpkName: string; frameIndex?: number } | undefined {
  const framed = /^(.+)_(\d+)\.png$/i.exec(fileName);
  if (framed && Number(framed[2]) >= 1) return { zpkName: `${framed[1]}.zpk`, frameIndex: Number(framed[2]) - 1 };
  const plain = /^(.+)\.png$/i.exec(fileName);
  return plain ? { zpkName: `${plain[1]}.zpk` } : undefined;
}

export interface AutoDetectDeps {
  /** The entry names of every archive of the library's folder, by archive file name. */
  archives: { fileName: string; entries: string[] }[];
  listFolder(path: string): Promise<FolderEntry[]>;
}

export interface AutoDetectResult {
  mappings: NewMapping[];
  imagesSeen: number;
}

const isPng = (e: FolderEntry) => !e.isDirectory && /\.png$/i.test(e.name);

/** The PNG files of an archive folder, directly inside and one folder down (never "_normals"), as relative paths. */
async function archiveFolderImages(folder: string, listFolder: AutoDetectDeps["listFolder"]): Promise<string[]> {
  const entries = await listFolder(folder);
  const images = entries.filter(isPng).map((e) => e.name);
  for (const sub of entries.filter((e) => e.isDirectory && e.name !== NORMALS_FOLDER)) {
    const inner = await listFolder(joinAssetPath(folder, sub.name)).catch(() => []);
    images.push(...inner.filter(isPng).map((e) => `${sub.name}/${e.name}`));
  }
  return images;
}

/**
 * New mappings for the HD images that lie where the folder layout names their sprite:
 * category / archive folder / [sprite folder /] sprite[_frame].png. An image is mapped once.
 */
export async function autoDetectMappings(assetFolder: string, existing: readonly AssetMapping[], deps: AutoDetectDeps): Promise<AutoDetectResult> {
  const archives = new Map(deps.archives.map((a) => [a.fileName.toLowerCase(), a]));
  const mappedPaths = new Set(existing.map((m) => m.upscaledAssetPath));
  const result: AutoDetectResult = { mappings: [], imagesSeen: 0 };
  for (const category of CATEGORY_FOLDERS) {
    const categoryPath = joinAssetPath(assetFolder, category);
    const folders = (await deps.listFolder(categoryPath).catch(() => [])).filter((e) => e.isDirectory);
    for (const folder of folders) {
      const archive = archives.get(`${folder.name.toLowerCase()}.blo`);
      const images = await archiveFolderImages(joinAssetPath(categoryPath, folder.name), deps.listFolder);
      result.imagesSeen += images.length;
      if (!archive) continue;
      const entries = new Map(archive.entries.map((e) => [e.toLowerCase(), e]));
      for (const image of images) {
        const sprite = spriteOfImageName(image.split("/").pop()!);
        const entry = sprite && entries.get(sprite.zpkName.toLowerCase());
        const path = `${category}/${folder.name}/${image}`;
        if (!sprite || !entry || mappedPaths.has(path)) continue;
        mappedPaths.add(path);
        result.mappings.push({
          zpkRef: { bloFileName: archive.fileName, zpkName: entry, ...(sprite.frameIndex !== undefined ? { frameIndex: sprite.frameIndex } : {}) },
          upscaledAssetPath: path, scaleFactor: 1, offsetX: 0, offsetY: 0,
        });
      }
    }
  }
  return result;
}

/** The announcement of an auto-detect run. */
export function autoDetectMessage(result: { added: number; imagesSeen: number }): string {
  return `Auto-detect complete! ${result.added} new mappings from ${result.imagesSeen} images.`;
}

export interface RgbaImage {
  width: number;
  height: number;
  data: Uint8Array | Uint8ClampedArray;
}

export interface OpaqueBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The bounding box of the pixels `opaque` accepts; undefined when there are none. */
export function opaqueBox(image: RgbaImage, opaque: (r: number, g: number, b: number, a: number) => boolean): OpaqueBox | undefined {
  let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * 4;
      if (!opaque(image.data[i], image.data[i + 1], image.data[i + 2], image.data[i + 3])) continue;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  return maxX < 0 ? undefined : { x: minX, y: minY, width: maxX - minX + 1, height: maxY - minY + 1 };
}

// A ZPK frame's near-black pixels are shadow and fringe, not the object's body.
export const zpkOpaque = (r: number, g: number, b: number, a: number) => a > 0 && r + g + b >= 60;
export const hdOpaque = (_r: number, _g: number, _b: number, a: number) => a > 128;

/** Target size and offset that lay the HD image's opaque box over the ZPK frame's; undefined when either has none. */
export function alignment(zpk: RgbaImage, hd: RgbaImage, scaleFactor: number): Pick<AssetMapping, "offsetX" | "offsetY"> & { targetWidth: number; targetHeight: number } | undefined {
  const zBox = opaqueBox(zpk, zpkOpaque);
  const hBox = opaqueBox(hd, hdOpaque);
  if (!zBox || !hBox) return undefined;
  const s = scaleFactor || 1;
  const m = ((zBox.width * s) / hBox.width + (zBox.height * s) / hBox.height) / 2;
  const targetWidth = Math.round(hd.width * m);
  const targetHeight = Math.round(hd.height * m);
  const centre = (box: OpaqueBox) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
  const hc = centre(hBox), zc = centre(zBox);
  return {
    targetWidth,
    targetHeight,
    offsetX: Math.round(hc.x * m - targetWidth / 2 - (zc.x * s - (zpk.width * s) / 2)),
    offsetY: Math.round(hc.y * m - targetHeight / 2 - (zc.y * s - (zpk.height * s) / 2)),
  };
}

export interface AutoAlignDeps {
  /** The mapped frame as RGBA; null when its archive or frame is missing. */
  renderFrame(mapping: AssetMapping): Promise<RgbaImage | null>;
  /** The mapping's HD image as RGBA; null when it cannot be read. */
  readImage(mapping: AssetMapping): Promise<RgbaImage | null>;
  update(id: string, fields: MappingFields): void;
  /** Hands the page back its event loop. */
  yieldToPage(): Promise<void>;
}

export const ALIGN_YIELD_EVERY = 5;

/** Aligns every mapping in turn; a mapping that cannot be aligned counts as failed and the run goes on. */
export async function autoAlignMappings(mappings: readonly AssetMapping[], deps: AutoAlignDeps): Promise<{ aligned: number; failed: number }> {
  let aligned = 0, failed = 0;
  for (let i = 0; i < mappings.length; i++) {
    if (i > 0 && i % ALIGN_YIELD_EVERY === 0) await deps.yieldToPage();
    const mapping = mappings[i];
    try {
      const [zpk, hd] = await Promise.all([deps.renderFrame(mapping), deps.readImage(mapping)]);
      const fit = zpk && hd ? alignment(zpk, hd, mapping.scaleFactor) : undefined;
      if (!fit) {
        failed++;
        continue;
      }
      deps.update(mapping.id, fit);
      aligned++;
    } catch {
      failed++;
    }
  }
  return { aligned, failed };
}

export function autoAlignMessage(result: { aligned: number; failed: number }): string {
  return `Auto-aligned ${result.aligned} mappings${result.failed > 0 ? ` (${result.failed} failed)` : ""}`;
}

/** Whether a name taken from an archive or entry may name a folder or file: no separator, "..", NUL or empty. */
export function isPlainName(name: string): boolean {
  return name !== "" && name !== "." && !/[\\/\0]/.test(name) && !name.includes("..");
}

export type MigrationKind = "diffuse" | "normal";

export interface MigrationRequest {
  sourceFolder: string;
  assetFolder: string;
  category: string;
  kind: MigrationKind;
  bloName: string;
  zpkName: string;
  firstFrameIndex: number;
}

export interface MigrationDeps {
  listFolder(path: string): Promise<FolderEntry[]>;
  makeFolder(path: string): Promise<void>;
  copyFile(from: string, to: string): Promise<void>;
}

export interface MigrationResult {
  copied: number;
  failed: number;
  total: number;
  log: string[];
}

const stem = (name: string, ending: string) => (name.toLowerCase().endsWith(ending) ? name.slice(0, -ending.length) : name);
const numericOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** The folder the migrator copies into, or the refusal when a name could leave the asset tree. */
export function migrationTarget(req: Pick<MigrationRequest, "assetFolder" | "category" | "kind" | "bloName" | "zpkName">): { folder: string; spriteStem: string } | { refused: string } {
  const archiveStem = stem(req.bloName.trim(), ".blo");
  const spriteStem = stem(req.zpkName.trim(), ".zpk");
  for (const [what, name] of [["category", req.category], ["archive", archiveStem], ["sprite", spriteStem]] as const) {
    if (!isPlainName(name)) return { refused: `Refused ${what} name "${name.replace(/\0/g, "\\0")}": it may hold no separator, ".." or NUL` };
  }
  const folder = joinAssetPath(req.assetFolder, req.category, archiveStem, spriteStem, req.kind === "normal" ? NORMALS_FOLDER : "");
  return { folder, spriteStem };
}

/** Copies every PNG of the source folder, in numeric order, to sprite_NNN.png from the first frame index up. */
export async function migrateHdFolder(req: MigrationRequest, deps: MigrationDeps): Promise<MigrationResult> {
  const result: MigrationResult = { copied: 0, failed: 0, total: 0, log: [] };
  const target = migrationTarget(req);
  if ("refused" in target) {
    result.log.push(target.refused);
    return result;
  }
  let files: string[];
  try {
    files = (await deps.listFolder(req.sourceFolder)).filter(isPng).map((e) => e.name).sort(numericOrder.compare);
  } catch (err) {
    result.log.push(`Failed to read source folder: ${errorText(err)}`);
    return result;
  }
  result.total = files.length;
  try {
    await deps.makeFolder(target.folder);
  } catch (err) {
    result.log.push(`Failed to create ${target.folder}: ${errorText(err)}`);
    result.failed = files.length;
    return result;
  }
  const first = Number.isInteger(req.firstFrameIndex) && req.firstFrameIndex >= 0 ? req.firstFrameIndex : 1;
  for (let i = 0; i < files.length; i++) {
    const name = `${target.spriteStem}_${String(first + i).padStart(3, "0")}.png`;
    try {
      await deps.copyFile(joinAssetPath(req.sourceFolder, files[i]), joinAssetPath(target.folder, name));
      result.copied++;
      result.log.push(`${files[i]} → ${name}`);
    } catch (err) {
      result.failed++;
      result.log.push(`Failed: ${files[i]}: ${errorText(err)}`);
    }
  }
  result.log.push(`Done. Copied ${result.copied}/${result.total} (${result.failed} failed).`);
  result.log.push(
    req.kind === "normal"
      ? "Next: reload the map in Playground — normals will auto-pair."
      : "Next: click Auto-Detect to create mappings for the new HD sprites.",
  );
  return result;
}
