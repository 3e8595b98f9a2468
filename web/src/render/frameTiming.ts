// Frame timing of the game canvas, apart from any renderer: the dt caps, stall and degradation
// reports, the warm-up after the game-ready gate, the periodic performance line and the texture
// disposal queue. Everything takes the frame's time as an argument.

export const DT_CAP_MS = 100;
export const DT_REMOTE_CAP_MS = 500;
export const STALL_MS = 2000;
export const DEGRADED_AFTER_FRAMES = 300;
export const DEGRADED_AVG_MS = 90;
export const DEGRADED_EVERY_MS = 60000;
export const HEAP_WARN_MB = 2500;
export const PERF_WINDOW_MS = 2000;
export const WARMUP_MAX_FRAMES = 300;
export const DESCENT_ZOOM = 0.3;
export const DESCENT_MS = 2200;
export const DEFERRED_LOAD_DELAY_MS = 250;
export const DISPOSE_PER_FRAME = 16;

export interface FrameClock {
  last: number;
  frames: number;
  avg: number;
  lastDegradedMs: number;
  lastSection: string;
}

export const createFrameClock = (): FrameClock => ({ last: -1, frames: 0, avg: 0, lastDegradedMs: -Infinity, lastSection: "" });

export interface FrameTimes {
  /** Raw time since the previous frame. */
  raw: number;
  /** Capped at 100 ms: the step of the dummies and the per-frame sections. */
  dt: number;
  /** Capped at 500 ms: the local player's accumulator and remote dead reckoning. */
  dtLong: number;
  stalled: boolean;
  /** A chat line for the "feedback" channel when frames have been slow for a while. */
  degradedMessage: string | null;
}

export function frameTick(c: FrameClock, now: number, heapBytes: number | null): FrameTimes {
  const raw = c.last < 0 || !Number.isFinite(now) ? 0 : Math.max(0, now - c.last);
  if (Number.isFinite(now)) c.last = now;
  c.frames++;
  const stalled = raw > STALL_MS;
  if (stalled) console.warn("[FRAME STALL]", Math.round(raw), "ms after section", c.lastSection || "(none)");
  c.avg = c.frames === 1 ? raw : c.avg + (raw - c.avg) * 0.1;
  let degradedMessage: string | null = null;
  if (c.frames > DEGRADED_AFTER_FRAMES && c.avg > DEGRADED_AVG_MS && now - c.lastDegradedMs >= DEGRADED_EVERY_MS) {
    c.lastDegradedMs = now;
    degradedMessage = `⚠ PERFORMANCE DEGRADED — frames ~${Math.round(c.avg)}ms: your shots/world may lag the server even though players look smooth.`;
    const mb = heapBytes === null ? 0 : heapBytes / (1024 * 1024);
    if (mb > HEAP_WARN_MB) degradedMessage += ` Memory ${(mb / 1024).toFixed(1)}GB — restart the client when convenient.`;
  }
  return { raw, dt: Math.min(raw, DT_CAP_MS), dtLong: Math.min(raw, DT_REMOTE_CAP_MS), stalled, degradedMessage };
}

// ---- warm-up ---------------------------------------------------------------------------------

export interface WarmUp {
  started: boolean;
  frame: number;
  streak: number;
  ended: boolean;
  safetyExit: boolean;
  readyCalled: boolean;
  savedZoom: number;
}

export const createWarmUp = (): WarmUp => ({ started: false, frame: 0, streak: 0, ended: false, safetyExit: false, readyCalled: false, savedZoom: 1 });

export interface WarmUpActions {
  showWarmingStatus: boolean;
  startDescent: boolean;
  endedNow: boolean;
  callReady: boolean;
}

export interface WarmUpInput {
  dt: number;
  floorReady: boolean;
  chunksReady: boolean;
  entitiesReady: boolean;
  descent: boolean;
  zoom: number;
}

/** Advances the warm-up by one frame; the caller acts on the answer. */
export function warmUpFrame(w: WarmUp, i: WarmUpInput): WarmUpActions {
  const out: WarmUpActions = { showWarmingStatus: false, startDescent: false, endedNow: false, callReady: false };
  if (!w.started) {
    if (!i.floorReady) return out;
    w.started = true;
    out.showWarmingStatus = true;
    if (i.descent) {
      w.savedZoom = i.zoom;
      out.startDescent = true;
    }
  }
  if (w.frame < Number.MAX_SAFE_INTEGER) w.frame++;
  if (!w.ended) {
    w.streak = i.dt < 16 ? w.streak + 1 : 0;
    const ready = i.chunksReady && i.entitiesReady;
    if ((w.frame >= 30 && w.streak >= 15 && ready) || (w.frame >= 60 && ready)) {
      w.ended = true;
      out.endedNow = true;
    } else if (w.frame >= WARMUP_MAX_FRAMES) {
      w.ended = true;
      w.safetyExit = true;
      out.endedNow = true;
      console.warn("[WARMUP] safety exit after", WARMUP_MAX_FRAMES, "frames");
    }
  }
  if (!w.readyCalled && ((w.frame > 60 && i.floorReady && i.chunksReady) || w.safetyExit)) {
    w.readyCalled = true;
    out.callReady = true;
  }
  return out;
}

