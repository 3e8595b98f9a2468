// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import type { LvlTile } from "../formats/lvl";
import { emptyHistory, record, redo, undo, HISTORY_LIMIT } from "./editHistory";
import { copyEntities, entityEdit, newEntity, pasteEntities, placementPosition } from "./entityEdits";
import { connectAll, disconnectAll, doorRunPositions, linkDoorsToFirst, linkObjects, unlinkedDoors } from "./lioLinkTool";
import { fillPolygon, isDiagonalEdge, snapCorner } from "./physicsPolygon";
import { LARGE_FILL, applyChanges, bulkVision, convertValue, defaultConversion, floodFill, paintTiles, placeLiftedTiles } from "./tileEdits";

const grid = (w: number, h: number, f = 0): { width: number; height: number; tiles: LvlTile[] } => ({
  width: w, height: h, tiles: Array.from({ length: w * h }, () => ({ bitsA: f | 0x80, bitsB: 9, bitsC: 0 })),
});

describe("tile edits", () => {
  it("paints keeping bit 7 and bitsB, and records nothing for unchanged tiles", () => {
    const level = grid(2, 1, 3);
    const changes = paintTiles(level, [0, 1], { layer: "floors", value: 5 });
    expect(changes.map((c) => c.after)).toEqual([{ bitsA: 0x85, bitsB: 9, bitsC: 0 }, { bitsA: 0x85, bitsB: 9, bitsC: 0 }]);
    applyChanges(level.tiles, changes);
    expect(paintTiles(level, [0], { layer: "floors", value: 5 })).toEqual([]);
    expect(paintTiles(level, [0], { layer: "vision", value: 5 })[0].after.bitsC).toBe(5 << 5);
  });

  it("asks before a fill of 10001 tiles and not before 10000", () => {
    const big = grid(10001, 1);
    const asked = floodFill(big, { x: 0, y: 0 }, { layer: "floors", value: 1 });
    expect("confirm" in asked && asked.confirm).toBe(LARGE_FILL + 1);
    const fine = floodFill(grid(10000, 1), { x: 5, y: 0 }, { layer: "floors", value: 1 });
    expect("confirm" in fine).toBe(false);
    expect(fine.changes).toHaveLength(LARGE_FILL);
  });

  it("fills only the 4-connected region of the start value and nothing when it already has the value", () => {
    const level = grid(3, 3);
    level.tiles[1].bitsA = 2;
    level.tiles[3].bitsA = 2;
    expect(floodFill(level, { x: 0, y: 0 }, { layer: "floors", value: 7 }).changes.map((c) => c.index)).toEqual([0]);
    expect(floodFill(level, { x: 0, y: 0 }, { layer: "floors", value: 0 }).changes).toEqual([]);
  });

  it("places lifted tiles per layer at the offset, skipping tiles outside", () => {
    const level = grid(3, 1);
    const lifted = [{ x: 0, y: 0, tile: { bitsA: 4, bitsB: 0, bitsC: 3 | (2 << 5) } }, { x: 2, y: 0, tile: { bitsA: 4, bitsB: 0, bitsC: 0 } }];
    const changes = placeLiftedTiles(level, lifted, 1, 0, { floors: true, physics: false, vision: true, objects: false });
    expect(changes.map((c) => [c.index, c.after])).toEqual([[1, { bitsA: 0x84, bitsB: 9, bitsC: 2 << 5 }]]);
  });

  it("converts physics groups keeping shapes, defaults to the most common group and fills vision on squares only", () => {
    expect([convertValue(3, 1), convertValue(3, 6), convertValue(27, 0)]).toEqual([8, 31, 2]);
    const level = grid(3, 1);
    level.tiles[0].bitsC = 1;
    level.tiles[1].bitsC = 2;
    level.tiles[2].bitsC = 7;
    expect(defaultConversion(level, null)).toEqual({ source: 0, target: 1 });
    expect(bulkVision(level, [0, 1, 2], 0, 3).map((c) => c.index)).toEqual([0]);
  });
});

