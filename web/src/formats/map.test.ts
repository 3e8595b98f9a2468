// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LVLParser, defaultEntity, type LvlLevel, type LvlTile } from "./lvl";
import { MAPParser } from "./map";
import {
  buildReferenceIndex,
  computeRadarIndices,
  findReferenceIndex,
  hsvToRgb,
  lookupReferenceIndex,
  padLevel,
  renderMinimapBmp,
  rgbToHsv,
  trimMapToContent,
} from "./levelTools";
import type { ZpkSprite } from "./zpk";
import { defaultZpkHeader } from "./zpk";

const TILES_AT = 4168 + 8192 + 2048 * 64 + 4;

interface MapFixture {
  version?: number;
  width: number;
  height: number;
  floorSlots?: Record<number, string>;
  terrain?: Record<number, number>;
  tileData?: number[];
  tileLength?: number;
  entities?: { record: number[]; ref: string }[];
}

function buildMap(o: MapFixture): Uint8Array {
  const tileData = o.tileData ?? [];
  const entities = o.entities ?? [];
  const out = new Uint8Array(TILES_AT + tileData.length + 81 * entities.length);
  const v = new DataView(out.buffer);
  [o.version ?? 9, o.width, o.height, 5, 6, entities.length].forEach((n, i) => v.setInt32(i * 4, n, true));
  for (let i = 0; i < 32; i++) v.setInt16(88 + i * 2, i, true);
  v.setUint32(152, 0xabcdef00, true);
  for (const [i, b] of Object.entries(o.terrain ?? {})) out[4168 + Number(i)] = b;
  for (const [slot, text] of Object.entries(o.floorSlots ?? {})) {
    for (let i = 0; i < text.length; i++) out[12360 + Number(slot) * 64 + i] = text.charCodeAt(i);
  }
  v.setInt32(TILES_AT - 4, o.tileLength ?? tileData.length, true);
  out.set(tileData, TILES_AT);
  let at = TILES_AT + tileData.length;
  for (const e of entities) {
    out.set(e.record, at);
    for (let i = 0; i < e.ref.length; i++) out[at + 17 + i] = e.ref.charCodeAt(i);
    at += 81;
  }
  return out;
}

function record(x: number, y: number, objectBits: number, d: number): number[] {
  const r = new Uint8Array(17);
  const v = new DataView(r.buffer);
  v.setInt16(0, x, true);
  v.setInt16(2, y, true);
  v.setUint32(4, objectBits, true);
  v.setUint32(12, 0x80000000 | (1 << 16), true);
  r[16] = d;
  return Array.from(r);
}

const tile = (bitsA: number, bitsB = 0, bitsC = 0): LvlTile => ({ bitsA, bitsB, bitsC });

function level(width: number, height: number, tiles: LvlTile[], extra: Partial<LvlLevel> = {}): LvlLevel {
  const base = MAPParser.parse(buildMap({ width: 0, height: 0 }));
  return { ...base, width, height, tiles, floors: [], objects: [], entities: [], offsetX: 0, offsetY: 0, ...extra };
}

