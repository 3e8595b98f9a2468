// Figures of the death report card: amounts, the damage-type bar and the timeline.
import type { DamageRecord, DeathReport } from "../stores/damageRecords";

export const DAMAGE_TYPES = [
  { name: "Kinetic", colour: "#f59e0b" },
  { name: "Explosive", colour: "#f43f5e" },
  { name: "Electronic", colour: "#eab308" },
  { name: "Psionic", colour: "#a855f7" },
  { name: "Bypass", colour: "#f97316" },
  { name: "Energy", colour: "#10b981" },
] as const;

export const DEATH_REPORT_DELAY_MS = 1000;
export const DEATH_REPORT_SHOWN_MS = 10000;
const TIMELINE_BUCKET_MS = 500;

/** Whole amounts below 10000; thousands with one decimal and "k" from there ("12.3k"). */
export function formatDamageAmount(n: number): string {
  if (Math.abs(n) >= 10000) return `${(n / 1000).toFixed(1)}k`;
  return String(Math.round(n));
}

/** The damage-type bar's parts with whole percentages; none unless at least two types took damage. */
export function damageTypeBar(perType: readonly number[]): { name: string; colour: string; percent: number }[] {
  const total = perType.reduce((a, b) => a + Math.max(0, b), 0);
  const parts = DAMAGE_TYPES.map((t, i) => ({ ...t, amount: Math.max(0, perType[i] ?? 0) })).filter((t) => t.amount > 0);
  if (parts.length < 2 || total <= 0) return [];
  return parts.map((t) => ({ name: t.name, colour: t.colour, percent: Math.round((t.amount / total) * 100) }));
}

/** Per-type totals over every source of the report. */
export function reportTypeTotals(report: DeathReport): number[] {
  const out = [0, 0, 0, 0, 0, 0];
  for (const s of report.sources) s.perType.forEach((v, i) => (out[i] += v));
  return out;
}

/** Damage taken per 500 ms over the report's window, oldest bucket first. */
export function damageTimeline(records: readonly DamageRecord[], victimIdx: number, endMs: number, windowMs: number): number[] {
  const buckets = new Array<number>(Math.ceil(windowMs / TIMELINE_BUCKET_MS)).fill(0);
  const start = endMs - windowMs;
  for (const r of records) {
    if (r.targetIdx !== victimIdx || r.amount <= 0 || r.timestamp < start || r.timestamp > endMs) continue;
    const i = Math.min(buckets.length - 1, Math.floor((r.timestamp - start) / TIMELINE_BUCKET_MS));
    buckets[i] += r.amount;
  }
  return buckets;
}

export const TIMELINE_WIDTH_PX = 260;
export const TIMELINE_HEIGHT_PX = 32;

/** Bar heights of the timeline chart, the largest bucket at full height. */
export function timelineBars(buckets: readonly number[], heightPx = TIMELINE_HEIGHT_PX): number[] {
  const top = Math.max(0, ...buckets);
  return buckets.map((b) => (top > 0 ? Math.round((Math.max(0, b) / top) * heightPx) : 0));
}

export function reportHeadline(report: DeathReport): { damage: string; energy: string; by: string; others: string } {
  const health = report.sources.reduce((a, s) => a + s.healthDamage, 0);
  const energy = report.sources.reduce((a, s) => a + s.energyDamage, 0);
  const others = report.sources.filter((s) => s.sourceName !== report.killer.name).length;
  return {
    damage: formatDamageAmount(health),
    energy: `${formatDamageAmount(energy)}e`,
    by: report.killer.name,
    others: others > 0 ? `+${others}` : "",
  };
}

export const netDamageText = (report: DeathReport) => `Net: ${formatDamageAmount(report.totalTaken - report.totalHealed)}`;
