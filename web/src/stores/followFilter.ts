// The "Follow Projectile" filter: per zone, the lower-case names of the weapons whose shots the
// camera rides when following a player's next projectile (none chosen: any shot).
import { readStored, writeStored } from "./persisted";

export const FOLLOW_FILTER_PREFIX = "playground-followFilter:";

const keyOf = (zone: string) => FOLLOW_FILTER_PREFIX + zone.toLowerCase();

export function readFollowFilter(zone: string): string[] {
  const stored = readStored(keyOf(zone));
  return Array.isArray(stored) ? [...new Set(stored.filter((n): n is string => typeof n === "string" && n.trim() !== "").map((n) => n.toLowerCase()))] : [];
}

export function writeFollowFilter(zone: string, names: readonly string[]): string[] {
  const clean = [...new Set(names.map((n) => n.toLowerCase()).filter(Boolean))];
  if (!writeStored(keyOf(zone), clean)) console.warn(`[Store] could not persist '${keyOf(zone)}'`);
  return clean;
}

/** Whether a shot of this item is followed: any when no name is chosen. */
export function followFilterAllows(names: readonly string[], itemName: string | undefined): boolean {
  return names.length === 0 || (itemName !== undefined && names.includes(itemName.toLowerCase()));
}

/** The weapons a search offers to add: not chosen yet, the typed text in their name (case-insensitive). */
export function followFilterMatches(weapons: readonly { id: number; name: string }[], query: string, chosen: readonly string[]): { id: number; name: string }[] {
  const q = query.trim().toLowerCase();
  const seen = new Set(chosen);
  const out: { id: number; name: string }[] = [];
  for (const w of weapons) {
    const lower = w.name.toLowerCase();
    if (!lower || seen.has(lower) || (q && !lower.includes(q))) continue;
    seen.add(lower);
    out.push(w);
  }
  return out;
}
