// The main window's handle on the bot swarm: it creates the hidden "bot-host" window on the
// first launch, pings and recreates it when it is mute, mirrors its state from window events,
// and runs the bots in the main window itself when that window cannot be used.
import { errorText } from "../lib/errorText";
import type { BotHost, BotHostState, LaunchRequest } from "./botHost";

export const BOT_HOST_LABEL = "bot-host";
export const BOT_HOST_EVENTS = {
  launch: "bot-host:launch",
  stop: "bot-host:stop",
  ping: "bot-host:ping",
  ready: "bot-host:ready",
  state: "bot-host:state",
  bootError: "bot-host:booterr",
} as const;
export const BOT_HOST_WINDOW = { url: "/?window=bothost", title: "Bot Host", width: 520, height: 160, visible: false, resizable: true };
const PING_WAIT_MS = 5000;
const CREATE_WAIT_MS = 60000;

export const IDLE_STATE: BotHostState = { status: "idle", requested: 0, bots: [], workers: 0, error: null, log: [] };

export interface RemoteBotHostDeps {
  listen<T>(event: string, handler: (e: { payload: T }) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  windows: {
    exists(label: string): Promise<boolean>;
    create(label: string, options: typeof BOT_HOST_WINDOW): Promise<void>;
    destroy(label: string): Promise<void>;
  };
  /** Loads a bot host into this window, for when the bot-host window cannot be used. */
  loadFallback(): Promise<BotHost>;
}

export class RemoteBotHost {
  private state: BotHostState = IDLE_STATE;
  private listeners = new Set<(state: BotHostState) => void>();
  private mirrorStarted = false;
  private fallback: BotHost | null = null;

  constructor(private readonly deps: RemoteBotHostDeps) {}

  subscribe(listener: (state: BotHostState) => void): () => void {
    this.listeners.add(listener);
    listener(this.state);
    this.startMirror();
    return () => this.listeners.delete(listener);
  }

  snapshot(): BotHostState {
    return this.state;
  }

  private publish(next: BotHostState): void {
    this.state = next;
    for (const listener of [...this.listeners]) {
      try {
        listener(next);
      } catch (err) {
        console.error("[RemoteBotHost] listener threw:", err);
      }
    }
  }

  private startMirror(): void {
    if (this.mirrorStarted) return;
    this.mirrorStarted = true;
    this.deps
      .listen<string>(BOT_HOST_EVENTS.bootError, (e) => console.error("[BotHostWindow] BOOT ERROR:", e.payload))
      .catch((err) => console.error("[RemoteBotHost] boot error relay unavailable:", err));
    this.deps
      .listen<BotHostState>(BOT_HOST_EVENTS.state, (e) => this.publish(e.payload))
      .catch((err) => console.error("[RemoteBotHost] state mirror unavailable:", err));
  }

  /** Runs `trigger` once a ready listener is in place; resolves on the first ready. */
  private async waitForReady(timeoutMs: number, trigger: () => Promise<void> | void): Promise<void> {
    let settle = { ok: () => {}, fail: (_: unknown) => {} };
    const outcome = new Promise<void>((ok, fail) => (settle = { ok, fail }));
    const unlisten = await this.deps.listen(BOT_HOST_EVENTS.ready, () => settle.ok());
    const timer = setTimeout(() => settle.fail("bot-host window never became ready"), timeoutMs);
    try {
      await trigger();
      await outcome;
    } finally {
      clearTimeout(timer);
      unlisten();
    }
  }

  private async ensureWindow(): Promise<void> {
    const { windows } = this.deps;
    if (await windows.exists(BOT_HOST_LABEL)) {
      try {
        await this.waitForReady(PING_WAIT_MS, () => this.deps.emit(BOT_HOST_EVENTS.ping));
        return;
      } catch {
        console.warn("[RemoteBotHost] bot-host window exists but is mute — recreating it");
        await windows.destroy(BOT_HOST_LABEL).catch(() => {});
      }
    }
    try {
      await this.waitForReady(CREATE_WAIT_MS, () => {
        windows.create(BOT_HOST_LABEL, BOT_HOST_WINDOW).catch((err) => console.error("[RemoteBotHost] bot-host window creation failed:", err));
      });
    } catch (err) {
      if (await windows.exists(BOT_HOST_LABEL).catch(() => false)) await windows.destroy(BOT_HOST_LABEL).catch(() => {});
      throw err;
    }
  }

  private async engageFallback(): Promise<BotHost> {
    if (!this.fallback) {
      this.fallback = await this.deps.loadFallback();
      this.fallback.subscribe((s) => this.publish(s));
    }
    return this.fallback;
  }

  async launch(request: LaunchRequest): Promise<void> {
    if (this.fallback) return this.fallback.launch(request);
    this.startMirror();
    try {
      await this.ensureWindow();
    } catch (err) {
      console.error(`[RemoteBotHost] ${errorText(err)} — falling back to in-process bots (expect some game-thread load)`);
      return (await this.engageFallback()).launch(request);
    }
    await this.deps.emit(BOT_HOST_EVENTS.launch, request);
  }

  async stop(): Promise<void> {
    if (this.fallback) return this.fallback.stop();
    await this.deps.emit(BOT_HOST_EVENTS.stop);
  }
}

export interface BotHostWindowControl {
  exists(label: string): Promise<boolean>;
  innerHeight(label: string): Promise<number>;
  scaleFactor(label: string): Promise<number>;
  resize(label: string, width: number, height: number): Promise<void>;
  show(label: string): Promise<void>;
  focus(label: string): Promise<void>;
}

/** Brings the hidden bot-host window up, large enough for its roster and detail. */
export async function showBotHostWindow(windows: BotHostWindowControl): Promise<void> {
  try {
    if (!(await windows.exists(BOT_HOST_LABEL))) return;
    const height = (await windows.innerHeight(BOT_HOST_LABEL)) / (await windows.scaleFactor(BOT_HOST_LABEL));
    if (height < 300) await windows.resize(BOT_HOST_LABEL, 620, 640);
    await windows.show(BOT_HOST_LABEL);
    await windows.focus(BOT_HOST_LABEL);
  } catch (err) {
    console.error("[BotSwarm] open inspector failed:", err);
  }
}
