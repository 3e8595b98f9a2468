import { describe, expect, it, vi } from "vitest";
import { labelFromQuery, Transport, type TransportEnv } from "./transport";

interface Call {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function answer(status: number, type: string, body: BodyInit): Response {
  return new Response(body, { status, headers: { "Content-Type": type } });
}

class FakeSocket {
  static last: FakeSocket | null = null;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.last = this;
    queueMicrotask(() => this.onopen?.());
  }
  send(text: string) {
    this.onmessage?.({ data: text });
  }
}

function loopback(respond: (call: Call) => Response): { env: TransportEnv; calls: Call[] } {
  const calls: Call[] = [];
  const fetchFake = vi.fn(async (url: string, init: RequestInit) => {
    const call = { url, headers: init.headers as Record<string, string>, body: init.body };
    calls.push(call);
    return respond(call);
  });
  const env: TransportEnv = {
    kind: "loopback",
    ipcBase: "http://127.0.0.1:4000/ipc",
    assetBase: "http://127.0.0.1:4000/asset",
    eventsUrl: "ws://127.0.0.1:4000/events?window=main&token=tok",
    token: "tok",
    label: "main",
    fetch: fetchFake as unknown as typeof fetch,
    WebSocket: FakeSocket as unknown as new (url: string) => WebSocket,
  };
  return { env, calls };
}

describe("invoke over the loopback transport", () => {
  it("posts JSON arguments with the token and window headers and resolves to the value", async () => {
    const { env, calls } = loopback(() => answer(200, "application/json", '{"data":"QQ=="}'));
    const t = new Transport(env);
    await expect(t.invoke("read_file_base64", { path: "/tmp/a" })).resolves.toEqual({ data: "QQ==" });
    expect(calls[0].url).toBe("http://127.0.0.1:4000/ipc/read_file_base64");
    expect(calls[0].headers["X-Ipc-Token"]).toBe("tok");
    expect(calls[0].headers["X-Ipc-Window"]).toBe("main");
    expect(calls[0].headers["Content-Type"]).toBe("application/json");
    expect(calls[0].body).toBe('{"path":"/tmp/a"}');
  });

  it("sends no arguments as an empty object and percent-encodes plugin command names", async () => {
    const { env, calls } = loopback(() => answer(200, "application/json", "null"));
    const t = new Transport(env);
    await expect(t.invoke("plugin:event|emit")).resolves.toBeNull();
    expect(calls[0].url).toBe("http://127.0.0.1:4000/ipc/plugin%3Aevent%7Cemit");
    expect(calls[0].body).toBe("{}");
  });

  it("sends byte buffers raw and resolves raw answers to an ArrayBuffer", async () => {
    const { env, calls } = loopback(() => answer(200, "application/octet-stream", new Uint8Array([1, 2, 3])));
    const t = new Transport(env);
    const bytes = new Uint8Array([9, 8]);
    const result = await t.invoke<ArrayBuffer>("udp_send", bytes);
    expect(calls[0].headers["Content-Type"]).toBe("application/octet-stream");
    expect(calls[0].body).toBe(bytes);
    expect(result).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(result)]).toEqual([1, 2, 3]);
  });

  it("rejects with the error value itself", async () => {
    const { env } = loopback(() => answer(400, "application/json", '"Command NOPE not found"'));
    await expect(new Transport(env).invoke("NOPE")).rejects.toBe("Command NOPE not found");
  });

  it("rejects refused and failed calls with a text naming the command", async () => {
    const refused = loopback(() => answer(401, "text/plain", "missing or wrong token"));
    await expect(new Transport(refused.env).invoke("debug_log", { msg: "x" })).rejects.toBe(
      "IPC call debug_log failed: 401 missing or wrong token",
    );
    const broken = loopback(() => {
      throw new TypeError("network down");
    });
    await expect(new Transport(broken.env).invoke("debug_log")).rejects.toBe("IPC call debug_log failed: network down");
  });
});

