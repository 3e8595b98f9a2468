// Texts and colours of the modern HUD panels: weight bar, tickers, game timer, performance
// indicator, portal box and status bar.

export type WeightStatus = "normal" | "partial" | "over";

export interface WeightLine {
  /** Carried kilograms with one decimal. */
  kg: string;
  /** Percentage of the normal limit (0 when there is none). */
  percent: number;
  status: WeightStatus;
  /** What the bar says beside the figures: "", "partial" or "over STOP". */
  label: string;
}

export function weightLine(carried: number, normalMax: number, stopMax: number): WeightLine {
  const percent = normalMax > 0 ? Math.round((carried / normalMax) * 100) : 0;
  const status: WeightStatus = stopMax > 0 && carried > stopMax ? "over" : normalMax > 0 && carried > normalMax ? "partial" : "normal";
  return { kg: carried.toFixed(1), percent, status, label: status === "over" ? "over STOP" : status === "partial" ? "partial" : "" };
}

export const TICKER_COLOURS = ["blue", "green", "red", "orange", "purple"] as const;
export const tickerColour = (index: number) => TICKER_COLOURS[((index % 5) + 5) % 5];

export interface ServerTicker {
  position: number;
  text: string;
}

export interface OfflineScore {
  teamNames: [string, string];
  teamKills: [number, number];
  kills: number;
  deaths: number;
}

/** The ticker lines at positions 0 to 4: the server's where given, else the offline scores at 1 and 2. */
export function tickerLines(server: readonly ServerTicker[], offline: OfflineScore | null): { position: number; text: string }[] {
  const byPosition = new Map(server.filter((t) => t.position >= 0 && t.position <= 4).map((t) => [t.position, t.text]));
  const out: { position: number; text: string }[] = [];
  for (let position = 0; position <= 4; position++) {
    let text = byPosition.get(position);
    if (text === undefined && offline && position === 1) {
      const [a, b] = offline.teamNames;
      text = `${a || "Team1"}=${offline.teamKills[0]}  ${b || "Team2"}=${offline.teamKills[1]}`;
    }
    if (text === undefined && offline && position === 2) text = `Personal Score: Kills=${offline.kills}  Deaths=${offline.deaths}`;
    if (text) out.push({ position, text });
  }
  return out;
}

export function gameTimerText(remainingMs: number, prefix = "Time Left: "): string {
  const total = Math.max(0, Math.floor(remainingMs / 1000));
  return `${prefix}${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

export function fpsColour(fps: number): string {
  if (fps >= 60) return "#22c55e";
  if (fps >= 35) return "#f59e0b";
  if (fps >= 20) return "#f97316";
  return "#ef4444";
}

/** The ping's colour; none when the ping is 0 (hidden). */
export function pingColour(ping: number): string | null {
  if (ping === 0) return null;
  if (ping < 80) return "#67e8f9";
  return ping < 150 ? "#f59e0b" : "#ef4444";
}

export interface PerfReading {
  fps: number;
  ping: number;
  zoom: number;
}

export const PERF_MIN_INTERVAL_MS = 333;

/** Whether the indicator shows a new reading: at most every 333 ms, and only on a change that shows. */
export function perfChanged(shown: PerfReading | null, next: PerfReading, msSinceShown: number): boolean {
  if (shown === null) return true;
  if (msSinceShown < PERF_MIN_INTERVAL_MS) return false;
  return Math.abs(next.fps - shown.fps) >= 5 || next.ping !== shown.ping || next.zoom.toFixed(1) !== shown.zoom.toFixed(1);
}

export const zoomText = (zoom: number) => `×${zoom.toFixed(1)}`;

export function portalBoxText(remainingMs: number): { line: string; badge: string } {
  const seconds = Math.max(0, remainingMs / 1000);
  return { line: `Portal — press E to teleport (${seconds.toFixed(1)}s)`, badge: `◉ ${Math.floor(seconds)}` };
}

/** The status bar's clock: hours without padding, two-digit minutes, then "am" or "pm". */
export function clock12(date: Date): string {
  const h = date.getHours();
  return `${h % 12 === 0 ? 12 : h % 12}:${String(date.getMinutes()).padStart(2, "0")}${h < 12 ? "am" : "pm"}`;
}

export const statusBarText = (kills: number, deaths: number, cash: number, bounty: number) => `K:${kills} D:${deaths} $${cash} B:${bounty}`;

const FONT_POINTS: Readonly<Record<string, number>> = { small: 7, medium: 9, large: 12, xlarge: 14, giant: 16 };

/** The tickers' look from the overlays: `fontSizeTicker` ("medium") in points and `tickerAlpha` (0.82) within 0..1. */
export function tickerLookOf(overlays: Record<string, unknown>): { points: number; opacity: number } {
  const alpha = typeof overlays.tickerAlpha === "number" && Number.isFinite(overlays.tickerAlpha) ? Math.min(1, Math.max(0, overlays.tickerAlpha)) : 0.82;
  return { points: FONT_POINTS[String(overlays.fontSizeTicker)] ?? FONT_POINTS.medium, opacity: alpha };
}
