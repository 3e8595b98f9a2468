// The connection layer of a bot's own client of the zone protocol: handshake, CRC trailer, the
// four reliable streams (acks, resends, ordering, chunked messages, clusters), the clock and
// ping estimate from state replies, the 50 ms tick, and the coalesced event queue. The game
// packets riding on it are BrowserClient's (browserClient.ts).
import type { NetEvent } from "./clientEvents";
import { appendCrcTrailer, stripCrcTrailer } from "./crc32";
import {
  openInlineProxyTransport,
  openNativeTransport,
  openWorkerProxyTransport,
  type DatagramTransport,
  type OpenUdp,
  type TransportEvents,
  type WebSocketFactory,
  type WorkerLike,
} from "./botTransport";
import { NATIVE_UDP_PROXY } from "./nativeUdp";

export const TAG = "[BrowserClient]";
export const CONNECT_TIMEOUT_MS = 12000;
export const TICK_MS = 50;
const CONNECT_RESEND_MS = 2500;
const STATE_REPORT_MS = 2000;
const KEEPALIVE_INTERVAL_MS = 1500;
const SLOW_RESEND_MS = 11000;
const MAX_ATTEMPTS = 10;
const OOS_SKIP_MS = 2500;
const OOS_SKIP_COUNT = 256;
const NOTICE_ANSWER_MS = 250;
const COALESCE_ABOVE = 64;
/** The back end's own cap on a chunked message; a larger announced total is dropped. */
export const MAX_CHUNKED_TOTAL = 16 * 1024 * 1024;

export const STALL_REASON = "Reliable channel stalled (server stopped acknowledging) — reconnect";
export const CONNECT_TIMEOUT_REASON = "Connect timeout (no server response)";

export type BotEvent = NetEvent;

interface PendingPacket {
  data: Uint8Array;
  sentAt: number;
  slow: boolean;
  attempts: number;
}

interface ChunkAssembly {
  buffer: Uint8Array;
  received: number;
  totalSize: number;
  active: boolean;
  oosChunks: Map<number, Uint8Array>;
}

export interface StreamState {
  s2cExpected: number;
  c2sNext: number;
  c2sConfirmed: number;
  pendingAcks: Map<number, PendingPacket>;
  oosBuffer: Map<number, Uint8Array>;
  dataStream: ChunkAssembly;
  oosSince: number | null;
  lastNoticeAnswerAt: number;
}

function freshStream(): StreamState {
  return {
    s2cExpected: 0,
    c2sNext: 0,
    c2sConfirmed: 0,
    pendingAcks: new Map(),
    oosBuffer: new Map(),
    dataStream: { buffer: new Uint8Array(0), received: 0, totalSize: 0, active: false, oosChunks: new Map() },
    oosSince: null,
    lastNoticeAnswerAt: -Infinity,
  };
}

/** seq is ahead of the expected number, allowing for the wrap. */
export function isAhead(seq: number, expected: number): boolean {
  return seq > expected || (seq < 1000 && expected > 64000);
}

/** An acknowledgement of `ack` covers the packet `seq` (it is not newer than `ack`). */
export function ackCovers(ack: number, seq: number): boolean {
  const d = (seq - ack + 65536) % 65536;
  return d === 0 || d > 32767;
}

export interface BrowserClientDeps {
  /** Monotonic milliseconds. */
  now: () => number;
  /** Wall-clock epoch milliseconds (the bridge stamps datagrams with it). */
  epochNow: () => number;
  random: () => number;
  openUdp?: OpenUdp;
  /** A socket worker for the WebSocket proxy path, or null when workers are unavailable. */
  createSocketWorker?: () => WorkerLike | null;
  WebSocket?: WebSocketFactory;
  pageHidden?: () => boolean;
}

declare global {
  var __wsWorkerOff: boolean | undefined;
  var __netCoalesceOff: boolean | undefined;
}

