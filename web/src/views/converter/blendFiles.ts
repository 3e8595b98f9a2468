// File names and pixel loading of the texture blending tools.
import { invoke } from "../../ipc/transport";
import type { Rgba } from "../../workers/brushKernels";

function split(path: string): { folder: string; sep: string; stem: string; ext: string } {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const name = path.slice(cut + 1);
  const dot = name.lastIndexOf(".");
  return {
    folder: cut >= 0 ? path.slice(0, cut) : "",
    sep: cut >= 0 ? path[cut] : "/",
    stem: dot > 0 ? name.slice(0, dot) : name,
    ext: dot > 0 ? name.slice(dot) : "",
  };
}
const join = (folder: string, sep: string, name: string) => (folder ? folder + sep + name : name);

/** "Save Copy": beside the file, "_seamless" (or "-b" while a second texture is loaded), ".png". */
export function seamlessCopyPath(path: string, secondLoaded: boolean): string {
  const p = split(path);
  return join(p.folder, p.sep, p.stem + (secondLoaded ? "-b" : "_seamless") + ".png");
}

/** A blend of two textures: beside the source, "_blended", extension kept. */
export function blendedPath(path: string): string {
  const p = split(path);
  return join(p.folder, p.sep, p.stem + "_blended" + p.ext);
}

/** A grid cell converted on its own, before it is made unique. */
export function convertedCellPath(path: string): string {
  const p = split(path);
  return join(p.folder, p.sep, p.stem + "_converted.png");
}

/** The edited texture saved before a conversion: beside the current file, joined with "\". */
export function editedPath(currentFile: string): string {
  const p = split(currentFile);
  const stem = p.stem || "texture";
  const ext = p.stem ? p.ext || ".png" : ".png";
  return `${p.folder}\\${stem}_edited${ext}`;
}

export async function uniquePath(path: string): Promise<string> {
  return invoke<string>("find_available_filename", { basePath: path, maxSuffixChars: 4 });
}

export async function saveRgba(img: Rgba, outputPath: string): Promise<void> {
  await invoke("save_image_data", { imageData: Array.from(img.data), width: img.width, height: img.height, outputPath });
}

/** Decodes an image file (through "read_image_as_data_url") into RGBA pixels. */
export async function loadRgba(path: string): Promise<Rgba> {
  const url = /^(data:|https?:)/.test(path) ? path : await invoke<string>("read_image_as_data_url", { path });
  const img = new Image();
  img.src = url;
  await img.decode();
  const canvas = document.createElement("canvas");
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("no 2D canvas");
  ctx.drawImage(img, 0, 0);
  const data = ctx.getImageData(0, 0, canvas.width, canvas.height);
  return { data: data.data, width: data.width, height: data.height };
}
