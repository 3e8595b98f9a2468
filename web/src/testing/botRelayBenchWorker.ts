// Bench worker: bot sockets behind the worker relay, each sending batches to an echo peer and
// waiting for the echoes, as bot clients in a bot worker would.
import { NativeUdpSocket } from "../net/nativeUdp";
import { installWorkerUdpRelay } from "../net/udpRelay";

interface WorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const relayMessage = installWorkerUdpRelay((m, transfer) => scope.postMessage(m, transfer ?? []));

async function run(addr: string, clients: number, seconds: number, batch: number): Promise<number> {
  let back = 0;
  let wake: (() => void) | null = null;
  const handlers = {
    onMessage: () => {
      back++;
      wake?.();
    },
    onClose: () => {},
    onError: () => {},
  };
  const sockets = await Promise.all(Array.from({ length: clients }, (_, i) => NativeUdpSocket.open(addr, `127.0.0.${2 + i}`, handlers)));
  const payload = new Uint8Array(64).fill(7);
  let done = 0;
  const end = performance.now() + seconds * 1000;
  while (performance.now() < end) {
    back = 0;
    const want = clients * batch;
    for (const socket of sockets) for (let i = 0; i < batch; i++) socket.send(payload);
    const deadline = performance.now() + 1000;
    // A lost datagram ends the round at its deadline rather than stalling the run.
    while (back < want && performance.now() < deadline) await new Promise<void>((ok) => ((wake = ok), setTimeout(ok, 50)));
    done += back;
  }
  sockets.forEach((s) => s.close());
  return done / seconds;
}

scope.onmessage = (event) => {
  if (relayMessage(event.data)) return;
  const m = event.data as { addr: string; clients: number; seconds: number; batch: number };
  run(m.addr, m.clients, m.seconds, m.batch).then(
    (rate) => scope.postMessage({ t: "done", rate }),
    (err) => scope.postMessage({ t: "done", error: String(err) }),
  );
};
