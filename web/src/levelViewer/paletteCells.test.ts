import { describe, expect, it } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import {
  applyGroupHeights, archiveEntries, defaultFavourites, doorSubgroups, effectiveCategory, linkSelectedDoorsToSwitches,
  objectTabCategories, orderCategories, parseHighlightKey, physicsCellSize, physicsHeightGroup, rangeSelection, spriteCells,
} from "./paletteCells";

const door = (id: number) => LIOParser.createEntry(LioType.Door, id, `d${id}`, 0, 0, 16, 16);
const sw = (id: number, doorIds: number[] = []) => {
  const e = LIOParser.createEntry(LioType.Switch, id, `s${id}`, 0, 0, 16, 16);
  e.typeData.doorIds = [...doorIds, ...Array(16 - doorIds.length).fill(0)];
  return e;
};

describe("palette cells", () => {
  it("gives a cell per frame, labelled with the frame only for sprites of several frames", () => {
    const entries = [
      { bloPath: "/c/o_rocks.blo", bloName: "o_rocks.blo", zpkName: "boulder.zpk" },
      { bloPath: "/c/o_rocks.blo", bloName: "o_rocks.blo", zpkName: "pebble.zpk" },
    ];
    const cells = spriteCells(entries, (e) => (e.zpkName === "boulder.zpk" ? 3 : 1), [{ fileName: "O_Rocks.blo", id: "PEBBLE" }]);
    expect(cells.map((c) => c.label)).toEqual(["o_rocks-boulder:0", "o_rocks-boulder:1", "o_rocks-boulder:2", "o_rocks-pebble"]);
    expect(cells.map((c) => c.objectIndex)).toEqual([undefined, undefined, undefined, 0]);
  });

  it("lists f_ or o_ archives without .lvb ones, once per entry, sorted", () => {
    const index = [
      { bloPath: "/c/o_b.blo", entryName: "z.zpk" },
      { bloPath: "/c/o_a.blo", entryName: "y.zpk" },
      { bloPath: "/c/o_a.blo", entryName: "y.zpk" },
      { bloPath: "/c/o_a.lvb.blo", entryName: "x.zpk" },
      { bloPath: "/c/f_a.blo", entryName: "x.zpk" },
    ];
    expect(archiveEntries(index, "o_").map((e) => `${e.bloName}/${e.zpkName}`)).toEqual(["o_a.blo/y.zpk", "o_b.blo/z.zpk"]);
  });

  it("applies heights to the whole group of the value: 7 sets 6 to 10, 27 the red arrows 26-29, 30 the ceiling", () => {
    const low = Array(32).fill(0);
    const high = Array(32).fill(0);
    const out = applyGroupHeights(low, high, 7, -3, 40);
    expect(out.values).toEqual([6, 7, 8, 9, 10]);
    expect(out.low.slice(5, 12)).toEqual([0, -3, -3, -3, -3, -3, 0]);
    expect(out.high.slice(5, 12)).toEqual([0, 40, 40, 40, 40, 40, 0]);
    expect(low[7]).toBe(0);
    expect(physicsHeightGroup(27).values).toEqual([26, 27, 28, 29]);
    expect(physicsHeightGroup(30)).toMatchObject({ name: "Ceiling", low: 100, high: 120 });
    expect(physicsHeightGroup(40)).toEqual({ name: "Physics 40", values: [40], low: 0, high: 0 });
    expect(applyGroupHeights(low, high, 1, 40000, 0).low[1]).toBe(40000 - 65536);
  });

  it("reads highlight keys and ignores short ones", () => {
    expect(parseHighlightKey("floor::3::f_a.blo::grass.zpk::0")).toEqual({ tab: "floors", cellKey: "f_a.blo-grass.zpk-0" });
    expect(parseHighlightKey("5::o_a.blo::rock.zpk::2")).toEqual({ tab: "objects", cellKey: "o_a.blo-rock.zpk-2" });
    expect(parseHighlightKey("physics::7")).toEqual({ tab: "physics", value: 7 });
    expect(parseHighlightKey("floor::3::f_a.blo")).toBeNull();
    expect(parseHighlightKey("5::o_a.blo")).toBeNull();
  });

  it("builds object categories, stars the defaults and falls back to All Objects", () => {
    const entries = [
      { bloPath: "/o_a.blo", bloName: "o_a.blo", zpkName: "rock.zpk" },
      { bloPath: "/o_a.blo", bloName: "o_a.blo", zpkName: "chair.zpk" },
    ];
    const cats = objectTabCategories(entries, new Map([["/o_a.blo", { "chair.zpk": "Furniture" }]]), [{ fileName: "o_a.blo", id: "rock" }]);
    expect(cats.map((c) => [c.name, c.entries.length])).toEqual([
      ["All Objects", 2], ["Unnamed Objects", 1], ["Used Objects", 1], ["Furniture", 1],
    ]);
    const names = [...cats.map((c) => c.name), "Big Spaceships", "Rocks"];
    const stars = defaultFavourites(names);
    expect(stars).toEqual(["Furniture", "Big Spaceships"]);
    expect(orderCategories(names, new Set(stars))).toEqual([
      "All Objects", "Big Spaceships", "Furniture", "Rocks", "Unnamed Objects", "Used Objects",
    ]);
    expect(effectiveCategory("Gone", cats, stars)).toBe("All Objects");
    expect(effectiveCategory("Furniture", cats, stars)).toBe("Furniture");
  });
});

describe("object list", () => {
  it("links selected doors into selected switches' free slots, none twice and none past the 16th", () => {
    const entries = [sw(1, [9, ...Array(13).fill(50)]), door(9), door(10), door(11), door(12)];
    const out = linkSelectedDoorsToSwitches(entries, [1, 9, 10, 11, 12]);
    expect(out[0].typeData.doorIds).toEqual([9, ...Array(13).fill(50), 10, 11]);
  });

  it("groups doors under the switches that list them and the rest under Unassigned", () => {
    const groups = doorSubgroups([sw(1, [2]), door(2), door(3), sw(4)]);
    expect(groups.map((g) => [g.label, g.doors.map((d) => d.general.id)])).toEqual([
      ["Switch: s1", [2]],
      ["Unassigned", [3]],
    ]);
  });

  it("selects a range in file order either way and sizes physics cells", () => {
    const entries = [door(1), door(2), door(3), door(4)];
    expect(rangeSelection(entries, 3, 1)).toEqual([1, 2, 3]);
    expect(physicsCellSize(500)).toBe(59);
    expect(physicsCellSize(100)).toBe(32);
  });
});
