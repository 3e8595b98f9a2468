// A bot worker: the bridge relay is installed first, then the host's messages are answered by
// the worker runtime over the in-memory copy of the zone's files; each seat gets a bot body with
// its own protocol client.
import { installWorkerUdpRelay } from "../net/udpRelay";
import { BrowserClient } from "../net/browserClient";
import { mulberry32 } from "../game/random";
import { createBotBody } from "./botBody";
import { presetBrainFactory } from "./brain/brainFactory";
import { createProcessShim, createWorkerRuntime, type WorkerTimers } from "./workerRuntime";
import { classList } from "../game/botBuilds";
import { createMemoryFs } from "./workerFiles";
import { loadBotZone } from "./workerZone";

interface WorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const relayMessage = installWorkerUdpRelay((m, transfer) => scope.postMessage(m, transfer ?? []));

const timers: WorkerTimers = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
  now: () => performance.now(),
};

const runtime = createWorkerRuntime({
  post: (message) => scope.postMessage(message),
  files: createMemoryFs(),
  timers,
  createBot: (config, context) =>
    createBotBody(config, { ...context, client: new BrowserClient(), random: mulberry32(config.globalSeat, 1), brainFactory: presetBrainFactory }),
  classNames: (files, serverXmlPath) => classList(loadBotZone(files, serverXmlPath)).names,
});

const globals = globalThis as Record<string, unknown>;
globals.process ??= createProcessShim((level, text) => scope.postMessage({ t: "log", level, text }), () => performance.now());
globals.setImmediate ??= (run: (...args: unknown[]) => void, ...args: unknown[]) => setTimeout(run, 0, ...args);

scope.onmessage = (event) => {
  if (relayMessage(event.data)) return;
  runtime.handle(event.data);
};
