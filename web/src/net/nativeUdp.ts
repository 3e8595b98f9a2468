// Datagram sockets over the back end's UDP bridge: a registry of open sockets per script
// context, sends merged per microtask into one "udp_send" body, and a 16 ms "udp_poll" pump
// whose answer is decoded and handed to each socket.
import { invoke } from "../ipc/transport";

export const NATIVE_UDP_PROXY = "native-udp";
export const UDP_POLL_INTERVAL_MS = 16;

/** The seven bridge commands; nothing else may be run on a bot's behalf. */
export const UDP_BRIDGE_COMMANDS: readonly string[] = [
  "udp_open",
  "udp_send",
  "udp_poll",
  "udp_close",
  "udp_close_all",
  "udp_keepalive",
  "udp_stats",
];

export type UdpInvoker = (cmd: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array) => Promise<unknown>;

export interface UdpHandlers {
  onMessage(bytes: Uint8Array, receivedAtEpochMs: number): void;
  onClose(reason: string): void;
  onError(error: unknown): void;
}

export type PollRecord =
  | { kind: "datagram"; id: number; receivedAtEpochMs: number; bytes: Uint8Array }
  | { kind: "closed"; id: number; reason: string };

const TAG = "[NativeUdp]";
const DATAGRAM_HEAD = 5 + 12;
const CLOSED_HEAD = 5 + 4;

const registry = new Map<number, UdpHandlers>();
let invoker: UdpInvoker = (cmd, args) => invoke(cmd, args);
let pumpEnabled = true;
let pumpTimer: ReturnType<typeof setInterval> | null = null;
let pollInFlight = false;
let socketsListener: ((ids: number[]) => void) | null = null;

let batch: Uint8Array[] = [];
let batchLength = 0;
let flushScheduled = false;
let lastSend: Promise<unknown> = Promise.resolve();

/** Replaces the function that runs bridge commands; `pump` false leaves polling to someone else. */
export function setUdpInvoker(next: UdpInvoker, options: { pump?: boolean } = {}): void {
  invoker = next;
  pumpEnabled = options.pump ?? true;
  if (!pumpEnabled) stopPump();
  else if (registry.size > 0) startPump();
}

/** Runs a bridge command through the current invoker. */
export function runUdpCommand(cmd: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<unknown> {
  return invoker(cmd, args);
}

/** One listener is told the open socket ids whenever they change. */
export function onUdpSocketsChanged(listener: ((ids: number[]) => void) | null): void {
  socketsListener = listener;
}

function notifySockets(): void {
  socketsListener?.([...registry.keys()]);
}

function startPump(): void {
  if (!pumpEnabled || pumpTimer !== null) return;
  pumpTimer = setInterval(pollOnce, UDP_POLL_INTERVAL_MS);
}

function stopPump(): void {
  if (pumpTimer === null) return;
  clearInterval(pumpTimer);
  pumpTimer = null;
}

function pollOnce(): void {
  if (pollInFlight || registry.size === 0) return;
  pollInFlight = true;
  invoker("udp_poll", { ids: [...registry.keys()] })
    .then((answer) => {
      const bytes = asBytes(answer);
      if (bytes.length > 0) injectPollBlob(bytes);
    })
    .catch((err) => console.error(TAG, "poll failed:", err))
    .finally(() => {
      pollInFlight = false;
    });
}

function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return new Uint8Array(0);
}

/** The records of a poll answer, up to the first malformed one. */
export function decodePollBlob(blob: ArrayBuffer | Uint8Array): PollRecord[] {
  const bytes = asBytes(blob);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const records: PollRecord[] = [];
  let at = 0;
  while (bytes.length - at >= 5) {
    const kind = bytes[at];
    const id = view.getUint32(at + 1, true);
    if (kind === 0) {
      if (bytes.length - at < DATAGRAM_HEAD) break;
      const receivedAtEpochMs = view.getFloat64(at + 5, true);
      const length = view.getUint32(at + 13, true);
      if (bytes.length - at - DATAGRAM_HEAD < length) break;
      const start = at + DATAGRAM_HEAD;
      records.push({ kind: "datagram", id, receivedAtEpochMs, bytes: bytes.subarray(start, start + length) });
      at = start + length;
    } else if (kind === 1) {
      if (bytes.length - at < CLOSED_HEAD) break;
      const length = view.getUint32(at + 5, true);
      if (bytes.length - at - CLOSED_HEAD < length) break;
      const start = at + CLOSED_HEAD;
      const reason = new TextDecoder().decode(bytes.subarray(start, start + length));
      records.push({ kind: "closed", id, reason });
      at = start + length;
    } else {
      console.warn(TAG, `unknown frame kind ${kind} — dropping rest of batch`);
      break;
    }
  }
  return records;
}

