// The local zone server panel: its folder, start and stop, and its log.
import { useEffect, useState } from "react";
import { useLocalServerStore } from "../../stores/useLocalServerStore";

export default function LocalServerView() {
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const serverPathValid = useLocalServerStore((s) => s.serverPathValid);
  const serverPathExists = useLocalServerStore((s) => s.serverPathExists);
  const serverStatus = useLocalServerStore((s) => s.serverStatus);
  const serverPid = useLocalServerStore((s) => s.serverPid);
  const serverError = useLocalServerStore((s) => s.serverError);
  const serverLogs = useLocalServerStore((s) => s.serverLogs);
  const [pathText, setPathText] = useState(serverPath);

  useEffect(() => useLocalServerStore.getState().initEventListeners(), []);
  useEffect(() => {
    // a stored folder that no longer validates is cleared
    const store = useLocalServerStore.getState();
    if (store.serverPath) {
      void store.setServerPath(store.serverPath).then(() => {
        const s = useLocalServerStore.getState();
        if (!s.serverPathValid) {
          void s.setServerPath("");
          setPathText("");
        }
      });
    }
    void store.checkRuntime();
  }, []);

  const busy = serverStatus === "starting" || serverStatus === "stopping";
  const running = serverStatus === "running";

  return (
    <div className="flex h-full flex-col gap-3 p-4 text-gray-100" data-testid="local-server">
      <h2 className="text-glow text-xl font-bold text-cyan-300">Local Server</h2>
      <div className="flex gap-2">
        <input
          className="input-neon flex-1"
          placeholder="Server folder"
          aria-label="Server folder"
          value={pathText}
          onChange={(e) => setPathText(e.target.value)}
        />
        <button type="button" className="btn-neon" onClick={() => void useLocalServerStore.getState().setServerPath(pathText.trim())}>
          Use Folder
        </button>
      </div>
      <p className="text-sm">
        {!serverPath
          ? "No server folder set"
          : serverPathValid
            ? "Server folder is valid"
            : serverPathExists
              ? "Not a server folder"
              : "Folder not found"}
      </p>
      <div className="flex items-center gap-2">
        <span data-testid="server-status">{serverStatus}</span>
        {serverPid !== null ? <span className="text-sm text-gray-400">PID {serverPid}</span> : null}
        <button
          type="button"
          className="btn-neon"
          disabled={busy || running || !serverPath}
          onClick={() => void useLocalServerStore.getState().startServer()}
        >
          Start Server
        </button>
        <button type="button" className="btn-neon-magenta" disabled={busy || !running} onClick={() => void useLocalServerStore.getState().stopServer()}>
          Stop Server
        </button>
        <button type="button" className="btn-neon" onClick={() => useLocalServerStore.getState().clearLogs()}>
          Clear Log
        </button>
      </div>
      {serverError ? <p className="text-sm text-red-400">{serverError}</p> : null}
      <pre className="card-neon flex-1 overflow-auto p-2 text-xs" data-testid="server-log">
        {serverLogs.join("\n")}
      </pre>
    </div>
  );
}
