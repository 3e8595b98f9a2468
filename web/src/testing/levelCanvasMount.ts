// The level canvas's scene on a generated 2048 × 2048 level, for the panning benchmark: floors in
// patches of eight sprites, objects scattered over the whole level, physics marks on a share of
// the tiles, drawn frame by frame while the camera moves.
import { Application } from "pixi.js";
import { defaultEntity } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { createLvlScene } from "../levelViewer/lvlCanvasScene";
import { newLevel } from "../levelViewer/newLevel";
import { generatedSprite } from "../render/world/generatedWorld";

export interface LevelCanvasBench {
  /** Draws `frames` frames while the camera pans at `zoom` (16 screen pixels a frame); frames per second and chunks kept. */
  panFps(zoom: number, frames: number): { fps: number; chunks: number };
  destroy(): void;
}

export async function mountLevelCanvasBench(host: HTMLElement, side = 2048, entityCount = 40000): Promise<LevelCanvasBench> {
  const level = newLevel(side, side);
  const floorSprites = new Map<number, ZpkSprite>();
  for (let f = 1; f <= 8; f++) {
    level.floors.push({ fileName: "f_bench.blo", id: `floor${f}.zpk` });
    floorSprites.set(f, generatedSprite(f % 2 ? 16 : 32, f % 2 ? 16 : 32, 1, 20 + f * 10));
  }
  level.tiles.forEach((t, i) => {
    const x = i % side;
    const y = Math.floor(i / side);
    t.bitsA = 1 + (((x >> 4) * 7 + (y >> 4) * 3) % 8);
    t.bitsC = (x * 31 + y * 17) % 23 === 0 ? 1 + ((x + y) % 12) : 0;
  });
  const objectSprites = new Map<number, ZpkSprite>();
  for (let o = 0; o < 12; o++) {
    level.objects.push({ fileName: "o_bench.blo", id: `object${o}.zpk` });
    objectSprites.set(o, generatedSprite(24 + (o % 4) * 16, 24 + (o % 3) * 20, 2, 100 + o * 8));
  }
  level.entities = Array.from({ length: entityCount }, (_, i) => ({
    ...defaultEntity(),
    objectId: i % 12,
    frameIndex: i % 2,
    x: (i * 7919) % (side * 16),
    y: (i * 104729) % (side * 16),
    sortOrder: i % 6,
    transluency: i % 9 === 0 ? 1 : 0,
  }));
  const physicsZpk = generatedSprite(16, 16, 32, 150);

  const app = new Application();
  await app.init({ background: "#0a0a0f", antialias: false, roundPixels: true, resizeTo: host, autoStart: false });
  host.appendChild(app.canvas);
  const scene = createLvlScene(app);
  scene.setLevel({ level, floorSprites, objectSprites, physicsZpk, visionZpk: null });
  const view = (camX: number, camY: number, zoom: number) => ({
    camX, camY, zoom, width: app.screen.width, height: app.screen.height,
    showPhysics: true, showVision: false, grid: 0 as const, selectedEntities: new Set<number>(),
    tileSelection: null, marquee: null, polygon: [], lio: null, linkDrag: null, nowMs: performance.now(),
  });
  return {
    panFps(zoom, frames) {
      // 16 screen pixels a frame to the right and a slow wave up and down, as a dragged view moves
      const worldSide = side * 16;
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) {
        const x = (worldSide / 4 + (i * 16) / zoom) % worldSide;
        scene.render(view(x, worldSide / 2 + (Math.sin(i / 15) * 200) / zoom, zoom));
        app.renderer.render(app.stage);
      }
      // wait for the GPU to finish what was queued
      app.renderer.extract.pixels({ target: app.stage, frame: undefined, resolution: 1 });
      const ms = performance.now() - t0;
      return { fps: ms > 0 ? (frames * 1000) / ms : Infinity, chunks: scene.chunkCount() };
    },
    destroy() {
      scene.destroy();
      app.destroy(true, { children: true });
    },
  };
}
