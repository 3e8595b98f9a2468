// Logs stalls of the page (long animation frames, else long tasks) with the phase of play, the
// heap change and the longest scripts, keeps the last 300 lines and writes them to a report file
// in the temporary folder every 10 s while new lines come in.

export const STALL_THRESHOLD_MS = 150;
export const STALL_LOG_SIZE = 300;
const HEAP_SAMPLE_MS = 250;
const HEAP_LOG_MS = 30000;
const REPORT_MS = 10000;
const SCRIPT_MIN_MS = 20;
const MB = 1024 * 1024;

export interface StallScript {
  name: string;
  sourceFile: string;
  charPosition: number;
  duration: number;
}

export interface StallEntry {
  kind: "loaf" | "longtask";
  duration: number;
  startTime: number;
  blockingDuration?: number;
  styleAndLayoutStart?: number;
  renderStart?: number;
  scripts?: StallScript[];
}

export interface StallWatchDeps {
  /** Wall-clock milliseconds, for the time of day of each line. */
  wallClock(): number;
  usedHeap(): number;
  userAgent(): string;
  setInterval(fn: () => void, ms: number): void;
  /** Starts observing long frames (or long tasks where frames are not reported). */
  observe(fn: (entry: StallEntry) => void): void;
  writeReport(text: string): Promise<void>;
  log(text: string): void;
  warn(text: string): void;
}

const mbOf = (bytes: number) => Math.round(bytes / MB);
const fileOf = (url: string | undefined) => (url ?? "").split(/[\\/]/).pop() || "?";

export function stallLine(entry: StallEntry, phase: string, heapDeltaMb: number, heapMb: number): string {
  let line = `[STALL ${Math.round(entry.duration)}ms ${entry.kind}] phase=${phase}`;
  if (entry.kind === "loaf") {
    const end = entry.startTime + entry.duration;
    const layout = entry.styleAndLayoutStart ? Math.round(end - entry.styleAndLayoutStart) : 0;
    const render = entry.renderStart ? Math.round(end - entry.renderStart) : 0;
    line += ` blocking=${Math.round(entry.blockingDuration ?? 0)}ms style+layout=${layout}ms render=${render}ms`;
  }
  line += ` heap\u0394=${heapDeltaMb >= 0 ? "+" : ""}${heapDeltaMb}MB (${heapMb}MB)`;
  if (heapDeltaMb < -50) line += " GC?";
  else if (heapDeltaMb > 100) line += " ALLOC-STORM?";
  const scripts = (entry.scripts ?? [])
    .filter((s) => s.duration >= SCRIPT_MIN_MS)
    .sort((a, b) => b.duration - a.duration)
    .slice(0, 3)
    .map((s) => `${s.name || "?"}@${fileOf(s.sourceFile)}:${s.charPosition}=${Math.round(s.duration)}ms`);
  return `${line} scripts: ${scripts.length > 0 ? scripts.join(" | ") : "(none \u2014 GC / GPU upload / IPC bridge)"}`;
}

export function createStallWatch(deps: StallWatchDeps) {
  const lines: string[] = [];
  let phase = "boot";
  let armed = false;
  let heap = 0;
  let previousHeap = 0;
  let unwritten = false;

  const timeOfDay = () => new Date(deps.wallClock()).toISOString().slice(11, 23);
  const keep = (text: string) => {
    lines.push(`${timeOfDay()} ${text}`);
    if (lines.length > STALL_LOG_SIZE) lines.shift();
    unwritten = true;
  };
  const log = (text: string) => { keep(text); deps.log(text); };

  function armStallWatch(): void {
    if (armed) return;
    armed = true;
    heap = previousHeap = deps.usedHeap();
    const ua = deps.userAgent().trim().split(/\s+/).pop() ?? "";
    log(`[INIT] stallWatch armed (threshold ${STALL_THRESHOLD_MS}ms) heap=${mbOf(heap)}MB ua=${ua}`);
    deps.setInterval(() => {
      previousHeap = heap;
      heap = deps.usedHeap();
    }, HEAP_SAMPLE_MS);
    deps.setInterval(() => log(`[HEAP] ${mbOf(heap)}MB phase=${phase}`), HEAP_LOG_MS);
    deps.setInterval(() => {
      if (!unwritten) return;
      unwritten = false;
      deps.writeReport(lines.join("\n")).catch(() => undefined);
    }, REPORT_MS);
    deps.observe((entry) => {
      if (entry.duration < STALL_THRESHOLD_MS) return;
      const now = deps.usedHeap() || heap;
      const text = stallLine(entry, phase, mbOf(now - previousHeap), mbOf(now));
      keep(text);
      deps.warn(text);
    });
  }

  function setStallPhase(name: string): void {
    phase = name;
    log(`[PHASE] ${name} heap=${mbOf(deps.usedHeap() || heap)}MB`);
  }

  function stallReport(): string {
    const text = [`=== stall report: ${lines.length} lines ===`, ...lines].join("\n");
    deps.log(text);
    return text;
  }

  return { armStallWatch, setStallPhase, stallReport };
}