function sprite(width: number, height: number, pixels: number[], palette: Record<number, number>, light = 0): ZpkSprite {
  const p = new Uint32Array(256);
  for (const [i, c] of Object.entries(palette)) p[Number(i)] = c;
  return {
    version: 5,
    header: { ...defaultZpkHeader(), lightCount: light },
    palette: p,
    userData: new Uint8Array(0),
    frames: [{ x: 0, y: 0, width, height, pixels: Uint8Array.from(pixels) }],
  };
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("MAPParser.parse", () => {
  it("reads floor slots, terrain bytes, four tile planes and entities with their references", () => {
    const planes = [2, 0x05, 2, 0, 2, 0x21, 1, 7, 1, 8];
    const bytes = buildMap({
      width: 2,
      height: 1,
      floorSlots: { 0: "f_default.blo,default.zpk", 1: "default.zpk", 2: ",odd", 3: "f_x.blo," },
      terrain: { 0: 0x1b, 5: 3 },
      tileData: planes,
      entities: [
        { record: record(1, 2, 77, 0xc3), ref: "o_doors.blo,Metac.zpk" },
        { record: record(3, 4, 5, 0), ref: "o_trees.blo,oak.zpk" },
        { record: record(5, 6, 0, 0), ref: "o_doors.blo,Metac.zpk" },
      ],
    });
    const map = MAPParser.parse(bytes);
    expect(map.floors).toHaveLength(2048);
    expect(map.floors.slice(0, 5)).toEqual([
      { fileName: "f_default.blo", id: "default.zpk" },
      { fileName: null, id: "default.zpk" },
      { fileName: null, id: ",odd" },
      { fileName: null, id: "" },
      { fileName: null, id: "" },
    ]);
    expect(map.terrainIds[0]).toBe(11);
    expect(map.terrainIds[5]).toBe(3);
    expect(map.tiles).toEqual([tile(5, 7, 0x21), tile(5, 8, 0x21)]);
    expect(map.objects).toEqual([
      { fileName: "o_doors.blo", id: "Metac.zpk" },
      { fileName: "o_trees.blo", id: "oak.zpk" },
    ]);
    expect(map.entities.map((e) => e.objectId)).toEqual([0, 1, 0]);
    expect(map.entities[0]).toMatchObject({ x: 1, y: 2, paletteShift: 3, unknownD1: 0, unknownC6: false, hue: 1 });
    expect(map.minimapPalette.every((c) => c === 0)).toBe(true);
    expect(map.lightColorWhite).toBe(0xabcdef00);
  });

  it.each(Array.from({ length: 15 }, (_, i) => i + 1))("reads version %i with the same layout", (version) => {
    const map = MAPParser.parse(buildMap({ version, width: 1, height: 1, tileData: [1, 2, 1, 0, 1, 3, 1, 4] }));
    expect(map.version).toBe(version);
    expect(map.tiles).toEqual([tile(2, 4, 3)]);
  });

  it("reads no further than the stated tile data length", () => {
    const bytes = buildMap({ width: 2, height: 1, tileData: [2, 4, 2, 0, 2, 0, 2, 9], tileLength: 4 });
    expect(MAPParser.parse(bytes).tiles).toEqual([tile(4), tile(4)]);
  });

  it.each([
    ["version 16", buildMap({ version: 16, width: 0, height: 0 }), "Unsupported MAP version: 16"],
    ["version 0", buildMap({ version: 0, width: 0, height: 0 }), "Unsupported MAP version: 0"],
    ["a cut header", buildMap({ width: 0, height: 0 }).subarray(0, 5000), /cut short/],
    ["a huge grid", buildMap({ width: 65536, height: 65536 }), /outside the supported level size/],
  ])("refuses %s", (_, bytes, message) => {
    expect(() => MAPParser.parse(bytes)).toThrow(message);
  });
});

describe("MAPParser.serialize", () => {
  it("writes version 9 with default lights, short runs and entity references, and reads back", () => {
    const tiles = Array.from({ length: 300 }, (_, i) => tile(i < 299 ? 0x83 : 4, 2, 0x41));
    const entities = [{ ...defaultEntity(), x: 7, y: 8, objectId: 1, paletteShift: 9, unknownD1: 2, unknownC6: true }];
    const lvl = level(300, 1, tiles, {
      lightColorRed: 0,
      lightColorWhite: undefined as unknown as number,
      floors: [{ fileName: "f_a.blo", id: "x.zpk" }, { fileName: null, id: "bare.zpk" }],
      objects: [{ fileName: "o.blo", id: "unused" }, { fileName: "o_b.blo", id: "b.zpk" }],
      entities,
      terrainIds: [200, 5],
    });
    const out = MAPParser.serialize(lvl);
    const v = new DataView(out.buffer);
    expect(v.getInt32(0, true)).toBe(9);
    expect(v.getUint32(152, true)).toBe(0xffffff00);
    expect(v.getUint32(156, true)).toBe(0x0000ff00);
    expect(out[4168]).toBe(200 & 127);
    const runs = Array.from(out.subarray(TILES_AT, TILES_AT + 6));
    expect(runs).toEqual([255, 3, 44, 3, 1, 4]);
    expect(out.length).toBe(TILES_AT + v.getInt32(TILES_AT - 4, true) + 81);
    const back = MAPParser.parse(out);
    expect(back.floors.slice(0, 2)).toEqual(lvl.floors);
    expect(back.tiles[0]).toEqual(tile(3, 2, 0x41));
    expect(back.objects).toEqual([{ fileName: "o_b.blo", id: "b.zpk" }]);
    expect(back.entities[0]).toMatchObject({ x: 7, y: 8, objectId: 0, paletteShift: 9 });
    expect(out[out.length - 81 + 16]).toBe(9 | (2 << 6));
    expect(v.getUint32(out.length - 81 + 12, true) >>> 31).toBe(1);
  });

  it("keeps the palette shift through .map but not through .lvl", () => {
    const e = { ...defaultEntity(), paletteShift: 5 };
    const lvl = level(1, 1, [tile(0)], { objects: [{ fileName: "a.blo", id: "b" }], entities: [e], floors: [] });
    expect(MAPParser.parse(MAPParser.serialize(lvl)).entities[0].paletteShift).toBe(5);
    expect(LVLParser.parse(LVLParser.serialize(lvl)).entities[0].paletteShift).toBe(0);
  });
});

describe("level tools", () => {
  it("pads a 100 x 50 level to 2080 x 2080 and leaves a large one alone", () => {
    const small = level(100, 50, Array.from({ length: 5000 }, (_, i) => tile(i % 7)));
    const padded = padLevel(small);
    expect([padded.width, padded.height, padded._contentWidth, padded._contentHeight]).toEqual([2080, 2080, 100, 50]);
    expect(padded.tiles).toHaveLength(2080 * 2080);
    expect(padded.tiles[2080 + 99]).toEqual(tile(199 % 7));
    expect(padded.tiles[100]).toEqual(tile(0));
    const big = level(3, 3, new Array(9).fill(tile(0)));
    expect(padLevel(big, 2, 2)).toBe(big);
  }, 60000); // 4.3 million tiles: generous room on a loaded machine

  it("trims a level whose only content is one entity to that tile", () => {
    const lvl = level(10, 10, Array.from({ length: 100 }, () => tile(0)), {
      offsetX: 1,
      entities: [{ ...defaultEntity(), x: 40, y: 70 }],
    });
    const out = trimMapToContent(lvl);
    expect([out.width, out.height, out.offsetX, out.offsetY]).toEqual([1, 1, 3, 4]);
    expect(out.entities[0]).toMatchObject({ x: 8, y: 6 });
  });

  it("treats a floor covering more than 80 % as background", () => {
    const tiles = Array.from({ length: 100 }, (_, i) => tile(i < 90 ? 3 : 0));
    tiles[95] = tile(5);
    const out = trimMapToContent(level(10, 10, tiles));
    expect([out.width, out.height, out.offsetX, out.offsetY]).toEqual([1, 1, 5, 9]);
    expect(out.tiles).toEqual([tile(5)]);
    expect(console.log).toHaveBeenCalledWith("[trimMapToContent] Treating floor 3 as background (90.0% of map)");
  });

  it("gives a 16 x 16 filled level without content and leaves a full level unchanged", () => {
    const empty = trimMapToContent(level(4, 4, new Array(16).fill(tile(0))), 7);
    expect([empty.width, empty.height, empty.tiles.length, empty.tiles[0].bitsA]).toEqual([16, 16, 256, 7]);
    const full = level(2, 1, [tile(1), tile(0, 0, 1)]);
    expect(trimMapToContent(full)).toBe(full);
  });

  it("matches references by normalised archive and entry names", () => {
    const refs = [
      { fileName: "o_doors", id: "metac" },
      { fileName: "x.blo", id: "a.zpk" },
      { fileName: "o_doors.blo", id: "METAC.ZPK" },
    ];
    expect(findReferenceIndex(refs, "O_DOORS.LVB.BLO", "METAC.ZPK")).toBe(0);
    expect(findReferenceIndex(refs, "x", "a")).toBe(1);
    expect(findReferenceIndex(refs, "y", "a")).toBe(-1);
    const index = buildReferenceIndex(refs);
    expect(lookupReferenceIndex(index, "o_doors.lvb.blo", "metac")).toBe(2);
    expect(lookupReferenceIndex(index, null, "metac")).toBe(-1);
  });

  it("converts between RGB and HSV", () => {
    expect(rgbToHsv(255, 0, 0)).toEqual({ h: 0, s: 1, v: 1 });
    expect(rgbToHsv(0, 0, 255).h).toBe(240);
    for (const [r, g, b] of [
      [12, 200, 99],
      [255, 255, 255],
      [0, 0, 0],
      [90, 30, 200],
    ]) {
      const { h, s, v } = rgbToHsv(r, g, b);
      expect(hsvToRgb(h, s, v)).toEqual({ r, g, b });
    }
  });
});

describe("radar colours and the minimap", () => {
  const red = 0xff0000;
  const blue = 0x0000ff;

  it("averages floor texels, draws entities over them and marks covered tiles", () => {
    const floor = sprite(2, 2, [1, 2, 2, 1], { 1: red, 2: 0x00ff00 }, 0);
    const object = sprite(4, 4, new Array(16).fill(1), { 1: blue });
    const lvl = level(2, 1, [tile(1), tile(1 | 0x80)], {
      entities: [{ ...defaultEntity(), x: 2, y: 2, objectId: 0, transluency: 1 }],
    });
    const { entityTileMap, tileColors } = computeRadarIndices(lvl, [null, floor], 0, 0, [object]);
    expect([...entityTileMap]).toEqual([[0, 0]]);
    expect(lvl.tiles.map((t) => t.bitsA)).toEqual([0x81, 1]);
    expect(tileColors[1]).toBe(0x787c00); // mean (0x7c, 0x7e, 0) of half red, half green, then 5-6-5
    // Tile 0: 16 of its 256 texels are blended half-and-half with blue:
    // (120 × 0xf8 + 8 × 128) / 256, (120 × 0xfc + 8 × 128) / 256, 16 × 128 / 256, then 5-6-5.
    expect(tileColors[0]).toBe(0x787808);
  });

  it("gives floor-only tiles the colour of their own floor's art at their own phase, also past the origin", () => {
    // 32 × 32 floor in four tiles: red, green over green, red. A second, grey 16 × 16 floor.
    const pixels = Array.from({ length: 32 * 32 }, (_, i) => ((i % 32 < 16) !== (Math.floor(i / 32) < 16) ? 2 : 1));
    const checker = sprite(32, 32, pixels, { 1: red, 2: 0x00ff00 });
    const grey = sprite(16, 16, new Array(256).fill(1), { 1: 0x808080 });
    const object = sprite(16, 16, new Array(256).fill(1), { 1: blue });
    const floors = [1, 1, 1, 1, 1, 2, 1, 1];
    const lvl = level(4, 2, floors.map((f) => tile(f)), { entities: [{ ...defaultEntity(), x: 32, y: 16, objectId: 0 }] });
    const colours = (originX: number) => [...computeRadarIndices(lvl, [null, checker, grey], originX, 0, [object]).tileColors];
    const [r, g, b, k] = [0xf80000, 0x00fc00, 0x0000f8, 0x808080];
    expect(colours(0)).toEqual([r, g, r, g, g, k, b, r]);
    expect(colours(1)).toEqual([g, r, g, r, r, k, b, g]);
  });

  it("writes a bottom-up 24-bit bitmap from given tile colours through the gamma table", () => {
    const lvl = level(2, 2, new Array(4).fill(tile(0)));
    const bmp = renderMinimapBmp(lvl, [], [], [0xff0000, 0x00ff00, 0x000080, 0], 1);
    const v = new DataView(bmp.buffer);
    expect(String.fromCharCode(bmp[0], bmp[1])).toBe("BM");
    expect([v.getUint32(2, true), v.getUint32(10, true), v.getInt32(18, true), v.getInt32(22, true)]).toEqual([
      54 + 16,
      54,
      2,
      2,
    ]);
    expect([v.getUint16(28, true), v.getUint32(34, true), v.getInt32(38, true)]).toEqual([24, 16, 2835]);
    // Row 0 of the file is the level's bottom row (tiles 2, 3), stored blue, green, red.
    expect(Array.from(bmp.subarray(54, 60))).toEqual([0x80, 0, 0, 0, 0, 0]);
    expect(Array.from(bmp.subarray(62, 68))).toEqual([0, 0, 0xff, 0, 0xff, 0]);
  });

  it("uses floor block means, average colours and the object colour without tile colours", () => {
    const floor = sprite(1, 1, [1], { 1: 0x808080 });
    const lvl = level(2, 1, [tile(0), tile(1)], { entities: [{ ...defaultEntity(), x: 20, y: 0, objectId: 3 }] });
    const bmp = renderMinimapBmp(lvl, [null, floor], []);
    expect(Array.from(bmp.subarray(54, 60))).toEqual([0, 0, 0, 96, 96, 96]);
    const noEntity = renderMinimapBmp({ ...lvl, entities: [] }, [null, floor], []);
    expect(Array.from(noEntity.subarray(57, 60))).toEqual([0x80, 0x80, 0x80]);
  });
});
