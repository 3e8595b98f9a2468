// The asset-mapping view's wiring to the back end: the asset folder, folder listings, image and
// sprite-frame pixels, and the archives the library has read.
import * as fs from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import { batchGetThumbnails, batchPutThumbnails } from "../../services/thumbnailCache";
import type { AssetMapping } from "../../stores/assetMappingStore";
import { resolveMappingImagePath, type FolderEntry, type RgbaImage } from "../../stores/assetMappingTasks";
import { useAppStore } from "../../stores/useAppStore";
import { loadRgba } from "../converter/blendFiles";
import { libraryStore } from "../library/libraryInstance";
import { createThumbnailQueue } from "./thumbnailQueue";

export interface ZpkThumbnail {
  data_url: string;
  width: number;
  height: number;
  frame_count: number;
}

/** The asset pack's folder; the failure text asks for the download. */
export async function assetFolder(): Promise<string> {
  const path = await invoke<string | null>("get_assets_path").catch(() => null);
  if (!path) throw new Error("Please ensure assets are downloaded first.");
  return path;
}

export async function listFolder(path: string): Promise<FolderEntry[]> {
  return (await fs.readDir(path)).map((e) => ({ name: e.name, isDirectory: e.isDirectory }));
}

/** A folder's entries; none when the folder is not there (the HD tree may lack a category). */
export async function listFolderIfPresent(path: string): Promise<FolderEntry[]> {
  return (await fs.exists(path)) ? listFolder(path) : [];
}

export const makeFolder = (path: string) => fs.mkdir(path, { recursive: true });
export const copyFile = (from: string, to: string) => fs.copyFile(from, to);

export function zpkThumbnail(bloPath: string, entryName: string, frameIndex: number, maxSize: number): Promise<ZpkThumbnail> {
  return invoke<ZpkThumbnail>("extract_zpk_thumbnail", { bloPath, entryName, frameIndex, maxSize });
}

/** The library's archive whose file name is `bloFileName` (compared lower-cased). */
export function archivePath(bloFileName: string): string | undefined {
  const wanted = bloFileName.toLowerCase();
  return libraryStore.getState().bloFiles.find((f) => f.name.toLowerCase() === wanted)?.path;
}

/** Every archive of the library's folder with its entry names (read where not read yet). */
export async function libraryArchives(): Promise<{ fileName: string; entries: string[] }[]> {
  const library = libraryStore.getState();
  await library.loadBloContentsMany(library.bloFiles.map((f) => f.path));
  const contents = libraryStore.getState().loadedContents;
  return library.bloFiles.map((f) => ({ fileName: f.name, entries: contents.get(f.path)?.entries.map((e) => e.name) ?? [] }));
}

/** The mapped frame's pixels at its own size; null when its archive is not in the library. */
export async function renderMappedFrame(mapping: AssetMapping): Promise<RgbaImage | null> {
  const path = archivePath(mapping.zpkRef.bloFileName);
  if (!path) return null;
  const thumb = await zpkThumbnail(path, mapping.zpkRef.zpkName, mapping.zpkRef.frameIndex ?? 0, 4096);
  return loadRgba(thumb.data_url);
}

/** The image paths a mapping's HD file may lie under: the asset folder first, then the upscaled-assets folder. */
export function imageCandidates(assets: string, imagePath: string): string[] {
  const upscaled = useAppStore.getState().upscaledAssetsPath;
  const paths = [resolveMappingImagePath(assets, imagePath)];
  if (upscaled) paths.push(resolveMappingImagePath(upscaled, imagePath));
  return [...new Set(paths)];
}

export async function readMappedImage(assets: string, mapping: AssetMapping): Promise<RgbaImage | null> {
  if (!mapping.upscaledAssetPath) return null;
  for (const path of imageCandidates(assets, mapping.upscaledAssetPath)) {
    const image = await loadRgba(path).catch(() => null);
    if (image) return image;
  }
  return null;
}

export async function imageDataUrl(assets: string, imagePath: string): Promise<string | null> {
  for (const path of imageCandidates(assets, imagePath)) {
    const url = await invoke<string>("read_image_as_data_url", { path }).catch(() => null);
    if (url) return url;
  }
  return null;
}

/** Keys are "zpk|<archive path>|<entry>|<frame>" or "png|<image path>". */
export const galleryThumbnails = createThumbnailQueue({
  async fetch(key) {
    const [kind, a, b, c] = key.split("|");
    if (kind === "zpk") return (await zpkThumbnail(a, b, Number(c) || 0, 128)).data_url;
    return invoke<string>("read_image_thumbnail", { path: a, maxSize: 128 });
  },
  cacheGet: async (key) => (await batchGetThumbnails([key])).get(key)?.dataUrl ?? null,
  cachePut: (key, dataUrl) => batchPutThumbnails([{ key, dataUrl, width: 0, height: 0 }]),
});

/** A relative path when `picked` lies in one of the folders, else the path as picked. */
export function relativeToFolders(picked: string, folders: string[]): string {
  const norm = (p: string) => p.replace(/\\/g, "/").replace(/\/+$/, "");
  const file = norm(picked);
  for (const folder of folders.filter(Boolean).map(norm)) {
    if (file.toLowerCase().startsWith(`${folder.toLowerCase()}/`)) return file.slice(folder.length + 1);
  }
  return picked;
}
