// One WebSocket UDP proxy connection of a bot's protocol client, run off the client's thread.
// Messages in: connect, send, keepalive, close. Messages out: open, proxyMsg, msg, close,
// error, kaSent. A keep-alive payload is resent when the socket has been idle past its interval.

export type SocketWorkerIn =
  | { t: "connect"; proxyUrl: string; serverAddr: string; bindAddr: string | null }
  | { t: "send"; data: ArrayBuffer }
  | { t: "keepalive"; data: ArrayBuffer; intervalMs: number }
  | { t: "close" };

type Post = (message: unknown, transfer?: Transferable[]) => void;

export interface SocketWorkerCore {
  handle(message: SocketWorkerIn): void;
  /** The 100 ms keep-alive check. */
  checkKeepalive(): void;
}

export function socketWorkerCore(post: Post, Socket: new (url: string) => WebSocket, now: () => number): SocketWorkerCore {
  let ws: WebSocket | null = null;
  let lastSendAt = 0;
  let keepalive: { data: ArrayBuffer; intervalMs: number } | null = null;

  const closeSocket = () => {
    if (!ws) return;
    const old = ws;
    ws = null;
    old.onopen = old.onmessage = old.onclose = old.onerror = null;
    old.close();
  };

  return {
    handle(message) {
      switch (message.t) {
        case "connect": {
          closeSocket();
          const socket = new Socket(message.proxyUrl);
          socket.binaryType = "arraybuffer";
          ws = socket;
          const live = () => ws === socket;
          socket.onopen = () => {
            if (!live()) return;
            const hello = message.bindAddr ? { connect: message.serverAddr, bindAddr: message.bindAddr } : { connect: message.serverAddr };
            socket.send(JSON.stringify(hello));
            lastSendAt = now();
            post({ t: "open" });
          };
          socket.onmessage = (e: MessageEvent) => {
            if (!live()) return;
            if (typeof e.data === "string") post({ t: "proxyMsg", text: e.data });
            else if (e.data instanceof ArrayBuffer) post({ t: "msg", data: e.data, at: Date.now() }, [e.data]);
          };
          socket.onclose = (e: CloseEvent) => {
            if (live()) post({ t: "close", code: e.code, reason: e.reason });
          };
          socket.onerror = () => {
            if (live()) post({ t: "error" });
          };
          break;
        }
        case "send":
          if (ws && ws.readyState === 1) {
            ws.send(message.data);
            lastSendAt = now();
          }
          break;
        case "keepalive":
          keepalive = { data: message.data, intervalMs: message.intervalMs };
          break;
        case "close":
          closeSocket();
          break;
      }
    },
    checkKeepalive() {
      if (!ws || ws.readyState !== 1 || !keepalive || keepalive.intervalMs <= 0) return;
      if (now() - lastSendAt <= keepalive.intervalMs) return;
      ws.send(keepalive.data);
      lastSendAt = now();
      post({ t: "kaSent" });
    },
  };
}
