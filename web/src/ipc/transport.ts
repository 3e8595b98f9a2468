// The only front-end module that knows how calls and events travel between a page and
// the back end. Two transports speak one protocol:
//   native:   the page is served from app://localhost, calls are POSTs to
//             ipc://localhost/<command>, events arrive through a global function that the
//             back end calls;
//   loopback: the page is served by the back end on 127.0.0.1 to a browser, calls are
//             POSTs to /ipc/<command> with X-Ipc-Token and X-Ipc-Window headers, events
//             arrive over one WebSocket per window.
// A call resolves to the command's JSON value, or to an ArrayBuffer for raw-byte answers;
// a rejection carries the back end's error value (a string for the application's
// commands).

export interface EventMessage<T> {
  event: string;
  payload: T;
}
type Handler = (e: EventMessage<unknown>) => void;

/**
 * How a browser page stands with the program that serves it: "unauthorized" when the page's
 * address lacks the run's token or carries one from an earlier run, "disconnected" when the
 * program stopped answering, "connected" once its event channel is open again.
 */
export type ConnectionState = "connected" | "unauthorized" | "disconnected";

/** What the transport needs from its surroundings; tests give their own. */
export interface TransportEnv {
  kind: "native" | "loopback";
  /** Base of calls: "ipc://localhost" or "http://127.0.0.1:<port>/ipc". */
  ipcBase: string;
  /** Base of the asset protocol: "asset://localhost" or "http://127.0.0.1:<port>/asset". */
  assetBase: string;
  /** WebSocket address of this window's events (loopback only). */
  eventsUrl?: string;
  token: string;
  label: string;
  fetch: typeof fetch;
  WebSocket?: new (url: string) => WebSocket;
}

/** The global the native back end installs before any page script runs. */
interface NativeBridge {
  kind?: "native" | "loopback";
  label: string;
  dispatch?: (messages: EventMessage<unknown>[]) => void;
}
declare global {
  interface Window {
    __MORVASK_IPC__?: NativeBridge;
  }
}

const TOKEN_KEY = "morvask-ipc-token";

/** The window label a page's query names ("?window=bothost" is the window "bot-host"). */
export function labelFromQuery(search: string): string {
  const role = new URLSearchParams(search).get("window");
  switch (role) {
    case "palette":
    case "minimap":
    case "ipctest":
      return role;
    case "bothost":
      return "bot-host";
    default:
      return "main";
  }
}

