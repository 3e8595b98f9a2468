// The bot host: loads a local zone's files once, waits until the zone answers, starts bot
// workers of up to 6 bots each (every bot on its own loopback address), relays their bridge
// traffic, collects their status and log, answers inspections and stops everything cleanly.
import { invoke } from "../ipc/transport";
import { errorText } from "../lib/errorText";
import type { UdpInvoker } from "../net/nativeUdp";
import { relayFor, type HostRelay } from "../net/udpRelay";
import { botPreset } from "./presets";
import { loopbackFor, managerPasswordFromServerXml, preloadZone, waitForZoneReady, type PreloadedZone, type ZoneFileAccess, type ZoneProbe } from "./zoneFiles";

const TAG = "[BotHost]";
export const MAX_BOTS = 48;
export const BOTS_PER_WORKER = 6;
export const SEAT_STAGGER_MS = 1000;
const READY_TIMEOUT_MS = 30000;
const INSPECT_TIMEOUT_MS = 3000;
const STOP_GRACE_MS = 250;
const LOG_LINES = 200;

export interface TripleThreatOptions {
  mode?: string;
  scramble?: boolean;
  rounds?: number;
  botHosts?: boolean;
  authPassword?: string;
}

export interface LaunchRequest {
  addr: string;
  serverPath: string;
  preset: string;
  count?: number | null;
  sayThoughts: boolean;
  aliasPrefix?: string;
  arena?: string;
  loginHoldMs?: number;
  tripleThreat?: TripleThreatOptions;
}

export interface BotStatus {
  alias: string;
  connected: boolean;
  alive: boolean;
  ghost: boolean;
  vehicleTypeId: number;
  x: number;
  y: number;
  hp: number;
  team: number;
  brain: string;
  skill: string | null;
  defaultVehicle: boolean;
}

export type HostStatus = "idle" | "loading" | "starting" | "running" | "stopping";

export interface BotHostState {
  status: HostStatus;
  requested: number;
  bots: BotStatus[];
  workers: number;
  error: string | null;
  log: string[];
}

export interface BotSeat {
  alias: string;
  bindAddr: string;
  botIndex: number;
  globalSeat: number;
}

