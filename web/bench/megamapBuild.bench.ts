// The megamap build of three full-size levels (1000 × 560 tiles each, 60 floors, 4,000 objects and
// an object file of 300 entries each) onto the 2048 × 2048 sheet, in process over in-memory files.
// Run: cd web && npx vitest bench --run bench/megamapBuild.bench.ts
import { bench, describe } from "vitest";
import { LioType } from "../src/formats/lio";
import { defaultEntity } from "../src/formats/lvl";
import { createMegamapMethods } from "../src/megamap/megamapCore";
import type { Piece } from "../src/megamap/megamapTypes";
import { lioEntry, memoryInstall, openLevel, solidArchive } from "../src/megamap/testing/megamapFixtures";

const W = 1000;
const H = 560;
const floors = Array.from({ length: 60 }, (_, i) => [`floor${i}.zpk`, 16, 0x030507 * (i + 1)] as [string, number, number]);
const objects = Array.from({ length: 40 }, (_, i) => [`thing${i}.zpk`, 24, 0x070503 * (i + 1)] as [string, number, number]);

function level(seed: number) {
  const l = openLevel(W, H, floors.map(([id]) => ({ fileName: "f_bench.blo", id })));
  l.tiles.forEach((t, i) => {
    const x = i % W;
    const y = Math.floor(i / W);
    t.bitsA = 1 + ((x >> 4) + (y >> 4) * 7 + seed) % floors.length;
    t.bitsC = x < 4 || y < 4 || x >= W - 4 || y >= H - 4 || (x * 31 + y * 17 + seed) % 97 === 0 ? 6 + (seed % 3) : 0;
  });
  l.objects = objects.map(([id]) => ({ fileName: "o_bench.blo", id }));
  l.entities = Array.from({ length: 4000 }, (_, i) => ({ ...defaultEntity(), x: 64 + ((i * 7919) % (W * 16 - 128)), y: 64 + ((i * 104729) % (H * 16 - 128)), objectId: i % objects.length }));
  return l;
}

const lio = (seed: number) =>
  Array.from({ length: 300 }, (_, i) =>
    i === 0
      ? lioEntry(LioType.WarpField, 1, "t", 800, 800, { warpMode: 2, warpModeParameter: 0 })
      : lioEntry(i % 3 === 0 ? LioType.Door : LioType.Hide, i + 1, `obj${i}`, 100 + ((i * 131 + seed) % (W * 16 - 200)), 100 + ((i * 71) % (H * 16 - 200)), { initialCount: i % 5 }),
  );

const files: Parameters<typeof memoryInstall>[0] = {
  "f_default.blo": solidArchive([["default.zpk", 16, 0x202020]]),
  "f_bench.blo": solidArchive(floors),
  "o_bench.blo": solidArchive(objects),
};
const names = ["alpha", "beta", "gamma"];
names.forEach((n, i) => {
  files[`${n}.lvl`] = level(i);
  files[`${n}.lio`] = lio(i);
});
const core = createMegamapMethods(memoryInstall(files), () => {});
await core.init("[]", "{}");
const pieces: Piece[] = [];
for (const n of names) {
  const map = await core.methods.ensureMap(`${n}.lvl`, { lio: `${n}.lio` });
  pieces.push({ id: `p:${n}.lvl`, source: `${n}.lvl`, subMap: n, rect: map.crop, at: { x: 12, y: 12 } });
}
const packed = core.methods.pack(pieces);
for (const p of pieces) Object.assign(p.at, packed.placements.find((q) => q.id === p.id));

describe("megamap build, three full-size levels", () => {
  bench(
    "build (floors, entities, physics, tiles, radar, level, object files)",
    async () => {
      await core.methods.build("bench", pieces);
    },
    { iterations: 3, warmupIterations: 0, time: 0 },
  );
});
