// The file-access layer the legacy editors, the map viewer and the image tools call instead
// of the shell's plugins: pickers, reads and writes, listing, dialogs and checked extraction.
import * as dialog from "../ipc/plugins/dialog";
import * as fs from "../ipc/plugins/fs";
import * as path from "../ipc/plugins/path";
import { getPlatformAsync, isWebPlatform } from "../ipc/platform";
import { invoke } from "../ipc/transport";

export { getPlatformAsync, isWebPlatform };

export interface PickOpenOptions {
  title?: string;
  defaultPath?: string;
  filterName?: string;
  extensions?: string[];
}

export interface PickSaveOptions {
  title?: string;
  suggestedName?: string;
  filterName?: string;
  extensions?: string[];
}

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

const filtersOf = (filterName: string | undefined, extensions: string[] | undefined) =>
  extensions && extensions.length > 0 ? [{ name: filterName || "Files", extensions }] : undefined;

const single = (chosen: string | string[] | null) => (Array.isArray(chosen) ? (chosen[0] ?? null) : chosen);

export async function pickOpenFile(options: PickOpenOptions = {}): Promise<string | null> {
  return single(
    await dialog.open({
      title: options.title,
      defaultPath: options.defaultPath,
      filters: filtersOf(options.filterName, options.extensions),
    }),
  );
}

export async function pickDirectory(title?: string): Promise<string | null> {
  return single(await dialog.open({ title, directory: true }));
}

export function pickSaveFile(options: PickSaveOptions = {}): Promise<string | null> {
  return dialog.save({
    title: options.title,
    defaultPath: options.suggestedName,
    filters: filtersOf(options.filterName, options.extensions),
  });
}

export const readTextAt = (p: string): Promise<string> => fs.readTextFile(p);
export const readBinaryAt = (p: string): Promise<Uint8Array> => fs.readFile(p);
export const writeTextAt = (p: string, text: string): Promise<void> => fs.writeTextFile(p, text);
export const writeBinaryAt = (p: string, bytes: Uint8Array): Promise<void> => fs.writeFile(p, bytes);
export const deleteAt = (p: string): Promise<void> => fs.remove(p);
export const joinPath = (...parts: string[]): Promise<string> => path.join(...parts);
export const dirnamePath = (p: string): Promise<string> => path.dirname(p);

/** The paths of the files with this extension under the folder (the command answers {name, path} records). */
export async function listFilesInDirectory(directory: string, extension: string): Promise<string[]> {
  const hits = await invoke<{ name: string; path: string }[]>("scan_directory_for_files", { directory, extension });
  return hits.map((h) => h.path);
}

export function showMessage(message: string, options: MessageOptions = {}): Promise<void> {
  return dialog.message(message, options);
}

export function showConfirm(message: string, options: MessageOptions = {}): Promise<boolean> {
  return dialog.confirm(message, options);
}

/** The desktop application registers no session files. */
export function fileExistsInSession(_path: string): boolean {
  return false;
}

const REFUSED_ARCHIVE_NAMES = new Set(["none.blo", "none", ".blo", ""]);

/** An archive entry's bytes; refuses the placeholder archive names and an empty answer. */
export async function extractBloEntryChecked(bloPath: string, entryName: string): Promise<Uint8Array> {
  const fileName = (bloPath.split(/[\\/]/).pop() ?? "").toLowerCase();
  if (REFUSED_ARCHIVE_NAMES.has(fileName)) throw new Error(`Invalid BLO reference: '${bloPath}'`);
  const platform = await getPlatformAsync();
  const bytes = await platform.extractBloEntry(bloPath, entryName);
  if (!bytes || bytes.length === 0) throw new Error(`Failed to extract '${entryName}' from '${bloPath}'`);
  return bytes;
}
