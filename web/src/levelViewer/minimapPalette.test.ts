// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { cfgFilesNaming, cleanGhostFloors, fixFloatingPositions } from "./levelSave";
import { chooseColours, importRadarPalette, rebuildUnifiedPalette, shouldRebuildPalette } from "./minimapPalette";
import { newLevel } from "./newLevel";

const palette = (first: number, fill: (i: number) => number = () => 0) => Array.from({ length: 512 }, (_, i) => (i === 0 ? first : fill(i)));
const flags = { _paletteGenerated: false, _paletteImported: false };

describe("minimap palette decision", () => {
  it("keeps legacy imported palettes and rebuilds generated ones", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const cases: [string, Parameters<typeof shouldRebuildPalette>[0], boolean][] = [
      ["entry 0 is 0xFF000002", { ...flags, minimapPalette: palette(0xff000002, () => 0x00ff00) }, false],
      ["entry 0 is 2", { ...flags, minimapPalette: palette(2) }, false],
      ["entry 0 is 0xFF000001", { ...flags, minimapPalette: palette(0xff000001, (i) => (i < 100 ? 0x123456 : 0)) }, true],
      ["flagged generated", { ...flags, _paletteGenerated: true, minimapPalette: palette(2) }, true],
      ["flagged imported", { ...flags, _paletteImported: true, minimapPalette: palette(1) }, false],
      ["an older editor's palette", { ...flags, minimapPalette: palette(0, (i) => (i < 100 ? 0x123456 : 0)) }, false],
      ["placeholder greens", { ...flags, minimapPalette: palette(0, (i) => (i < 100 ? 0x00ff00 : 0)) }, true],
      ["fewer than 20 zeros", { ...flags, minimapPalette: palette(0, (i) => (i < 250 ? 0x123456 : 0)) }, true],
      ["empty", { ...flags, minimapPalette: palette(0) }, true],
    ];
    for (const [name, level, rebuild] of cases) expect([name, shouldRebuildPalette(level)]).toEqual([name, rebuild]);
  });
});

describe("minimap palette rebuild", () => {
  it("gives 300 tile colours a palette of 127 colours and tiles indexed 1..127", () => {
    const level = newLevel(30, 10);
    const colours = Array.from({ length: 300 }, (_, i) => ((i * 97) % 256 << 16) | ((i * 31) % 256 << 8) | ((i * 7) % 256) | 1);
    const count = rebuildUnifiedPalette(level, colours, 1);
    expect(count).toBe(127);
    const indices = new Set(level.tiles.map((t) => t.bitsB));
    expect(Math.min(...indices)).toBeGreaterThanOrEqual(1);
    expect(Math.max(...indices)).toBe(127);
    expect([level.minimapPalette[0], level.minimapPalette[1], level.minimapPalette[257]]).toEqual([0xff000000, 0xff000000, 0xff000000]);
    expect(level.minimapPalette[2]).toBe(level.minimapPalette[3]);
    expect(level.minimapPalette[2] >>> 24).toBe(0xff);
    expect(level.minimapPalette[2 * 128]).toBe(0xff000000);
  });

  it("zeroes everything without tile colours and applies gamma to chosen colours", () => {
    const level = newLevel(2, 1);
    level.tiles[0].bitsB = 9;
    expect(rebuildUnifiedPalette(level, [0, 0], 0.75)).toBe(0);
    expect(level.minimapPalette.every((v) => v === 0) && level.tiles[0].bitsB === 0).toBe(true);
    rebuildUnifiedPalette(level, [0x808080, 0], 0.5);
    expect(level.minimapPalette[2]).toBe((0xff000000 | (Math.round(255 * Math.sqrt(128 / 255)) * 0x010101)) >>> 0);
    expect(level.tiles.map((t) => t.bitsB)).toEqual([1, 0]);
  });

  it("starts from the most frequent colour and stops when nothing is farther", () => {
    expect(chooseColours(new Map([[0x000000, 1], [0xffffff, 5], [0xfefefe, 1]]))).toEqual([0xffffff, 0x000000, 0xfefefe]);
    expect(chooseColours(new Map([[0x111111, 3]]))).toEqual([0x111111]);
  });

  it("refuses a nearly empty palette to import and makes the rest opaque", () => {
    expect(importRadarPalette(palette(0, (i) => (i < 4 ? 5 : 0)))).toEqual({ warning: "The selected LVL has an empty or nearly-empty radar palette.", title: "Import Failed" });
    const ok = importRadarPalette(palette(0x123456, (i) => (i < 10 ? 0x010203 : 0)));
    expect("palette" in ok && [ok.count, ok.palette[0], ok.palette[20]]).toEqual([10, 0xff123456, 0]);
  });
});

describe("saving", () => {
  it("turns floor 12 beyond a loaded table into floor 0, keeping bit 7", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const level = newLevel(2, 1);
    level.floors.push({ fileName: "f_a.blo", id: "a.zpk" });
    level.tiles[0].bitsA = 12 | 0x80;
    level.tiles[1].bitsA = 1;
    expect(cleanGhostFloors(level, new Set([0, 1]))).toEqual({ cleaned: 1, kept: 0 });
    expect(level.tiles.map((t) => t.bitsA)).toEqual([0x80, 1]);
  });

  it("keeps tiles of listed floors that did not load and says how many", () => {
    const level = newLevel(3, 1);
    level.floors.push({ fileName: "f_a.blo", id: "a.zpk" }, { fileName: "f_b.blo", id: "b.zpk" });
    level.tiles.forEach((t, i) => (t.bitsA = [1, 2, 40][i]));
    expect(cleanGhostFloors(level, new Set([0, 1]))).toEqual({ cleaned: 1, kept: 1 });
    expect(level.tiles.map((t) => t.bitsA)).toEqual([1, 2, 0]);
  });

  it("finds the zone settings files naming the level: one or several", () => {
    const files = [
      { path: "/z/a.cfg", text: "[Level]\r\nLvlFile=Dunes.LVL\r\n" },
      { path: "/z/b.cfg", text: "lvlfile = dunes.lvl" },
      { path: "/z/c.cfg", text: "LvlFile=other.lvl" },
    ];
    expect(cfgFilesNaming("dunes.lvl", files)).toEqual(["/z/a.cfg", "/z/b.cfg"]);
    expect(cfgFilesNaming("other.lvl", files)).toEqual(["/z/c.cfg"]);
  });

  it("moves fractional entity positions down to whole pixels", () => {
    const level = newLevel(1, 1);
    level.entities = [{ ...level.entities[0], x: 1.5, y: 2 } as never, { x: 3, y: 4 } as never];
    expect(fixFloatingPositions(level)).toBe(1);
    expect(level.entities[0]).toMatchObject({ x: 1, y: 2 });
  });
});