describe("events over the loopback transport", () => {
  it("registers the listener with the back end and hands matching events to it until unlistened", async () => {
    const { env, calls } = loopback(() => answer(200, "application/json", "null"));
    const t = new Transport(env);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    const unlisten = await t.listen<number>("ipc-heartbeat", (e) => seen.push([e.event, e.payload]));
    expect(FakeSocket.last!.url).toBe(env.eventsUrl);
    expect(calls[0].url).toBe("http://127.0.0.1:4000/ipc/plugin%3Aevent%7Clisten");
    expect(JSON.parse(calls[0].body as string)).toEqual({ event: "ipc-heartbeat", handler: 1 });

    FakeSocket.last!.send('{"event":"ipc-heartbeat","payload":1}');
    FakeSocket.last!.send('{"event":"other","payload":2}');
    FakeSocket.last!.send("not json");
    FakeSocket.last!.send('{"event":"ipc-heartbeat","payload":3}');
    expect(seen).toEqual([
      ["ipc-heartbeat", 1],
      ["ipc-heartbeat", 3],
    ]);
    expect(quiet).toHaveBeenCalledTimes(1);
    quiet.mockRestore();

    unlisten();
    unlisten();
    FakeSocket.last!.send('{"event":"ipc-heartbeat","payload":4}');
    expect(seen).toHaveLength(2);
    expect(calls.filter((c) => c.url.endsWith("plugin%3Aevent%7Cunlisten"))).toHaveLength(1);
  });

  it("emits through the event plugin", async () => {
    const { env, calls } = loopback(() => answer(200, "application/json", "null"));
    const t = new Transport(env);
    await t.emit("bot-host:ping", { n: 1 });
    await t.emitTo("bot-host", "bot-host:stop");
    expect(calls.map((c) => [c.url.split("/").pop(), JSON.parse(c.body as string)])).toEqual([
      ["plugin%3Aevent%7Cemit", { event: "bot-host:ping", payload: { n: 1 } }],
      ["plugin%3Aevent%7Cemit_to", { target: "bot-host", event: "bot-host:stop", payload: null }],
    ]);
  });
});

describe("addresses and labels", () => {
  it("turns a local path into an asset address carrying the token", () => {
    const { env } = loopback(() => answer(200, "application/json", "null"));
    expect(new Transport(env).convertFileSrc("/home/u/a b#1.png")).toBe(
      "http://127.0.0.1:4000/asset/%2Fhome%2Fu%2Fa%20b%231.png?token=tok",
    );
    const native = new Transport({ ...env, kind: "native", assetBase: "asset://localhost" });
    expect(native.convertFileSrc("/tmp/x.png")).toBe("asset://localhost/%2Ftmp%2Fx.png");
  });

  it.each([
    ["", "main"],
    ["?window=palette", "palette"],
    ["?window=minimap", "minimap"],
    ["?window=bothost", "bot-host"],
    ["?window=ipctest", "ipctest"],
    ["?window=other", "main"],
  ])("page query %s is the window %s", (query, label) => {
    expect(labelFromQuery(query)).toBe(label);
  });
});

describe("how a browser page stands with the program", () => {
  // Event sockets that the server refuses (closed before opening) or drops later.
  class RefusedSocket {
    onopen: (() => void) | null = null;
    onclose: (() => void) | null = null;
    constructor() {
      queueMicrotask(() => this.onclose?.());
    }
  }

  async function watch(env: TransportEnv): Promise<{ states: string[]; t: Transport }> {
    const states: string[] = [];
    const t = new Transport(env);
    t.watchConnection((s) => states.push(s));
    await vi.waitFor(() => expect(states.length).toBeGreaterThan(0));
    return { states, t };
  }

  it("reports a missing token at once and opens no socket for it", async () => {
    const { env } = loopback(() => answer(200, "application/json", "null"));
    FakeSocket.last = null;
    const { states } = await watch({ ...env, token: "" });
    expect(states).toEqual(["unauthorized"]);
    expect(FakeSocket.last).toBeNull();
  });

  it("tells a refused token from a stopped program by whether the page's origin still answers", async () => {
    const stale = loopback(() => answer(200, "text/html", "<html>"));
    const up = await watch({ ...stale.env, WebSocket: RefusedSocket as unknown as TransportEnv["WebSocket"] });
    expect(up.states).toEqual(["unauthorized"]);
    expect(stale.calls.at(-1)!.url).toBe("http://127.0.0.1:4000/");

    const gone = loopback(() => {
      throw new TypeError("connection refused");
    });
    const down = await watch({ ...gone.env, WebSocket: RefusedSocket as unknown as TransportEnv["WebSocket"] });
    expect(down.states).toEqual(["disconnected"]);
  });

  it("reports a dropped event channel and calls refused for their token or failing outright", async () => {
    vi.useFakeTimers();
    try {
      let status = 200;
      let reachable = true;
      const { env } = loopback(() => {
        if (!reachable) throw new TypeError("connection refused");
        return answer(status, "text/plain", status === 401 ? "missing or wrong token" : "null");
      });
      const { states, t } = await watch(env);
      expect(states).toEqual(["connected"]);

      reachable = false;
      FakeSocket.last!.onclose!();
      expect(states).toEqual(["connected", "disconnected"]);
      await expect(t.invoke("debug_log")).rejects.toMatch(/failed/);
      expect(states.at(-1)).toBe("disconnected");

      // The program is back (same address): the page's socket reopens after a pause.
      reachable = true;
      await vi.advanceTimersByTimeAsync(500);
      expect(states.at(-1)).toBe("connected");

      status = 401;
      await expect(t.invoke("debug_log")).rejects.toMatch(/401/);
      expect(states.at(-1)).toBe("unauthorized");
    } finally {
      vi.useRealTimers();
    }
  });
});
