import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  decodePollBlob,
  NativeUdpSocket,
  onUdpSocketsChanged,
  resetNativeUdp,
  runUdpCommand,
  setUdpInvoker,
  type UdpHandlers,
} from "./nativeUdp";
import { installWorkerUdpRelay, relayFor, type RelayMessage } from "./udpRelay";

function datagram(id: number, bytes: number[], at = 1000.5): Uint8Array {
  const out = new Uint8Array(17 + bytes.length);
  const v = new DataView(out.buffer);
  out[0] = 0;
  v.setUint32(1, id, true);
  v.setFloat64(5, at, true);
  v.setUint32(13, bytes.length, true);
  out.set(bytes, 17);
  return out;
}

function closed(id: number, reason: string): Uint8Array {
  const text = new TextEncoder().encode(reason);
  const out = new Uint8Array(9 + text.length);
  const v = new DataView(out.buffer);
  out[0] = 1;
  v.setUint32(1, id, true);
  v.setUint32(5, text.length, true);
  out.set(text, 9);
  return out;
}

function join(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

function handlers(): UdpHandlers & { got: [number[], number][]; closes: string[] } {
  const got: [number[], number][] = [];
  const closes: string[] = [];
  return {
    got,
    closes,
    onMessage: (b, at) => got.push([[...b], at]),
    onClose: (r) => closes.push(r),
    onError: () => {},
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  resetNativeUdp();
  vi.useRealTimers();
});

describe("poll answers", () => {
  it("decodes datagrams and closes, and stops at the first malformed record", () => {
    const good = join(datagram(3, [1, 2], 42.25), closed(4, "socket closed"));
    expect(decodePollBlob(good)).toEqual([
      { kind: "datagram", id: 3, receivedAtEpochMs: 42.25, bytes: new Uint8Array([1, 2]) },
      { kind: "closed", id: 4, reason: "socket closed" },
    ]);
    const cases: [string, Uint8Array, number][] = [
      ["datagram running past the end", join(datagram(3, [1]), datagram(3, [1, 2, 3]).subarray(0, 19)), 1],
      ["unknown kind", join(datagram(3, [1]), new Uint8Array([7, 0, 0, 0, 0, 9, 9])), 1],
      ["short close header", join(closed(1, "x"), new Uint8Array([1, 1, 0, 0, 0, 5])), 1],
      ["less than a record head", new Uint8Array([0, 1, 0]), 0],
    ];
    for (const [name, blob, count] of cases) expect(decodePollBlob(blob).length, name).toBe(count);
  });
});

describe("NativeUdpSocket", () => {
  it("polls every 16 ms, delivers datagrams, and reports a closed socket once", async () => {
    const polls: unknown[] = [];
    let answer = join(datagram(7, [9, 8], 55), closed(7, "socket closed"), datagram(7, [1]));
    setUdpInvoker(async (cmd, args) => {
      if (cmd === "udp_open") return 7;
      if (cmd === "udp_poll") {
        polls.push(args);
        const a = answer;
        answer = new Uint8Array(0);
        return a.buffer;
      }
      return null;
    });
    const seen: number[][] = [];
    onUdpSocketsChanged((ids) => seen.push(ids));
    const h = handlers();
    const socket = await NativeUdpSocket.open("127.0.0.1:5000", "127.0.0.2", h);
    expect(socket.socketId).toBe(7);
    await vi.advanceTimersByTimeAsync(16);
    expect(polls).toEqual([{ ids: [7] }]);
    expect(h.got).toEqual([[[9, 8], 55]]);
    expect(h.closes).toEqual(["socket closed"]);
    await vi.advanceTimersByTimeAsync(64);
    expect(polls).toHaveLength(1); // no socket left: the pump stopped
    expect(seen).toEqual([[7], []]);
  });

  it("merges the sends of one task and sends before a close in the same task", async () => {
    const calls: [string, unknown][] = [];
    let next = 1;
    setUdpInvoker(async (cmd, args) => {
      calls.push([cmd, args instanceof Uint8Array ? [...args] : args]);
      return cmd === "udp_open" ? next++ : null;
    });
    const a = await NativeUdpSocket.open("h:1", null, handlers());
    const b = await NativeUdpSocket.open("h:1", null, handlers());
    calls.length = 0;
    a.send(new Uint8Array([0xaa]));
    b.send(new Uint8Array([0xbb, 0xcc]));
    a.close();
    a.send(new Uint8Array([1]));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([
      ["udp_send", [1, 0, 0, 0, 1, 0, 0, 0, 0xaa, 2, 0, 0, 0, 2, 0, 0, 0, 0xbb, 0xcc]],
      ["udp_close", { id: 1 }],
    ]);
    expect(a.socketId).toBeNull();
  });
});

interface FakeWorker {
  posted: RelayMessage[];
  postMessage(m: unknown): void;
}
function fakeWorker(): FakeWorker {
  const posted: RelayMessage[] = [];
  return { posted, postMessage: (m) => posted.push(m as RelayMessage) };
}

function pushes(w: FakeWorker): number[][] {
  return w.posted.filter((m) => m.__udp === "push").map((m) => [...new Uint8Array((m as { blob: ArrayBuffer }).blob)]);
}

describe("host relay", () => {
  it("serves two workers' three sockets with one poll per interval and splits the answer", async () => {
    const polls: unknown[] = [];
    let answer: Uint8Array = join(datagram(1, [1]), datagram(2, [2]), datagram(99, [9]), datagram(3, [3]));
    const invoker = async (cmd: string, args?: unknown) => {
      if (cmd === "udp_poll") {
        polls.push(args);
        const a = answer;
        answer = datagram(3, [4]);
        return a.buffer;
      }
      return null;
    };
    const w1 = fakeWorker();
    const w2 = fakeWorker();
    const r1 = relayFor(w1, invoker);
    const r2 = relayFor(w2, invoker);
    expect(r1.handleMessage({ __udp: "sockets", ids: [1, 2] })).toBe(true);
    r2.handleMessage({ __udp: "sockets", ids: [3] });
    await vi.advanceTimersByTimeAsync(16);
    expect(polls).toEqual([{ ids: [1, 2, 3] }]);
    expect(pushes(w1)).toEqual([[...join(datagram(1, [1]), datagram(2, [2]))]]);
    expect(pushes(w2)).toEqual([[...datagram(3, [3])]]);
    await vi.advanceTimersByTimeAsync(16);
    expect(polls).toHaveLength(2);
    expect(pushes(w2)[1]).toEqual([...datagram(3, [4])]);
    expect(r1.sockets()).toEqual([1, 2]);

    await r1.stop();
    await r2.stop();
    await vi.advanceTimersByTimeAsync(48);
    expect(polls).toHaveLength(2);
  });

  it("runs the bridge commands, refuses others, and closes the worker's sockets on stop", async () => {
    const calls: [string, unknown][] = [];
    const errors: string[] = [];
    const invoker = async (cmd: string, args?: unknown) => {
      calls.push([cmd, args]);
      if (cmd === "udp_send") throw "udp_send: truncated frame";
      return cmd === "udp_open" ? 5 : null;
    };
    const w = fakeWorker();
    const relay = relayFor(w, invoker, { onError: (c, e) => errors.push(`${c}: ${e}`) });
    expect(relay.handleMessage({ t: "status" })).toBe(false);
    relay.handleMessage({ __udp: "req", rpcId: 1, cmd: "udp_open", args: { serverAddr: "a:1", bindAddr: null } });
    relay.handleMessage({ __udp: "req", rpcId: 2, cmd: "read_file_bytes", args: { path: "/etc/passwd" } });
    relay.handleMessage({ __udp: "req", rpcId: 3, cmd: "udp_send", args: new Uint8Array([1]) });
    relay.handleMessage({ __udp: "sockets", ids: [5] });
    await vi.advanceTimersByTimeAsync(0);
    expect(w.posted).toEqual([
      { __udp: "res", rpcId: 2, ok: false, error: "refused 'read_file_bytes'" },
      { __udp: "res", rpcId: 1, ok: true, result: 5 },
      { __udp: "res", rpcId: 3, ok: false, error: "udp_send: truncated frame" },
    ]);
    expect(calls.map(([c]) => c)).not.toContain("read_file_bytes");
    expect(errors).toEqual(["udp_send: udp_send: truncated frame"]);
    calls.length = 0;
    await relay.stop();
    await relay.stop();
    expect(calls).toEqual([["udp_close", { id: 5 }]]);
  });
});

describe("worker relay", () => {
  it("forwards bridge commands to the window, takes pushes, and refuses anything else", async () => {
    const posted: RelayMessage[] = [];
    const filter = installWorkerUdpRelay((m) => posted.push(m));
    const h = handlers();
    const opening = NativeUdpSocket.open("h:1", "127.0.0.2", h);
    await vi.advanceTimersByTimeAsync(0);
    const req = posted[0] as Extract<RelayMessage, { __udp: "req" }>;
    expect(req).toEqual({ __udp: "req", rpcId: 1, cmd: "udp_open", args: { serverAddr: "h:1", bindAddr: "127.0.0.2" } });
    expect(filter({ __udp: "res", rpcId: 1, ok: true, result: 11 })).toBe(true);
    await opening;
    expect(posted.at(-1)).toEqual({ __udp: "sockets", ids: [11] });
    expect(filter({ __udp: "push", blob: datagram(11, [5], 9).buffer })).toBe(true);
    expect(h.got).toEqual([[[5], 9]]);
    await vi.advanceTimersByTimeAsync(100);
    expect(posted.some((m) => m.__udp === "req" && m.cmd === "udp_poll")).toBe(false); // the window polls

    await expect(runUdpCommand("read_file_bytes", { path: "x" })).rejects.toBe("udp relay refused 'read_file_bytes'");
    const stats = runUdpCommand("udp_stats");
    filter({ __udp: "res", rpcId: 2, ok: false } as unknown as RelayMessage);
    await expect(stats).rejects.toBe("udp relay error");
    expect(filter({ t: "start" })).toBe(false);
  });
});
