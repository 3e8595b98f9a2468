import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { socketWorkerCore } from "../workers/socketWorkerCore";
import { openInlineProxyTransport, openWorkerProxyTransport, type TransportEvents, type WorkerLike } from "./botTransport";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  binaryType = "";
  sent: unknown[] = [];
  closed = false;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onclose: ((e: { code: number; reason: string }) => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  send(data: unknown) {
    this.sent.push(data);
  }
  close() {
    this.closed = true;
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
}

function recorder(): TransportEvents & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    onConnected: () => log.push("connected"),
    onDatagram: (b, at) => log.push(`datagram ${[...b]} at ${at}`),
    onClosed: (reason) => log.push(`closed ${reason}`),
    onError: (text) => log.push(`error ${text}`),
  };
}

describe("WebSocket proxy transports", () => {
  it("run the proxy in a socket worker: hello, datagrams, keep-alive when idle, replaced sockets ignored", () => {
    FakeSocket.made = [];
    let clock = 0;
    const posted: unknown[] = [];
    const core = socketWorkerCore((m) => posted.push(m), FakeSocket as unknown as new (url: string) => WebSocket, () => clock);
    core.handle({ t: "connect", proxyUrl: "ws://proxy", serverAddr: "1.2.3.4:5", bindAddr: "127.0.0.2" });
    const first = FakeSocket.made[0];
    core.handle({ t: "connect", proxyUrl: "ws://proxy", serverAddr: "1.2.3.4:5", bindAddr: null });
    expect(first.closed).toBe(true);
    first.onmessage?.({ data: "stale" });
    const socket = FakeSocket.made[1];
    socket.open();
    expect(socket.sent).toEqual([JSON.stringify({ connect: "1.2.3.4:5" })]);
    socket.onmessage?.({ data: '{"connected":true}' });
    core.handle({ t: "keepalive", data: new Uint8Array([0, 7]).buffer, intervalMs: 1500 });
    clock = 1500;
    core.checkKeepalive();
    clock = 1501;
    core.checkKeepalive();
    expect(posted).toEqual([{ t: "open" }, { t: "proxyMsg", text: '{"connected":true}' }, { t: "kaSent" }]);
    expect(socket.sent).toHaveLength(2);
  });

  it("turn worker and inline socket messages into transport events", () => {
    const events = recorder();
    const worker: WorkerLike & { posted: unknown[]; terminated: boolean } = {
      posted: [],
      terminated: false,
      onmessage: null,
      onerror: null,
      postMessage(m) {
        this.posted.push(m);
      },
      terminate() {
        this.terminated = true;
      },
    };
    const viaWorker = openWorkerProxyTransport(worker, "ws://p", "h:1", null, events, () => true);
    const deliver = (data: unknown) => worker.onmessage?.({ data } as MessageEvent);
    deliver({ t: "proxyMsg", text: '{"connected":true,"target":"h:1"}' });
    deliver({ t: "msg", data: new Uint8Array([1, 2]).buffer, at: 99 });
    deliver({ t: "close", code: 1006, reason: "" });
    viaWorker.close();
    vi.advanceTimersByTime(250);
    expect(worker.terminated).toBe(true);
    expect(worker.posted.at(-1)).toEqual({ t: "close" });

    FakeSocket.made = [];
    openInlineProxyTransport(FakeSocket as unknown as new (url: string) => WebSocket, "ws://p", "h:1", "127.0.0.2", events, () => true);
    const inline = FakeSocket.made[0];
    inline.open();
    expect(inline.sent).toEqual([JSON.stringify({ connect: "h:1", bindAddr: "127.0.0.2" })]);
    inline.onclose?.({ code: 1000, reason: "" });
    expect(events.log).toEqual(["connected", "datagram 1,2 at 99", "closed WebSocket closed (1006)", "closed WebSocket closed (1000)"]);
  });
});
