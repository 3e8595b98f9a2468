// Diagnostics of memory growth: named counters (a count, or a count and bytes) sampled every 10 s
// beside the page's used heap, with a warning naming what grew when the heap climbs fast.

export type HeapCounterValue = number | { count: number; bytes: number };

export const HEAP_SAMPLE_MS = 10000;
export const HEAP_RING_SIZE = 90;
export const HEAP_WINDOW_MS = 60000;
const MIB = 1024 * 1024;
const GROWTH_WARN_BYTES = 150 * MIB;
const HIGH_WATER_BYTES = 2048 * MIB;
const LIST_MAX = 6;

interface CounterReading {
  count: number;
  bytes: number | null;
}

interface HeapSample {
  at: number;
  used: number;
  counters: Map<string, CounterReading>;
}

export interface HeapMonitorDeps {
  now(): number;
  /** Used heap bytes; 0 when the platform does not report it. */
  usedHeap(): number;
  setInterval(fn: () => void, ms: number): unknown;
  warn(text: string): void;
  log(text: string): void;
  table(rows: unknown): void;
  /** Defines the console function that prints the audit. */
  defineAudit(fn: () => void): void;
}

const mb = (bytes: number) => Math.round(bytes / MIB);
const mb1 = (bytes: number) => (bytes / MIB).toFixed(1);

function readCounter(fn: () => HeapCounterValue): CounterReading {
  try {
    const v = fn();
    return typeof v === "number" ? { count: v, bytes: null } : { count: v.count, bytes: v.bytes };
  } catch {
    return { count: -1, bytes: null };
  }
}

/** "name +dc[ +dbMB] (=count[/sizeMB])" for each counter that grew, largest byte growth first. */
export function growingCounters(previous: HeapSample | undefined, current: HeapSample): string {
  const grown: { name: string; dc: number; db: number; now: CounterReading }[] = [];
  for (const [name, now] of current.counters) {
    const before = previous?.counters.get(name);
    if (!before) continue;
    const dc = now.count - before.count;
    const db = (now.bytes ?? 0) - (before.bytes ?? 0);
    if (dc > 0 || db > 0) grown.push({ name, dc, db, now });
  }
  if (grown.length === 0) return "none of the registered counters";
  grown.sort((a, b) => b.db - a.db || b.dc - a.dc);
  return grown
    .slice(0, LIST_MAX)
    .map((g) => {
      const bytes = g.db > 0 ? ` +${mb1(g.db)}MB` : "";
      const size = g.now.bytes !== null ? `/${mb1(g.now.bytes)}MB` : "";
      return `${g.name} +${g.dc}${bytes} (=${g.now.count}${size})`;
    })
    .join(", ");
}

export function createHeapMonitor(deps: HeapMonitorDeps) {
  const counters = new Map<string, () => HeapCounterValue>();
  const ring: HeapSample[] = [];
  let started = false;
  let lastWarning = -Infinity;

  function sample(): void {
    const at = deps.now();
    const current: HeapSample = { at, used: deps.usedHeap() || 0, counters: new Map() };
    for (const [name, fn] of counters) current.counters.set(name, readCounter(fn));
    const previous = ring.at(-1);
    let base: HeapSample | undefined;
    for (const s of ring) if (at - s.at >= HEAP_WINDOW_MS) base = s;
    base ??= ring[0];
    ring.push(current);
    if (ring.length > HEAP_RING_SIZE) ring.shift();
    if (current.used <= 0 || !base) return;
    const growth = current.used - base.used;
    const highAndQuiet = current.used > HIGH_WATER_BYTES && at - lastWarning >= HEAP_WINDOW_MS;
    if (growth <= GROWTH_WARN_BYTES && !highAndQuiet) return;
    lastWarning = at;
    deps.warn(`[HEAP] used=${mb(current.used)}MB Δ60s=+${mb(growth)}MB | growing: ${growingCounters(previous, current)}`);
  }

  function audit(): void {
    const newest = ring.at(-1);
    const minutes = ring.length > 1 ? Math.round((newest!.at - ring[0].at) / 60000) : 0;
    deps.log(`[HEAP] used=${mb(deps.usedHeap() || 0)}MB, ring=${ring.length} samples over ${minutes}min`);
    const rows: Record<string, { count: number; MB: string | null }> = {};
    for (const [name, fn] of counters) {
      const r = readCounter(fn);
      rows[name] = { count: r.count, MB: r.bytes === null ? null : mb1(r.bytes) };
    }
    deps.table(rows);
  }

  return {
    registerHeapCounter(name: string, fn: () => HeapCounterValue): void {
      counters.set(name, fn);
      if (started) return;
      started = true;
      deps.setInterval(sample, HEAP_SAMPLE_MS);
      deps.defineAudit(audit);
    },
    unregisterHeapCounter(name: string): void {
      counters.delete(name);
    },
    /** One sampler tick (the interval calls it). */
    sample,
  };
}

const pageMonitor = createHeapMonitor({
  now: () => Date.now(),
  usedHeap: () => (performance as unknown as { memory?: { usedJSHeapSize?: number } }).memory?.usedJSHeapSize ?? 0,
  setInterval: (fn, ms) => setInterval(fn, ms),
  warn: (t) => console.warn(t),
  log: (t) => console.log(t),
  table: (rows) => console.table(rows),
  defineAudit: (fn) => Object.assign(globalThis, { __heapAudit: fn }),
});

export const registerHeapCounter = pageMonitor.registerHeapCounter;
export const unregisterHeapCounter = pageMonitor.unregisterHeapCounter;
