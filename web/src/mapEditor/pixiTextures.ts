// The renderer's side of the texture manager: decoding images into GPU textures, reading pixels
// back through a canvas, and freeing textures. getTextureManager() is the one process-wide
// manager, created on first use with the memory budget of the adapter WebGL reports.
import { CanvasSource, ImageSource, Texture } from "pixi.js";
import type { ImageDataLike } from "./model";
import { createTextureManager, type TextureBackend, type TextureManager } from "./textureManager";
import { adapterMemoryBudget, DEFAULT_MEMORY_BUDGET, formatBytes } from "./textureRules";

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function pixelsOfDrawable(drawable: CanvasImageSource, width: number, height: number): ImageDataLike | null {
  try {
    const ctx = canvasOf(width, height).getContext("2d", { willReadFrequently: true });
    if (!ctx) return null;
    ctx.drawImage(drawable, 0, 0);
    return ctx.getImageData(0, 0, width, height);
  } catch {
    return null;
  }
}

async function decodeImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.decoding = "async";
  image.src = url;
  await image.decode();
  return image;
}

export function pixiTextureBackend(): TextureBackend<Texture> {
  return {
    async loadUrl(url) {
      const image = await decodeImage(url);
      const source = new ImageSource({ resource: image, autoGenerateMipmaps: true, scaleMode: "linear" });
      return {
        texture: new Texture({ source }),
        width: image.naturalWidth,
        height: image.naturalHeight,
        readPixels: () => pixelsOfDrawable(image, image.naturalWidth, image.naturalHeight),
      };
    },
    fromPixels(pixels) {
      const canvas = canvasOf(pixels.width, pixels.height);
      const ctx = canvas.getContext("2d");
      if (ctx) ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels.data), pixels.width, pixels.height), 0, 0);
      const source = new CanvasSource({ resource: canvas, autoGenerateMipmaps: true, scaleMode: "linear" });
      return { texture: new Texture({ source }), width: pixels.width, height: pixels.height };
    },
    destroy(texture) {
      texture.destroy(true);
    },
    extractPixels(texture) {
      const resource = texture.source.resource as CanvasImageSource | undefined;
      if (!resource) return null;
      return pixelsOfDrawable(resource, texture.source.pixelWidth, texture.source.pixelHeight);
    },
    nextFrame(run) {
      requestAnimationFrame(() => run());
    },
    isFileUrl(url) {
      return url.startsWith("asset://") || /^https?:\/\/[^/]+\/asset\//.test(url);
    },
  };
}

/** The adapter name WebGL reports, or null when it cannot be read. */
function adapterName(): string | null {
  try {
    const gl = document.createElement("canvas").getContext("webgl");
    if (!gl) return null;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    return typeof name === "string" ? name : null;
  } catch {
    return null;
  }
}

let manager: TextureManager<Texture> | null = null;

export function getTextureManager(): TextureManager<Texture> {
  if (manager) return manager;
  const name = adapterName();
  let budget = DEFAULT_MEMORY_BUDGET;
  if (name === null) console.warn("[TextureManager] GPU detection failed, using default VRAM limit:", formatBytes(budget));
  else {
    budget = adapterMemoryBudget(name);
    console.log(`[TextureManager] Detected GPU: ${name}`);
  }
  console.log(`[TextureManager] VRAM limit set to ${formatBytes(budget)}`);
  manager = createTextureManager(pixiTextureBackend(), budget);
  return manager;
}
