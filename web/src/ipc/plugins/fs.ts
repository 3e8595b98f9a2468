// Files within the capability's scope (the back end makes paths canonical before the check).

import { invoke } from "../transport";

export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: number | null;
  atime: number | null;
  birthtime: number | null;
  readonly: boolean;
  mode: number;
}
export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

export async function readFile(path: string): Promise<Uint8Array> {
  return new Uint8Array(await invoke<ArrayBuffer>("plugin:fs|read_file", { path }));
}
export function readTextFile(path: string): Promise<string> {
  return invoke("plugin:fs|read_text_file", { path });
}
export function writeFile(path: string, data: Uint8Array, options: { append?: boolean } = {}): Promise<void> {
  return invoke("plugin:fs|write_file", { path, data: toBase64(data), append: options.append ?? false });
}
export function writeTextFile(path: string, data: string, options: { append?: boolean } = {}): Promise<void> {
  return invoke("plugin:fs|write_text_file", { path, data, append: options.append ?? false });
}
export function exists(path: string): Promise<boolean> {
  return invoke("plugin:fs|exists", { path });
}
export function mkdir(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return invoke("plugin:fs|mkdir", { path, recursive: options.recursive ?? false });
}
export function readDir(path: string): Promise<DirEntry[]> {
  return invoke("plugin:fs|read_dir", { path });
}
export function remove(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return invoke("plugin:fs|remove", { path, recursive: options.recursive ?? false });
}
export function rename(oldPath: string, newPath: string): Promise<void> {
  return invoke("plugin:fs|rename", { oldPath, newPath });
}
export function copyFile(fromPath: string, toPath: string): Promise<void> {
  return invoke("plugin:fs|copy_file", { fromPath, toPath });
}
export function stat(path: string): Promise<FileInfo> {
  return invoke("plugin:fs|stat", { path });
}
export function lstat(path: string): Promise<FileInfo> {
  return invoke("plugin:fs|lstat", { path });
}
export function truncate(path: string, len = 0): Promise<void> {
  return invoke("plugin:fs|truncate", { path, len });
}
