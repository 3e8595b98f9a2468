// The minimap palette rebuild of a full 2080 × 2080 tile level (eight floors in patches, 20,000
// placed objects), as the map viewer does on load, save and deploy: per-tile radar colours and the
// weighted choice of 127 colours (unified form), and the floor form from the floor sprites alone.
// Run: cd web && npx vitest bench --run bench/minimapPalette.bench.ts
import { bench, describe } from "vitest";
import { defaultEntity } from "../src/formats/lvl";
import type { ZpkSprite } from "../src/formats/zpk";
import { settlePalette } from "../src/levelViewer/levelFiles";
import { rebuildFloorPalette } from "../src/levelViewer/minimapPalette";
import { newLevel } from "../src/levelViewer/newLevel";
import { generatedSprite } from "../src/render/world/generatedWorld";

const SIDE = 2080;
const level = newLevel(SIDE, SIDE);
const floorSprites = new Map<number, ZpkSprite>();
for (let f = 1; f <= 8; f++) {
  level.floors.push({ fileName: "f_bench.blo", id: `floor${f}.zpk` });
  floorSprites.set(f, generatedSprite(f % 2 ? 16 : 32, f % 2 ? 16 : 32, 1, 20 + f * 10));
}
level.tiles.forEach((t, i) => {
  const x = i % SIDE;
  const y = Math.floor(i / SIDE);
  t.bitsA = 1 + (((x >> 4) * 7 + (y >> 4) * 3) % 8);
});
const objectSprites = new Map<number, ZpkSprite>();
for (let o = 0; o < 12; o++) {
  level.objects.push({ fileName: "o_bench.blo", id: `object${o}.zpk` });
  objectSprites.set(o, generatedSprite(24 + (o % 4) * 16, 24 + (o % 3) * 20, 2, 100 + o * 8));
}
level.entities = Array.from({ length: 20000 }, (_, i) => ({ ...defaultEntity(), objectId: i % 12, frameIndex: i % 2, x: (i * 7919) % (SIDE * 16), y: (i * 104729) % (SIDE * 16) }));

describe("minimap palette, full 2080 × 2080 level", () => {
  bench("rebuild on load or save (radar colours of every tile, 127 colours chosen)", () => {
    level._paletteGenerated = true;
    settlePalette(level, floorSprites, objectSprites, 0.75);
  }, { iterations: 5, warmupIterations: 1 });
  bench("floor form (floor sprites only)", () => {
    rebuildFloorPalette(level, floorSprites);
  }, { iterations: 5, warmupIterations: 1 });
});
