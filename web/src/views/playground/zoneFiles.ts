// Reading a zone's .cfg for the names of its level files, and the recent-zones list.
import { readStored, writeStored } from "../../stores/persisted";

/** Values of `key = value` lines (any section, key ignoring case); the first one wins. */
export function cfgValue(text: string, key: string): string | undefined {
  const want = key.toLowerCase();
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (!line || line.startsWith(";") || line.startsWith("[")) continue;
    const eq = line.indexOf("=");
    if (eq <= 0) continue;
    if (line.slice(0, eq).trim().toLowerCase() === want) return line.slice(eq + 1).trim();
  }
  return undefined;
}

/** A level file name from the .cfg, refused when it could leave the zone's folder. */
export function zoneFileName(text: string, key: string): string | undefined {
  const value = cfgValue(text, key);
  if (!value || /[/\\:\0]/.test(value) || value === "." || value === "..") return undefined;
  return value;
}

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).pop() ?? path;
}

export function folderOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at < 0 ? "." : path.slice(0, at);
}

export const RECENT_KEY = "playground_recent_cfgs";
export const RECENT_MAX = 10;

export function recentZones(): string[] {
  const stored = readStored(RECENT_KEY);
  return Array.isArray(stored) ? stored.filter((p): p is string => typeof p === "string").slice(0, RECENT_MAX) : [];
}

export function rememberZone(cfgPath: string): string[] {
  const next = [cfgPath, ...recentZones().filter((p) => p !== cfgPath)].slice(0, RECENT_MAX);
  writeStored(RECENT_KEY, next);
  return next;
}
