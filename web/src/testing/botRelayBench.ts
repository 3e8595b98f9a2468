// The page side of the bot relay bench: one bench worker behind the window's relay and its
// shared 16 ms poll.
import { invoke } from "../ipc/transport";
import { relayFor } from "../net/udpRelay";

export function runBotRelayBench(addr: string, clients: number, seconds: number, batch: number): Promise<number> {
  const worker = new Worker(new URL("./botRelayBenchWorker.ts", import.meta.url), { type: "module" });
  const relay = relayFor(worker, (cmd, args) => invoke(cmd, args));
  return new Promise((resolve, reject) => {
    worker.onmessage = (e) => {
      if (relay.handleMessage(e.data)) return;
      const m = e.data as { t: string; rate?: number; error?: string };
      if (m.t !== "done") return;
      void relay.stop().finally(() => worker.terminate());
      if (m.error) reject(m.error);
      else resolve(m.rate ?? 0);
    };
    worker.postMessage({ addr, clients, seconds, batch });
  });
}
