import { describe, expect, it } from "vitest";
import { levelFromLvl, physicsAt } from "../game/terrain";
import { automaticFloor, cfgOfRangePath, chooseFloor, floorCandidates, isRangePath, rangeLevel, rangeLevelPath, RANGE_SPAWN } from "./trainingRange";

const index = (pairs: [string, string][]) => pairs.map(([archive, entryName]) => ({ bloPath: `/game/${archive}`, entryName }));

describe("training range floors", () => {
  const INDEX = index([
    ["o_trees.blo", "tree.zpk"],
    ["f_default.blo", "default.zpk"],
    ["f_snow.blo", "snow1.zpk"],
    ["f_mix.blo", "Black Asphalt.zpk"],
    ["f_mix.blo", "concrete.zpk"],
    ["level.lvb.blo", "f12.zpk"],
    ["extra.blo", "f3"],
  ]);

  it("lists floor archives first, then numbered floors, and map-baked sets only when asked", () => {
    expect(floorCandidates(INDEX, false)[0].bloPath).toBe("/game/f_mix.blo");
    const names = (lvb: boolean) => floorCandidates(INDEX, lvb).map((c) => `${c.archive}::${c.entry}`);
    expect(names(false)).toEqual(["f_mix.blo::Black Asphalt.zpk", "f_mix.blo::concrete.zpk", "f_snow.blo::snow1.zpk", "extra.blo::f3"]);
    expect(names(true)).toEqual([...names(false), "level.lvb.blo::f12.zpk"]);
  });

  it.each([
    ["the preferred word wins over list order", [["f_a.blo", "grass.zpk"], ["f_b.blo", "Tarmac.zpk"]], "f_b.blo"],
    ["an archive name counts", [["f_a.blo", "x.zpk"], ["f_stone.blo", "y.zpk"]], "f_stone.blo"],
    ["without any preferred word the first candidate", [["f_a.blo", "x.zpk"], ["f_b.blo", "y.zpk"]], "f_a.blo"],
  ] as const)("automatic choice: %s", (_name, pairs, archive) => {
    expect(automaticFloor(floorCandidates(index(pairs.map(([a, e]) => [a, e])), false))?.archive).toBe(archive);
  });

  it("keeps a stored choice that still exists and falls back when it is stale", () => {
    const candidates = floorCandidates(INDEX, false);
    expect(chooseFloor(candidates, "f_snow.blo::snow1.zpk")?.entry).toBe("snow1.zpk");
    expect(chooseFloor(candidates, "f_gone.blo::old.zpk")?.entry).toBe("Black Asphalt.zpk");
    expect(chooseFloor(candidates, null)?.entry).toBe("Black Asphalt.zpk");
    expect(chooseFloor([], "f_snow.blo::snow1.zpk")).toBeUndefined();
  });
});

describe("training range level", () => {
  it("is 256 × 256 tiles of the floor with an impassable 2-tile rim and an open centre", () => {
    const lvl = rangeLevel({ archive: "f_mix.blo", entry: "concrete.zpk" });
    expect([lvl.version, lvl.width, lvl.height, lvl.entities.length, lvl.objects.length]).toEqual([5, 256, 256, 0, 0]);
    expect(lvl.floors).toEqual([{ fileName: "f_mix.blo", id: "concrete.zpk" }]);
    expect(lvl.physicsHigh).toEqual([0, ...Array(5).fill(1024), ...Array(5).fill(16), ...Array(5).fill(32), ...Array(5).fill(64), ...Array(5).fill(128), ...Array(6).fill(1024)]);
    const sim = levelFromLvl(lvl);
    for (const [x, y, v] of [[0, 0, 1], [1, 128, 1], [2, 2, 0], [253, 100, 0], [254, 100, 1], [128, 255, 1], [128, 253, 0]]) expect(physicsAt(sim, x, y), `${x},${y}`).toBe(v);
    expect(physicsAt(sim, RANGE_SPAWN.x / 16, RANGE_SPAWN.y / 16)).toBe(0);
    expect(RANGE_SPAWN).toEqual({ x: 2048, y: 2048 });
  });
});

describe("training range path", () => {
  it("marks the zone's .cfg path and reads it back", () => {
    const path = rangeLevelPath("/z/arena.cfg");
    expect([path, isRangePath(path), isRangePath("/z/arena.cfg"), cfgOfRangePath(path), cfgOfRangePath("/z/a.cfg")]).toEqual([
      "/z/arena.cfg::training-range", true, false, "/z/arena.cfg", "/z/a.cfg",
    ]);
  });
});
