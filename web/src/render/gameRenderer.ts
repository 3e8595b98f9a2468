// Renderer set-up of the game canvas: the 2D GPU renderer (WebGL, else the 2D canvas fallback so
// the canvas works on any web view), the opt-in low-latency WebGL2 context, the layer tree, the
// sprite pools and the size watch. The renderer's own ticker stays stopped until the game is ready.
import { Application, Container, Graphics, type ApplicationOptions } from "pixi.js";
import { createPools, type GamePools } from "./spritePools";

export const BACKGROUND = "#1a1a2e";
export const INITIAL_WIDTH = 1024;
export const INITIAL_HEIGHT = 256;
export const LOW_LATENCY_KEY = "morvask-lowlat-canvas";

/** World layers, back to front. */
export const WORLD_LAYERS = ["floor", "lio-chunks", "entities", "vehicle", "shadows", "trails", "projectiles", "explosions", "lighting", "overlay"] as const;
export type WorldLayer = (typeof WORLD_LAYERS)[number];

export interface GameRenderer {
  app: Application;
  world: Container;
  layers: Record<WorldLayer, Container>;
  dayNight: Container;
  proceduralProjectiles: Graphics;
  pools: GamePools;
  lowLatency: boolean;
  destroy(): void;
}

/** A WebGL2 context with the low-latency attributes, when the user opted in and the view supports it. */
export function lowLatencyContext(storage: Pick<Storage, "getItem"> | null, makeCanvas: () => HTMLCanvasElement): { canvas: HTMLCanvasElement; context: WebGL2RenderingContext } | null {
  let optedIn = false;
  try {
    optedIn = storage?.getItem(LOW_LATENCY_KEY) === "1";
  } catch {
    optedIn = false;
  }
  if (!optedIn || typeof WebGL2RenderingContext === "undefined") return null;
  const canvas = makeCanvas();
  const context = canvas.getContext("webgl2", {
    alpha: false,
    premultipliedAlpha: true,
    antialias: false,
    stencil: true,
    preserveDrawingBuffer: false,
    desynchronized: true,
  } as WebGLContextAttributes) as WebGL2RenderingContext | null;
  const attributes = context?.getContextAttributes() as (WebGLContextAttributes & { desynchronized?: boolean }) | null | undefined;
  console.log("[Latency] OPT-IN desynchronized canvas granted=", Boolean(attributes?.desynchronized));
  return context ? { canvas, context } : null;
}

function layer(label: string, group = false): Container {
  const c = new Container({ isRenderGroup: group });
  c.label = label;
  return c;
}

/** Creates the renderer; resolves to null when `cancelled()` turned true meanwhile (the renderer is then destroyed). */
export async function createGameRenderer(host: HTMLElement, cancelled: () => boolean): Promise<GameRenderer | null> {
  const app = new Application();
  const low = lowLatencyContext(typeof localStorage === "undefined" ? null : localStorage, () => document.createElement("canvas"));
  const options: Partial<ApplicationOptions> = {
    background: BACKGROUND,
    width: INITIAL_WIDTH,
    height: INITIAL_HEIGHT,
    antialias: false,
    roundPixels: false,
    resolution: window.devicePixelRatio || 1,
    autoDensity: true,
    powerPreference: "high-performance",
    preference: low ? "webgl" : ["webgl", "canvas"],
    autoStart: false,
  };
  if (low) Object.assign(options, { canvas: low.canvas, context: low.context });
  await app.init(options);
  if (cancelled()) {
    app.destroy(true, { children: true });
    return null;
  }
  app.ticker.stop();
  app.stage.eventMode = "none";

  const world = layer("world");
  const layers = {} as Record<WorldLayer, Container>;
  for (const name of WORLD_LAYERS) {
    const c = layer(name, name === "entities" || name === "vehicle");
    if (name === "entities" || name === "vehicle") c.sortableChildren = true;
    layers[name] = c;
    world.addChild(c);
  }
  const dayNight = layer("day-night");
  app.stage.addChild(world, dayNight);
  const proceduralProjectiles = new Graphics();
  proceduralProjectiles.label = "procedural-projectiles";
  layers.entities.addChild(proceduralProjectiles);
  const pools = createPools(layers);

  host.appendChild(app.canvas);
  const resize = () => {
    const w = Math.max(1, host.clientWidth);
    const h = Math.max(1, host.clientHeight);
    app.renderer.resize(w, h);
    app.canvas.style.width = `${w}px`;
    app.canvas.style.height = `${h}px`;
  };
  const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(resize);
  observer?.observe(host);
  resize();

  return {
    app,
    world,
    layers,
    dayNight,
    proceduralProjectiles,
    pools,
    lowLatency: low !== null,
    destroy() {
      observer?.disconnect();
      app.destroy(true, { children: true });
    },
  };
}