function defaultDeps(): BrowserClientDeps {
  return {
    now: () => performance.now(),
    epochNow: () => Date.now(),
    random: Math.random,
    createSocketWorker: () =>
      typeof Worker === "undefined"
        ? null
        : (new Worker(new URL("../workers/socketWorker.worker.ts", import.meta.url), { type: "module" }) as unknown as WorkerLike),
    WebSocket: typeof WebSocket === "undefined" ? undefined : WebSocket,
    pageHidden: () => typeof document !== "undefined" && document.hidden,
  };
}

function be16(a: number, b: number): Uint8Array {
  return new Uint8Array([a, b]);
}

export abstract class ZoneLink {
  private stateValue = 0;
  connectionId = 0;
  serverAddr = "";
  crcC2S = { key: 0, active: false };
  crcS2C = { key: 0, active: false };
  crcLen = 0;
  streams: StreamState[] = [0, 1, 2, 3].map(freshStream);
  packetsSent = 0;
  packetsReceived = 0;
  connectTime = 0;
  lastStateSend = -Infinity;
  lastStateReport: Uint8Array | null = null;
  lastConnectRequestAt = 0;

  lastPingMs = 0;
  avgPingMs = 0;
  minPingMs = 2147483647;
  maxPingMs = 0;
  pingSampleCount = 0;
  rttBaseline = -1;
  serverTickOffset = 0;
  clockSyncCount = 0;
  private countedEchoTicks = new Set<number>();

  lastArrivalMs: number | null = null;
  private transport: DatagramTransport | null = null;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private connectWatchdog: ReturnType<typeof setTimeout> | null = null;
  private eventFlushTimer: ReturnType<typeof setTimeout> | null = null;
  private pendingEvents: BotEvent[] = [];
  private listeners: ((e: BotEvent) => void)[] = [];
  private loggedPackets = 0;

  readonly deps: BrowserClientDeps;
  /** Update-gap statistics of the player updates, reported in the state packet. */
  updGapLast: number | null = null;
  updGapAvg: number | null = null;

  constructor(deps: Partial<BrowserClientDeps> = {}) {
    this.deps = { ...defaultDeps(), ...deps };
  }

  /** A game packet (type byte and payload) that arrived in order. */
  protected abstract handleGamePacket(type: number, payload: Uint8Array): void;
  /** Runs at every connect, before the transport opens. */
  protected abstract resetGameState(): void;
  /** Runs every tick after the state report. */
  protected abstract tickGame(): void;

  get state(): number {
    return this.stateValue;
  }
  setState(next: number): void {
    this.stateValue = next;
  }
  get address(): string {
    return this.serverAddr;
  }
  get systemTickMs(): number {
    return Math.trunc(this.deps.now());
  }
  get serverAdjustedTickMs(): number {
    return (this.systemTickMs + this.serverTickOffset) | 0;
  }
  get elapsedMs(): number {
    return this.connectTime ? this.deps.now() - this.connectTime : 0;
  }
  pingMs(): { last: number; avg: number } {
    return { last: this.lastPingMs, avg: this.avgPingMs };
  }
  pendingReliableCount(): number {
    return this.streams.reduce((n, s) => n + s.pendingAcks.size, 0);
  }

