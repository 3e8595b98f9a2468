// A bot worker: the bridge relay is installed first, then the host's messages (init, start,
// inspect, stop) are answered. The bots' bodies join here; until then a start runs no bot and
// says so in the host's log.
import { installWorkerUdpRelay } from "../net/udpRelay";

interface WorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const relayMessage = installWorkerUdpRelay((m, transfer) => scope.postMessage(m, transfer ?? []));
const files = new Map<string, Uint8Array>();

scope.onmessage = (event) => {
  if (relayMessage(event.data)) return;
  const message = event.data as { t?: string; files?: [string, Uint8Array][]; alias?: string; seq?: number };
  switch (message.t) {
    case "init":
      files.clear();
      for (const [path, bytes] of message.files ?? []) files.set(path.replace(/\\/g, "/").toLowerCase(), bytes);
      scope.postMessage({ t: "ready" });
      break;
    case "start":
      scope.postMessage({ t: "log", level: "error", text: "bot bodies are not part of this build — no bot started" });
      scope.postMessage({ t: "started", count: 0 });
      break;
    case "inspect":
      scope.postMessage({ t: "inspected", alias: message.alias, seq: message.seq, detail: null });
      break;
    case "stop":
      scope.postMessage({ t: "stopped" });
      break;
  }
};
