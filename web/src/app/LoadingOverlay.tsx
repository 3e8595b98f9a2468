import { Check, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { overallPercent, phaseStatus } from "../stores/loadingStore";
import { useLoadingStore } from "../stores/useLoadingStore";

function useElapsedSeconds(running: boolean, startTime: number | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 100);
    return () => clearInterval(timer);
  }, [running]);
  return running && startTime !== null ? Math.max(0, (now - startTime) / 1000) : 0;
}

export function LoadingOverlay() {
  const state = useLoadingStore();
  const elapsed = useElapsedSeconds(state.isLoading, state.startTime);
  if (!state.isLoading) return null;
  const overall = state.overallProgress;
  const phase = state.phaseProgress;
  return (
    <div className="card-neon fixed top-4 right-4 z-[1000] w-80 p-4 text-sm" role="status" aria-live="polite">
      <div className="mb-2 font-semibold text-cyan-300">{state.message || "Loading..."}</div>
      {overall && overall.totalPhases >= 2 && (
        <div className="mb-3">
          <div className="flex justify-between text-xs text-gray-400">
            <span>Overall Progress</span>
            <span>
              Step {overall.currentPhase + 1} of {overall.totalPhases}
            </span>
          </div>
          <div className="mt-1 h-2 overflow-hidden rounded bg-white/10">
            <div className="h-full bg-cyan-400 transition-all" style={{ width: `${overallPercent(state)}%` }} />
          </div>
          <ul className="mt-2 space-y-1">
            {overall.phases.map((label, i) => {
              const status = phaseStatus(i, overall.currentPhase);
              return (
                <li key={i} className={status === "pending" ? "text-gray-500" : status === "done" ? "text-green-400" : "text-cyan-200"}>
                  <span className="mr-2 inline-flex w-4 justify-center">
                    {status === "done" ? <Check size={14} /> : status === "current" ? <Loader2 size={14} className="animate-spin" /> : "•"}
                  </span>
                  {label}
                </li>
              );
            })}
          </ul>
        </div>
      )}
      {phase && phase.total > 0 ? (
        <div className="mb-2">
          <div className="flex justify-between text-xs text-gray-400">
            <span>{phase.label}</span>
            <span>
              {phase.current} / {phase.total}
            </span>
          </div>
          <div className="mt-1 h-1.5 overflow-hidden rounded bg-white/10">
            <div
              className="h-full bg-fuchsia-400 transition-all"
              style={{ width: `${Math.min(100, (phase.current / phase.total) * 100)}%` }}
            />
          </div>
        </div>
      ) : (
        <Loader2 size={18} className="mb-2 animate-spin text-cyan-300" />
      )}
      <div className="text-xs text-gray-400">
        <span className="font-mono text-gray-200">{elapsed.toFixed(1)}s</span> Elapsed time
      </div>
    </div>
  );
}
