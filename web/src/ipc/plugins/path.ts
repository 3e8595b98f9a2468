// Path helpers answered by the back end, so pages and commands agree on paths.

import { invoke } from "../transport";

export function join(...paths: string[]): Promise<string> {
  return invoke("plugin:path|join", { paths });
}
export function dirname(path: string): Promise<string> {
  return invoke("plugin:path|dirname", { path });
}
export function basename(path: string, ext?: string): Promise<string> {
  return invoke("plugin:path|basename", { path, ext: ext ?? null });
}
export function extname(path: string): Promise<string> {
  return invoke("plugin:path|extname", { path });
}
export function normalize(path: string): Promise<string> {
  return invoke("plugin:path|normalize", { path });
}
export function isAbsolute(path: string): Promise<boolean> {
  return invoke("plugin:path|is_absolute", { path });
}
export function resolve(...paths: string[]): Promise<string> {
  return invoke("plugin:path|resolve", { paths });
}
const base = (directory: string) => (path?: string) =>
  invoke<string>("plugin:path|resolve_directory", { directory, path: path ?? null });
export const appDataDir = base("appData");
export const homeDir = base("home");
export const tempDir = base("temp");
export const downloadDir = base("download");
export const videoDir = base("video");
