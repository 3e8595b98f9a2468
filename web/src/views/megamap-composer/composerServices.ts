// The composer's wiring to the page: the worker, the install folder's files over the back end,
// the radar PNG and local storage.
import { toBase64 } from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import { createAssetProvider, type WorkerLike } from "../../megamap/protocol";
import { gameInstallPath } from "../../stores/gameInstallPath";
import { readSetting, writeSetting } from "../../stores/settingsStorage";
import type { ComposerDeps } from "./composerStore";

const exists = (path: string) => invoke<boolean>("file_exists", { path });
const readBytes = async (path: string) => new Uint8Array(await invoke<ArrayBuffer>("read_file_bytes", { path }));
const listFiles = (directory: string, extensionPrefix: string) => invoke<string[]>("list_directory_files", { directory, extensionPrefix });

async function encodePng(rgb: Uint8Array, width: number, height: number): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(width, height);
  const image = new ImageData(width, height);
  for (let i = 0, n = width * height; i < n; i++) {
    image.data[i * 4] = rgb[i * 3];
    image.data[i * 4 + 1] = rgb[i * 3 + 1];
    image.data[i * 4 + 2] = rgb[i * 3 + 2];
    image.data[i * 4 + 3] = 255;
  }
  canvas.getContext("2d")!.putImageData(image, 0, 0);
  return new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
}

export const pageComposerDeps: ComposerDeps = {
  makeWorker: () => new Worker(new URL("../../megamap/megamap.worker.ts", import.meta.url), { type: "module" }) as unknown as WorkerLike,
  assets: (roots) => createAssetProvider(roots, { exists, readBytes, listFiles }),
  exists,
  listFiles,
  readText: async (path) => new TextDecoder().decode(await readBytes(path)),
  writeBase64: (path, bytes) => invoke<void>("write_file_base64", { path, data: toBase64(bytes) }),
  encodePng,
  installPath: () => gameInstallPath(),
  read: readSetting,
  write: (key, value) => void writeSetting(key, value),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};
