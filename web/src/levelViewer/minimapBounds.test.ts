import { describe, expect, it } from "vitest";
import { defaultEntity } from "../formats/lvl";
import { newLevel } from "./newLevel";
import { cropLevel, minimapBounds } from "./minimapBounds";

describe("minimap bounds", () => {
  it("spans the floor tiles and the objects within 10 tiles of them, grown by one tile", () => {
    const level = newLevel(100, 100);
    level.tiles[20 * 100 + 30].bitsA = 0x85; // the kept top bit does not count
    level.tiles[25 * 100 + 40].bitsA = 2;
    level.entities = [
      { ...defaultEntity(), x: 50 * 16 + 3, y: 22 * 16 }, // 10 tiles right of the floor: counted
      { ...defaultEntity(), x: 51 * 16, y: 22 * 16 }, // 11 tiles: left out
    ];
    expect(minimapBounds(level)).toEqual({ x0: 29, y0: 19, x1: 51, y1: 26 });
  });

  it("takes every object without floors, stays inside the level, and is empty for an empty level", () => {
    const level = newLevel(20, 20);
    expect(minimapBounds(level)).toBeNull();
    level.entities = [{ ...defaultEntity(), x: 0, y: 0 }, { ...defaultEntity(), x: 19 * 16, y: 5 * 16 }];
    expect(minimapBounds(level)).toEqual({ x0: 0, y0: 0, x1: 19, y1: 6 });
  });

  it("crops tiles, offsets and object positions together", () => {
    const level = newLevel(8, 8);
    level.offsetX = 3;
    level.tiles[2 * 8 + 5].bitsA = 9;
    level.entities = [{ ...defaultEntity(), x: 5 * 16 + 4, y: 2 * 16 }];
    const cut = cropLevel(level, { x0: 4, y0: 1, x1: 6, y1: 3 });
    expect([cut.width, cut.height, cut.offsetX, cut.offsetY]).toEqual([3, 3, 7, 1]);
    expect(cut.tiles[1 * 3 + 1].bitsA).toBe(9);
    expect([cut.entities[0].x, cut.entities[0].y]).toEqual([20, 16]);
  });
});