  on(listener: (e: BotEvent) => void): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  connect(proxyUrl: string, serverAddr: string, bindAddr?: string | null): void {
    this.disconnect();
    this.serverAddr = serverAddr;
    this.connectionId = Math.floor(this.deps.random() * 2147483647);
    this.stateValue = 1;
    this.packetsSent = 0;
    this.packetsReceived = 0;
    this.connectTime = this.deps.now();
    this.lastStateSend = -Infinity;
    this.lastStateReport = null;
    this.lastPingMs = this.avgPingMs = this.maxPingMs = this.pingSampleCount = 0;
    this.minPingMs = 2147483647;
    this.rttBaseline = -1;
    this.serverTickOffset = 0;
    this.clockSyncCount = 0;
    this.countedEchoTicks.clear();
    this.crcC2S = { key: 0, active: false };
    this.crcS2C = { key: 0, active: false };
    this.crcLen = 0;
    this.updGapLast = null;
    this.updGapAvg = null;
    this.resetGameState();
    this.pendingEvents = [];
    this.streams = [0, 1, 2, 3].map(freshStream);
    this.loggedPackets = 0;

    const id = this.connectionId;
    const isCurrent = () => this.connectionId === id && this.stateValue !== 0;
    this.connectWatchdog = setTimeout(() => {
      this.connectWatchdog = null;
      if (this.stateValue !== 1 || this.connectionId !== id) return;
      console.warn(TAG, "Connect timeout — no SC_Initial within 12s");
      this.fail(CONNECT_TIMEOUT_REASON);
    }, CONNECT_TIMEOUT_MS);

    const events: TransportEvents = {
      onConnected: () => this.onTransportConnected(),
      onDatagram: (bytes, at) => {
        this.packetsReceived++;
        this.lastArrivalMs = at;
        try {
          this.handleRawPacket(bytes);
        } finally {
          this.lastArrivalMs = null;
        }
      },
      onClosed: (reason) => this.fail(reason),
      onError: (text, detail) => console.error(TAG, text, detail ?? ""),
    };
    if (proxyUrl === NATIVE_UDP_PROXY || proxyUrl.startsWith("udp:")) {
      this.transport = openNativeTransport(serverAddr, bindAddr, events, isCurrent, this.deps.openUdp);
      return;
    }
    const worker = globalThis.__wsWorkerOff ? null : (this.deps.createSocketWorker?.() ?? null);
    if (worker) this.transport = openWorkerProxyTransport(worker, proxyUrl, serverAddr, bindAddr, events, isCurrent);
    else if (this.deps.WebSocket) this.transport = openInlineProxyTransport(this.deps.WebSocket, proxyUrl, serverAddr, bindAddr, events, isCurrent);
    else this.fail("WebSocket closed (0)");
  }

  disconnect(): void {
    if (this.transport && this.stateValue !== 0) {
      const packet = new Uint8Array(10);
      const v = new DataView(packet.buffer);
      v.setUint16(0, 0x0005);
      v.setInt32(2, this.connectionId);
      v.setInt32(6, 6);
      for (let i = 0; i < 3; i++) this.sendRaw(packet);
    }
    this.cleanup();
    this.stateValue = 0;
  }

  /** Ends the connection with a Disconnected event. */
  fail(reason: string): void {
    this.cleanup();
    this.stateValue = 0;
    this.emit({ type: "Disconnected", reason });
  }

  cleanup(): void {
    if (this.pollTimer !== null) clearInterval(this.pollTimer);
    this.pollTimer = null;
    if (this.connectWatchdog !== null) clearTimeout(this.connectWatchdog);
    this.connectWatchdog = null;
    if (this.eventFlushTimer !== null) clearTimeout(this.eventFlushTimer);
    this.eventFlushTimer = null;
    this.flushEvents();
    this.transport?.close();
    this.transport = null;
  }

  private onTransportConnected(): void {
    this.sendConnectRequest();
    if (this.pollTimer === null) this.pollTimer = setInterval(() => this.tick(), TICK_MS);
  }

  private sendConnectRequest(): void {
    const packet = new Uint8Array(14);
    const v = new DataView(packet.buffer);
    v.setUint16(0, 0x0001);
    v.setInt32(2, 4);
    v.setInt32(6, this.connectionId);
    v.setInt32(10, 496);
    this.lastConnectRequestAt = this.deps.now();
    this.sendRaw(packet);
  }

  sendRaw(bytes: Uint8Array, keepalive = false): void {
    if (!this.transport) return;
    const framed = this.crcC2S.active && this.crcLen > 0 ? appendCrcTrailer(bytes, this.crcC2S.key, this.crcLen) : bytes;
    this.packetsSent++;
    this.transport.send(framed);
    if (keepalive) this.transport.setKeepalive(framed, KEEPALIVE_INTERVAL_MS);
  }

  sendPacket(bytes: Uint8Array): void {
    this.sendRaw(bytes);
  }

