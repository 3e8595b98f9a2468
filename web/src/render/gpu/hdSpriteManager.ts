// The page's HD sprite-set manager: images come through the asset protocol, frames become textures
// of the 2D GPU renderer.
import { ImageSource, Texture } from "pixi.js";
import { convertFileSrc, invoke } from "../../ipc/transport";
import { appStore } from "../../stores/appStore";
import { hdSwitchOn, HdSpriteSets } from "./hdSpriteSets";

const DECODE: ImageBitmapOptions = { premultiplyAlpha: "none", colorSpaceConversion: "none" };

let manager: HdSpriteSets<ImageBitmap, Texture> | null = null;

/** The page's one manager (made on first use). */
export function hdSpriteManager(): HdSpriteSets<ImageBitmap, Texture> {
  manager ??= new HdSpriteSets<ImageBitmap, Texture>({
    active: hdSwitchOn,
    assetsPath: () => invoke<string | null>("get_assets_path"),
    upscaledPath: () => appStore.getState().upscaledAssetsPath ?? "",
    async fetchJson(path) {
      const res = await fetch(convertFileSrc(path));
      if (!res.ok) throw new Error(`${res.status}`);
      return res.json();
    },
    async loadImage(path) {
      const res = await fetch(convertFileSrc(path));
      if (!res.ok) throw new Error(`${res.status}`);
      return createImageBitmap(await res.blob(), DECODE);
    },
    async cut(image, x, y, w, h, nearest, band = false) {
      const part = await createImageBitmap(image, x, y, w, h, DECODE);
      return new Texture({
        source: new ImageSource({ resource: part, scaleMode: nearest ? "nearest" : "linear", alphaMode: band ? "no-premultiply-alpha" : "premultiply-alpha-on-upload" }),
      });
    },
    pause: (ms) => new Promise((r) => setTimeout(r, ms)),
    now: () => performance.now(),
    log: (line) => console.log(line),
    warn: (line) => console.warn(line),
  });
  return manager;
}
