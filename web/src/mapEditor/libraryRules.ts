// Texts and small rules of the asset folders, saving, opening and the play-mode files.
import { lastComponent } from "./textureRules";

const PERMISSION_FRAGMENTS = ["forbidden path", "permission", "not allowed", "allow-read-dir"];

export function isPermissionRefusal(message: string): boolean {
  const lower = message.toLowerCase();
  return PERMISSION_FRAGMENTS.some((f) => lower.includes(f));
}

/** Status after a failed load of the object library. */
export function libraryFailureText(message: string): string {
  if (isPermissionRefusal(message)) return 'Permission denied. Click "Select Directory" button to grant access.';
  if (message.includes("cancelled")) return "Directory selection cancelled.";
  return `Error: ${message}`;
}

/** Status after a failed load of the floor textures. */
export function floorFailureText(message: string, folder: string): string {
  if (isPermissionRefusal(message))
    return `Permission denied for floor textures directory. The directory "${folder}" needs to be granted read permissions in Morvask ZPK Studio's capability file. Floor textures will not be available until permissions are configured.`;
  if (message.includes("cannot find the path")) return `Floor textures directory not found: ${folder}. Please check that the directory exists.`;
  return `Failed to load floor textures: ${message}`;
}

/** An asset's display name: its file name without ".png". */
export function assetName(id: string): string {
  return lastComponent(id).replace(/\.png$/i, "");
}

export function isPng(name: string): boolean {
  return name.toLowerCase().endsWith(".png");
}

export interface AssetGroup<T> {
  folder: string;
  label: string;
  assets: T[];
}

/** Assets grouped by the folder part of their id: "Root" first, the others in locale order. */
export function groupByFolder<T extends { id: string }>(assets: readonly T[]): AssetGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const a of assets) {
    const slash = a.id.lastIndexOf("/");
    const folder = slash < 0 ? "" : a.id.slice(0, slash);
    const list = groups.get(folder) ?? [];
    list.push(a);
    groups.set(folder, list);
  }
  const folders = [...groups.keys()].filter((f) => f !== "").sort((a, b) => a.localeCompare(b));
  if (groups.has("")) folders.unshift("");
  return folders.map((folder) => ({ folder, label: folder === "" ? "Root" : folder, assets: groups.get(folder)! }));
}

/** The list offered to the user: the library, then the map-only entries whose id the library lacks. */
export function offeredAssets<T extends { id: string }>(library: readonly T[], mapOnly: readonly T[]): T[] {
  const ids = new Set(library.map((a) => a.id));
  return [...library, ...mapOnly.filter((a) => !ids.has(a.id))];
}

/** The status line after opening a compiled map. */
export function openedMapStatus(name: string, textureCount: number, objects: number, tiles: number, failures: number, loaded: number): string {
  let text = `Loaded compiled map: ${name}, ${textureCount} textures, ${objects} objects, ${tiles} floor tiles`;
  if (failures > 0) text += `, ${failures} textures failed to load`;
  if (loaded > 0) text += `, ${loaded} textures loaded from .imap`;
  return text;
}

export interface PlayConfig {
  itm: string;
  imap: string;
  startingCash: number;
}

export const DEFAULT_PLAY_CONFIG: Readonly<PlayConfig> = { itm: "", imap: "", startingCash: 500000 };

/** A play-mode configuration file; one that does not parse gives the defaults. */
export function parsePlayConfig(text: string): PlayConfig {
  try {
    const raw = JSON.parse(text) as Record<string, unknown>;
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) throw new Error("not an object");
    return {
      itm: typeof raw.itm === "string" ? raw.itm : "",
      imap: typeof raw.imap === "string" ? raw.imap : "",
      startingCash: typeof raw.startingCash === "number" && Number.isFinite(raw.startingCash) ? raw.startingCash : DEFAULT_PLAY_CONFIG.startingCash,
    };
  } catch (err) {
    console.warn("Failed to parse config file:", err);
    return { ...DEFAULT_PLAY_CONFIG };
  }
}

/** "Set starting cash to $250,000". */
export function startingCashText(amount: number): string {
  return `Set starting cash to $${amount.toLocaleString("en-US")}`;
}