  sendReliable(payload: Uint8Array, stream = 0, slow = false): void {
    const s = this.streams[stream];
    const seq = s.c2sNext;
    s.c2sNext = (seq + 1) % 65536;
    const data = new Uint8Array(4 + payload.length);
    data[0] = 0;
    data[1] = 9 + stream;
    data[2] = seq >> 8;
    data[3] = seq & 0xff;
    data.set(payload, 4);
    s.pendingAcks.set(seq, { data, sentAt: this.deps.now(), slow, attempts: 0 });
    this.sendRaw(data);
  }

  handleRawPacket(datagram: Uint8Array): void {
    let packet: Uint8Array | null = datagram;
    if (this.crcS2C.active && this.crcLen > 0) packet = stripCrcTrailer(datagram, this.crcS2C.key, this.crcLen);
    if (!packet || packet.length === 0) return;
    if (this.loggedPackets < 50) {
      this.loggedPackets++;
      const kind = packet[0] === 0 ? "sys" : "game";
      const type = packet[0] === 0 ? (packet[1] ?? 0) : packet[0];
      console.debug(TAG, `recv ${kind} 0x${type.toString(16).padStart(2, "0")} len=${packet.length}`);
    }
    this.dispatch(packet);
  }

  private dispatch(packet: Uint8Array): void {
    if (packet.length === 0) return;
    if (packet[0] !== 0) {
      this.handleGamePacket(packet[0], packet.subarray(1));
      return;
    }
    if (packet.length < 2) return;
    this.handleSystemPacket(packet[1], packet.subarray(2), packet.length);
  }

  private handleSystemPacket(type: number, payload: Uint8Array, size: number): void {
    const v = new DataView(payload.buffer, payload.byteOffset, payload.byteLength);
    if (type === 2) return this.onInitial(payload, v);
    if (type === 3 || (type >= 25 && type <= 28)) return this.onCluster(payload);
    if (type === 5) return this.fail("Server disconnected");
    if (type === 6) return this.sendRaw(be16(0, 6));
    if (type === 8) return this.onStateReply(payload, v);
    if (type >= 9 && type <= 12) return this.onReliable(type - 9, payload, v);
    if (type >= 13 && type <= 16) return this.onChunk(type - 13, payload, v);
    if (type >= 17 && type <= 20) return this.onNotice(type - 17, payload, v);
    if (type >= 21 && type <= 24) return this.onAck(type - 21, payload, v);
    this.emit({ type: "RawPacket", is_system: true, type_id: type, size });
  }

  private onInitial(payload: Uint8Array, v: DataView): void {
    if (payload.length < 16 || this.stateValue !== 1) return;
    if (v.getInt32(0) !== this.connectionId) return;
    const seed = v.getUint32(4);
    this.crcLen = payload[8];
    this.crcC2S = { key: seed, active: this.crcLen > 0 };
    this.crcS2C = { key: seed, active: this.crcLen > 0 };
    if (this.connectWatchdog !== null) clearTimeout(this.connectWatchdog);
    this.connectWatchdog = null;
    this.stateValue = 2;
    console.log(TAG, `Connected: connId=${this.connectionId} crcSeed=${seed} crcLen=${this.crcLen}`);
    this.emit({ type: "Connected" });
  }

  private onCluster(payload: Uint8Array): void {
    let at = 0;
    while (at < payload.length) {
      const length = payload[at];
      if (length === 0 || at + 1 + length > payload.length) break;
      this.dispatch(payload.subarray(at + 1, at + 1 + length));
      at += 1 + length;
    }
  }

  private sendAck(stream: number, seq: number): void {
    this.sendRaw(new Uint8Array([0, 21 + stream, seq >> 8, seq & 0xff]));
  }

