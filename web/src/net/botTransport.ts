// The datagram transports of a bot's protocol client: the native UDP bridge, or a WebSocket
// UDP proxy (inside a socket worker, or inline when workers are unavailable).
import { errorText } from "../lib/errorText";
import { NativeUdpSocket, type UdpHandlers } from "./nativeUdp";

export interface DatagramTransport {
  send(bytes: Uint8Array): void;
  setKeepalive(bytes: Uint8Array, intervalMs: number): void;
  close(): void;
}

export interface TransportEvents {
  /** The transport can carry datagrams. */
  onConnected(): void;
  /** A datagram; `arrivalEpochMs` is its receive time when the transport knows it. */
  onDatagram(bytes: Uint8Array, arrivalEpochMs: number | null): void;
  /** The link ended; the text is the reason for the Disconnected event. */
  onClosed(reason: string): void;
  onError(text: string, detail?: unknown): void;
}

export type OpenUdp = (serverAddr: string, bindAddr: string | null | undefined, handlers: UdpHandlers) => Promise<Pick<NativeUdpSocket, "send" | "setKeepalive" | "close">>;

/** A bridge socket; events of a superseded connection (`isCurrent` false) are dropped. */
export function openNativeTransport(
  serverAddr: string,
  bindAddr: string | null | undefined,
  events: TransportEvents,
  isCurrent: () => boolean,
  openUdp: OpenUdp = (a, b, h) => NativeUdpSocket.open(a, b, h),
): DatagramTransport {
  let socket: Pick<NativeUdpSocket, "send" | "setKeepalive" | "close"> | null = null;
  let closed = false;
  openUdp(serverAddr, bindAddr, {
    onMessage: (bytes, at) => {
      if (isCurrent()) events.onDatagram(bytes, at);
    },
    onClose: (reason) => {
      if (isCurrent()) events.onClosed(`UDP socket closed (${reason})`);
    },
    onError: (err) => {
      if (isCurrent()) events.onError("UDP transport error:", err);
    },
  }).then(
    (opened) => {
      if (closed || !isCurrent()) {
        opened.close();
        return;
      }
      socket = opened;
      events.onConnected();
    },
    (err) => {
      if (isCurrent() && !closed) events.onClosed(`UDP open failed: ${errorText(err)}`);
    },
  );
  return {
    send: (bytes) => socket?.send(bytes),
    setKeepalive: (bytes, ms) => socket?.setKeepalive(bytes, ms),
    close: () => {
      closed = true;
      socket?.close();
      socket = null;
    },
  };
}

export interface WorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((e: MessageEvent) => void) | null;
  onerror: ((e: ErrorEvent | Event) => void) | null;
}

export type WebSocketFactory = new (url: string) => WebSocket;

function proxyControl(text: string, events: TransportEvents): void {
  try {
    const message = JSON.parse(text) as { connected?: boolean };
    if (message.connected) events.onConnected();
  } catch {
    // other control texts carry nothing this client needs
  }
}

/** A WebSocket proxy run inside a socket worker; closing posts "close" and terminates 250 ms later. */
export function openWorkerProxyTransport(
  worker: WorkerLike,
  proxyUrl: string,
  serverAddr: string,
  bindAddr: string | null | undefined,
  events: TransportEvents,
  isCurrent: () => boolean,
): DatagramTransport {
  worker.onmessage = (e) => {
    if (!isCurrent()) return;
    const m = e.data as { t: string; text?: string; data?: ArrayBuffer; at?: number; code?: number };
    if (m.t === "proxyMsg" && typeof m.text === "string") proxyControl(m.text, events);
    else if (m.t === "msg" && m.data) events.onDatagram(new Uint8Array(m.data), m.at ?? null);
    else if (m.t === "close") events.onClosed(`WebSocket closed (${m.code ?? 0})`);
    else if (m.t === "error") events.onError("WebSocket error");
  };
  worker.onerror = (e) => {
    if (isCurrent()) events.onError("socket worker error:", e);
  };
  worker.postMessage({ t: "connect", proxyUrl, serverAddr, bindAddr: bindAddr ?? null });
  return {
    send: (bytes) => {
      const copy = bytes.slice();
      worker.postMessage({ t: "send", data: copy.buffer }, [copy.buffer]);
    },
    setKeepalive: (bytes, intervalMs) => worker.postMessage({ t: "keepalive", data: bytes.slice().buffer, intervalMs }),
    close: () => {
      worker.onmessage = null;
      worker.postMessage({ t: "close" });
      setTimeout(() => worker.terminate(), 250);
    },
  };
}

/** A WebSocket proxy on the client's own thread; keep-alive payloads are not sent on this path. */
export function openInlineProxyTransport(
  Socket: WebSocketFactory,
  proxyUrl: string,
  serverAddr: string,
  bindAddr: string | null | undefined,
  events: TransportEvents,
  isCurrent: () => boolean,
): DatagramTransport {
  const ws = new Socket(proxyUrl);
  ws.binaryType = "arraybuffer";
  ws.onopen = () => {
    if (!isCurrent()) return;
    ws.send(JSON.stringify(bindAddr ? { connect: serverAddr, bindAddr } : { connect: serverAddr }));
  };
  ws.onmessage = (e: MessageEvent) => {
    if (!isCurrent()) return;
    if (typeof e.data === "string") proxyControl(e.data, events);
    else if (e.data instanceof ArrayBuffer) events.onDatagram(new Uint8Array(e.data), null);
  };
  ws.onclose = (e: CloseEvent) => {
    if (isCurrent()) events.onClosed(`WebSocket closed (${e.code})`);
  };
  ws.onerror = () => {
    if (isCurrent()) events.onError("WebSocket error");
  };
  return {
    send: (bytes) => {
      if (ws.readyState === 1) ws.send(bytes as Uint8Array<ArrayBuffer>);
    },
    setKeepalive: () => {},
    close: () => {
      ws.onclose = null;
      ws.onmessage = null;
      ws.close();
    },
  };
}
