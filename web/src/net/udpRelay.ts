// The bridge relay between a bot worker and the window that owns it. Workers cannot run
// commands, so inside a worker every bridge command becomes a "req" message; the window
// runs it, and one shared "udp_poll" per interval serves the sockets of all its workers,
// its answer split per worker and transferred as "push" messages.
import { errorText } from "../lib/errorText";
import { injectPollBlob, onUdpSocketsChanged, setUdpInvoker, UDP_BRIDGE_COMMANDS, UDP_POLL_INTERVAL_MS, type UdpInvoker } from "./nativeUdp";

export type RelayMessage =
  | { __udp: "req"; rpcId: number; cmd: string; args: unknown }
  | { __udp: "res"; rpcId: number; ok: true; result: unknown }
  | { __udp: "res"; rpcId: number; ok: false; error: string }
  | { __udp: "push"; blob: ArrayBuffer }
  | { __udp: "sockets"; ids: number[] };

export type PostFn = (message: RelayMessage, transfer?: Transferable[]) => void;

function relayMessage(message: unknown): RelayMessage | null {
  if (typeof message !== "object" || message === null || !("__udp" in message)) return null;
  return message as RelayMessage;
}

function bufferOf(value: unknown): ArrayBuffer | null {
  if (value instanceof ArrayBuffer) return value;
  if (value instanceof Uint8Array && value.byteOffset === 0 && value.byteLength === value.buffer.byteLength) {
    return value.buffer as ArrayBuffer;
  }
  return null;
}

/**
 * Installs the worker side: bridge commands go to the window as "req" messages, and the
 * open socket ids are reported as they change. Returns the filter for the worker's own
 * message handler: true when the message was the relay's.
 */
export function installWorkerUdpRelay(post: PostFn): (message: unknown) => boolean {
  const pending = new Map<number, { ok: (v: unknown) => void; fail: (e: unknown) => void }>();
  let nextRpcId = 1;
  let lastIds = "";
  onUdpSocketsChanged((ids) => {
    const joined = ids.join(",");
    if (joined === lastIds) return;
    lastIds = joined;
    post({ __udp: "sockets", ids });
  });
  const relayInvoker: UdpInvoker = (cmd, args) => {
    if (!UDP_BRIDGE_COMMANDS.includes(cmd)) return Promise.reject(`udp relay refused '${cmd}'`);
    const rpcId = nextRpcId++;
    return new Promise((ok, fail) => {
      pending.set(rpcId, { ok, fail });
      const buffer = bufferOf(args);
      post({ __udp: "req", rpcId, cmd, args }, buffer ? [buffer] : []);
    });
  };
  setUdpInvoker(relayInvoker, { pump: false });
  return (message) => {
    const m = relayMessage(message);
    if (!m) return false;
    if (m.__udp === "push") {
      injectPollBlob(m.blob);
      return true;
    }
    if (m.__udp !== "res") return false;
    const call = pending.get(m.rpcId);
    pending.delete(m.rpcId);
    if (call) {
      if (m.ok) call.ok(m.result);
      else call.fail(m.error ?? "udp relay error");
    }
    return true;
  };
}