  private onReliable(stream: number, payload: Uint8Array, v: DataView): void {
    if (payload.length < 2) return;
    const seq = v.getUint16(0);
    const s = this.streams[stream];
    this.sendAck(stream, seq);
    if (seq === s.s2cExpected) {
      s.s2cExpected = (seq + 1) % 65536;
      s.oosSince = null;
      this.dispatch(payload.subarray(2));
      this.flushStream(stream);
    } else if (isAhead(seq, s.s2cExpected)) {
      this.bufferAhead(stream, seq, () => s.oosBuffer.set(seq, payload.slice(2)));
    }
  }

  private onChunk(stream: number, payload: Uint8Array, v: DataView): void {
    if (payload.length < 2) return;
    const seq = v.getUint16(0);
    const s = this.streams[stream];
    this.sendAck(stream, seq);
    if (seq === s.s2cExpected) {
      s.s2cExpected = (seq + 1) % 65536;
      s.oosSince = null;
      this.feedChunk(stream, payload);
      this.flushStream(stream);
    } else if (isAhead(seq, s.s2cExpected)) {
      this.bufferAhead(stream, seq, () => s.dataStream.oosChunks.set(seq, payload.slice()));
    }
  }

  private bufferAhead(stream: number, seq: number, keep: () => void): void {
    const s = this.streams[stream];
    if (s.oosSince === null) s.oosSince = this.deps.now();
    keep();
    if (this.packetsReceived <= 50) console.debug(TAG, `out-of-order seq ${seq} on stream ${stream} (expected ${s.s2cExpected})`);
    this.sendRaw(new Uint8Array([0, 17 + stream, s.s2cExpected >> 8, s.s2cExpected & 0xff]));
    this.maybeSkipOos(stream);
  }

  /** Feeds an in-order chunk (with its two sequence bytes) to the stream's assembly. */
  private feedChunk(stream: number, chunk: Uint8Array): void {
    const a = this.streams[stream].dataStream;
    let body: Uint8Array;
    if (!a.active) {
      if (chunk.length < 6) return;
      const total = new DataView(chunk.buffer, chunk.byteOffset + 2, 4).getUint32(0);
      if (total > MAX_CHUNKED_TOTAL) {
        console.warn(TAG, `chunked message of ${total} bytes is over the cap — dropped`);
        return;
      }
      a.buffer = new Uint8Array(total);
      a.totalSize = total;
      a.received = 0;
      a.active = true;
      body = chunk.subarray(6);
    } else {
      body = chunk.subarray(2);
    }
    const take = Math.min(body.length, a.totalSize - a.received);
    a.buffer.set(body.subarray(0, take), a.received);
    a.received += take;
    if (a.received < a.totalSize) return;
    const message = a.buffer;
    a.buffer = new Uint8Array(0);
    a.received = 0;
    a.totalSize = 0;
    a.active = false;
    a.oosChunks.clear();
    if (message.length > 0) this.handleGamePacket(message[0], message.subarray(1));
  }

  private flushStream(stream: number): void {
    const s = this.streams[stream];
    for (;;) {
      const seq = s.s2cExpected;
      const packet = s.oosBuffer.get(seq);
      if (packet) {
        s.oosBuffer.delete(seq);
        s.s2cExpected = (seq + 1) % 65536;
        s.oosSince = null;
        this.dispatch(packet);
        continue;
      }
      const chunk = s.dataStream.oosChunks.get(seq);
      if (chunk) {
        s.dataStream.oosChunks.delete(seq);
        s.s2cExpected = (seq + 1) % 65536;
        s.oosSince = null;
        this.feedChunk(stream, chunk);
        continue;
      }
      return;
    }
  }

