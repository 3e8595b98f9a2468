// Diagnostic window: how regularly back-end events, a 4 ms timer and animation frames arrive
// while the page renders.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke, listen } from "../../ipc/transport";
import { DotsCanvas } from "./DotsCanvas";
import { appendLogLine, createGapMeter, formatGapLine, recordTick, resetMax, type GapMeter } from "./gapMeter";

const MEASURES = [
  { id: "ipc", name: "native emit/listen (real IPC bridge)", ignoreFrom: Infinity },
  { id: "interval", name: "setInterval(4ms)", ignoreFrom: Infinity },
  { id: "raf", name: "requestAnimationFrame", ignoreFrom: 1000 },
] as const;

type MeasureId = (typeof MEASURES)[number]["id"];
type Readings = Record<MeasureId, { gap: number; max: number; ticks: number }>;

function emptyReadings(): Readings {
  return { ipc: { gap: 0, max: 0, ticks: 0 }, interval: { gap: 0, max: 0, ticks: 0 }, raf: { gap: 0, max: 0, ticks: 0 } };
}

export default function IpcLatencyTest() {
  const meters = useRef<Record<MeasureId, GapMeter & { ticks: number }>>(
    Object.fromEntries(MEASURES.map((m) => [m.id, { ...createGapMeter(m.name, m.ignoreFrom), ticks: 0 }])) as Record<
      MeasureId,
      GapMeter & { ticks: number }
    >,
  );
  const [readings, setReadings] = useState<Readings>(emptyReadings);
  const [log, setLog] = useState<string[]>([]);
  const logView = useRef<HTMLPreElement>(null);

  const tick = useCallback((id: MeasureId, now: number) => {
    const meter = meters.current[id];
    meter.ticks++;
    const gap = recordTick(meter, now);
    if (gap !== null) setLog((lines) => appendLogLine(lines, formatGapLine(new Date(), meter.name, gap)));
  }, []);

  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let live = true;
    listen<number>("ipc-heartbeat", () => tick("ipc", performance.now()))
      .then((u) => (live ? (unlisten = u) : u()))
      .catch((err) => console.error("[IpcLatencyTest] listen failed:", err))
      .finally(() => {
        if (live) invoke("start_ipc_heartbeat").catch((err) => console.error("[IpcLatencyTest] start_ipc_heartbeat failed:", err));
      });

    const interval = setInterval(() => tick("interval", performance.now()), 4);
    let frame = requestAnimationFrame(function onFrame(now) {
      tick("raf", now);
      frame = requestAnimationFrame(onFrame);
    });
    const refresh = setInterval(() => {
      const m = meters.current;
      setReadings({
        ipc: { gap: m.ipc.gap, max: m.ipc.max, ticks: m.ipc.ticks },
        interval: { gap: m.interval.gap, max: m.interval.max, ticks: m.interval.ticks },
        raf: { gap: m.raf.gap, max: m.raf.max, ticks: m.raf.ticks },
      });
    }, 100);

    return () => {
      live = false;
      unlisten?.();
      clearInterval(interval);
      clearInterval(refresh);
      cancelAnimationFrame(frame);
    };
  }, [tick]);

  // Newest lines stay in sight.
  useEffect(() => {
    const view = logView.current;
    if (view) view.scrollTop = view.scrollHeight;
  }, [log]);

  const reset = () => {
    Object.values(meters.current).forEach(resetMax);
    setLog([]);
  };

  return (
    <div className="flex h-full flex-col gap-3 overflow-auto p-4 text-sm">
      <h1 className="text-glow text-xl font-bold text-cyan-300">IPC Latency Test</h1>
      <table className="w-full text-left">
        <thead className="text-xs text-gray-400">
          <tr>
            <th className="font-normal">Measure</th>
            <th className="font-normal">Gap</th>
            <th className="font-normal">Max</th>
          </tr>
        </thead>
        <tbody className="font-mono">
          {MEASURES.map((m) => {
            const r = readings[m.id];
            return (
              <tr key={m.id} data-measure={m.id} data-ticks={r.ticks} data-gap={r.gap.toFixed(1)} data-max={r.max.toFixed(1)}>
                <td className="pr-3 font-sans">{m.name}</td>
                <td className="pr-3">{r.gap.toFixed(1)} ms</td>
                <td className={r.max >= 30 ? "text-fuchsia-300" : "text-green-300"}>{r.max.toFixed(1)} ms</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <button type="button" className="btn-neon self-start" onClick={reset}>
        Reset MAX counters
      </button>
      <p className="text-xs text-gray-400">
        Reset, then drag with the left mouse button over the window for about 8 s and read the maximum. Reset again, repeat with
        the middle button, and compare.
      </p>
      <pre ref={logView} data-testid="gap-log" className="h-24 shrink-0 overflow-auto rounded bg-black/40 p-2 text-xs text-gray-300">
        {log.join("\n")}
      </pre>
      <DotsCanvas />
    </div>
  );
}