describe("physics polygon", () => {
  it("snaps segments to 45 degrees on the grid", () => {
    expect(snapCorner({ x: 0, y: 0 }, { x: 50, y: 44 })).toEqual({ x: 48, y: 48 });
    expect(snapCorner({ x: 0, y: 0 }, { x: 50, y: 6 })).toEqual({ x: 48, y: 0 });
  });

  it("gives triangle shapes on a 48 x 48 edge and none on a 48 x 16 edge", () => {
    expect(isDiagonalEdge({ x: 0, y: 0 }, { x: 48, y: 48 })).toBe(true);
    expect(isDiagonalEdge({ x: 0, y: 0 }, { x: 48, y: 16 })).toBe(false);
    const tri = fillPolygon([{ x: 0, y: 0 }, { x: 48, y: 48 }, { x: 0, y: 48 }], 1);
    expect(["0,0", "1,1", "2,2"].map((k) => tri.get(k))).toEqual([4, 4, 4]);
    expect(tri.get("0,2")).toBe(1);
    const flat = fillPolygon([{ x: 0, y: 0 }, { x: 48, y: 16 }, { x: 48, y: 64 }, { x: 0, y: 64 }], 6);
    expect([...flat.values()].every((v) => v === 6)).toBe(true);
    const other = fillPolygon([{ x: 0, y: 0 }, { x: 0, y: 48 }, { x: 48, y: 48 }], 31);
    expect([...other.values()].every((v) => v === 31)).toBe(true);
  });
});

describe("history", () => {
  it("undoes and redoes a paste with its entity list and selection", () => {
    const level = { tiles: [] as LvlTile[], entities: [newEntity(0, 0, 0, 0)], objects: [{ fileName: "o_a.blo", id: "rock.zpk" }] };
    const clip = copyEntities(level, [0], () => ({ x: -8, y: -8 }));
    const before = level.entities;
    const pasted = pasteEntities(level, clip, { x: 100, y: 50 }, true, () => ({ x: -8, y: -8 }));
    let history = record(emptyHistory(), entityEdit("PASTE", before, pasted.entities, [0], pasted.pastedIndices));
    level.entities = pasted.entities;
    expect(level.entities.map((e) => [e.x, e.y])).toEqual([[0, 0], [96, 48]]);
    const undone = undo(history, level)!;
    history = undone.history;
    expect([level.entities.length, undone.selection]).toEqual([1, [0]]);
    const redone = redo(history, level)!;
    expect([level.entities.length, redone.selection]).toEqual([2, [1]]);
    expect(redone.history.redo).toEqual([]);
  });

  it("keeps the 50 newest entries and clears redo on a new edit", () => {
    let h = emptyHistory();
    for (let i = 0; i < 60; i++) h = record(h, { type: "MOVE", selectedIndices: [i] });
    expect(h.undo).toHaveLength(HISTORY_LIMIT);
    expect(h.undo[0].selectedIndices).toEqual([10]);
    const level = { tiles: [], entities: [] };
    h = undo(h, level)!.history;
    expect(record(h, { type: "MOVE" }).redo).toEqual([]);
  });

  it("swaps tile before and after", () => {
    const level = { ...grid(2, 1), entities: [] };
    const changes = paintTiles(level, [1], { layer: "physics", value: 4 });
    applyChanges(level.tiles, changes);
    const h = record(emptyHistory(), { type: "TILE_PAINT", tileChanges: changes });
    const u = undo(h, level)!;
    expect([u.tileIndices, level.tiles[1].bitsC]).toEqual([[1], 0]);
    redo(u.history, level);
    expect(level.tiles[1].bitsC).toBe(4);
  });

  it("skips pasted entities without an object name", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const out = pasteEntities({ entities: [], objects: [] }, { items: [{ entity: newEntity(0, 0, 0, 0), fileName: null, id: "", frameX: 0, frameY: 0 }], originX: 0, originY: 0 }, { x: 0, y: 0 }, false, () => null);
    expect(out.entities).toEqual([]);
    expect(warn).toHaveBeenCalledWith("[Paste] Could not determine object for entity (no ZPK name), skipping");
  });
});

