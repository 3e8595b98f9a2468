// The map editor's canvas on a generated map, for the benchmark: panning over many objects and
// floor tiles, and opening a compiled map through the editor's own open flow.
import { assetLibrary } from "../mapEditor/assetLibrary";
import { editorFileDeps } from "../mapEditor/editorServices";
import { createMapCanvas, type MapCanvas } from "../mapEditor/mapCanvas";
import { openCompiledMap } from "../mapEditor/mapFiles";
import { mapEditorStore } from "../mapEditor/mapEditorStore";
import type { EditorObject, FloorTile } from "../mapEditor/model";
import { getTextureManager } from "../mapEditor/pixiTextures";

export interface MapEditorBench {
  /** Renders `frames` frames while the camera pans across the map; returns frames per second. */
  panFps(frames: number): number;
  /** Opens a compiled map; returns the time it took and the status line it left. */
  openMap(path: string): Promise<{ ms: number; status: string; objects: number; textures: number }>;
  destroy(): void;
}

function solidPixels(side: number, seed: number): ImageData {
  const data = new Uint8ClampedArray(side * side * 4);
  for (let i = 0; i < side * side; i++) {
    data[i * 4] = (seed * 53 + i) % 256;
    data[i * 4 + 1] = (seed * 97) % 256;
    data[i * 4 + 2] = (seed * 31 + (i >> 7)) % 256;
    data[i * 4 + 3] = 255;
  }
  return new ImageData(data, side, side);
}

/** A map of `objectCount` objects over 50 textures on `tileCount` floor tiles of 10 textures. */
export async function mountMapEditorBench(host: HTMLElement, objectCount: number, tileCount: number): Promise<MapEditorBench> {
  const textures = getTextureManager();
  for (let i = 0; i < 50; i++) textures.loadFromImageData(`bench/object_${i}.png`, solidPixels(128, i), { skipOpaqueBounds: true });
  for (let i = 0; i < 10; i++) textures.loadFromImageData(`bench/floor_${i}.png`, solidPixels(256, 100 + i), { skipOpaqueBounds: true });
  const side = Math.ceil(Math.sqrt(tileCount));
  const tiles: FloorTile[] = Array.from({ length: tileCount }, (_, i) => {
    const cx = i % side;
    const cy = Math.floor(i / side);
    return { id: `floor-${i}`, textureId: `bench/floor_${i % 10}.png`, x: cx * 256 + 128, y: cy * 256 + 128, rotation: 0, scale: 1 };
  });
  const extent = side * 256;
  const objects: EditorObject[] = Array.from({ length: objectCount }, (_, i) => ({
    id: `obj-${i}`,
    assetId: `bench/object_${i % 50}.png`,
    x: (i * 7919) % extent,
    y: (i * 104729) % extent,
    rotation: 0,
    scale: 1,
    drawOrder: i % 3,
  }));
  const store = mapEditorStore.getState();
  store.setObjects(objects);
  store.setFloorTextureTiles(tiles);
  store.setCamera(0, 0, 0.2);
  let canvas: MapCanvas | null = await createMapCanvas(host, { store: mapEditorStore, library: assetLibrary, textures }, () => false);
  if (!canvas) throw new Error("renderer unavailable");
  const ticker = canvas.app.ticker;
  ticker.stop();
  let now = performance.now();
  const step = () => {
    now += 16;
    ticker.update(now);
  };
  step();
  const deps = editorFileDeps(textures, () => canvas);
  return {
    panFps(frames) {
      const t0 = performance.now();
      for (let i = 0; i < frames; i++) {
        const along = (i / frames) * extent;
        mapEditorStore.getState().setCamera(along, extent / 2 + Math.sin(i / 20) * extent * 0.3, 0.2);
        step();
      }
      // wait for the GPU to finish what was queued
      canvas!.app.renderer.extract.pixels({ target: canvas!.app.stage, frame: undefined, resolution: 1 });
      const ms = performance.now() - t0;
      return ms > 0 ? (frames * 1000) / ms : Infinity;
    },
    async openMap(path) {
      ticker.start();
      const t0 = performance.now();
      await openCompiledMap(deps, path);
      const ms = performance.now() - t0;
      const s = mapEditorStore.getState();
      return { ms, status: s.loadingStatus, objects: s.objects.length, textures: assetLibrary.getState().mapObjects.length };
    },
    destroy() {
      canvas?.destroy();
      canvas = null;
    },
  };
}
