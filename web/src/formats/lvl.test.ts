// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_FLOOR, LightColor, LVLParser, defaultEntity, type LvlLevel, type LvlTile } from "./lvl";

interface LvlFixture {
  version: number;
  width: number;
  height: number;
  entityCount?: number;
  floorCount?: number;
  objectCount?: number;
  refs?: [string, string][];
  body?: number[];
  flag?: number;
  palette?: (i: number) => number;
}

function buildLvl(o: LvlFixture): Uint8Array {
  const refs = o.refs ?? [];
  const body = o.body ?? [];
  const out = new Uint8Array(5152 + 64 * refs.length + body.length);
  const v = new DataView(out.buffer);
  [o.version, o.width, o.height, o.entityCount ?? 0, o.floorCount ?? 0, o.objectCount ?? 0].forEach((n, i) =>
    v.setInt32(i * 4, n, true),
  );
  for (let i = 0; i < 512; i++) v.setUint32(24 + i * 4, o.palette?.(i) ?? 0, true);
  v.setInt32(2072, 3, true);
  v.setInt32(2076, -4, true);
  for (let i = 0; i < 128; i++) v.setInt32(2080 + i * 4, i % 7, true);
  for (let i = 0; i < 32; i++) {
    v.setInt16(2592 + i * 2, -i, true);
    v.setInt16(2656 + i * 2, i * 10, true);
  }
  [0x11, 0x22, 0x33, 0x44].forEach((c, i) => v.setUint32(2720 + i * 4, c, true));
  out[2736] = o.flag ?? 1;
  refs.forEach(([file, id], k) => {
    const at = 5152 + 64 * k;
    for (let i = 0; i < file.length; i++) out[at + i] = file.charCodeAt(i);
    for (let i = 0; i < id.length; i++) out[at + 32 + i] = id.charCodeAt(i);
  });
  out.set(body, 5152 + 64 * refs.length);
  return out;
}

function entityBytes(x: number, y: number, a: number, b: number, c: number, d: number): number[] {
  const r = new Uint8Array(17);
  const v = new DataView(r.buffer);
  v.setInt16(0, x, true);
  v.setInt16(2, y, true);
  v.setUint32(4, a >>> 0, true);
  v.setUint32(8, b >>> 0, true);
  v.setUint32(12, c >>> 0, true);
  r[16] = d;
  return Array.from(r);
}

function level(tiles: LvlTile[], floors: LvlLevel["floors"], extra: Partial<LvlLevel> = {}): LvlLevel {
  const base = LVLParser.parse(buildLvl({ version: 6, width: 0, height: 0 }));
  return { ...base, width: tiles.length, height: 1, tiles, floors, objects: [], entities: [], ...extra };
}