describe("placing and linking", () => {
  it("centres a placed frame on the grid", () => {
    expect(placementPosition({ x: 100, y: 100 }, { x: -10, y: -20, width: 20, height: 40 })).toEqual({ x: 96, y: 96 });
  });

  it("links a portal to a group-0 field with a new group one above the highest", () => {
    const portal = LIOParser.createEntry(LioType.Portal, 1, "p", 0, 0, 8, 8);
    const field = LIOParser.createEntry(LioType.WarpField, 2, "w", 0, 0, 8, 8);
    const other = LIOParser.createEntry(LioType.WarpField, 3, "w3", 0, 0, 8, 8);
    other.typeData.warpGroup = 7;
    field.typeData.warpGroup = 0;
    const out = linkObjects([portal, field, other], 1, 2);
    expect([out[0].typeData.destinationWarpGroup, out[1].typeData.warpGroup]).toEqual([8, 8]);
    const same = linkObjects([portal, other], 1, 3);
    expect(same[0].typeData.destinationWarpGroup).toBe(7);
    expect(linkObjects([portal, portal], 1, 1)).toEqual([portal, portal]);
  });

  it("ignores a 17th door and never links portal to portal", () => {
    const sw = LIOParser.createEntry(LioType.Switch, 1, "s", 0, 0, 8, 8);
    sw.typeData.doorIds = Array.from({ length: 16 }, (_, i) => 100 + i);
    const door = LIOParser.createEntry(LioType.Door, 2, "d", 0, 0, 8, 8);
    expect(linkObjects([sw, door], 2, 1)[0].typeData.doorIds).toEqual(sw.typeData.doorIds);
    const p1 = LIOParser.createEntry(LioType.Portal, 5, "p", 0, 0, 8, 8);
    const p2 = LIOParser.createEntry(LioType.Portal, 6, "p", 0, 0, 8, 8);
    expect(linkObjects([p1, p2], 5, 6)).toEqual([p1, p2]);
  });

  it("extends a run of doors every 32 pixels along the axis", () => {
    expect(doorRunPositions({ x: 16, y: 16 }, { x: 110, y: 20 }, { x: 1, y: 0 })).toEqual([{ x: 16, y: 16 }, { x: 48, y: 16 }, { x: 80, y: 16 }, { x: 112, y: 16 }]);
  });

  it("connects, disconnects and chains doors from the manager", () => {
    const sw = LIOParser.createEntry(LioType.Switch, 1, "s", 0, 0, 8, 8);
    const d2 = LIOParser.createEntry(LioType.Door, 2, "d2", 0, 0, 8, 8);
    const d3 = LIOParser.createEntry(LioType.Door, 3, "d3", 0, 0, 8, 8);
    let all = connectAll([sw, d2, d3], [1, 2, 3]);
    expect((all[0].typeData.doorIds as number[]).slice(0, 3)).toEqual([2, 3, 0]);
    expect(unlinkedDoors(all)).toEqual([]);
    all = disconnectAll(all, [1, 3]);
    expect((all[0].typeData.doorIds as number[]).slice(0, 3)).toEqual([2, 0, 0]);
    expect(unlinkedDoors(all)).toEqual([3]);
    all = linkDoorsToFirst(all, [3, 2]);
    expect([all[1].typeData.linkedDoorId, all[2].typeData.linkedDoorId]).toEqual([3, d3.typeData.linkedDoorId]);
    expect(unlinkedDoors(all)).toEqual([3]);
  });
});
