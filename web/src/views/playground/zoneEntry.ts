// Zone entry of the playground view: one zone load at a time with a one-slot queue, stale
// loads aborted when the connection changed, LVL failures retried, and the automatic arena
// menu after entering an arena.

export type ZoneLoadResult = { ok: true } | { ok: false; lvlError: string };

export interface ZoneLoaderDeps {
  /** The network controller's connection generation. */
  generation(): number;
  /** Runs one load; must check `signal` after every await and stop when it is aborted. */
  load(cfgPath: string, signal: AbortSignal, generation: number): Promise<ZoneLoadResult>;
  setTimer(fn: () => void, ms: number): unknown;
  log(text: string): void;
  /** Loading state, stage and error text for the view. */
  onChange(state: ZoneLoaderState): void;
  /** A load finished: the .cfg goes first in the recent list. */
  onLoaded(cfgPath: string): void;
}

export interface ZoneLoaderState {
  loading: boolean;
  currentCfg: string | null;
  error: string | null;
  /** The controller generation the current load started with. */
  generation?: number;
}

export const LVL_RETRY_DELAY_MS = 2000;
export const LVL_RETRIES = 2;

export class ZoneLoader {
  private running: { cfg: string; generation: number; abort: AbortController } | null = null;
  private queued: string | null = null;
  private retriesFor: { cfg: string; count: number } = { cfg: "", count: 0 };
  private state: ZoneLoaderState = { loading: false, currentCfg: null, error: null };

  constructor(private readonly deps: ZoneLoaderDeps) {}

  get current(): ZoneLoaderState {
    return this.state;
  }

  get queuedCfg(): string | null {
    return this.queued;
  }

  /** Enters a zone by its .cfg path. */
  enter(cfgPath: string, generation = this.deps.generation()): void {
    if (this.running) {
      if (this.running.generation === generation) {
        this.queued = cfgPath;
        this.deps.log(`[Playground] Zone load already in flight — queued reload for ${cfgPath}`);
        return;
      }
      this.deps.log("[Playground] Generation changed during load — aborting stale load and restarting");
      this.running.abort.abort();
      this.running = null;
    }
    if (this.retriesFor.cfg !== cfgPath) this.retriesFor = { cfg: cfgPath, count: 0 };
    void this.run(cfgPath, generation);
  }

  /** Exit: cancels a running load and forgets the queue. */
  cancel(): void {
    this.running?.abort.abort();
    this.running = null;
    this.queued = null;
    this.set({ loading: false });
  }

  private set(patch: Partial<ZoneLoaderState>): void {
    this.state = { ...this.state, ...patch };
    this.deps.onChange(this.state);
  }

  private async run(cfgPath: string, generation: number): Promise<void> {
    const abort = new AbortController();
    const job = { cfg: cfgPath, generation, abort };
    this.running = job;
    this.set({ loading: true, currentCfg: cfgPath, error: null, generation });
    let result: ZoneLoadResult;
    try {
      result = await this.deps.load(cfgPath, abort.signal, generation);
    } catch (err) {
      if (abort.signal.aborted) return;
      const text = err instanceof Error ? err.message : String(err);
      this.deps.log(`[Playground] Load error: ${text}`);
      this.finish(job, { loading: false, error: text });
      return;
    }
    if (abort.signal.aborted) return;
    if (!result.ok) {
      const error = `Failed to load LVL file: ${result.lvlError}`;
      if (this.retriesFor.cfg === cfgPath && this.retriesFor.count < LVL_RETRIES) {
        this.retriesFor.count += 1;
        this.deps.log(`[Playground] retrying the zone load for the failed LVL (attempt ${this.retriesFor.count}/${LVL_RETRIES})`);
        this.set({ error });
        this.deps.setTimer(() => {
          if (abort.signal.aborted || this.running !== job) return;
          void this.run(cfgPath, generation);
        }, LVL_RETRY_DELAY_MS);
        return;
      }
      this.finish(job, { loading: false, error });
      return;
    }
    this.deps.onLoaded(cfgPath);
    this.finish(job, { loading: false, error: null });
  }

  private finish(job: { abort: AbortController }, patch: Partial<ZoneLoaderState>): void {
    if (this.running?.abort !== job.abort) return;
    this.running = null;
    this.set(patch);
    const next = this.queued;
    this.queued = null;
    if (next !== null) {
      this.deps.log(`[Playground] Running zone reload queued during previous load: ${next}`);
      this.enter(next);
    }
  }
}

export const ARENA_MENU_KEY = "zpk_auto_open_arena_menu";
export const ARENA_MENU_FIRST_CHECK_MS = 3500;
export const ARENA_MENU_MIN_SINCE_ENTRY_MS = 3000;
export const ARENA_MENU_WAIT_UNTIL_MS = 3100;
export const ARENA_LIST_POLL_MS = 300;
export const ARENA_LIST_GIVE_UP_MS = 4000;

export interface ArenaMenuDeps {
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
  setting(): string | null;
  inZone(): boolean;
  typedArena(): string | undefined;
  /** The zone's first named arena, if it names any. */
  firstArena(): string | undefined;
  othersPlaying(): boolean;
  sendArenaRequest(): void;
  lastArenaList(): { receivedAt: number; arenas: { name: string; players: number }[] } | undefined;
  menuOpen(): boolean;
  chatActive(): boolean;
  openArenaMenu(): void;
}

/** Opens the ESC menu's arena page once per zone when the player landed in an empty default arena. */
export class ArenaMenuAutomation {
  private ranForZone = false;
  private armedAt = 0;
  private token = 0;

  constructor(private readonly deps: ArenaMenuDeps) {}

  /** A new zone: the automation may run again. */
  resetForZone(): void {
    this.ranForZone = false;
    this.token++;
  }

  /** An arena was entered. */
  arm(): void {
    this.armedAt = this.deps.now();
    const token = ++this.token;
    this.deps.setTimer(() => this.check(token), ARENA_MENU_FIRST_CHECK_MS);
  }

  private check(token: number): void {
    const d = this.deps;
    if (token !== this.token || d.setting() === "0" || this.ranForZone || !d.inZone()) return;
    const since = d.now() - this.armedAt;
    if (since < ARENA_MENU_MIN_SINCE_ENTRY_MS) {
      d.setTimer(() => this.check(token), ARENA_MENU_WAIT_UNTIL_MS - since);
      return;
    }
    const typed = d.typedArena();
    const first = d.firstArena() ?? "Arena 1";
    if (typed !== undefined && typed.toLowerCase() !== first.toLowerCase()) return;
    if (d.othersPlaying()) return;
    this.ranForZone = true;
    const sentAt = d.now();
    d.sendArenaRequest();
    const poll = () => {
      if (token !== this.token) return;
      const list = d.lastArenaList();
      if (list && list.receivedAt >= sentAt) {
        if (list.arenas.some((a) => a.players > 0) && !d.menuOpen() && !d.chatActive()) d.openArenaMenu();
        return;
      }
      if (d.now() - sentAt >= ARENA_LIST_GIVE_UP_MS) return;
      d.setTimer(poll, ARENA_LIST_POLL_MS);
    };
    d.setTimer(poll, ARENA_LIST_POLL_MS);
  }
}
