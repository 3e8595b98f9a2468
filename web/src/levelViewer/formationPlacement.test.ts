import { describe, expect, it } from "vitest";
import {
  entryForMask, interiorCells, neighbourMask, pathCells, placeAlongPath, placeByBitmask, snapWaypoint, turnSlot,
  type BitmaskEntry, type FormationPack, type FormationSlot, type PieceRole, type SlotVariant,
} from "./formationPlacement";

const variant = (zpk: string, frameIndex = 0): SlotVariant => ({ sprite: { blo: "o_walls.blo", zpk }, frameIndex });
const slot = (role: PieceRole, extra: Partial<FormationSlot> = {}): FormationSlot => ({ role, variants: [variant(role)], ...extra });
const pack = (slots: FormationSlot[], extra: Partial<FormationPack> = {}): FormationPack => ({
  id: "p", name: "walls", spanX: 32, spanY: 32, slots, createdAt: "", updatedAt: "", ...extra,
});
const at = (pieces: { x: number; y: number; variant: SlotVariant }[]) => pieces.map((p) => `${p.variant.sprite.zpk}@${p.x},${p.y}`);

describe("path placement", () => {
  it("places straight pieces along an L-shaped path with the corner piece at the turn", () => {
    const set = pack([slot("straight-h"), slot("straight-v"), slot("corner-ne")]);
    // East 128 px, then north 128 px: the east run stops one step short of the corner.
    expect(at(placeAlongPath(set, [{ x: 0, y: 0 }, { x: 128, y: 0 }, { x: 128, y: -128 }]))).toEqual([
      "corner-ne@128,0",
      "straight-h@32,0", "straight-h@64,0", "straight-h@96,0",
      "straight-v@128,-32", "straight-v@128,-64", "straight-v@128,-96", "straight-v@128,-128",
    ]);
  });

  it("steps by a piece's own repeat, starts from the corner's connection and takes variants in turn", () => {
    const h = slot("straight-h", { variants: [variant("a"), variant("b")], connections: [{ role: "straight-h", dx: 48, dy: 0 }] });
    const corner = slot("corner-se", { offset: { x: 4, y: 0 }, connections: [{ role: "straight-h", dx: 20, dy: 0 }] });
    // South, then east: the corner is "e/s".
    const pieces = placeAlongPath(pack([h, corner, slot("straight-v")]), [{ x: 0, y: -64 }, { x: 0, y: 0 }, { x: 150, y: 0 }]);
    expect(at(pieces)).toEqual(["corner-se@4,0", "straight-v@0,-32", "a@24,0", "b@72,0", "a@120,0"]);
  });

  it("skips segments shorter than 4 pixels and roles without a variant, and caps a run at 200", () => {
    const set = pack([slot("straight-h", { connections: [{ role: "straight-h", dx: 0, dy: 0 }] })]);
    expect(placeAlongPath(set, [{ x: 0, y: 0 }, { x: 3, y: 0 }])).toEqual([]);
    expect(placeAlongPath(set, [{ x: 0, y: 0 }, { x: 0, y: 320 }])).toEqual([]);
    expect(placeAlongPath(set, [{ x: 0, y: 0 }, { x: 16 * 500, y: 0 }])).toHaveLength(200);
  });

  it("names turns: corners, bends, and the bends standing in for a corner of two diagonals", () => {
    const set = pack([slot("corner-sw"), slot("bend-e-ne"), slot("bend-n-nw")]);
    expect(turnSlot(set, "w", "s")?.role).toBe("corner-sw");
    expect(turnSlot(set, "s", "w")?.role).toBe("corner-sw");
    expect(turnSlot(set, "ne", "e")?.role).toBe("bend-e-ne");
    expect(turnSlot(set, "e", "nw")).toBeNull();
    expect(turnSlot(set, "ne", "nw")?.role).toBe("bend-n-nw");
    expect(turnSlot(set, "e", "e")).toBeNull();
  });

  it("diagonal runs step by half the horizontal span on the 16-pixel grid", () => {
    const set = pack([slot("diagonal-ne")], { spanX: 40 });
    // max(16, round16(40 / 2)) = 16 in both axes, signed north-east
    expect(at(placeAlongPath(set, [{ x: 0, y: 0 }, { x: 48, y: -48 }]))).toEqual(["diagonal-ne@16,-16", "diagonal-ne@32,-32", "diagonal-ne@48,-48"]);
  });

  it("snaps waypoints to the grid and segments to 45°", () => {
    expect(snapWaypoint(null, { x: 13, y: 30 })).toEqual({ x: 16, y: 32 });
    expect(snapWaypoint({ x: 0, y: 0 }, { x: 100, y: 10 })).toEqual({ x: 96, y: 0 });
    expect(snapWaypoint({ x: 0, y: 0 }, { x: 60, y: -70 })).toEqual({ x: 64, y: -64 });
  });
});

