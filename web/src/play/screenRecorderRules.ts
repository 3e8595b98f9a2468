// The screen recorder's rules: encoder candidates, the downscale size, file names, the remux
// target and the start message.

export interface EncoderCandidate {
  label: string;
  mime: string;
  extension: string;
  family: "h264" | "vp8" | "vp9" | "webm";
  remux: "mp4" | "mkv";
}

export const ENCODER_CANDIDATES: readonly EncoderCandidate[] = [
  { label: "H.264/MP4", mime: "video/mp4;codecs=avc1.42E01E", extension: "mp4", family: "h264", remux: "mp4" },
  { label: "H.264/MKV", mime: "video/x-matroska;codecs=avc1", extension: "mkv", family: "h264", remux: "mp4" },
  { label: "VP8", mime: "video/webm;codecs=vp8", extension: "webm", family: "vp8", remux: "mkv" },
  { label: "VP9", mime: "video/webm;codecs=vp9", extension: "webm", family: "vp9", remux: "mkv" },
  { label: "WebM (default)", mime: "video/webm", extension: "webm", family: "webm", remux: "mkv" },
];

export const CAPTURE_FPS = 60;
export const BIT_RATE = 12_000_000;
export const PROBE_TIMEOUT_MS = 600;
export const PROBE_CHUNK_MS = 80;
export const CHUNK_MS = 1000;
/** Two chunks and 1500 ms. */
export const WATCHDOG_MS = 2 * CHUNK_MS + 1500;
export const KEY_GUARD_MS = 800;
export const MAX_OTHER_WIDTH = 4096;
export const MAX_OTHER_HEIGHT = 2160;
export const CODEC_CACHE_KEY = "ts.recorder.codec";
export const NO_DOWNSCALE_KEY = "ts.recorder.noDownscale";
export const RECORDING_FOLDER = "Tessaril";

export const sizeKey = (w: number, h: number) => `${w}x${h}`;

/** The mirror's size for a frame too large for the non-H.264 encoders; each side even and at least 2. */
export function downscaleSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(MAX_OTHER_WIDTH / width, MAX_OTHER_HEIGHT / height, 1);
  const side = (v: number) => Math.max(2, Math.floor((v * scale) / 2) * 2);
  return { width: side(width), height: side(height) };
}

export const needsDownscale = (width: number, height: number) => width > MAX_OTHER_WIDTH || height > MAX_OTHER_HEIGHT;

const two = (n: number) => String(n).padStart(2, "0");

/** "Tessaril_YYYY-MM-DD_HH-MM-SS." + extension, in local time. */
export function recordingFileName(date: Date, extension: string): string {
  const day = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  const time = `${two(date.getHours())}-${two(date.getMinutes())}-${two(date.getSeconds())}`;
  return `Tessaril_${day}_${time}.${extension}`;
}

/**
 * Where the remux writes and whether the result then moves over the capture: a capture already in
 * the target container goes through a ".remux" name; any other gets the target's extension.
 */
export function remuxPlan(capturePath: string, target: "mp4" | "mkv"): { dst: string; moveOver: boolean } {
  const dot = capturePath.lastIndexOf(".");
  const slash = Math.max(capturePath.lastIndexOf("/"), capturePath.lastIndexOf("\\"));
  const base = dot > slash ? capturePath.slice(0, dot) : capturePath;
  const ext = dot > slash ? capturePath.slice(dot + 1).toLowerCase() : "";
  if (ext === target) return { dst: `${base}.remux.${target}`, moveOver: true };
  return { dst: `${base}.${target}`, moveOver: false };
}

export interface StartReport {
  width: number;
  height: number;
  label: string;
  downscaledFrom: { width: number; height: number } | null;
  h264DeclinedHere: boolean;
}

export function startMessage(r: StartReport): string {
  const mp = ((r.width * r.height) / 1e6).toFixed(1);
  const head = `Recording ${r.width}x${r.height} (${mp} MP) ${r.label}`;
  if (r.downscaledFrom) return `${head} (downscaled from ${r.downscaledFrom.width}x${r.downscaledFrom.height} to fit the GPU encoder)`;
  if (r.h264DeclinedHere) return `${head} — H.264 declined this frame size; lower Render Scale for hardware MP4`;
  if (r.width * r.height > 4e6) return `${head} — lower Render Scale if it stutters`;
  return head;
}

/** The badge's text: "REC m:ss". */
export const badgeText = (elapsedMs: number) => {
  const s = Math.max(0, Math.floor(elapsedMs / 1000));
  return `REC ${Math.floor(s / 60)}:${two(s % 60)}`;
};