/** What the window needs of a worker. */
export interface RelayWorker {
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

export interface HostRelay {
  /** Runs a relay message of this worker; false when the message is not the relay's. */
  handleMessage(message: unknown): boolean;
  sockets(): number[];
  stop(): Promise<void>;
}

export interface HostRelayOptions {
  onError?: (command: string, error: unknown) => void;
  pollIntervalMs?: number;
}

interface RelayEntry {
  worker: RelayWorker;
  ids: number[];
  onError: (command: string, error: unknown) => void;
}

interface PollGroup {
  entries: Set<RelayEntry>;
  timer: ReturnType<typeof setInterval> | null;
  inFlight: boolean;
  pollIntervalMs: number;
}

const groups = new Map<UdpInvoker, PollGroup>();

function groupFor(invoker: UdpInvoker, pollIntervalMs: number): PollGroup {
  let group = groups.get(invoker);
  if (!group) {
    group = { entries: new Set(), timer: null, inFlight: false, pollIntervalMs };
    groups.set(invoker, group);
  }
  return group;
}

function updateTimer(group: PollGroup, invoker: UdpInvoker): void {
  const wanted = [...group.entries].some((e) => e.ids.length > 0);
  if (wanted && group.timer === null) group.timer = setInterval(() => pollGroup(group, invoker), group.pollIntervalMs);
  if (!wanted && group.timer !== null) {
    clearInterval(group.timer);
    group.timer = null;
  }
}

function pollGroup(group: PollGroup, invoker: UdpInvoker): void {
  if (group.inFlight) return;
  const owners = [...group.entries].filter((e) => e.ids.length > 0);
  if (owners.length === 0) return;
  group.inFlight = true;
  invoker("udp_poll", { ids: owners.flatMap((e) => e.ids) })
    .then((answer) => {
      const bytes = answer instanceof ArrayBuffer ? new Uint8Array(answer) : answer instanceof Uint8Array ? answer : null;
      if (bytes && bytes.length > 0) splitPollAnswer(bytes, owners);
    })
    .catch((err) => owners[0].onError("udp_poll", err))
    .finally(() => {
      group.inFlight = false;
    });
}

/** Sends each worker the records of its own sockets; records of unowned ids are dropped. */
function splitPollAnswer(bytes: Uint8Array, owners: RelayEntry[]): void {
  const ownerOf = new Map<number, RelayEntry>();
  for (const entry of owners) for (const id of entry.ids) ownerOf.set(id, entry);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts = new Map<RelayEntry, Uint8Array[]>();
  let mixed = false;
  let at = 0;
  while (bytes.length - at >= 5) {
    const kind = bytes[at];
    const head = kind === 0 ? 17 : kind === 1 ? 9 : -1;
    if (head < 0 || bytes.length - at < head) break;
    const id = view.getUint32(at + 1, true);
    const length = view.getUint32(at + head - 4, true);
    if (bytes.length - at - head < length) break;
    const record = bytes.subarray(at, at + head + length);
    at += head + length;
    const owner = ownerOf.get(id);
    if (!owner) {
      mixed = true;
      continue;
    }
    const list = parts.get(owner) ?? [];
    list.push(record);
    parts.set(owner, list);
  }
  if (!mixed && at === bytes.length && parts.size === 1) {
    const [owner] = parts.keys();
    const whole =
      bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? (bytes.buffer as ArrayBuffer) : bytes.slice().buffer;
    owner.worker.postMessage({ __udp: "push", blob: whole }, [whole]);
    return;
  }
  for (const [owner, records] of parts) {
    const blob = new Uint8Array(records.reduce((n, r) => n + r.length, 0));
    let o = 0;
    for (const r of records) {
      blob.set(r, o);
      o += r.length;
    }
    owner.worker.postMessage({ __udp: "push", blob: blob.buffer }, [blob.buffer]);
  }
}

/** The window side of one worker's relay; workers of one invoker share one poll group. */
export function relayFor(worker: RelayWorker, invoker: UdpInvoker, options: HostRelayOptions = {}): HostRelay {
  const group = groupFor(invoker, options.pollIntervalMs ?? UDP_POLL_INTERVAL_MS);
  const entry: RelayEntry = { worker, ids: [], onError: options.onError ?? (() => {}) };
  group.entries.add(entry);
  let stopped = false;

  const answer = (rpcId: number, outcome: { ok: true; result: unknown } | { ok: false; error: string }) => {
    if (stopped) return;
    const buffer = outcome.ok ? bufferOf(outcome.result) : null;
    worker.postMessage({ __udp: "res", rpcId, ...outcome }, buffer ? [buffer] : []);
  };

  return {
    handleMessage(message) {
      const m = relayMessage(message);
      if (!m) return false;
      if (m.__udp === "sockets") {
        if (!stopped) {
          entry.ids = [...m.ids];
          updateTimer(group, invoker);
        }
        return true;
      }
      if (m.__udp !== "req") return false;
      if (!UDP_BRIDGE_COMMANDS.includes(m.cmd)) {
        answer(m.rpcId, { ok: false, error: `refused '${m.cmd}'` });
        return true;
      }
      invoker(m.cmd, m.args as Record<string, unknown> | ArrayBuffer | Uint8Array | undefined).then(
        (result) => answer(m.rpcId, { ok: true, result }),
        (error) => {
          entry.onError(m.cmd, error);
          answer(m.rpcId, { ok: false, error: errorText(error) });
        },
      );
      return true;
    },
    sockets: () => [...entry.ids],
    async stop() {
      if (stopped) return;
      stopped = true;
      const held = entry.ids;
      entry.ids = [];
      group.entries.delete(entry);
      updateTimer(group, invoker);
      if (group.entries.size === 0 && groups.get(invoker) === group) groups.delete(invoker);
      await Promise.all(
        held.map((id) => invoker("udp_close", { id }).catch((err) => entry.onError("udp_close", err))),
      );
    },
  };
}