const tile = (bitsA: number, bitsB = 0, bitsC = 0): LvlTile => ({ bitsA, bitsB, bitsC });

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("LVLParser.parse by version", () => {
  it("reads version 6 references, run-coded planes and 17-byte entities", () => {
    const a = 5 | (3 << 13) | (200 << 20) | (2 << 30);
    const b = 7 | (99 << 13) | (4 << 26) | (2 << 29) | (1 << 31);
    const c = 0xfe | (0x05 << 8) | (17 << 16) | (54 << 23) | (1 << 30) | (1 << 31);
    const body = [
      ...[2, 0x81, 1, 0x02], // bitsA: 0x81, 0x81, 0x02
      ...[3, 9], // bitsB
      ...[0, 0, 3, 0x25], // bitsC via the long form: three tiles of 0x25
      ...entityBytes(-12, 40, a, b, c, 0xc5),
    ];
    const lvl = LVLParser.parse(
      buildLvl({
        version: 6,
        width: 3,
        height: 1,
        entityCount: 1,
        objectCount: 1,
        floorCount: 2,
        refs: [
          ["o_doors.blo", "Metac.zpk"],
          ["", ""],
          ["f_default.blo", "default.zpk"],
        ],
        body,
      }),
    );
    expect(lvl.objects).toEqual([{ fileName: "o_doors.blo", id: "Metac.zpk" }]);
    expect(lvl.floors).toEqual([{ fileName: null, id: "unknown" }, DEFAULT_FLOOR]);
    expect(lvl.tiles).toEqual([tile(0x81, 9, 0x25), tile(0x81, 9, 0x25), tile(0x02, 9, 0x25)]);
    expect(LVLParser.getTilePhysics(lvl.tiles[0])).toBe(5);
    expect(LVLParser.getTileVision(lvl.tiles[0])).toBe(1);
    expect(LVLParser.getTerrainIndex(lvl.tiles[0])).toBe(1);
    expect(lvl.entities[0]).toEqual({
      x: -12,
      y: 40,
      objectId: 5,
      frameIndex: 3,
      animationTime: 200,
      transluency: 2,
      timeDelta: 7,
      extraData: 99,
      sortOrder: 4,
      detailLevel: 2,
      smartTransluency: true,
      value: -2,
      saturation: 5,
      hue: 17,
      lightColor: LightColor.Green,
      lightIntensity: 6,
      extraDataMeaning: 1,
      unknownC6: true,
      paletteShift: 5,
      unknownD1: 3,
      rawBitsC: c >>> 0,
    });
    expect(lvl).toMatchObject({ offsetX: 3, offsetY: -4, lightColorRed: 0x22, _paletteGenerated: true });
    expect(lvl.physicsLow[3]).toBe(-3);
  });

  it("names the sprites of a version-5 file after its path, or leaves the file name empty without one", () => {
    const bytes = buildLvl({ version: 5, width: 0, height: 0, floorCount: 3, objectCount: 1 });
    expect(LVLParser.parse(bytes).floors).toEqual([
      { fileName: null, id: "f0.zpk" },
      { fileName: null, id: "f1.zpk" },
      { fileName: null, id: "f2.zpk" },
    ]);
    expect(LVLParser.parse(bytes, "C:\\maps\\Arena.LVL").objects).toEqual([{ fileName: "Arena.lvb.blo", id: "o0.zpk" }]);
  });

  it.each([1, 2, 3, 4, 5, 6])("reads version %i with the physics, lights and references its version stores", (version) => {
    const refs: [string, string][] = version === 6 ? [["o.blo", "a.zpk"], ["f.blo", "b.zpk"]] : [];
    const lvl = LVLParser.parse(
      buildLvl({ version, width: 2, height: 1, objectCount: 1, floorCount: 1, refs, body: [2, 1, 2, 0, 2, 0x21] }),
      "m.lvl",
    );
    expect(lvl.version).toBe(version);
    expect(lvl.tiles).toEqual([tile(1, 0, 0x21), tile(1, 0, 0x21)]);
    expect(lvl.physicsHigh[3]).toBe(version >= 4 ? 30 : 1024);
    expect(lvl.lightColorWhite).toBe(version >= 4 ? 0x11 : 0x01010101);
    expect(lvl.objects[0]).toEqual(version === 6 ? { fileName: "o.blo", id: "a.zpk" } : { fileName: "m.lvb.blo", id: "o0.zpk" });
  });

  it("gives a version-3 file the default physics tables and light colours", () => {
    const lvl = LVLParser.parse(buildLvl({ version: 3, width: 0, height: 0 }));
    expect(lvl.physicsHigh[0]).toBe(0);
    expect(lvl.physicsHigh[6]).toBe(16);
    expect(lvl.physicsHigh[31]).toBe(1024);
    expect(lvl.physicsLow.every((v) => v === 0)).toBe(true);
    expect(lvl.lightColorBlue).toBe(0x01010101);
  });

  it("reads the interleaved run-coded entity block of versions 1 and 2", () => {
    // Two 14-byte records; plane k holds byte k of each record.
    const recs = [
      [10, 0, 20, 0, 0x07, 0x20, 0, 0, 0x05, 0, 0, 0x80, 0, 0x03],
      [30, 0, 40, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    ];
    const body = [1, 0, 1, 0, 1, 0]; // one tile: three planes of one run each
    const planes: number[] = [];
    for (let k = 0; k < 14; k++) planes.push(1, recs[0][k], 1, recs[1][k]);
    for (const version of [1, 2]) {
      const lvl = LVLParser.parse(buildLvl({ version, width: 1, height: 1, entityCount: 2, body: [...body, ...planes] }));
      expect(lvl.entities).toHaveLength(2);
      expect(lvl.entities[0]).toMatchObject({ x: 10, y: 20, objectId: 7, frameIndex: 1, timeDelta: 5, paletteShift: 3 });
      expect(lvl.entities[0].smartTransluency).toBe(false); // bit 31 of word B is cleared
      expect(lvl.entities[1]).toMatchObject({ x: 30, y: 40, objectId: 1, hue: 0, lightColor: 0, rawBitsC: 0 });
    }
  });

  it("stops a short reference list with a warning and keeps the entities read before a break", () => {
    const warn = vi.spyOn(console, "warn");
    const lvl = LVLParser.parse(buildLvl({ version: 6, width: 0, height: 0, objectCount: 2, refs: [["a", "b"]] }));
    expect(lvl.objects).toHaveLength(1);
    expect(warn).toHaveBeenCalledWith("[LVL] Not enough data for object reference", 1);
    const cut = LVLParser.parse(
      buildLvl({ version: 6, width: 0, height: 0, entityCount: 3, body: [...entityBytes(1, 2, 0, 0, 0, 0), 1, 2] }),
    );
    expect(cut.entities).toHaveLength(1);
    expect(warn).toHaveBeenCalledWith("[LVL] Failed to read entities:", expect.any(RangeError));
  });

  it.each([
    [2, 0, false],
    [0, 0x00ff00, false],
    [0, 0x123456, true],
  ])("palette flag %i with entries %s counts as imported: %s", (flag, colour, imported) => {
    const lvl = LVLParser.parse(buildLvl({ version: 6, width: 0, height: 0, flag, palette: (i) => (i === 7 ? colour : 0x010101 + i) }));
    expect(lvl._paletteImported).toBe(flag === 2 ? true : imported);
  });

  it.each([
    ["version 7", buildLvl({ version: 7, width: 0, height: 0 }), "Unsupported LVL version: 7"],
    ["version 0", buildLvl({ version: 0, width: 0, height: 0 }), "Unsupported LVL version: 0"],
    ["a huge grid", buildLvl({ version: 6, width: 100000, height: 100000 }), /outside the supported level size/],
    ["a negative floor count", buildLvl({ version: 5, width: 0, height: 0, floorCount: -1 }), /floor count -1/],
    ["a cut header", buildLvl({ version: 6, width: 0, height: 0 }).subarray(0, 1000), /cut short/],
  ])("refuses %s", (_, bytes, message) => {
    expect(() => LVLParser.parse(bytes)).toThrow(message);
  });
});

describe("LVLParser tile runs", () => {
  it("writes a run of 300 equal bytes as 0, 1, 44 and the value and reads it back", () => {
    expect(Array.from(LVLParser.compressRLE(new Uint8Array(300).fill(9)))).toEqual([0, 1, 44, 9]);
    const tiles = Array.from({ length: 300 }, () => tile(1, 2, 3));
    const coded = LVLParser.compressRLETiles(tiles);
    expect(Array.from(coded)).toEqual([0, 1, 44, 1, 0, 1, 44, 2, 0, 1, 44, 3]);
    const back = LVLParser.readRLETiles(new DataView(coded.buffer), 0, 300);
    expect(back.bytesRead).toBe(12);
    expect(back.tiles).toEqual(tiles);
  });

  it("splits runs longer than 65535 and never writes past a plane's end", () => {
    expect(Array.from(LVLParser.compressRLE(new Uint8Array(65536).fill(4)))).toEqual([0, 255, 255, 4, 1, 4]);
    const over = Uint8Array.from([5, 7, 5, 8, 1, 9, 1, 9]); // plane A asks for 10 of 4 tiles
    const { tiles } = LVLParser.readRLETiles(new DataView(over.buffer), 0, 4);
    expect(tiles.map((t) => t.bitsA)).toEqual([7, 7, 7, 7]);
  });
});

describe("LVLParser.serialize", () => {
  const named = (i: number) => ({ fileName: `f_x${i}.blo`, id: `F${i}.zpk` });

  it("keeps a compact floor list as it is and rebuilds one with too many floors", () => {
    const tiles = [tile(0), tile(2 | 0x80), tile(0)];
    const floors34 = Array.from({ length: 34 }, (_, i) => named(i));
    const kept = LVLParser.parse(LVLParser.serialize(level(tiles, floors34, { terrainIds: new Array(128).fill(3) })));
    expect(kept.floors).toEqual(floors34);
    expect(kept.tiles).toEqual(tiles);
    expect(kept.terrainIds[0]).toBe(3);

    const floors35 = [named(9), named(1), named(0), ...Array.from({ length: 32 }, (_, i) => named(i + 3))];
    const rebuilt = LVLParser.parse(LVLParser.serialize(level(tiles, floors35)));
    expect(rebuilt.floors).toEqual([DEFAULT_FLOOR, named(0), named(9)]);
    expect(rebuilt.tiles.map((t) => t.bitsA)).toEqual([2, 1 | 0x80, 2]);
  });

  it("maps unusable floors to the default floor and computes terrain ids from the tables", () => {
    const floors = [
      { fileName: "f_carpet.blo", id: "carpet 1 blue.zpk" },
      { fileName: "", id: "x.zpk" },
      { ...DEFAULT_FLOOR },
      { fileName: "f_legacy3.blo", id: "whatever.zpk" },
      { fileName: "f_unknown.blo", id: "a.zpk" },
    ];
    const tiles = [0, 1, 2, 3, 4, 40].map((a) => tile(a));
    const out = LVLParser.parse(LVLParser.serialize(level(tiles, floors)));
    expect(out.floors.map((f) => f.fileName)).toEqual(["f_default.blo", "f_carpet.blo", "f_legacy3.blo", "f_unknown.blo"]);
    expect(out.tiles.map((t) => t.bitsA)).toEqual([1, 0, 0, 2, 3, 0]);
    expect(out.terrainIds.slice(0, 5)).toEqual([0, 5, 5, 0, 0]);
  });

  it("compacts objects to those entities use, in name order, and writes invalid ids as object 0", () => {
    const objects = [
      { fileName: "o_b.blo", id: "b.zpk" },
      { fileName: "o_a.blo", id: "a.zpk" },
      { fileName: "o_c.blo", id: "c.zpk" },
    ];
    const entities = [0, 1, 1, 9].map((objectId, i) => ({ ...defaultEntity(), x: i, objectId }));
    const warn = vi.spyOn(console, "warn");
    const out = LVLParser.parse(LVLParser.serialize(level([tile(0)], [DEFAULT_FLOOR], { objects, entities })));
    expect(out.objects).toEqual([objects[1], objects[0]]);
    expect(out.entities.map((e) => e.objectId)).toEqual([1, 0, 0, 0]);
    expect(warn).toHaveBeenCalledWith("[LVL Serialize] INVALID ENTITIES - objectId >= objects.length:", 3, [
      { objectId: 9, x: 3, y: 0 },
    ]);
    const lone = LVLParser.parse(LVLParser.serialize(level([tile(0)], [DEFAULT_FLOOR], { objects })));
    expect(lone.objects).toEqual([objects[0]]);
  });

  it("writes light as colour × 24 + intensity, drops the palette shift and keeps word C's top bit", () => {
    const e = { ...defaultEntity(), lightColor: LightColor.Green, lightIntensity: 30, paletteShift: 5, rawBitsC: 0x80000000 };
    const out = LVLParser.serialize(level([tile(0)], [DEFAULT_FLOOR], { objects: [DEFAULT_FLOOR], entities: [e] }));
    const c = new DataView(out.buffer).getUint32(out.length - 17 + 12, true);
    expect((c >>> 23) & 0x7f).toBe(54);
    const back = LVLParser.parse(out).entities[0];
    expect(back).toMatchObject({ lightColor: LightColor.Green, lightIntensity: 6, paletteShift: 0, unknownC6: true });
  });

  it("sizes the file as header + references + tiles + entities and fills missing fields", () => {
    const lvl = level([tile(0), tile(0)], [DEFAULT_FLOOR], { objects: [DEFAULT_FLOOR] });
    const partial = { ...lvl, physicsLow: [], minimapPalette: [], lightColorRed: undefined } as unknown as LvlLevel;
    const out = LVLParser.serialize(partial);
    expect(out.length).toBe(5152 + 64 * 2 + 6);
    const back = LVLParser.parse(out);
    expect(back.lightColorRed).toBe(0x01010101);
    expect(back._paletteGenerated).toBe(true);
  });
});

describe("LVLParser helpers", () => {
  it.each([
    ["f12.zpk", 12],
    ["FLOOR7", 7],
    ["floor3.ZPK", 3],
    ["tile3.zpk", null],
    ["f.zpk", null],
  ])("getTerrainIndexFromFloorId(%s) = %s", (name, expected) => {
    expect(LVLParser.getTerrainIndexFromFloorId(name)).toBe(expected);
  });
});
