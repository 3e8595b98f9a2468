// The spectator's battle summary card: who killed whom in the last fight, each line opening its
// full death report.
import { useState } from "react";
import type { DeathReport } from "../stores/damageRecords";
import { battleSummaryRows } from "./battleSummary";
import { DeathReportCard } from "./DeathReportCard";

export function BattleSummaryCard({ reports, onClose }: { reports: readonly DeathReport[]; onClose(): void }) {
  const [open, setOpen] = useState<DeathReport | null>(null);
  const rows = battleSummaryRows(reports);
  if (open) return <DeathReportCard report={open} onClose={() => setOpen(null)} />;
  return (
    <div data-testid="battle-summary" className="pointer-events-auto w-72 rounded border border-cyan-500/50 bg-black/85 p-2 text-xs text-gray-100">
      <div className="flex items-center justify-between">
        <b className="text-cyan-300">Battle Summary</b>
        <button type="button" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      {rows.map((row, i) => (
        <button type="button" key={`${row.report.time}-${i}`} className="flex w-full justify-between text-left hover:bg-white/10" onClick={() => setOpen(row.report)}>
          <span>
            <b>{row.killer}</b> killed <b>{row.victim}</b>
          </span>
          <span>{row.damage}</span>
        </button>
      ))}
    </div>
  );
}
