// The server's status pill, start, stop, unstick and game-client launch, and its log.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errorText";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { statusPill, UNSTUCK_SHOWN_MS } from "./localServerRules";

const store = () => useLocalServerStore.getState();

const PILL_COLOURS: Record<string, string> = {
  running: "border-green-400 text-green-300",
  starting: "border-yellow-400 text-yellow-300",
  stopping: "border-yellow-400 text-yellow-300",
  error: "border-red-400 text-red-300",
  stopped: "border-gray-500 text-gray-300",
};

function UnstickButton() {
  const [state, setState] = useState<"idle" | "busy" | "done">("idle");
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (state !== "done") return;
    const timer = setTimeout(() => setState("idle"), UNSTUCK_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [state]);
  const unstick = async () => {
    setState("busy");
    setError(null);
    try {
      await store().unstickServer();
      setState("done");
    } catch (err) {
      setError(`Unstick failed: ${errorText(err)}`);
      setState("idle");
    }
  };
  return (
    <>
      <button type="button" className="btn-neon text-sm" disabled={state === "busy"} onClick={() => void unstick()}>
        {state === "busy" ? "Unsticking…" : state === "done" ? "Unstuck ✓" : "Unstick"}
      </button>
      {error && <span className="text-sm text-red-400">{error}</span>}
    </>
  );
}

export function ServerControls() {
  const status = useLocalServerStore((s) => s.serverStatus);
  const pid = useLocalServerStore((s) => s.serverPid);
  const runtime = useLocalServerStore((s) => s.runtimeStatus);
  const port = useLocalServerStore((s) => s.serverConfig?.bind_port);
  const error = useLocalServerStore((s) => s.serverError);
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const installPath = useLocalServerStore((s) => s.morvaskInstallPath);
  const pill = statusPill(status, pid, runtime, port);
  return (
    <section className="card-neon flex flex-col gap-2 p-3" data-testid="server-controls">
      <div className="flex flex-wrap items-center gap-2">
        <span className={`rounded-full border px-2 text-sm ${PILL_COLOURS[status]}`} data-testid="server-status">
          {pill.label}
        </span>
        <span className="text-xs text-gray-400">{pill.detail}</span>
        {(status === "stopped" || status === "error") && (
          <button type="button" className="btn-neon text-sm" disabled={!serverPath} onClick={() => void store().startServer()}>
            ▸ Start server
          </button>
        )}
        {status === "running" && (
          <button type="button" className="btn-neon-magenta text-sm" onClick={() => void store().stopServer()}>
            Stop
          </button>
        )}
        <UnstickButton />
        <button type="button" className="btn-neon text-sm" disabled={!installPath} onClick={() => void store().launchMorvask()}>
          Launch Morvask
        </button>
      </div>
      {error && <p className="text-sm text-red-400">{error}</p>}
      {!serverPath && <p className="text-sm text-yellow-300">Server path not configured — complete setup first.</p>}
      {runtime?.runtime_mode === "none" && (
        <p className="text-sm text-yellow-300">No .NET runtime detected — it downloads automatically on the first start (watch the log).</p>
      )}
    </section>
  );
}

export function ServerLog() {
  const lines = useLocalServerStore((s) => s.serverLogs);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [lines]);
  return (
    <section className="card-neon flex min-h-0 flex-col gap-1 p-3">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold text-cyan-300">Server Log</h3>
        <button type="button" className="btn-neon text-xs" onClick={() => store().clearLogs()}>
          Clear
        </button>
      </div>
      <div ref={box} className="max-h-64 overflow-auto font-mono text-xs" data-testid="server-log">
        {lines.length === 0 ? (
          <div className="text-gray-500">No output yet.</div>
        ) : (
          lines.map((line, i) => (
            <div key={i} className={line.includes("[ERR]") ? "text-red-400" : "text-gray-200"} data-error={line.includes("[ERR]") || undefined}>
              {line}
            </div>
          ))
        )}
      </div>
    </section>
  );
}