  /** Gives up on a gap that has lasted 2.5 s, or once 256 packets wait behind it. */
  maybeSkipOos(stream: number): void {
    const s = this.streams[stream];
    if (s.oosSince === null) return;
    const buffered = s.oosBuffer.size + s.dataStream.oosChunks.size;
    if (this.deps.now() - s.oosSince < OOS_SKIP_MS && buffered < OOS_SKIP_COUNT) return;
    const seqs = [...s.oosBuffer.keys(), ...s.dataStream.oosChunks.keys()];
    if (seqs.length === 0) {
      s.oosSince = null;
      return;
    }
    // "Lowest" in wrap order: the nearest ahead of the expected number.
    const distance = (q: number) => (q - s.s2cExpected + 65536) % 65536;
    const lowest = seqs.reduce((a, b) => (distance(b) < distance(a) ? b : a));
    const dropped = distance(lowest);
    console.warn(TAG, `OOS recovery: skipping to seq ${lowest} (was ${s.s2cExpected})`);
    s.s2cExpected = lowest;
    s.oosSince = null;
    if (stream === 0 && dropped > 0) this.emit({ type: "ReliableGapSkipped", stream, dropped });
    this.flushStream(stream);
  }

  private onNotice(stream: number, payload: Uint8Array, v: DataView): void {
    if (payload.length < 2) return;
    const s = this.streams[stream];
    const now = this.deps.now();
    if (now - s.lastNoticeAnswerAt < NOTICE_ANSWER_MS) return;
    s.lastNoticeAnswerAt = now;
    const wanted = v.getUint16(0);
    const resend = [...s.pendingAcks.entries()].filter(([a]) => (wanted - a + 65536) % 65536 < 32768);
    if (resend.length === 0 && s.pendingAcks.has(wanted)) resend.push([wanted, s.pendingAcks.get(wanted)!]);
    for (const [, p] of resend) {
      p.sentAt = now;
      this.sendRaw(p.data);
    }
  }

  private onAck(stream: number, payload: Uint8Array, v: DataView): void {
    if (payload.length < 2) return;
    const ack = v.getUint16(0);
    const s = this.streams[stream];
    for (const seq of [...s.pendingAcks.keys()]) if (ackCovers(ack, seq)) s.pendingAcks.delete(seq);
    if (ack >= s.c2sConfirmed || (ack < 1000 && s.c2sConfirmed > 64000)) s.c2sConfirmed = ack;
  }

  /** The receive time of the datagram in hand on the monotonic clock (the bridge stamps epoch time). */
  private arrivalMonotonicMs(): number {
    const now = this.deps.now();
    if (this.lastArrivalMs === null) return now;
    return now - Math.max(0, this.deps.epochNow() - this.lastArrivalMs);
  }

  private onStateReply(payload: Uint8Array, v: DataView): void {
    if (payload.length < 8) return;
    const echoed = v.getUint16(0);
    const serverTick = v.getInt32(2);
    // A keep-alive resend carries an old tick; a reply to it would count the resend delay.
    if (this.countedEchoTicks.has(echoed)) return;
    this.countedEchoTicks.add(echoed);
    if (this.countedEchoTicks.size > 64) this.countedEchoTicks.delete(this.countedEchoTicks.values().next().value!);
    const rtt = ((Math.trunc(this.arrivalMonotonicMs()) % 65536) - echoed + 65536) % 65536;
    this.lastPingMs = rtt;
    this.pingSampleCount++;
    if (this.rttBaseline < 0 || rtt < this.rttBaseline) this.rttBaseline = rtt;
    else this.rttBaseline += Math.min(2, (rtt - this.rttBaseline) * 0.02);
    const spike = this.pingSampleCount > 4 && rtt > this.rttBaseline + 200;
    const r = Math.min(rtt, 2000);
    if (this.pingSampleCount === 4) {
      this.avgPingMs = this.minPingMs = this.maxPingMs = r;
    } else if (this.pingSampleCount > 4) {
      this.avgPingMs = Math.floor((this.avgPingMs * 7 + r) / 8);
      this.minPingMs = Math.min(this.minPingMs, r);
      this.maxPingMs = Math.max(this.maxPingMs, r);
      if (this.maxPingMs - this.avgPingMs > 50) this.maxPingMs -= Math.floor((this.maxPingMs - this.avgPingMs) / 16);
    }
    if (!spike) {
      const sample = serverTick + Math.floor((rtt * 3) / 2) - this.systemTickMs;
      this.serverTickOffset = this.clockSyncCount === 0 ? sample : Math.floor((this.serverTickOffset * 85 + sample * 15) / 100);
      this.clockSyncCount++;
      this.emit({ type: "ClockSync", server_now_ms: serverTick + Math.floor(r / 2), rtt_ms: r });
    }
    this.emit({ type: "PingUpdate", ping_ms: r });
  }

