// The classic screen's notepad: the player list (own team first, the other teams under "Team" and
// their id, bounties in parentheses) over the inventory list with the weight line.

export interface NotepadPlayer {
  name: string;
  /** The team's id (its name when the zone gives no id). */
  team: number | string;
  bounty: number;
  /** The order of arrival in the arena. */
  entry: number;
}

export type NotepadRow = { kind: "title" | "team"; text: string } | { kind: "player"; text: string; name: string };

const byName = new Intl.Collator(undefined, { sensitivity: "base" });

/** Title "Player", the own team's players, then each other team under "Team" + id; by entry or by name. */
export function notepadPlayerRows(players: readonly NotepadPlayer[], ownTeam: number | string | null, sortByName: boolean): NotepadRow[] {
  const order = (a: NotepadPlayer, b: NotepadPlayer) =>
    sortByName ? byName.compare(a.name, b.name) || a.entry - b.entry : a.entry - b.entry;
  const row = (p: NotepadPlayer): NotepadRow => ({ kind: "player", text: p.bounty > 0 ? `${p.name} (${p.bounty})` : p.name, name: p.name });
  const rows: NotepadRow[] = [{ kind: "title", text: "Player" }];
  rows.push(...players.filter((p) => p.team === ownTeam).sort(order).map(row));
  const others = [...new Set(players.filter((p) => p.team !== ownTeam).map((p) => p.team))].sort((a, b) =>
    typeof a === "number" && typeof b === "number" ? a - b : String(a).localeCompare(String(b)),
  );
  for (const team of others) {
    rows.push({ kind: "team", text: `Team ${team}` });
    rows.push(...players.filter((p) => p.team === team).sort(order).map(row));
  }
  return rows;
}

/** The metrics' count text, "Players: %d" by default. */
export const playerCountText = (template: string, count: number) => template.replace("%d", String(count));

export interface InventoryLine {
  name: string;
  quantity: number;
}

export const inventoryRowText = (line: InventoryLine) => `${line.name} ${line.quantity}`;

/** The weight line under the inventory: kilograms, the encumbrance percentage and the limit when shown. */
export function weightText(carried: number, normalMax: number, displayEncumbrance: boolean): string {
  const kg = `${Math.max(0, carried).toFixed(1)} kg`;
  if (!displayEncumbrance || !(normalMax > 0)) return kg;
  return `${kg} (${Math.round((carried / normalMax) * 100)}%) max=${normalMax.toFixed(1)}`;
}

/** The notepad's split: the player list's height for a share of the notepad (the rest is the inventory). */
export function notepadSplit(height: number, listSplit: number): { players: number; inventory: number } {
  const players = Math.round(Math.max(0, height) * Math.min(1, Math.max(0, listSplit)));
  return { players, inventory: Math.max(0, height - players) };
}
