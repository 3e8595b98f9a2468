// Where an upscaled frame is proposed to be saved: upscaled folder / category / archive /
// sprite [+ "_" + frame] + ".png". Archive and sprite names come from outside (archive
// entries), so one that would leave its folder makes no proposal.

const DEFAULT_CATEGORY = "map objects";

export interface UpscaledSaveSource {
  folder: string;
  category?: string | null;
  bloPath: string;
  zpkName: string;
  frameIndex?: number | null;
  totalFrames?: number | null;
}

const baseName = (path: string) => path.split(/[\\/]/).pop() ?? path;
const withoutSuffix = (name: string, suffix: string) =>
  name.toLowerCase().endsWith(suffix) ? name.slice(0, name.length - suffix.length) : name;

/** A single path segment: not empty, no separator, no "..", no NUL. */
export function isConfinedName(name: string): boolean {
  return name !== "" && name !== "." && !/[\\/\0]/.test(name) && !name.includes("..");
}

export function joinSegments(folder: string, ...segments: string[]): string {
  const separator = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  let out = folder.replace(/[\\/]+$/, "");
  for (const s of segments) out += separator + s;
  return out;
}

/** The proposed save path, or null when the names cannot be confined to the folder. */
export function upscaledSavePath(source: UpscaledSaveSource): string | null {
  const category = source.category || DEFAULT_CATEGORY;
  const archive = withoutSuffix(baseName(source.bloPath), ".blo");
  const sprite = withoutSuffix(source.zpkName, ".zpk");
  if (!isConfinedName(archive) || !isConfinedName(sprite)) return null;
  const trimmed = source.folder.replace(/[\\/]+$/, "");
  const folder = baseName(trimmed) === category ? trimmed : joinSegments(trimmed, category);
  const frame =
    (source.totalFrames ?? 1) > 1 && source.frameIndex != null ? `_${String(source.frameIndex + 1).padStart(2, "0")}` : "";
  return joinSegments(folder, archive, `${sprite}${frame}.png`);
}

/** The name of an image handed to the converter: the prompt's letters and digits, 22 at most. */
export function converterName(prompt: string): string {
  return prompt.toLowerCase().replace(/[^a-z0-9]/g, "").slice(0, 22);
}