/** What the host needs of a bot worker. */
export interface BotWorker {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((e: MessageEvent) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
}

export interface BotHostDeps {
  invoke: UdpInvoker;
  createWorker: () => BotWorker;
  files?: ZoneFileAccess;
  probe?: ZoneProbe;
  zoneWaitMs?: number;
}

export interface BotHost {
  subscribe(listener: (state: BotHostState) => void): () => void;
  snapshot(): BotHostState;
  launch(request: LaunchRequest): Promise<void>;
  stop(): Promise<void>;
  inspect(alias: string): Promise<unknown>;
  connectedCount(): number;
}

interface WorkerEntry {
  worker: BotWorker;
  relay: HostRelay;
  aliases: string[];
  ready: boolean;
}

/** The seats of a launch: aliases from the prefix, loopback addresses, seat order. */
export function seatsFor(count: number, aliasPrefix?: string): BotSeat[] {
  const prefix = aliasPrefix?.trim() || "Bot";
  return Array.from({ length: count }, (_, i) => ({ alias: `${prefix}${i + 1}`, bindAddr: loopbackFor(i), botIndex: i % BOTS_PER_WORKER, globalSeat: i }));
}

export function launchCount(request: Pick<LaunchRequest, "count" | "preset">): number {
  const wanted = request.count || botPreset(request.preset)?.defaultCount || 1;
  return Math.min(MAX_BOTS, Math.max(1, Math.floor(wanted)));
}

function fileAccess(run: UdpInvoker): ZoneFileAccess {
  return {
    readFileBytes: async (path) => {
      const answer = await run("read_file_bytes", { path });
      return answer instanceof Uint8Array ? answer : new Uint8Array(answer as ArrayBuffer);
    },
    listDirectoryFiles: async (directory, extensionPrefix) => (await run("list_directory_files", { directory, extensionPrefix })) as string[],
  };
}

export function createBotHost(deps: BotHostDeps): BotHost {
  const listeners = new Set<(state: BotHostState) => void>();
  const statuses = new Map<string, BotStatus>();
  let state: Omit<BotHostState, "bots"> = { status: "idle", requested: 0, workers: 0, error: null, log: [] };
  let workers: WorkerEntry[] = [];
  let inspectSeq = 0;
  const inspections = new Map<number, (detail: unknown) => void>();

  const snapshot = (): BotHostState => ({ ...state, log: [...state.log], bots: [...statuses.values()] });

  const publish = (change: Partial<BotHostState> = {}) => {
    const { bots, ...rest } = change;
    if (bots) {
      statuses.clear();
      for (const b of bots) statuses.set(b.alias, b);
    }
    state = { ...state, ...rest };
    const current = snapshot();
    for (const listener of [...listeners]) {
      try {
        listener(current);
      } catch (err) {
        console.error(`${TAG} listener threw:`, err);
      }
    }
  };

  const log = (line: string, publishNow = true) => {
    state = { ...state, log: [...state.log, line].slice(-LOG_LINES) };
    if (publishNow) publish();
  };

  const crash = (entry: WorkerEntry, message: string) => {
    if (!workers.includes(entry)) return;
    workers = workers.filter((w) => w !== entry);
    for (const alias of entry.aliases) {
      const s = statuses.get(alias);
      if (s) statuses.set(alias, { ...s, connected: false, alive: false });
    }
    void entry.relay.stop();
    entry.worker.terminate();
    const error = `bot worker crashed (${entry.aliases.join(", ")}): ${message || "uncaught error in worker"}`;
    log(error, false);
    publish({ error, workers: workers.length });
  };

  const onWorkerMessage = (message: { t: string; [k: string]: unknown }) => {
    if (message.t === "status") {
      for (const bot of (message.bots as BotStatus[]) ?? []) statuses.set(bot.alias, bot);
      publish();
    } else if (message.t === "inspected") {
      inspections.get(message.seq as number)?.(message.detail ?? null);
    } else if (message.t === "log") {
      const text = String(message.text);
      log(text, false);
      publish(message.level === "error" ? { error: text } : {});
    }
  };

  const startWorker = (seats: BotSeat[], zone: PreloadedZone, request: LaunchRequest, count: number, addr: string) =>
    new Promise<void>((resolve, reject) => {
      const worker = deps.createWorker();
      const relay = relayFor(worker, deps.invoke, { onError: (command, err) => log(`bridge ${command} failed: ${errorText(err)}`) });
      const entry: WorkerEntry = { worker, relay, aliases: seats.map((s) => s.alias), ready: false };
      workers.push(entry);
      const timer = setTimeout(() => reject("bot worker did not report ready within 30s"), READY_TIMEOUT_MS);
      worker.onmessage = (e) => {
        if (relay.handleMessage(e.data)) return;
        const m = e.data as { t?: unknown };
        if (typeof m !== "object" || m === null || typeof m.t !== "string") return;
        if (m.t === "ready") {
          if (entry.ready) return;
          entry.ready = true;
          clearTimeout(timer);
          worker.postMessage({
            t: "start",
            spec: {
              addr,
              serverXmlPath: zone.serverXmlPath,
              preset: request.preset,
              bots: seats,
              staggerMs: SEAT_STAGGER_MS,
              loginHoldMs: request.loginHoldMs ?? 0,
              arena: request.arena ?? "",
              sayThoughts: request.sayThoughts,
              rosterSize: count,
              tripleThreat: request.tripleThreat ?? null,
              hostSeat: 0,
            },
          });
          resolve();
          return;
        }
        onWorkerMessage(m as { t: string });
      };
      worker.onerror = (e) => {
        const message = e?.message ?? "";
        if (!entry.ready) {
          clearTimeout(timer);
          reject(`bot worker failed to load: ${message || "worker error"}`);
        } else crash(entry, message);
      };
      // Every worker gets its own copy of the files: nothing is transferred away.
      worker.postMessage({ t: "init", files: zone.files, dirs: zone.dirs });
    });

  const stop = async () => {
    if (workers.length === 0) {
      publish({ status: "idle", workers: 0 });
      return;
    }
    publish({ status: "stopping" });
    const detached = workers;
    workers = [];
    await Promise.all(
      detached.map(async (entry) => {
        try {
          entry.worker.postMessage({ t: "stop" });
        } catch {
          // a worker that cannot take the message is terminated anyway
        }
        await new Promise((ok) => setTimeout(ok, STOP_GRACE_MS));
        await entry.relay.stop();
        entry.worker.terminate();
      }),
    );
    try {
      const closed = Number(await deps.invoke("udp_close_all"));
      if (closed > 0) log(`closed ${closed} leftover socket(s)`, false);
    } catch (err) {
      console.warn(`${TAG} udp_close_all failed:`, err);
    }
    publish({ status: "idle", requested: 0, workers: 0, bots: [] });
  };

  const launch = async (request: LaunchRequest) => {
    await stop();
    const count = launchCount(request);
    publish({ status: "loading", requested: count, error: null, bots: [], log: [] });
    let zone: PreloadedZone;
    try {
      zone = await preloadZone(request.serverPath, deps.files ?? fileAccess(deps.invoke));
    } catch (err) {
      const error = errorText(err);
      publish({ status: "idle", error });
      throw error;
    }
    log(`zone loaded: ${zone.files.length} files, ${(zone.bytes / (1024 * 1024)).toFixed(1)} MB`);
    const ready = await waitForZoneReady(request.addr, (line) => log(line), deps.zoneWaitMs ?? 45000, deps.probe);
    if (!ready) {
      const error = `Zone at ${request.addr} never answered — is it still starting?`;
      publish({ status: "idle", error });
      throw error;
    }
    const tt = request.tripleThreat;
    let effective = request;
    if (tt) {
      const xmlPassword = managerPasswordFromServerXml(zone.serverXml);
      if (xmlPassword && xmlPassword !== tt.authPassword) {
        effective = { ...request, tripleThreat: { ...tt, authPassword: xmlPassword } };
        log("host auth: using the manager password from server.xml (differs from the configured one)");
      }
    }
    const seats = seatsFor(count, request.aliasPrefix);
    publish({ status: "starting" });
    const groups: BotSeat[][] = [];
    for (let i = 0; i < seats.length; i += BOTS_PER_WORKER) groups.push(seats.slice(i, i + BOTS_PER_WORKER));
    try {
      await Promise.all(groups.map((group) => startWorker(group, zone, effective, count, request.addr)));
    } catch (err) {
      const error = errorText(err);
      publish({ error });
      await stop();
      publish({ error });
      throw error;
    }
    publish({ status: "running", workers: workers.length });
    log(`launched ${count} bot(s) across ${workers.length} worker(s) → ${request.addr}`);
  };

  const inspect = (alias: string): Promise<unknown> => {
    const entry = workers.find((w) => w.aliases.includes(alias));
    if (!entry) return Promise.resolve(null);
    const seq = ++inspectSeq;
    return new Promise((resolve) => {
      const done = (detail: unknown) => {
        clearTimeout(timer);
        inspections.delete(seq);
        resolve(detail);
      };
      const timer = setTimeout(() => done(null), INSPECT_TIMEOUT_MS);
      inspections.set(seq, done);
      try {
        entry.worker.postMessage({ t: "inspect", alias, seq });
      } catch {
        done(null);
      }
    });
  };

  return {
    subscribe(listener) {
      listeners.add(listener);
      try {
        listener(snapshot());
      } catch (err) {
        console.error(`${TAG} listener threw:`, err);
      }
      return () => listeners.delete(listener);
    },
    snapshot,
    launch,
    stop,
    inspect,
    connectedCount: () => [...statuses.values()].filter((b) => b.connected).length,
  };
}

let shared: BotHost | null = null;

/** The window's one bot host; bot workers come from `createWorker`. */
export function sharedBotHost(createWorker: () => BotWorker): BotHost {
  if (!shared) shared = createBotHost({ invoke: (cmd, args) => invoke(cmd, args), createWorker });
  return shared;
}
