// The background-removal worker's two whole-image jobs on a 1024 x 1024 render: matting from a
// stroke of each kind and the automatic object separation, through the worker's message handler.
// Run: cd web && npx vitest bench --run bench/clippingMagic.bench.ts
import { bench, describe } from "vitest";
import { handleClippingMagic } from "../src/workers/clippingMagicCore";

const side = 1024;

// A dark render with a few bright, textured objects, like an AI render before cleaning.
function render(): { data: Uint8ClampedArray; width: number; height: number } {
  const data = new Uint8ClampedArray(side * side * 4);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const p = (y * side + x) * 4;
      const inObject = ((x >> 7) + (y >> 7)) % 3 === 0 && (x & 127) > 16 && (y & 127) > 16;
      const noise = (x * 31 + y * 17) % 23;
      data[p] = inObject ? 180 + noise : 10 + (noise >> 2);
      data[p + 1] = inObject ? 90 + noise : 10;
      data[p + 2] = inObject ? 40 : 15;
      data[p + 3] = 255;
    }
  }
  return { data, width: side, height: side };
}

const image = render();
const keep = new Uint8Array(side * side);
const remove = new Uint8Array(side * side);
for (let x = 20; x < 110; x++) keep[60 * side + x] = 1;
for (let x = 0; x < side; x++) remove[x] = 1;

describe("clipping worker, 1024 x 1024", () => {
  bench("removeBackground", () => {
    handleClippingMagic({
      type: "removeBackground",
      id: 1,
      payload: { imageData: image, foregroundMask: keep, backgroundMask: remove, options: { featherRadius: 2, edgeRefine: true } },
    });
  }, { iterations: 3, time: 0 });
  bench("separateObjects", () => {
    handleClippingMagic({ type: "separateObjects", id: 2, payload: { imageData: image, options: {} } });
  }, { iterations: 5, time: 0 });
});
