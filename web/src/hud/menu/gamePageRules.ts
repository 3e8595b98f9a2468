// Rules of the ESC menu's game pages: the squad invitation prompt, the weapon ban search and the
// patrol waypoints the dummy AI page generates.
import type { Waypoint } from "../../stores/playgroundStore";

/** What "Accept Invitation..." / "Reject Invitation..." asks, or the text when there is none. */
export function squadChoices(invites: readonly { squad: string; from: string }[], verb: "accept" | "reject"): { question: string } | { none: string } {
  if (invites.length === 0) return { none: verb === "accept" ? "No invitations to accept" : "No invitations to reject" };
  return { question: `Squad to ${verb} (${invites.map((i) => `${i.squad} from ${i.from}`).join(", ")})` };
}

export const WEAPON_SEARCH_MAX = 30;

/** Weapons whose name holds the search text (any case), not yet banned, at most 30; none for an empty search. */
export function weaponMatches<W extends { id: number; name: string }>(weapons: readonly W[], search: string, banned: readonly number[]): W[] {
  const t = search.trim().toLowerCase();
  if (!t) return [];
  return weapons.filter((w) => !banned.includes(w.id) && w.name.toLowerCase().includes(t)).slice(0, WEAPON_SEARCH_MAX);
}

/**
 * `count` patrol waypoints at the centres of distinct walkable tiles picked at random (16 px tiles),
 * chained in order; fewer when the level has fewer walkable tiles.
 */
export function spreadWaypoints(level: { width: number; height: number; walkable(tx: number, ty: number): boolean }, count: number, random: () => number): Waypoint[] {
  const open: number[] = [];
  for (let ty = 0; ty < level.height; ty++) for (let tx = 0; tx < level.width; tx++) if (level.walkable(tx, ty)) open.push(ty * level.width + tx);
  const picked: number[] = [];
  while (picked.length < count && open.length > 0) picked.push(open.splice(Math.floor(random() * open.length), 1)[0]);
  return picked.map((t, i) => ({ id: i, x: (t % level.width) * 16 + 8, y: Math.floor(t / level.width) * 16 + 8, next: i + 1 < picked.length ? i + 1 : null }));
}
