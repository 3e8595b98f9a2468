// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import { defaultEntity, type LvlTile } from "../formats/lvl";
import {
  DOOR_ORIENTATIONS, addFloorReference, blendOf, chunksToEvict, dragOrientation, drawOrder, entityAlpha, entityDepth, hideScatter,
  isLinked, linkPairs, overlayStep, wheelZoom, zoomAround,
} from "./canvasRules";

const entity = (x: number, y: number, sortOrder: number) => ({ ...defaultEntity(), x, y, sortOrder });
const tiles = (floors: number[]): LvlTile[] => floors.map((f) => ({ bitsA: f, bitsB: 0, bitsC: 0 }));

describe("entity drawing", () => {
  it("sorts layer 1 by the frame's middle and layer 0 by its top", () => {
    const tall = { frameHeight: 100, ySortAdjust: 0 };
    expect(entityDepth(entity(0, 10, 1), tall)).toBeCloseTo(60);
    expect(entityDepth(entity(0, 10, 0), tall)).toBeCloseTo(10);
    // a tall sorted entity whose top is above a short one still draws after it when its middle is lower
    const order = drawOrder([entity(0, 10, 1), entity(0, 40, 1)], (e) => (e.y === 10 ? tall : { frameHeight: 10, ySortAdjust: 0 }));
    expect(order).toEqual([1, 0]);
    expect(drawOrder([entity(5, 20, 0), entity(1, 20, 0), entity(0, 10, 7)], () => tall)).toEqual([2, 1, 0]);
  });

  it("takes the lower of translucency and blit mode and fades below zoom 0.15", () => {
    expect(entityAlpha(1, 3, 1)).toBe(0.5);
    expect(entityAlpha(0, 1, 1)).toBe(0.25);
    expect(entityAlpha(3, 5, 1)).toBe(0.25);
    expect(entityAlpha(0, 0, 0.03)).toBeCloseTo(0.3);
    expect(entityAlpha(0, 0, 0.1)).toBeCloseTo(0.1 / 0.15);
    expect(blendOf({ lightCount: 4, maxSolidIndex: 1 })).toBe("screen");
    expect(blendOf({ lightCount: 4, maxSolidIndex: 9 })).toBe("normal");
  });
});

describe("overlays and camera", () => {
  it("samples overlay marks by zoom, every 8th tile at 0.05", () => {
    expect([1, 0.3, 0.25, 0.1, 0.08, 0.0625, 0.05, 0.02, 0.005].map(overlayStep)).toEqual([1, 1, 2, 2, 4, 4, 8, 8, 0]);
  });

  it("snaps wheel zoom to the steps and keeps the point under the cursor", () => {
    expect(wheelZoom(1, true)).toBe(1.5);
    expect(wheelZoom(1, false)).toBe(0.75);
    expect(wheelZoom(8, true)).toBe(8);
    const cam = zoomAround({ x: 100, y: 50 }, { x: 200, y: 100 }, 1, 2);
    expect(cam).toEqual({ x: 200, y: 100 });
  });

  it("evicts the least recently seen hidden chunks beyond the cap", () => {
    const chunks = new Map([
      ["a", { lastSeen: 5, visible: false }], ["b", { lastSeen: 1, visible: true }],
      ["c", { lastSeen: 2, visible: false }], ["d", { lastSeen: 9, visible: false }],
    ]);
    expect(chunksToEvict(chunks, 2)).toEqual(["c", "a"]);
    expect(chunksToEvict(chunks, 4)).toEqual([]);
  });
});

describe("floors table", () => {
  const ref = { fileName: "f_new.blo", id: "new.zpk" };
  const full = Array.from({ length: 128 }, (_, i) => ({ fileName: "f_x.blo", id: `${i}.zpk` }));

  it("puts the default floor first into an empty table and appends below 128", () => {
    expect(addFloorReference([], [], ref)).toEqual({ floors: [{ fileName: "f_default.blo", id: "default.zpk" }, ref], index: 1 });
  });

  it("reuses the first index no tile uses for the 129th floor", () => {
    const used = tiles(Array.from({ length: 128 }, (_, i) => (i === 7 || i === 9 ? 0 : i) | 0x80));
    const out = addFloorReference(full, used, ref);
    expect("index" in out && out.index).toBe(7);
    expect("floors" in out && out.floors[7]).toEqual(ref);
    expect(full[7].id).toBe("7.zpk");
  });

  it("refuses with its text when all 128 are used", () => {
    const out = addFloorReference(full, tiles(Array.from({ length: 128 }, (_, i) => i)), ref);
    expect(out).toEqual({ error: "[LvlPreviewCanvas] All 128 floor indices are in use. Cannot add floor f_new.blo:new.zpk." });
  });
});

describe("level objects", () => {
  it("scatters at most 50 copies of a hide, the same ones every run, off physics tiles", () => {
    const hide = LIOParser.createEntry(LioType.Hide, 42, "h", 256, 256, 64, 64);
    hide.typeData.hideQuantity = 80;
    const first = hideScatter(hide, () => 0);
    expect(first).toHaveLength(50);
    expect(hideScatter(hide, () => 0)).toEqual(first);
    for (const p of first) expect(p.x >= 192 && p.x <= 320 && p.y >= 192 && p.y <= 320).toBe(true);
    const blocked = hideScatter(hide, (tx) => (tx < 16 ? 1 : 0));
    expect(blocked.filter((p) => p.x < 256).length).toBeLessThan(10);
  });

  it("maps drags to door orientations", () => {
    expect(dragOrientation(1, 0)).toBe(6);
    expect(DOOR_ORIENTATIONS[dragOrientation(1, 0)][0]).toBe("East");
    expect([dragOrientation(0, 1), dragOrientation(-1, 0), dragOrientation(0, -1), dragOrientation(1, 1)]).toEqual([0, 2, 4, 7]);
  });

  it("tells linked portals, fields, doors and switches and lists each link once", () => {
    const portal = LIOParser.createEntry(LioType.Portal, 1, "p", 0, 0, 8, 8);
    portal.typeData.destinationWarpGroup = 3;
    const field = LIOParser.createEntry(LioType.WarpField, 2, "w", 0, 0, 8, 8);
    field.typeData.warpGroup = 3;
    const lonely = LIOParser.createEntry(LioType.WarpField, 5, "w2", 0, 0, 8, 8);
    lonely.typeData.warpGroup = 9;
    const door = LIOParser.createEntry(LioType.Door, 3, "d", 0, 0, 8, 8);
    const sw = LIOParser.createEntry(LioType.Switch, 4, "s", 0, 0, 8, 8);
    sw.typeData.doorIds = [3, 99, ...Array(14).fill(0)];
    const all = [portal, field, lonely, door, sw];
    expect(all.map((e) => isLinked(e, all))).toEqual([true, true, false, true, true]);
    expect(linkPairs(all, [1, 2, 3, 4])).toEqual([[1, 2], [3, 4]]);
  });
});