  private retransmitReliable(): void {
    const now = this.deps.now();
    for (const s of this.streams) {
      for (const p of s.pendingAcks.values()) {
        const timeout = p.slow ? SLOW_RESEND_MS : 1000 * 2 ** Math.min(p.attempts, 3);
        if (now - p.sentAt <= timeout) continue;
        p.sentAt = now;
        p.attempts++;
        this.sendRaw(p.data);
        if (p.attempts >= MAX_ATTEMPTS && this.stateValue !== 0) {
          this.fail(STALL_REASON);
          return;
        }
      }
    }
  }

  private maybeSendState(): void {
    if (this.stateValue < 2) return;
    const now = this.deps.now();
    if (now - this.lastStateSend < STATE_REPORT_MS) return;
    this.lastStateSend = now;
    const report = new Uint8Array(40);
    const v = new DataView(report.buffer);
    const gap = (value: number | null) => (value === null ? 100 : Math.min(100, Math.max(20, Math.round(value))));
    const last = gap(this.updGapLast);
    const avg = gap(this.updGapAvg);
    v.setUint16(0, 0x0007);
    v.setUint16(2, this.systemTickMs % 65536);
    v.setInt32(4, last);
    v.setInt32(8, avg);
    v.setInt32(12, avg);
    v.setInt32(16, avg);
    v.setInt32(20, last);
    v.setUint32(24, 0);
    v.setUint32(28, this.packetsSent >>> 0);
    v.setUint32(32, 0);
    v.setUint32(36, this.packetsReceived >>> 0);
    this.lastStateReport = report;
    this.sendRaw(report, true);
  }

  /** The skip rule for every stream that holds packets ahead of a gap. */
  protected skipStaleGaps(): void {
    for (let i = 0; i < 4; i++) if (this.streams[i].oosSince !== null) this.maybeSkipOos(i);
  }

  tick(): void {
    if (this.stateValue === 1 && this.deps.now() - this.lastConnectRequestAt > CONNECT_RESEND_MS) this.sendConnectRequest();
    this.retransmitReliable();
    if (this.stateValue === 0) return;
    this.maybeSendState();
    this.tickGame();
  }

  emit(event: BotEvent): void {
    this.pendingEvents.push(event);
    if (globalThis.__netCoalesceOff || this.deps.pageHidden?.()) {
      this.flushEvents();
      return;
    }
    if (this.eventFlushTimer === null) {
      this.eventFlushTimer = setTimeout(() => {
        this.eventFlushTimer = null;
        this.flushEvents();
      }, 0);
    }
  }

  private flushEvents(): void {
    let batch = this.pendingEvents;
    this.pendingEvents = [];
    if (batch.length > COALESCE_ABOVE) batch = coalescePlayerUpdates(batch);
    for (const event of batch) {
      for (const listener of [...this.listeners]) {
        try {
          listener(event);
        } catch (err) {
          console.error(TAG, "Event handler error:", err);
        }
      }
    }
  }
}

/** Keeps only the last PlayerUpdate of each player; other events stay in order. */
export function coalescePlayerUpdates(events: BotEvent[]): BotEvent[] {
  const lastIndex = new Map<unknown, number>();
  events.forEach((e, i) => {
    if (e.type === "PlayerUpdate") lastIndex.set((e as { player_id: unknown }).player_id, i);
  });
  const kept = events.filter((e, i) => e.type !== "PlayerUpdate" || lastIndex.get((e as { player_id: unknown }).player_id) === i);
  const dropped = events.length - kept.length;
  console.warn(TAG, `catch-up coalesce: ${events.length} events -> ${kept.length} (dropped ${dropped} stale PlayerUpdates)`);
  return kept;
}
