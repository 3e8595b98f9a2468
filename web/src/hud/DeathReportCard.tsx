// The death report card: who killed the player, the damage taken by type and source, healing
// and the net; it closes itself after 10 s or with "×".
import { useEffect, useState } from "react";
import type { DeathReport } from "../stores/damageRecords";
import { damageTypeBar, DEATH_REPORT_SHOWN_MS, formatDamageAmount, netDamageText, reportHeadline, reportTypeTotals, TIMELINE_HEIGHT_PX, TIMELINE_WIDTH_PX, timelineBars } from "./deathReport";

export function DeathReportCard({ report, onClose }: { report: DeathReport; onClose(): void }) {
  const [open, setOpen] = useState<number | null>(null);
  useEffect(() => {
    const timer = setTimeout(onClose, DEATH_REPORT_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [report, onClose]);
  const head = reportHeadline(report);
  const bar = damageTypeBar(reportTypeTotals(report));
  return (
    <div data-testid="death-report" className="pointer-events-auto w-72 rounded border border-red-500/50 bg-black/85 p-2 text-xs text-gray-100">
      <div className="flex items-center justify-between">
        <span>
          <b className="text-red-400">DMG</b> {head.damage} · {head.energy} by <b>{head.by}</b> {head.others}
        </span>
        <button type="button" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      {bar.length > 0 && (
        <div className="mt-1 flex h-2 w-full overflow-hidden rounded">
          {bar.map((p) => (
            <div key={p.name} title={`${p.name} ${p.percent}%`} style={{ width: `${p.percent}%`, background: p.colour }} />
          ))}
        </div>
      )}
      <div className="mt-1 text-gray-400">{Math.round(report.windowMs / 1000)}s Timeline</div>
      {report.timeline && (
        <div data-testid="death-timeline" className="flex items-end bg-white/5" style={{ width: TIMELINE_WIDTH_PX, height: TIMELINE_HEIGHT_PX }}>
          {timelineBars(report.timeline).map((h, i) => (
            <div key={i} className="bg-red-500/80" style={{ flex: 1, height: h }} />
          ))}
        </div>
      )}
      {report.sources.map((s, i) => (
        <div key={s.sourceIdx} className="cursor-pointer" onClick={() => setOpen(open === i ? null : i)}>
          <div className="flex justify-between">
            <span>{s.sourceName}</span>
            <span>{formatDamageAmount(s.healthDamage + s.energyDamage)}</span>
          </div>
          {open === i &&
            Object.entries(s.weapons).map(([name, w]) => (
              <div key={name} className="flex justify-between pl-2 text-gray-400">
                <span>
                  {name} ×{w.hits}
                </span>
                <span>{formatDamageAmount(w.damage)}</span>
              </div>
            ))}
        </div>
      ))}
      {report.totalHealed > 0 && <div style={{ color: "#34d399" }}>Healing +{formatDamageAmount(report.totalHealed)}</div>}
      <div className="text-gray-300">{netDamageText(report)}</div>
    </div>
  );
}
