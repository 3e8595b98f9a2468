// A generated level with floors and objects, and generated sprites, for browser checks and benchmarks.
import { defaultZpkHeader, type ZpkSprite } from "../../formats/zpk";
import { entityChunkSpan, FrameClampWarner, objectFrameEntry, type ChunkEntity, type ChunkLevel, type Rgba } from "./floorChunks";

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
  // frame 2 is out of range on purpose: it is clamped (with one warning) like a level's bad index
  const entries = [0, 1, 2].map((f) => objectFrameEntry(objSprite, f, warner));
  for (let i = 0; i < Math.floor((w * h) / 64); i++) {
    const entry = entries[i % 3];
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
