import { describe, expect, it } from "vitest";
import { coverTiles, tacticalStyle, type TacticalSituation } from "./tactical";

const situation = (fields: Partial<TacticalSituation>): TacticalSituation => ({ alliesWithin200: 0, enemiesWithin500: 1, hp: 1, damagedWithin2000: false, nearCover: false, aggressiveness: 50, ...fields });

describe("tactical mode", () => {
  it.each([
    ["outnumbered", { enemiesWithin500: 2, alliesWithin200: 1 }, "holdAngles"],
    ["hurt", { hp: 0.4, alliesWithin200: 3 }, "holdAngles"],
    ["just hit", { damagedWithin2000: true, alliesWithin200: 3 }, "holdAngles"],
    ["well ahead and healthy", { alliesWithin200: 2 }, "push"],
    ["ahead but worn", { alliesWithin200: 2, hp: 0.6 }, "aggressive"],
    ["even, by cover", { alliesWithin200: 1, nearCover: true }, "holdAngles"],
    ["even in the open", { alliesWithin200: 1 }, "aggressive"],
    ["set above 80 aggressiveness", { enemiesWithin500: 5, aggressiveness: 85 }, null],
  ] as const)("%s: %s", (_name, fields, style) => {
    expect(tacticalStyle(situation(fields))).toBe(style);
  });

  it("ranks cover tiles by nearness, hiding from the threat and a wall on the threat's side", () => {
    // A wall column at x = 5 between the bot (tile 3, 3) and a threat far to the right.
    const width = 12, height = 7;
    const tiles = new Uint8Array(width * height);
    for (let y = 1; y < 6; y++) tiles[y * width + 5] = 30;
    const grid = { width, height, tiles };
    const at = (tx: number, ty: number) => ({ x: tx * 16 + 8, y: ty * 16 + 8 });
    const best = coverTiles(grid, at(3, 3).x, at(3, 3).y, at(11, 3));
    expect(best[0]).toEqual({ ...at(4, 3), score: 10 - 1 + 5 + 3 });
    expect(best).toHaveLength(3);
    expect(coverTiles(grid, at(3, 3).x, at(3, 3).y, null)[0].score).toBe(9);
    expect(coverTiles(null, 0, 0, null)).toEqual([]);
  });
});
