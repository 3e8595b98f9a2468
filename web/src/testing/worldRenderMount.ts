// A generated world drawn by the game renderer — floor chunks with objects and two y-sorted vehicles —
// for checking the GPU picture against the CPU bake in a browser (see `window.__mountWorldRenderTest`).
import { Rectangle, Sprite } from "pixi.js";
import { createGameRenderer } from "../render/gameRenderer";
import { ChunkLayer, textureFromRgba } from "../render/world/chunkLayer";
import { GpuChunkBaker } from "../render/world/gpuChunkBake";
import { bakeChunk, CHUNK_PX, type Rgba } from "../render/world/floorChunks";
import { generatedSprite, generatedWorld } from "../render/world/generatedWorld";
import { bakeColourTable, bakeIndices, ySortZ } from "../render/world/spriteBake";

export interface WorldRenderTest {
  /** Colour the GPU drew at a world point. */
  readBack(wx: number, wy: number): number[];
  /** Colour of the CPU chunk bake at the same world point. */
  cpuPixel(wx: number, wy: number): number[];
  vehicles: { x: number; y: number; z: number }[];
  chunksBaked: number;
  /** Chunks baked on the GPU. */
  gpuBakes: number;
  /** Renders `frames` frames moving the camera; returns frames per second. */
  measureFps(frames: number): number;
  destroy(): void;
}

/** With `gpuBake` the chunks are baked on the GPU (the CPU bake stays the reference). */
export async function mountWorldRenderTest(host: HTMLElement, tilesW = 96, tilesH = 64, gpuBake = false): Promise<WorldRenderTest> {
  const r = await createGameRenderer(host, () => false);
  if (!r) throw new Error("renderer unavailable");
  const gen = generatedWorld(tilesW, tilesH);
  const baker = gpuBake ? new GpuChunkBaker(r.app.renderer, gen.level, gen.floors) : null;
  const layer = new ChunkLayer(r.layers.floor, gen.level, gen.floors, gen.entitiesOf, undefined, baker ? (c, row, e) => baker.bake(c, row, e) : null);
  const vehicleSprite = generatedSprite(24, 24, 1, 100);
  const table = bakeColourTable(vehicleSprite.header, vehicleSprite.palette);
  const tex = textureFromRgba({ width: 24, height: 24, data: bakeIndices(vehicleSprite.frames[0].pixels, 24, 24, table) });
  const vehicles = [{ x: 300, y: 200 }, { x: 310, y: 212 }].map((p) => {
    const s = new Sprite(tex);
    s.position.set(p.x, p.y);
    s.zIndex = ySortZ(p.y + 24, p.x);
    r.layers.vehicle.addChild(s);
    return { x: p.x, y: p.y, z: s.zIndex };
  });
  const place = (cx: number, cy: number) => {
    const W = r.app.renderer.width / r.app.renderer.resolution, H = r.app.renderer.height / r.app.renderer.resolution;
    r.world.position.set(Math.round(W / 2 - cx), Math.round(H / 2 - cy));
    r.world.scale.set(1);
    layer.update(cx - W / 2, cy - H / 2, cx + W / 2, cy + H / 2);
    r.app.render();
  };
  place(400, 300);
  const cache = new Map<number, Rgba>();
  return {
    readBack(wx, wy) {
      const { pixels } = r.app.renderer.extract.pixels({ target: r.world, frame: new Rectangle(wx, wy, 1, 1), resolution: 1 });
      return Array.from(pixels.slice(0, 4));
    },
    cpuPixel(wx, wy) {
      const col = Math.floor(wx / CHUNK_PX), row = Math.floor(wy / CHUNK_PX), key = col * 10000 + row;
      let img = cache.get(key);
      if (!img) cache.set(key, (img = bakeChunk(gen.level, col, row, gen.floors, gen.entitiesOf(col, row))));
      const x = wx - col * CHUNK_PX + 1, y = wy - row * CHUNK_PX + 1;
      return Array.from(img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));
    },
    vehicles,
    get chunksBaked() { return layer.bakes; },
    get gpuBakes() { return baker?.bakes ?? 0; },
    measureFps(frames) {
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) place(400 + ((i * 37) % (tilesW * 16 - 800)), 300 + ((i * 23) % (tilesH * 16 - 600)));
      const t = performance.now() - t0;
      return t > 0 ? (frames * 1000) / t : Infinity;
    },
    destroy: () => r.destroy(),
  };
}
