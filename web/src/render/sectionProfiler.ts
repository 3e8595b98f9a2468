// Per-section timing of the frame step: totals per 2 s window and a report of hanging sections.
export const SECTION_HANG_MS = 200;

export interface SectionProfiler {
  now: () => number;
  totals: Map<string, number>;
  current: string;
  started: number;
  last: string;
}

export function createSectionProfiler(now: () => number): SectionProfiler {
  return { now, totals: new Map(), current: "", started: 0, last: "" };
}

export function beginSection(p: SectionProfiler, name: string): void {
  endSection(p);
  p.current = name;
  p.last = name;
  p.started = p.now();
}

export function endSection(p: SectionProfiler): void {
  if (p.current === "") return;
  const took = p.now() - p.started;
  p.totals.set(p.current, (p.totals.get(p.current) ?? 0) + took);
  if (took > SECTION_HANG_MS) console.warn("[SECTION HANG]", p.current, Math.round(took), "ms");
  p.current = "";
}

/** The slowest sections of the window, "name ms" joined, then a fresh window. */
export function takeSlowest(p: SectionProfiler, count = 3): string {
  const list = [...p.totals].sort((a, b) => b[1] - a[1]).slice(0, count);
  p.totals.clear();
  return list.map(([n, ms]) => `${n} ${ms.toFixed(1)}`).join(", ");
}