/** Hands a poll answer's records to the sockets of this context. */
export function injectPollBlob(blob: ArrayBuffer | Uint8Array): void {
  for (const record of decodePollBlob(blob)) {
    const handlers = registry.get(record.id);
    if (!handlers) continue;
    if (record.kind === "datagram") {
      try {
        handlers.onMessage(record.bytes, record.receivedAtEpochMs);
      } catch (err) {
        console.error(TAG, "onMessage threw:", err);
      }
      continue;
    }
    registry.delete(record.id);
    if (registry.size === 0) stopPump();
    notifySockets();
    try {
      handlers.onClose(record.reason);
    } catch (err) {
      console.error(TAG, "onClose threw:", err);
    }
  }
}

function queueSend(id: number, bytes: Uint8Array): void {
  const frame = new Uint8Array(8 + bytes.length);
  const view = new DataView(frame.buffer);
  view.setUint32(0, id, true);
  view.setUint32(4, bytes.length, true);
  frame.set(bytes, 8);
  batch.push(frame);
  batchLength += frame.length;
  if (flushScheduled) return;
  flushScheduled = true;
  queueMicrotask(flushSends);
}

function flushSends(): void {
  flushScheduled = false;
  if (batch.length === 0) return;
  const body = new Uint8Array(batchLength);
  let at = 0;
  for (const frame of batch) {
    body.set(frame, at);
    at += frame.length;
  }
  batch = [];
  batchLength = 0;
  lastSend = invoker("udp_send", body).catch((err) => console.error(TAG, "send failed:", err));
}

export class NativeUdpSocket {
  private id: number | null;

  private constructor(id: number) {
    this.id = id;
  }

  /** Opens a bridge socket to `serverAddr`, bound to `bindAddr` when given. */
  static async open(serverAddr: string, bindAddr: string | null | undefined, handlers: UdpHandlers): Promise<NativeUdpSocket> {
    const id = (await invoker("udp_open", { serverAddr, bindAddr: bindAddr ?? null })) as number;
    registry.set(id, handlers);
    startPump();
    notifySockets();
    return new NativeUdpSocket(id);
  }

  get socketId(): number | null {
    return this.id;
  }

  send(bytes: Uint8Array): void {
    if (this.id === null) return;
    queueSend(this.id, bytes);
  }

  setKeepalive(bytes: Uint8Array, intervalMs: number): void {
    if (this.id === null) return;
    invoker("udp_keepalive", { id: this.id, data: Array.from(bytes), intervalMs }).catch((err) =>
      console.error(TAG, "keepalive registration failed:", err),
    );
  }

  close(): void {
    const id = this.id;
    if (id === null) return;
    this.id = null;
    registry.delete(id);
    if (registry.size === 0) stopPump();
    notifySockets();
    queueMicrotask(() => {
      // A send queued in the same task is flushed first; the close waits for it to settle.
      void lastSend
        .then(() => invoker("udp_close", { id }))
        .catch((err) => console.error(TAG, "close failed:", err));
    });
  }
}

/** Forgets every socket and restores the defaults (tests). */
export function resetNativeUdp(): void {
  stopPump();
  registry.clear();
  pollInFlight = false;
  socketsListener = null;
  batch = [];
  batchLength = 0;
  flushScheduled = false;
  lastSend = Promise.resolve();
  invoker = (cmd, args) => invoke(cmd, args);
  pumpEnabled = true;
}
