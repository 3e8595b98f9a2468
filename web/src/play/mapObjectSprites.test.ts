import { describe, expect, it } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import { withExtension } from "../render/world/zoneSprites";
import { lioGraphicRef, lioGraphics, loopColumn } from "./mapObjectSprites";

describe("map object graphics", () => {
  it("takes each drawn kind's graphic, with the flag's row, and skips objects without one", () => {
    const door = LIOParser.createEntry(LioType.Door, 4, "Door", 0, 0, 32, 32);
    const flag = LIOParser.createEntry(LioType.Flag, 5, "Flag", 0, 0, 16, 16);
    Object.assign(flag.typeData, { flagGraphicRow: 2 });
    const sw = LIOParser.createEntry(LioType.Switch, 6, "Switch", 0, 0, 16, 16);
    Object.assign(sw.typeData.switchGraphic as object, { blobName: "None", blobId: "x" });
    const text = LIOParser.createEntry(LioType.Text, 7, "Text", 0, 0, 16, 16);
    const g = lioGraphics([door, flag, sw, text]);
    expect([...g.keys()]).toEqual([`${LioType.Door}:4`, `${LioType.Flag}:5`]);
    expect(g.get(`${LioType.Door}:4`)!.ref).toEqual({ archive: "DOORS", entry: "Metac", lightPermutation: 0 });
    expect(g.get(`${LioType.Flag}:5`)!.row).toBe(2);
    expect(lioGraphicRef({ blobName: "a", blobId: "b", lightPermutation: 120, hue: 5 })).toEqual({ archive: "a", entry: "b", hsv: { h: 5, s: 0, v: 0 } });
  });

  it("loops columns over the animation time and names archives and entries with their extensions", () => {
    expect([0, 50, 100, 150, 200].map((t) => loopColumn(4, 20, t))).toEqual([0, 1, 2, 3, 0]);
    expect(loopColumn(1, 20, 70)).toBe(0);
    expect(loopColumn(4, 0, 70)).toBe(0);
    expect([withExtension("DOORS", ".blo"), withExtension("doors.BLO", ".blo"), withExtension("Metac", ".zpk")]).toEqual(["DOORS.blo", "doors.BLO", "Metac.zpk"]);
  });
});
