// What the bot inspector shows of the bot processes' snapshots: the poll's state, staleness, and
// the texts and colours of chips, stat lines and inventory rows. No DOM here.
import type { InventoryRow } from "../../bots/botStatus";

export interface SnapshotBot {
  alias: string;
  alive: boolean;
  ghost: boolean;
  skill: string | null;
  hp: number;
  energy: number;
  cash: number;
  team: number;
  build?: { setup?: string | null } | null;
  inventory?: InventoryRow[];
}

export interface SnapshotFeed {
  /** Newest snapshot time (epoch ms); 0 when none. */
  ts: number;
  bots: SnapshotBot[];
}

export interface SnapshotPoll {
  bots: SnapshotBot[];
  ts: number;
  err: string | null;
  polls: number;
}

export const SNAPSHOT_POLL_MS = 2000;
const STALE_AFTER_MS = 8000;

export const emptyPoll = (): SnapshotPoll => ({ bots: [], ts: 0, err: null, polls: 0 });

export function pollSucceeded(poll: SnapshotPoll, feed: SnapshotFeed): SnapshotPoll {
  return { bots: Array.isArray(feed.bots) ? feed.bots : [], ts: typeof feed.ts === "number" ? feed.ts : 0, err: null, polls: poll.polls + 1 };
}

/** A failed poll keeps the bots it had. */
export function pollFailed(poll: SnapshotPoll, err: string): SnapshotPoll {
  return { ...poll, err, polls: poll.polls + 1 };
}

export const isStale = (ts: number, nowMs: number) => ts > 0 && nowMs - ts > STALE_AFTER_MS;

export const STALE_NOTE = "feed stale — swarm exiting?";

/** The lines shown while there are no bots. */
export function waitingLines(poll: SnapshotPoll): string[] {
  if (poll.err !== null) return [`snapshot poll failing: ${poll.err}`];
  return ["waiting for bot snapshots…", poll.polls > 0 ? `polling OK (${poll.polls} checks, nothing yet)` : "first poll in flight…"];
}

export type ChipKind = "selected" | "ghost" | "alive" | "dead";
export const chipKind = (bot: SnapshotBot, selected: boolean): ChipKind => (selected ? "selected" : bot.ghost ? "ghost" : bot.alive ? "alive" : "dead");

/** The bot named by the inspected alias, else the first. */
export const inspectedBot = (bots: readonly SnapshotBot[], alias: string | null): SnapshotBot | null => bots.find((b) => b.alias === alias) ?? bots[0] ?? null;

export const aliasLine = (bot: SnapshotBot) => bot.alias + (bot.ghost ? " · GHOST" : !bot.alive ? " · DEAD" : "");

const thousands = (n: number) => Math.round(n).toLocaleString("en-US");

export const statsLine = (bot: SnapshotBot) => `${bot.skill || "no class"} · hp ${bot.hp} · en ${bot.energy} · $${thousands(bot.cash)}`;

export type InspectorVariant = "legacy" | "modern";
export const VARIANT_KEY = "botInspector.variant";

export function readVariant(storage: Pick<Storage, "getItem"> | null): InspectorVariant {
  try {
    return storage?.getItem(VARIANT_KEY) === "legacy" ? "legacy" : "modern";
  } catch {
    return "modern";
  }
}

export function writeVariant(storage: Pick<Storage, "setItem"> | null, variant: InspectorVariant): void {
  try {
    storage?.setItem(VARIANT_KEY, variant);
  } catch (err) {
    console.error("[BotInspector] could not store the inventory look:", err);
  }
}

export const INNATE_COLOUR = "#ff50ff";
const CATEGORY_COLOURS: Readonly<Record<string, string>> = { purple: "#ff50ff", green: "#40ff40", blue: "#40e0ff", yellow: "#e8e840", white: "#ffffff" };

export const nameColour = (row: InventoryRow) => (row.innate ? INNATE_COLOUR : (CATEGORY_COLOURS[row.cat] ?? CATEGORY_COLOURS.white));

const showsAmmo = (row: InventoryRow) => row.band === 1 && !row.innate;

/** The legacy panel's three columns of a row. */
export function legacyColumns(row: InventoryRow): { left: string; leftIsOn: boolean; name: string; colour: string; right: string } {
  const left = row.on ? "On" : showsAmmo(row) ? (row.ammo === undefined ? "--" : String(row.ammo)) : "";
  return { left, leftIsOn: row.on, name: row.name, colour: nameColour(row), right: row.innate ? "-" : String(row.qty) };
}

export interface ModernRow {
  id: number;
  name: string;
  colour: string;
  ammo: string | null;
  on: boolean;
  qty: string;
}

export function modernRows(rows: readonly InventoryRow[]): ModernRow[] {
  return [...rows]
    .sort((a, b) => a.band - b.band)
    .map((row) => ({
      id: row.id,
      name: row.name,
      colour: nameColour(row),
      ammo: showsAmmo(row) && row.ammo !== undefined ? String(row.ammo) : null,
      on: row.on,
      qty: row.innate ? "—" : String(row.qty),
    }));
}

export const EMPTY_INVENTORY = "inventory empty (or not yet synced)";
