// Records the world into a replay record, one snapshot per replay tick, within a rolling window.
import {
  buildSnapshot, makeDelta, KEYFRAME_INTERVAL, MAX_REPLAY_EVENTS, MAX_REPLAY_TICKS, REPLAY_TICK_MS,
  type RecordedBody, type RecordedCamera, type RecordedCombat, type RecordedDummy, type RecordedProjectiles,
  type ReplayDelta, type ReplayEvent, type ReplayHeader, type ReplayRecord, type ReplaySnapshot,
} from "./replayRecord";

export const WINDOW_CAP_WARNING =
  "[REPLAY] rolling window cap reached — keeping only the last ~10 minutes (stop with F8 to save what you have)";

export interface ReplayRecorderDeps {
  now: () => number;
  warn: (line: string) => void;
  /** Registers a named count for the memory read-outs. */
  registerProbe: (name: string, count: () => number) => void;
}

export interface RecordedWorld {
  body: RecordedBody;
  combat: RecordedCombat;
  dummies: readonly RecordedDummy[];
  projectiles: RecordedProjectiles;
  camera: RecordedCamera | null;
}

export class ReplayRecorder {
  private header: ReplayHeader | null = null;
  private keyframes: ReplaySnapshot[] = [];
  private deltas: ReplayDelta[] = [];
  private events: ReplayEvent[] = [];
  private previous: ReplaySnapshot | null = null;
  private tick = 0;
  private startMs = 0;
  private warned = false;
  private frameMs = 0;
  private readonly deps: ReplayRecorderDeps;

  constructor(deps: Partial<ReplayRecorderDeps> = {}) {
    this.deps = { now: () => Date.now(), warn: (l) => console.warn(l), registerProbe: () => {}, ...deps };
  }

  startRecording(header: Omit<ReplayHeader, "totalTicks">): void {
    this.header = { ...header };
    this.keyframes = [];
    this.deltas = [];
    this.events = [];
    this.previous = null;
    this.tick = 0;
    this.frameMs = 0;
    this.warned = false;
    this.startMs = this.deps.now();
    this.deps.registerProbe("replay.ticks", () => this.keyframes.length + this.deltas.length + this.events.length);
  }

  get isActive(): boolean {
    return this.header !== null;
  }

  get currentTick(): number {
    return this.tick;
  }

  recordTick(body: RecordedBody, combat: RecordedCombat, dummies: readonly RecordedDummy[], world: RecordedProjectiles, camera: RecordedCamera | null): void {
    if (!this.header) return;
    const snap = buildSnapshot(this.tick, body, combat, dummies, world, camera);
    if (this.tick % KEYFRAME_INTERVAL === 0 || !this.previous) this.keyframes.push(snap);
    else this.deltas.push(makeDelta(this.previous, snap));
    this.previous = snap;
    this.tick++;
    this.trim();
  }

  /**
   * One display frame of `gameMs` game time: a tick for every 16.666 ms it completes, so an early
   * frame records none and a late one each tick it spans.
   */
  recordFrame(gameMs: number, world: RecordedWorld): number {
    if (!this.header || !(gameMs > 0)) return 0;
    this.frameMs += gameMs;
    let n = 0;
    while (this.frameMs >= REPLAY_TICK_MS) {
      this.frameMs -= REPLAY_TICK_MS;
      this.recordTick(world.body, world.combat, world.dummies, world.projectiles, world.camera);
      n++;
    }
    return n;
  }

  recordEvent(event: Omit<ReplayEvent, "tick"> & { tick?: number }): void {
    if (!this.header) return;
    const byClock = Math.round((this.deps.now() - this.startMs) / REPLAY_TICK_MS);
    this.events.push({ ...event, tick: Math.max(this.tick, Number.isFinite(byClock) ? byClock : 0) } as ReplayEvent);
    if (this.events.length > MAX_REPLAY_EVENTS) this.events.splice(0, this.events.length - MAX_REPLAY_EVENTS);
  }

  /** The record with its total length, or null when not recording. */
  stopRecording(): ReplayRecord | null {
    const header = this.header;
    if (!header) return null;
    this.header = null;
    let last = -1;
    for (const k of this.keyframes) last = Math.max(last, k.tick);
    for (const d of this.deltas) last = Math.max(last, d.tick);
    for (const e of this.events) last = Math.max(last, e.tick);
    const record: ReplayRecord = { header: { ...header, totalTicks: last + 1 }, keyframes: this.keyframes, deltas: this.deltas, events: this.events };
    this.keyframes = [];
    this.deltas = [];
    this.events = [];
    this.previous = null;
    return record;
  }

  private trim(): void {
    // The oldest keyframe goes only once the next one is itself beyond the window, so the window
    // always reaches back at least 36000 ticks.
    let dropped = 0;
    while (this.keyframes.length - dropped > 1 && this.tick - this.keyframes[dropped + 1].tick > MAX_REPLAY_TICKS) dropped++;
    if (dropped > 0) {
      const keep = this.keyframes[dropped].tick;
      this.keyframes.splice(0, dropped);
      this.deltas.splice(0, countBefore(this.deltas, keep));
      this.events = this.events.filter((e) => e.tick >= keep);
      if (!this.warned) {
        this.warned = true;
        this.deps.warn(WINDOW_CAP_WARNING);
      }
    }
  }
}

function countBefore(list: readonly { tick: number }[], tick: number): number {
  let n = 0;
  while (n < list.length && list[n].tick < tick) n++;
  return n;
}