/** Reads the environment of the page that loaded this module. */
export function detectEnv(): TransportEnv {
  const loc = window.location;
  const bridge = window.__MORVASK_IPC__;
  if (loc.protocol === "app:" || bridge?.kind === "native") {
    return {
      kind: "native",
      ipcBase: "ipc://localhost",
      assetBase: "asset://localhost",
      token: "",
      label: bridge?.label ?? labelFromQuery(loc.search),
      fetch: window.fetch.bind(window),
    };
  }
  const fragment = new URLSearchParams(loc.hash.replace(/^#/, ""));
  let token = fragment.get("token") ?? "";
  // The fragment stays in the address, but a page that replaced its own address still
  // finds the token of its tab.
  try {
    if (token) sessionStorage.setItem(TOKEN_KEY, token);
    else token = sessionStorage.getItem(TOKEN_KEY) ?? "";
  } catch {
    // storage refused: the fragment is all there is
  }
  const label = fragment.get("label") ?? labelFromQuery(loc.search);
  const wsOrigin = loc.origin.replace(/^http/, "ws");
  return {
    kind: "loopback",
    ipcBase: `${loc.origin}/ipc`,
    assetBase: `${loc.origin}/asset`,
    eventsUrl: `${wsOrigin}/events?window=${encodeURIComponent(label)}&token=${encodeURIComponent(token)}`,
    token,
    label,
    fetch: window.fetch.bind(window),
    WebSocket: window.WebSocket,
  };
}

export class Transport {
  private handlers = new Map<string, Map<number, Handler>>();
  private nextHandlerId = 1;
  private socket: Promise<void> | null = null;
  private nativeHooked = false;
  private stateListeners = new Set<(state: ConnectionState) => void>();

  constructor(readonly env: TransportEnv) {}

  /** Tells `listener` of every change the page can see in its link to the program. */
  onConnectionState(listener: (state: ConnectionState) => void): () => void {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  /**
   * Opens the event channel of a browser page so that it learns at once when the program
   * stops, and tells `listener` how the page stands. Native pages have nothing to watch.
   */
  watchConnection(listener: (state: ConnectionState) => void): () => void {
    const stop = this.onConnectionState(listener);
    if (this.env.kind !== "loopback") return stop;
    if (!this.env.token) listener("unauthorized");
    else this.openEvents().catch(() => {});
    return stop;
  }

  private report(state: ConnectionState): void {
    for (const listener of [...this.stateListeners]) listener(state);
  }

  /** A refused event socket looks the same whether the token or the program is gone. */
  private async explainRefusal(): Promise<void> {
    try {
      await this.env.fetch(`${new URL(this.env.ipcBase).origin}/`, { method: "HEAD" });
      this.report("unauthorized");
    } catch {
      this.report("disconnected");
    }
  }

  async invoke<T>(cmd: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T> {
    const headers: Record<string, string> = { "X-Ipc-Window": this.env.label };
    if (this.env.kind === "loopback") headers["X-Ipc-Token"] = this.env.token;
    let body: BodyInit;
    if (args instanceof ArrayBuffer || args instanceof Uint8Array) {
      headers["Content-Type"] = "application/octet-stream";
      body = args as BodyInit;
    } else {
      headers["Content-Type"] = "application/json";
      body = JSON.stringify(args ?? {});
    }
    let response: Response;
    try {
      response = await this.env.fetch(`${this.env.ipcBase}/${encodeURIComponent(cmd)}`, {
        method: "POST",
        headers,
        body,
      });
    } catch (err) {
      if (this.env.kind === "loopback") this.report("disconnected");
      throw `IPC call ${cmd} failed: ${err instanceof Error ? err.message : String(err)}`;
    }
    if (response.status === 401) this.report("unauthorized");
    const type = response.headers.get("Content-Type") ?? "";
    if (response.status === 200) {
      if (type.startsWith("application/octet-stream")) return (await response.arrayBuffer()) as T;
      return JSON.parse(await response.text()) as T;
    }
    const text = await response.text();
    if (response.status === 400 && type.startsWith("application/json")) throw JSON.parse(text);
    throw `IPC call ${cmd} failed: ${response.status} ${text}`;
  }

  async listen<T>(event: string, handler: (e: EventMessage<T>) => void): Promise<() => void> {
    await this.openEvents();
    const id = this.nextHandlerId++;
    let forEvent = this.handlers.get(event);
    if (!forEvent) this.handlers.set(event, (forEvent = new Map()));
    forEvent.set(id, handler as Handler);
    try {
      await this.invoke("plugin:event|listen", { event, handler: id });
    } catch (err) {
      forEvent.delete(id);
      throw err;
    }
    let done = false;
    return () => {
      if (done) return;
      done = true;
      this.handlers.get(event)?.delete(id);
      this.invoke("plugin:event|unlisten", { event, eventId: id }).catch(() => {});
    };
  }

  emit(event: string, payload?: unknown): Promise<void> {
    return this.invoke<void>("plugin:event|emit", { event, payload: payload ?? null });
  }

  emitTo(label: string, event: string, payload?: unknown): Promise<void> {
    return this.invoke<void>("plugin:event|emit_to", { target: label, event, payload: payload ?? null });
  }

  convertFileSrc(path: string): string {
    const encoded = encodeURIComponent(path);
    if (this.env.kind === "native") return `${this.env.assetBase}/${encoded}`;
    return `${this.env.assetBase}/${encoded}?token=${encodeURIComponent(this.env.token)}`;
  }

  /** Hands events to the handlers of this page. */
  deliver(message: EventMessage<unknown>): void {
    const forEvent = this.handlers.get(message.event);
    if (!forEvent) return;
    for (const handler of [...forEvent.values()]) {
      try {
        handler(message);
      } catch (err) {
        console.error("[IPC] event handler failed:", err);
      }
    }
  }

  private openEvents(): Promise<void> {
    if (this.env.kind === "native") {
      if (!this.nativeHooked) {
        this.nativeHooked = true;
        const bridge = (window.__MORVASK_IPC__ ??= { label: this.env.label });
        bridge.dispatch = (messages) => messages.forEach((m) => this.deliver(m));
      }
      return Promise.resolve();
    }
    if (this.socket) return this.socket;
    const Socket = this.env.WebSocket;
    if (!Socket || !this.env.eventsUrl) return Promise.reject("IPC events are not available");
    this.socket = new Promise<void>((resolve, reject) => {
      const ws = new Socket(this.env.eventsUrl!);
      let opened = false;
      ws.onopen = () => {
        opened = true;
        this.report("connected");
        resolve();
      };
      ws.onmessage = (e: MessageEvent) => {
        if (typeof e.data !== "string") return;
        let message: EventMessage<unknown>;
        try {
          message = JSON.parse(e.data) as EventMessage<unknown>;
        } catch (err) {
          console.error("[IPC] bad event message:", err);
          return;
        }
        // The back end's own requests to a browser page that stands for a window.
        if (message.event === "morvask://destroy") return window.close();
        if (message.event === "morvask://focus") return window.focus();
        this.deliver(message);
      };
      ws.onclose = () => {
        this.socket = null;
        if (!opened) {
          void this.explainRefusal();
          return reject("IPC event channel refused");
        }
        this.report("disconnected");
        // The back end keeps this window's listeners; a new socket picks their events up.
        if (this.handlers.size > 0 || this.stateListeners.size > 0) setTimeout(() => this.openEvents().catch(() => {}), 500);
      };
    });
    return this.socket;
  }
}

let current: Transport | null = null;

/** The transport of this page, made on first use. */
export function transport(): Transport {
  if (!current) current = new Transport(detectEnv());
  return current;
}

/** Replaces the page's transport (tests). */
export function setTransport(next: Transport | null): void {
  current = next;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown> | ArrayBuffer | Uint8Array): Promise<T> {
  return transport().invoke<T>(cmd, args);
}

export function listen<T>(event: string, handler: (e: { event: string; payload: T }) => void): Promise<() => void> {
  return transport().listen<T>(event, handler);
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return transport().emit(event, payload);
}

export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return transport().emitTo(label, event, payload);
}

export function convertFileSrc(path: string): string {
  return transport().convertFileSrc(path);
}

export function currentWindowLabel(): string {
  return transport().env.label;
}