/** Zoom of the descent animation `elapsed` ms after its start (cubic ease-out). */
export function descentZoom(elapsed: number, target: number): number {
  const t = Math.min(1, Math.max(0, elapsed / DESCENT_MS));
  const e = 1 - (1 - t) ** 3;
  return DESCENT_ZOOM + (target - DESCENT_ZOOM) * e;
}

// ---- performance line --------------------------------------------------------------------------

export interface PerfWindow {
  start: number;
  frames: number;
  dtSum: number;
  worstDt: number;
  stalls: number;
  stepMs: number;
  lightMs: number;
  renderMs: number;
}

export const createPerfWindow = (now = 0): PerfWindow => ({ start: now, frames: 0, dtSum: 0, worstDt: 0, stalls: 0, stepMs: 0, lightMs: 0, renderMs: 0 });

export interface PerfCounts {
  dummies: number;
  dead: number;
  drops: number;
  projectiles: number;
  allocMBps: number;
  slowest: string;
}

/** Adds a frame; every 2 s returns the performance line (logged when the frames are poor). */
export function perfFrame(p: PerfWindow, now: number, dt: number, stepMs: number, lightMs: number, renderMs: number, counts: () => PerfCounts): string | null {
  p.frames++;
  p.dtSum += dt;
  p.worstDt = Math.max(p.worstDt, dt);
  if (dt > 100) p.stalls++;
  p.stepMs += stepMs;
  p.lightMs += lightMs;
  p.renderMs += renderMs;
  if (now - p.start < PERF_WINDOW_MS) return null;
  const n = Math.max(1, p.frames);
  const avgDt = p.dtSum / n;
  const c = counts();
  const line =
    `fps ${((p.frames * 1000) / (now - p.start)).toFixed(0)} dt ${avgDt.toFixed(1)} worst ${p.worstDt.toFixed(0)} stalls ${p.stalls}` +
    ` step ${(p.stepMs / n).toFixed(2)} light ${(p.lightMs / n).toFixed(2)} render ${(p.renderMs / n).toFixed(2)}` +
    ` alloc ${c.allocMBps.toFixed(1)}MB/s dummies ${c.dummies} dead ${c.dead} drops ${c.drops} proj ${c.projectiles} slow ${c.slowest}`;
  if (avgDt > 36 || c.allocMBps > 80 || p.worstDt > 50) console.log("[PERF]", line);
  Object.assign(p, createPerfWindow(now));
  return line;
}

// ---- allocation rate ---------------------------------------------------------------------------

/** Heap growth between frames: a frame whose heap grew counts the growth as allocated (collections in between are not seen). */
export interface AllocMeter {
  lastHeap: number | null;
  bytes: number;
  since: number;
}

export const createAllocMeter = (now = 0): AllocMeter => ({ lastHeap: null, bytes: 0, since: now });

export function allocSample(m: AllocMeter, heapBytes: number | null): void {
  if (heapBytes === null || !Number.isFinite(heapBytes)) return;
  if (m.lastHeap !== null && heapBytes > m.lastHeap) m.bytes += heapBytes - m.lastHeap;
  m.lastHeap = heapBytes;
}

/** MB allocated per second since the last reading; starts the next window. */
export function allocRateMBps(m: AllocMeter, now: number): number {
  const seconds = (now - m.since) / 1000;
  const rate = seconds > 0 ? m.bytes / (1024 * 1024) / seconds : 0;
  m.bytes = 0;
  m.since = now;
  return rate;
}

// ---- texture disposal ------------------------------------------------------------------------

export interface Disposal<T> {
  queue: T[];
  list: T[];
  frame: number;
}

export const createDisposal = <T>(): Disposal<T> => ({ queue: [], list: [], frame: 0 });

/** Every second frame the queue joins the disposal list; at most 16 are destroyed per frame. */
export function disposeFrame<T>(d: Disposal<T>, destroy: (item: T) => void): void {
  d.frame++;
  if (d.frame % 2 === 0 && d.queue.length > 0) {
    for (const t of d.queue) d.list.push(t);
    d.queue.length = 0;
  }
  const n = Math.min(DISPOSE_PER_FRAME, d.list.length);
  for (let i = 0; i < n; i++) destroy(d.list[i]);
  if (n > 0) d.list.splice(0, n);
}
