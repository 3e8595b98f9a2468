// Measures of how regularly something ticks: each keeps its current gap and its maximum, and a
// new maximum of 30 ms or more becomes a log line.

export interface GapMeter {
  name: string;
  last: number | null;
  gap: number;
  max: number;
  /** Gaps at or above this are not counted (a hidden page's paused frames). */
  ignoreFrom: number;
}

export const LOG_THRESHOLD_MS = 30;
export const LOG_LIMIT = 300;

export function createGapMeter(name: string, ignoreFrom = Infinity): GapMeter {
  return { name, last: null, gap: 0, max: 0, ignoreFrom };
}

/** Records a tick at `now` (ms); returns the gap when it is a new maximum worth logging. */
export function recordTick(meter: GapMeter, now: number): number | null {
  const previous = meter.last;
  meter.last = now;
  if (previous === null) return null;
  const gap = now - previous;
  if (gap >= meter.ignoreFrom) return null;
  meter.gap = gap;
  if (gap <= meter.max) return null;
  meter.max = gap;
  return gap >= LOG_THRESHOLD_MS ? gap : null;
}

export function resetMax(meter: GapMeter): void {
  meter.max = 0;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** "[HH:MM:SS.mmm] <name> gap=<ms with one decimal>ms" in local time. */
export function formatGapLine(at: Date, name: string, gap: number): string {
  const clock = `${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}.${pad(at.getMilliseconds(), 3)}`;
  return `[${clock}] ${name} gap=${gap.toFixed(1)}ms`;
}

/** Appends a line and keeps the last LOG_LIMIT lines. */
export function appendLogLine(log: readonly string[], line: string): string[] {
  const next = [...log, line];
  return next.length > LOG_LIMIT ? next.slice(next.length - LOG_LIMIT) : next;
}
