// The charts page's live scoreboard: one row for the player and every body (bots and net players),
// filtered by name and sorted by a column.
import { kdText, scoreboardPingColour, sortRows, type Cell } from "./charts";

export interface ScoreboardBody {
  name: string;
  team: string;
  ping: number | null;
  vehicle: string;
  kills: number;
  deaths: number;
  bounty: number;
  hp: number;
  energy: number;
  status: string;
  spectator: boolean;
}

export const SCOREBOARD_COLUMNS = ["Name", "Team", "Ping", "Main Vehicle", "Kills", "Deaths", "K/D", "Bounty", "HP", "Energy", "Status"];

/** The table rows: spectators with no kills and no deaths are left out; K/D with one decimal. */
export function scoreboardRows(bodies: readonly ScoreboardBody[]): Cell[][] {
  return bodies
    .filter((b) => !(b.spectator && b.kills === 0 && b.deaths === 0))
    .map((b) => [b.name, b.team, b.ping ?? "", b.vehicle, b.kills, b.deaths, kdText(b.kills, b.deaths), b.bounty, b.hp, b.energy, b.status]);
}

/** Rows whose name holds the filter text (any case); the footer counts all and, when filtered, the shown. */
export function filterScoreboard(rows: readonly Cell[][], filter: string): { rows: Cell[][]; footer: string } {
  const f = filter.trim().toLowerCase();
  const shown = f ? rows.filter((r) => String(r[0]).toLowerCase().includes(f)) : [...rows];
  const count = `${rows.length} player(s)`;
  return { rows: shown, footer: f ? `${count} (${shown.length} shown)` : count };
}

export const pingCellColour = (cell: Cell) => (typeof cell === "number" ? scoreboardPingColour(cell) : null);

export { sortRows };
