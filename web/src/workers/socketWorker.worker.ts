// The socket worker of a bot's protocol client: one WebSocket UDP proxy connection.
import { socketWorkerCore, type SocketWorkerIn } from "./socketWorkerCore";

interface WorkerScope {
  onmessage: ((event: MessageEvent<SocketWorkerIn>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const core = socketWorkerCore((m, t) => scope.postMessage(m, t ?? []), WebSocket, () => performance.now());
scope.onmessage = (event) => core.handle(event.data);
setInterval(() => core.checkKeepalive(), 100);
