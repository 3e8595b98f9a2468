// A generated world drawn by the game renderer — floor chunks with objects and two y-sorted vehicles —
// for checking the GPU picture against the CPU bake in a browser (see `window.__mountWorldRenderTest`).
import { Rectangle, Sprite } from "pixi.js";
import { defaultZpkHeader, type ZpkSprite } from "../../formats/zpk";
import { createGameRenderer } from "../gameRenderer";
import { ChunkLayer, textureFromRgba } from "./chunkLayer";
import { bakeChunk, CHUNK_PX, entityChunkSpan, FrameClampWarner, objectFrameEntry, type ChunkEntity, type ChunkLevel, type Rgba } from "./floorChunks";
import { bakeColourTable, bakeIndices, ySortZ } from "./spriteBake";

function pattern(w: number, h: number, f: (x: number, y: number) => [number, number, number]): Rgba {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set([...f(x, y), 255], (y * w + x) * 4);
  return { width: w, height: h, data };
}

/** A generated sprite: a filled box of one palette index with a darker frame, one frame per column. */
export function generatedSprite(w: number, h: number, columns: number, index: number): ZpkSprite {
  const palette = new Uint32Array(256).map((_, i) => ((i * 7) % 256 << 16) | ((i * 3) % 256 << 8) | ((255 - i) & 255));
  const frames = Array.from({ length: columns }, (_, c) => ({
    x: 0, y: 0, width: w, height: h,
    pixels: Uint8Array.from({ length: w * h }, (_, p) => {
      const x = p % w, y = Math.floor(p / w);
      if (x === 0 || y === 0 || x === w - 1 || y === h - 1) return index + 1 + c;
      return (x + y) % 5 === 0 ? 0 : index;
    }),
  }));
  return { version: 1, header: { ...defaultZpkHeader(), width: w, height: h, columnCount: columns, rowCount: 1, frameCount: columns }, palette, userData: new Uint8Array(), frames };
}

/** A generated level of `w` × `h` tiles with two floors (16 px and a 24 px repeating one) and empty patches. */
export function generatedWorld(w = 96, h = 64) {
  const floors = new Map<number, Rgba>([
    [1, pattern(16, 16, (x, y) => [40 + x * 8, 60 + y * 6, 90])],
    [2, pattern(24, 24, (x, y) => [(x * 10) % 256, 120, (y * 10) % 256])],
  ]);
  const level: ChunkLevel = {
    width: w, height: h, offsetX: 3, offsetY: 5, contentWidth: w, contentHeight: h,
    floorAt: (tx, ty) => (tx % 13 === 5 && ty % 11 === 4 ? 0 : ((tx >> 3) + (ty >> 3)) % 2 ? 2 : 1),
    terrainAt: () => 1,
  };
  const warner = new FrameClampWarner();
  const objects: { x: number; y: number; entry: Rgba }[] = [];
  const objSprite = generatedSprite(20, 14, 2, 40);
  for (let i = 0; i < Math.floor((w * h) / 64); i++) {
    const entry = objectFrameEntry(objSprite, i % 3, warner);
    if (entry) objects.push({ x: 37 + ((i * 97) % (w * 16 - 60)), y: 29 + ((i * 57) % (h * 16 - 40)), entry });
  }
  const byChunk = new Map<string, ChunkEntity[]>();
  for (const o of objects) {
    const s = entityChunkSpan(o.x, o.y, o.entry.width, o.entry.height);
    for (let r = s.r0; r <= s.r1; r++)
      for (let c = s.c0; c <= s.c1; c++) {
        const k = `${c},${r}`;
        if (!byChunk.has(k)) byChunk.set(k, []);
        byChunk.get(k)!.push({ x: o.x - 1, y: o.y - 1, entry: o.entry, alpha: 1, lightBlend: false });
      }
  }
  return { level, floors, entitiesOf: (c: number, r: number) => byChunk.get(`${c},${r}`) ?? [] };
}

export interface WorldRenderTest {
  /** Colour the GPU drew at a world point. */
  readBack(wx: number, wy: number): number[];
  /** Colour of the CPU chunk bake at the same world point. */
  cpuPixel(wx: number, wy: number): number[];
  vehicles: { x: number; y: number; z: number }[];
  chunksBaked: number;
  /** Renders `frames` frames moving the camera; returns frames per second. */
  measureFps(frames: number): number;
  destroy(): void;
}

export async function mountWorldRenderTest(host: HTMLElement, tilesW = 96, tilesH = 64): Promise<WorldRenderTest> {
  const r = await createGameRenderer(host, () => false);
  if (!r) throw new Error("renderer unavailable");
  const gen = generatedWorld(tilesW, tilesH);
  const layer = new ChunkLayer(r.layers.floor, gen.level, gen.floors, gen.entitiesOf);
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
    measureFps(frames) {
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) place(400 + ((i * 37) % (tilesW * 16 - 800)), 300 + ((i * 23) % (tilesH * 16 - 600)));
      const t = performance.now() - t0;
      return t > 0 ? (frames * 1000) / t : Infinity;
    },
    destroy: () => r.destroy(),
  };
}
