// The editor's file flows wired to the shell, the texture manager and the page's clock.
import type { Texture } from "pixi.js";
import * as dialog from "../ipc/plugins/dialog";
import { readDir } from "../ipc/plugins/fs";
import { convertFileSrc, invoke } from "../ipc/transport";
import { pickOpenFile, pickSaveFile } from "../services/fileAccess";
import { removeThumbnails } from "../services/thumbnailCache";
import { appStore } from "../stores/appStore";
import { loadingStore } from "../stores/loadingStore";
import { assetLibrary } from "./assetLibrary";
import { computeOpaqueBounds, wholeImageBounds } from "./geometry";
import type { MapCanvas } from "./mapCanvas";
import { mapEditorStore } from "./mapEditorStore";
import type { DecodedImage, MapFileDeps } from "./mapFiles";
import type { ImageDataLike } from "./model";
import type { TextureManager } from "./textureManager";
import { fitWithin } from "./textureRules";
import { mapEditorUndoStore } from "./undoStore";

const THUMBNAIL_SIDE = 64;

function drawThumbnail(source: CanvasImageSource, width: number, height: number): string {
  const size = fitWithin(width, height, THUMBNAIL_SIDE);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return "";
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(source, 0, 0, size.width, size.height);
  return canvas.toDataURL("image/png");
}

async function decodeImage(dataUrl: string, maxSide: number | null): Promise<DecodedImage> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  const size = maxSide === null ? { width: image.naturalWidth, height: image.naturalHeight } : fitWithin(image.naturalWidth, image.naturalHeight, maxSide);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("no 2D canvas");
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(image, 0, 0, size.width, size.height);
  const pixels = ctx.getImageData(0, 0, size.width, size.height);
  const opaqueBounds = maxSide === null ? wholeImageBounds(size.width, size.height) : (computeOpaqueBounds(pixels.data, size.width, size.height) ?? wholeImageBounds(size.width, size.height));
  return { pixels, width: size.width, height: size.height, thumbnail: drawThumbnail(canvas, size.width, size.height), opaqueBounds };
}

function pixelsToCanvas(pixels: ImageDataLike): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(pixels.data), pixels.width, pixels.height), 0, 0);
  return canvas;
}

export function editorFileDeps(textures: TextureManager<Texture>, canvas: () => MapCanvas | null): MapFileDeps {
  return {
    store: mapEditorStore,
    undo: mapEditorUndoStore,
    library: assetLibrary,
    loading: loadingStore.getState(),
    invoke: (command, args) => invoke(command, args),
    pickSave: (o) => pickSaveFile(o),
    pickOpen: (o) => pickOpenFile(o),
    pickDirectory: async (title, defaultPath) => {
      const chosen = await dialog.open({ title, directory: true, defaultPath });
      return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
    },
    listDir: (path) => readDir(path),
    fileUrl: (path) => convertFileSrc(path),
    folders: () => ({ objects: appStore.getState().upscaledAssetsPath, floors: appStore.getState().floorTexturesPath }),
    setFolder: (which, path) => appStore.getState().setSetting(which === "objects" ? "upscaledAssetsPath" : "floorTexturesPath", path),
    decodeImage,
    textures: {
      size: (id) => {
        const entry = textures.getEntry(id);
        return entry ? { width: entry.width, height: entry.height } : undefined;
      },
      fromPixels: (id, pixels) => void textures.loadFromImageData(id, pixels, { skipOpaqueBounds: true }),
      loadUrl: async (id, url) => {
        const entry = await textures.loadFromDataUrl(id, url);
        return entry ? { width: entry.width, height: entry.height } : null;
      },
      thumbnail: async (id) => {
        const pixels = textures.extractImageData(id);
        return pixels ? drawThumbnail(pixelsToCanvas(pixels), pixels.width, pixels.height) : "";
      },
      remove: (ids) => void textures.removeTextures(ids),
      pixelsOf: (id) => textures.extractImageData(id),
    },
    forgetThumbnails: (keys) => void removeThumbnails(keys),
    setAssetScale: (scale) => canvas()?.setAssetScale(scale),
    refresh: () => canvas()?.refresh(),
    nextFrame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
    yieldTurn: () => new Promise((resolve) => setTimeout(resolve, 0)),
    setTimer: (run, ms) => void setTimeout(run, ms),
  };
}
