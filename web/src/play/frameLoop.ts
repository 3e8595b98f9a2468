// The ticker callback of the game canvas: frame timing, warm-up, the step, drawing, the
// performance line and texture disposal.
import { shakeCamera } from "./combatSection";
import type { Texture } from "pixi.js";
import {
  DEFERRED_LOAD_DELAY_MS,
  DESCENT_MS,
  DESCENT_ZOOM,
  createDisposal,
  createFrameClock,
  createPerfWindow,
  createWarmUp,
  descentZoom,
  disposeFrame,
  frameTick,
  perfFrame,
  warmUpFrame,
  type Disposal,
  type FrameClock,
  type PerfWindow,
  type WarmUp,
  allocRateMBps,
  allocSample,
  createAllocMeter,
} from "../render/frameTiming";
import { registerHeapCounter, unregisterHeapCounter } from "../services/heapMonitor";
import type { GameRenderer } from "../render/gameRenderer";
import { takeSlowest } from "../render/sectionProfiler";
import { drawScene, type BasicScene } from "./basicScene";
import { followCamera } from "./cameraControl";
import { stepGame, type GameWorld } from "./gameWorld";
import { noteProjectileEvents } from "./projectileLog";
import { replayAfterStep, replayBeforeStep } from "./replayOps";

export interface FrameLoopHost {
  zoneTransition: () => string;
  onLoadingStatus: (text: string | null) => void;
  onReady: () => void;
  onGameMessage: (channel: string, text: string) => void;
  onPerfLine: (line: string) => void;
  startDeferredLoad: () => void;
  /** Draws the world instead of the basic scene (a loaded zone). */
  drawWorld?: (nowMs: number, dtMs: number) => boolean;
  /** Whether the drawn world's floor is ready, when `drawWorld` draws it. */
  worldFloorReady?: () => boolean | null;
  /** The last drawing's lighting pass, in ms (part of `drawWorld`). */
  lightMs?: () => number;
  /** One warm-up frame of the team texture pre-bake (`first` on the warm-up's first frame). */
  prebakeFrame?: (first: boolean) => void;
  /** Textures the renderer manages, and canvases the page holds, for the memory probes. */
  managedTextures?: () => number;
}

export interface FrameLoop {
  clock: FrameClock;
  warmUp: WarmUp;
  perf: PerfWindow;
  disposal: Disposal<Texture>;
  descentStart: number;
  descending: boolean;
  tick: () => void;
  /** Removes the loop's memory probes. */
  dispose: () => void;
}

/** The memory probes of the canvas, for the heap monitor's report. */
function registerProbes(w: GameWorld, loop: FrameLoop, host: FrameLoopHost): () => void {
  const probes: [string, () => number][] = [
    ["canvas.projectiles", () => w.projectiles.projectiles.length],
    ["canvas.trails", () => w.projectiles.trails.length],
    ["canvas.explosions", () => w.projectiles.explosions.length],
    ["canvas.events", () => w.projectiles.events.length],
    ["canvas.dummies", () => w.dummies.list.length],
    ["canvas.disposalQueue", () => loop.disposal.queue.length + loop.disposal.list.length],
    ["canvas.managedTextures", () => host.managedTextures?.() ?? 0],
    ["page.canvases", () => (typeof document === "undefined" ? 0 : document.getElementsByTagName("canvas").length)],
    ["page.nodes", () => (typeof document === "undefined" ? 0 : document.getElementsByTagName("*").length)],
  ];
  for (const [name, fn] of probes) registerHeapCounter(name, fn);
  return () => probes.forEach(([name]) => unregisterHeapCounter(name));
}

function heapBytes(): number | null {
  const mem = (performance as Performance & { memory?: { usedJSHeapSize: number } }).memory;
  return mem ? mem.usedJSHeapSize : null;
}

export function createFrameLoop(r: GameRenderer, w: GameWorld, scene: BasicScene, host: FrameLoopHost, now: () => number = () => performance.now()): FrameLoop {
  const loop: FrameLoop = {
    clock: createFrameClock(),
    warmUp: createWarmUp(),
    perf: createPerfWindow(now()),
    disposal: createDisposal<Texture>(),
    descentStart: -1,
    descending: false,
    tick: () => {},
    dispose: () => {},
  };
  loop.dispose = registerProbes(w, loop, host);
  const alloc = createAllocMeter(now());
  loop.tick = () => {
    const t0 = now();
    const heap = heapBytes();
    allocSample(alloc, heap);
    const times = frameTick(loop.clock, t0, heap);
    if (times.degradedMessage) host.onGameMessage("feedback", times.degradedMessage);
    w.fps = times.raw > 0 ? 1000 / times.raw : 0;

    const floorReady = host.worldFloorReady?.() ?? scene.floorReady;
    const wu = warmUpFrame(loop.warmUp, {
      dt: times.raw,
      floorReady,
      chunksReady: floorReady,
      entitiesReady: true,
      descent: host.zoneTransition() === "descent" || host.zoneTransition() === "all",
      zoom: w.camera.zoom,
    });
    if (wu.showWarmingStatus) host.onLoadingStatus("Warming up renderer...");
    if (loop.warmUp.started && !loop.warmUp.ended) host.prebakeFrame?.(wu.showWarmingStatus);
    if (wu.startDescent) {
      w.camera.zoom = DESCENT_ZOOM;
      loop.descending = true;
    }
    if (wu.endedNow) {
      if (loop.descending) loop.descentStart = t0;
      setTimeout(host.startDeferredLoad, (loop.descending ? DESCENT_MS : 0) + DEFERRED_LOAD_DELAY_MS);
    }
    if (loop.descentStart >= 0) {
      w.camera.zoom = descentZoom(t0 - loop.descentStart, loop.warmUp.savedZoom);
      if (t0 - loop.descentStart >= DESCENT_MS) {
        loop.descentStart = -1;
        loop.descending = false;
      }
    }
    if (wu.callReady) {
      host.onLoadingStatus(null);
      host.onReady();
    }

    loop.clock.lastSection = "";
    replayBeforeStep(w, times.raw);
    stepGame(w, times.dt, times.dtLong, t0);
    replayAfterStep(w, times.dt);
    noteProjectileEvents(w);
    followCamera(w, times.dt, r.app.screen.width, r.app.screen.height);
    shakeCamera(w);
    loop.clock.lastSection = w.profiler.last;
    const t1 = now();
    if (!host.drawWorld?.(t0, times.dt)) drawScene(scene, r, w);
    r.app.renderer.render(r.app.stage);
    const t2 = now();
    disposeFrame(loop.disposal, (tex) => tex.destroy(true));
    // The lighting pass runs inside the world's drawing; the render time is what remains.
    const light = Math.max(0, Math.min(t2 - t1, host.lightMs?.() ?? 0));
    const line = perfFrame(loop.perf, t2, times.raw, t1 - t0, light, t2 - t1 - light, () => ({
      dummies: w.dummies.list.length,
      dead: w.dummies.list.filter((d) => !d.alive).length,
      drops: w.groundItems.length,
      projectiles: w.projectiles.projectiles.length,
      allocMBps: allocRateMBps(alloc, t2),
      slowest: takeSlowest(w.profiler),
    }));
    if (line) host.onPerfLine(line);
  };
  return loop;
}