describe("bitmask placement", () => {
  const entry = (mask: number, zpk: string, extra: Partial<BitmaskEntry> = {}): BitmaskEntry => ({ mask, variant: variant(zpk), ...extra });

  it("masks sum the occupied neighbours", () => {
    const cells = new Set(["0,-1", "1,0", "0,1", "-1,0", "1,-1", "1,1", "-1,1", "-1,-1"]);
    expect(neighbourMask(cells, 0, 0)).toBe(255);
    expect(neighbourMask(new Set(["1,0", "-1,-1"]), 0, 0)).toBe(2 | 128);
  });

  it("chooses the exact mask, a bend for two diagonals only, else the best partial match (first on ties)", () => {
    const entries = [entry(2 | 8, "h"), entry(1 | 4, "v"), entry(2, "end-w"), entry(0, "post", { role: "bend-n-nw" }), entry(8, "end-e")];
    expect(entryForMask(entries, 10)?.variant.sprite.zpk).toBe("h");
    expect(entryForMask(entries, 16 | 128)?.variant.sprite.zpk).toBe("post");
    // 2|8|1: "h" shares 2 bits (score 4), "v" shares 1 and misses 1 (score 1)
    expect(entryForMask(entries, 11)?.variant.sprite.zpk).toBe("h");
    // 4: "v" scores 2 - 1 = 1, the others 0 or less
    expect(entryForMask(entries, 4)?.variant.sprite.zpk).toBe("v");
    expect(entryForMask([entry(2, "a"), entry(8, "b")], 64)?.variant.sprite.zpk).toBe("a");
  });

  it("places a piece per crossed cell at its corner with wall tiles, and closes diagonal gaps", () => {
    const set = pack([], { gridSize: 32, bitmaskEntries: [entry(32, "start", { physics: 1 }), entry(128, "end", { physics: 1, vision: 2 })] });
    const placed = placeByBitmask(set, [{ x: 0, y: 0 }, { x: 32, y: 32 }]);
    expect(at(placed.pieces)).toEqual(["start@0,0", "end@32,32"]);
    const tiles = placed.tiles.map((t) => `${t.tx},${t.ty}:${t.physics ?? "-"}/${t.vision ?? "-"}`).sort();
    // 2 × 2 tiles per cell: cells (0,0) and (1,1), plus (1,0) and (0,1) beside their shared corner
    expect(tiles).toHaveLength(16);
    expect(tiles).toContain("2,0:1/2");
    expect(tiles).toContain("0,2:1/2");
    expect(tiles).toContain("0,0:1/-");
  });

  it("marks an entry's footprint instead of a block", () => {
    const set = pack([], { gridSize: 32, bitmaskEntries: [entry(0, "post", { physics: 3, footprint: [{ dx: 1, dy: 1 }] })] });
    expect(placeByBitmask(set, [{ x: 64, y: 64 }]).tiles).toEqual([{ tx: 5, ty: 5, physics: 3 }]);
  });

  it("fills the interior of a closed path with the interior floor, physics and vision", () => {
    const square = [{ x: 0, y: 0 }, { x: 128, y: 0 }, { x: 128, y: 128 }, { x: 0, y: 128 }, { x: 0, y: 0 }];
    const set = pack([], { gridSize: 32, bitmaskEntries: [entry(0, "w")], interiorFloor: 7, interiorVision: 1 });
    const inside = placeByBitmask(set, square).tiles.filter((t) => t.floor === 7);
    // cells 1..3 in each direction: 9 cells of 2 × 2 tiles
    expect(inside).toHaveLength(36);
    expect(inside.every((t) => t.vision === 1 && t.physics === undefined && t.tx >= 2 && t.tx <= 7)).toBe(true);
  });

  it("stops the interior at 10000 cells", () => {
    const big = [{ x: 0, y: 0 }, { x: 200 * 16, y: 0 }, { x: 200 * 16, y: 200 * 16 }, { x: 0, y: 200 * 16 }];
    const cells = pathCells(big, 16);
    expect(interiorCells(big, cells, 16)).toHaveLength(10000);
    const small = [{ x: 0, y: 0 }, { x: 64, y: 0 }, { x: 64, y: 64 }, { x: 0, y: 64 }, { x: 0, y: 0 }];
    expect(interiorCells(small, pathCells(small, 16), 16)).toHaveLength(9);
  });
});
