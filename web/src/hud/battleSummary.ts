// The spectator's battle summary: the death reports of the 15 s before the newest one.
import type { DeathReport } from "../stores/damageRecords";
import { formatDamageAmount } from "./deathReport";

export const BATTLE_SUMMARY_SPAN_MS = 15000;

export interface BattleSummaryRow {
  report: DeathReport;
  killer: string;
  victim: string;
  damage: string;
}

/** Newest first; reports older than 15 s before the newest are left out. */
export function battleSummaryRows(reports: readonly DeathReport[]): BattleSummaryRow[] {
  if (reports.length === 0) return [];
  const newest = Math.max(...reports.map((r) => r.time));
  return reports
    .filter((r) => r.time >= newest - BATTLE_SUMMARY_SPAN_MS)
    .sort((a, b) => b.time - a.time)
    .map((report) => ({ report, killer: report.killer.name, victim: report.victim.name, damage: formatDamageAmount(report.totalTaken) }));
}
