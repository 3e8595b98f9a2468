// Choosing the image to convert: accepted extensions, loading a path into the stores, the
// generated sample texture, and the page hooks for developers.
import { tempDir } from "../../ipc/plugins/path";
import { invoke } from "../../ipc/transport";
import { appStore } from "../../stores/appStore";
import { readSetting, writeSetting } from "../../stores/settingsStorage";
import { folderOf } from "../../hooks/imageConverter";

export const CONVERTER_EXTENSIONS = ["png", "bmp", "jpg", "jpeg", "gif"];
export const BATCH_EXTENSIONS = ["png", "jpg", "jpeg", "bmp"];
export const LAST_BROWSE_KEY = "lastBrowseDirectory";

export function extensionOfPath(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

export const lastBrowseDirectory = () => readSetting(LAST_BROWSE_KEY) ?? undefined;

export function rememberBrowseFolder(path: string): void {
  const folder = folderOf(path).replace(/[\\/]$/, "");
  if (folder === "") return;
  const failure = writeSetting(LAST_BROWSE_KEY, folder);
  if (failure) console.error("Failed to remember browse folder:", failure);
}

/** Makes `path` the current image when its extension is accepted; reads its size. */
export async function loadImagePath(path: string): Promise<boolean> {
  const app = appStore.getState();
  const ext = extensionOfPath(path);
  if (!CONVERTER_EXTENSIONS.includes(ext)) {
    app.setError(`Unsupported file type: ${ext || "unknown"}. Please select PNG, BMP, JPG, or GIF.`);
    return false;
  }
  app.setCurrentFile(path);
  app.setError(null);
  rememberBrowseFolder(path);
  try {
    const info = await invoke<{ width: number; height: number }>("get_image_info", { path });
    appStore.getState().setOriginalDimensions(info.width, info.height);
  } catch (err) {
    console.error("Failed to read image size:", err);
  }
  return true;
}

/**
 * A random square texture made on this machine (no image service is asked), saved as a PNG in
 * the temporary folder and loaded like any other image.
 */
export async function loadSampleTexture(size = 256): Promise<boolean> {
  const n = Math.max(8, Math.min(2048, Math.floor(size)));
  const pixels = new Array<number>(n * n * 4);
  const block = Math.max(4, Math.floor(n / 16));
  const hue = Math.random() * 360;
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const cell = ((Math.floor(x / block) * 73856093) ^ (Math.floor(y / block) * 19349663)) >>> 0;
      const shade = 0.35 + ((cell % 1000) / 1000) * 0.65;
      const h = (hue + (cell % 60)) % 360;
      const [r, g, b] = hslToRgb(h, 0.6, shade * 0.6);
      const i = (y * n + x) * 4;
      pixels[i] = r;
      pixels[i + 1] = g;
      pixels[i + 2] = b;
      pixels[i + 3] = 255;
    }
  }
  const folder = await tempDir();
  const path = `${folder.replace(/[\\/]$/, "")}/morvask-sample-${Date.now()}.png`;
  await invoke("save_image_data", { imageData: pixels, width: n, height: n, outputPath: path });
  return loadImagePath(path);
}

function hslToRgb(h: number, s: number, l: number): [number, number, number] {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r, g, b] = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x] : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
  return [Math.round((r + m) * 255), Math.round((g + m) * 255), Math.round((b + m) * 255)];
}

declare global {
  interface Window {
    loadTexture?: (path: string) => Promise<boolean>;
    loadTextureFromUrl?: (url: string) => Promise<boolean>;
    loadSampleTexture?: (size?: number) => Promise<boolean>;
  }
}

/** The developer hooks on the window object and the "texture" and "sample" page queries. */
export function installDeveloperHooks(search: string): void {
  window.loadTexture = loadImagePath;
  window.loadTextureFromUrl = async (url: string) => {
    if (url.startsWith("file://")) return loadImagePath(decodeURIComponent(new URL(url).pathname));
    return loadImagePath(url);
  };
  window.loadSampleTexture = loadSampleTexture;
  const query = new URLSearchParams(search);
  const texture = query.get("texture");
  if (texture) void loadImagePath(texture);
  else if (query.has("sample")) void loadSampleTexture(Number(query.get("sample")) || 256);
}
