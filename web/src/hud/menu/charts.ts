// Chart tables of the ESC menu: the live scoreboard's figures, score-chart points, sorting,
// ratio columns and the CSV export.

export type Cell = string | number;

/** K/D with one decimal: kills when there are no deaths, "0.0" when neither. */
export function kdText(kills: number, deaths: number): string {
  if (deaths === 0) return kills === 0 ? "0.0" : kills.toFixed(1);
  return (kills / deaths).toFixed(1);
}

export const scoreboardPingColour = (ping: number) => (ping < 80 ? "green" : ping < 150 ? "yellow" : "red");

export const chartTime = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, "0")}`;

export const SCORE_CHARTS = [
  ["Current Game", 2], ["Previous Game", 17], ["Current Session", 18], ["Online Players", 0], ["Lifetime", 1],
  ["Daily", 3], ["Weekly", 4], ["Monthly", 5], ["Yearly", 6],
] as const;

/** Which server chart a received display chart's title belongs to, if any. */
export function serverChartOf(title: string): "player" | "lag" | "chat" | "squad" | null {
  const t = title.toLowerCase();
  if (/player(?!.*lag)/.test(t)) return "player";
  if (t.includes("lag")) return "lag";
  if (t.includes("chat channel") || t.includes("chatchart")) return "chat";
  if (t.includes("squad")) return "squad";
  return null;
}

const isNumber = (c: Cell): c is number => typeof c === "number" && Number.isFinite(c);

/** A column's next sort: numbers start descending, text ascending; the same column again reverses. */
export function nextSort(current: { column: number; descending: boolean } | null, column: number, numeric: boolean) {
  if (current?.column === column) return { column, descending: !current.descending };
  return { column, descending: numeric };
}

export function sortRows(rows: readonly Cell[][], column: number, descending: boolean): Cell[][] {
  const dir = descending ? -1 : 1;
  return [...rows].sort((a, b) => {
    const x = a[column];
    const y = b[column];
    if (isNumber(x) && isNumber(y)) return (x - y) * dir;
    return String(x ?? "").localeCompare(String(y ?? "")) * dir;
  });
}

/** A numeric cell shown against its row's ratio column: three decimals, "0.000" for 0/0, "—" for x/0. */
export function ratioCell(value: Cell, divisor: Cell): Cell {
  if (!isNumber(value)) return value;
  const d = isNumber(divisor) ? divisor : 0;
  if (d === 0) return value === 0 ? "0.000" : "—";
  return (value / d).toFixed(3);
}

export const ratioHeader = (column: string) => `Ratio: ${column} = 1.000 · click to clear`;

const FORMULA_START = /^[=+\-@]/;

function csvField(cell: Cell): string {
  let text = typeof cell === "number" ? String(cell) : cell;
  // A text cell that a spreadsheet would run as a formula (a player's alias) is kept as text.
  if (typeof cell === "string" && FORMULA_START.test(text)) text = `'${text}`;
  return /[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/**
 * The CSV of a chart as shown: a "#" column with the row number, then the columns; with a
 * ratio column every numeric cell is its ratio. Lines are joined with CR LF.
 */
export function chartCsv(columns: readonly string[], rows: readonly Cell[][], ratioColumn?: number): string {
  const lines = [["#", ...columns].map(csvField).join(",")];
  rows.forEach((row, i) => {
    const cells = ratioColumn === undefined ? row : row.map((c) => ratioCell(c, row[ratioColumn]));
    lines.push([String(i + 1), ...cells.map(csvField)].join(","));
  });
  return lines.join("\r\n");
}

/** The export's file name: runs of anything but letters, digits, "_", "." and "-" become "_". */
export const chartFileName = (title: string) => `${title.replace(/[^A-Za-z0-9_.-]+/g, "_")}.csv`;

export interface ScoreEntry {
  name: string;
  squad: string;
  killPoints: number;
  deathPoints: number;
  assistPoints: number;
  bonusPoints: number;
  kills: number;
  deaths: number;
  seconds: number;
  extra: Record<string, Cell>;
}

const STANDARD_SCORE_COLUMNS = ["Name", "Squad", "Points", "Kills", "Deaths", "K Pts", "D Pts", "Assist", "Bonus", "Time"];

/** A score chart entry as the client event carries it. */
export interface ScoreChartRecord {
  alias: string;
  squad: string;
  [field: string]: number | string;
}

const ZONE_STATS = 12;

/**
 * The zone's own stat columns of a chart: the names in its column text (comma or tab separated)
 * belong to zonestat1, zonestat2… in order; a name that is one of the standard columns is left out.
 */
export function zoneStatColumns(columnsText: string): { name: string; field: string }[] {
  const names = columnsText.split(/[,\t]/).map((n) => n.replace(/\0/g, "").trim());
  const out: { name: string; field: string }[] = [];
  names.slice(0, ZONE_STATS).forEach((name, i) => {
    if (name && !STANDARD_SCORE_COLUMNS.some((s) => s.toLowerCase() === name.toLowerCase())) out.push({ name, field: `zonestat${i + 1}` });
  });
  return out;
}

/** One chart entry read for the table: the event's point fields, play time and the zone's stats by column name. */
export function scoreEntryOf(record: ScoreChartRecord, stats: readonly { name: string; field: string }[]): ScoreEntry {
  const n = (k: string) => (typeof record[k] === "number" && Number.isFinite(record[k]) ? (record[k] as number) : 0);
  const extra: Record<string, Cell> = {};
  for (const s of stats) extra[s.name] = n(s.field);
  return {
    name: String(record.alias ?? ""), squad: String(record.squad ?? ""), kills: n("kills"), deaths: n("deaths"),
    killPoints: n("kill_points"), deathPoints: n("death_points"), assistPoints: n("assist_points"), bonusPoints: n("bonus_points"),
    seconds: n("play_seconds"), extra,
  };
}

/** The score chart's table: the standard columns plus the zone's own stats, by points descending. */
export function scoreChartTable(entries: readonly ScoreEntry[]): { columns: string[]; rows: Cell[][] } {
  const extraNames = [...new Set(entries.flatMap((e) => Object.keys(e.extra)))].filter((n) => !STANDARD_SCORE_COLUMNS.some((s) => s.toLowerCase() === n.toLowerCase()));
  const rows = entries.map((e) => [
    e.name, e.squad, e.killPoints + e.assistPoints + e.bonusPoints, e.kills, e.deaths, e.killPoints, e.deathPoints, e.assistPoints, e.bonusPoints,
    chartTime(e.seconds), ...extraNames.map((n) => e.extra[n] ?? ""),
  ]);
  return { columns: [...STANDARD_SCORE_COLUMNS, ...extraNames], rows: sortRows(rows, 2, true) };
}

export function chartAge(msAgo: number): string {
  const s = Math.max(0, Math.floor(msAgo / 1000));
  return s < 60 ? `updated ${s}s ago` : `updated ${Math.floor(s / 60)}m ago`;
}
