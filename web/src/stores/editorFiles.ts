// What the legacy data editors (items, vehicles, skills) share about files: the dialogs and
// reads they go through, the zone's level set, sibling files and the remembered selection.
import type { LevelConfig } from "./localServerStore";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface EditorFileDeps {
  readText(path: string): Promise<string>;
  fileExists(path: string): Promise<boolean>;
  writeText(path: string, text: string): Promise<void>;
  pickOpen(options: { title: string; filterName: string; extensions: string[]; defaultPath?: string }): Promise<string | null>;
  pickSave(options: { title: string; filterName: string; extensions: string[]; suggestedName?: string }): Promise<string | null>;
  /** The local-server folder's "assets", or null when no server folder is set. */
  serverAssetsFolder(): string | null;
  /** The zone's level set, or null when none is known. */
  levelSet(): LevelConfig | null;
  storage: KeyValueStorage;
  logError(message: string, err: unknown): void;
}

/** The path with its last extension replaced (any case): x.VEH -> x.itm. */
export function siblingPath(path: string, extension: string): string {
  const withoutExtension = path.replace(/\.[^./\\]*$/, "");
  return `${withoutExtension}.${extension}`;
}

export function joinFolder(folder: string, name: string): string {
  return `${folder.replace(/[\\/]+$/, "")}/${name}`;
}

export function readText(storage: KeyValueStorage, key: string): string {
  try {
    return storage.getItem(key) ?? "";
  } catch {
    return "";
  }
}

/** The whole number stored under `key`, or null. */
export function readStoredId(storage: KeyValueStorage, key: string): number | null {
  const text = readText(storage, key).trim();
  return /^-?\d+$/.test(text) ? Number(text) : null;
}

export function writeSetting(storage: KeyValueStorage, key: string, value: string | null): void {
  try {
    if (value === null) storage.removeItem(key);
    else storage.setItem(key, value);
  } catch (err) {
    console.error(`[Editors] could not store '${key}':`, err);
  }
}

/**
 * The selection a reopened file gets back: the stored id, only when the same path is opened
 * again and the id still exists; any other file selects nothing.
 */
export function restoredSelection(storage: KeyValueStorage, keys: { lastPath: string; selectedId: string }, path: string, exists: (id: number) => boolean): number | null {
  if (readText(storage, keys.lastPath) !== path) return null;
  const id = readStoredId(storage, keys.selectedId);
  return id !== null && exists(id) ? id : null;
}

/** The smallest id from 1 up that `used` does not hold. */
export function smallestFreeId(used: Iterable<number>): number {
  const taken = new Set(used);
  let id = 1;
  while (taken.has(id)) id++;
  return id;
}

/** A JSON map of id -> name from storage; anything else reads as empty. */
export function readNameMap(storage: KeyValueStorage, key: string): Record<string, string> {
  try {
    const raw: unknown = JSON.parse(readText(storage, key) || "{}");
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return {};
    return Object.fromEntries(Object.entries(raw).filter(([, v]) => typeof v === "string")) as Record<string, string>;
  } catch {
    return {};
  }
}

export type LevelSetFile = "itm_file" | "veh_file" | "rpg_file";

/**
 * Reads the zone's level-set files from the server's assets folder, each through its loader;
 * a file the level set does not name is skipped, and a failing one is logged without stopping
 * the others.
 */
export async function autoLoadLevelSet(deps: Pick<EditorFileDeps, "serverAssetsFolder" | "levelSet" | "logError">, loaders: Record<LevelSetFile, (path: string) => Promise<unknown>>): Promise<void> {
  const assets = deps.serverAssetsFolder();
  const level = deps.levelSet();
  if (!assets || !level) return;
  await Promise.all(
    (Object.keys(loaders) as LevelSetFile[]).map(async (key) => {
      const name = level[key];
      if (!name) return;
      try {
        await loaders[key](joinFolder(assets, name));
      } catch (err) {
        deps.logError(`Failed to auto-load ${name}:`, err);
      }
    }),
  );
}
