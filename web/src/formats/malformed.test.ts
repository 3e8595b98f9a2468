// @vitest-environment node
// Truncated and scrambled files for every binary reader: each either reads (damaged parts
// clipped as the format allows) or throws an Error with a clear text of its own; never a
// platform bounds error, a type error, a hang or a huge allocation (the test's time-out
// and memory would show those).
import { beforeEach, describe, expect, it, vi } from "vitest";
import { BLOParser, ZPKParser } from "./zpk";
import { LVLParser, defaultEntity, DEFAULT_FLOOR } from "./lvl";
import { MAPParser } from "./map";
import { LIOParser } from "./lio";
import { ItemType, createItem, parseItemFile, serializeItemFile } from "./itm";
import { VehicleType, createVehicle, parseVehicleFile, serializeVehicleFile } from "./veh";
import { createSkill, parseSkillFile, serializeSkillFile } from "./rpg";
import { buildBlo, buildZpk, encodeRows, fixtureRandom, randomPixels } from "./testing/zpkFixtures";

const rand = fixtureRandom(1234);

function sampleZpk(version: 2 | 3 | 4 | 5): Uint8Array {
  const r = fixtureRandom(version);
  const frames = [
    { width: 7, height: 5 },
    { width: -12, height: 3 },
  ].map((f) => ({ ...f, payload: encodeRows(randomPixels(r, Math.abs(f.width), f.height), Math.abs(f.width), f.height) }));
  return buildZpk({ version, frames, userData: [1, 2, 3], category: "c", description: "d" });
}

function sampleLevel() {
  const header = new Uint8Array(5152);
  header[0] = 6;
  const base = LVLParser.parse(header);
  const tiles = Array.from({ length: 40 * 30 }, (_, i) => ({ bitsA: i % 3, bitsB: (i * 7) % 256, bitsC: i % 40 }));
  return {
    ...base,
    width: 40,
    height: 30,
    tiles,
    floors: [DEFAULT_FLOOR, { fileName: "f_a.blo", id: "a.zpk" }, { fileName: "f_b.blo", id: "b.zpk" }],
    objects: [{ fileName: "o_a.blo", id: "x.zpk" }],
    entities: Array.from({ length: 20 }, (_, i) => ({ ...defaultEntity(), x: i * 9, y: i * 5, objectId: 0 })),
  };
}

type Reader = (bytes: Uint8Array) => unknown;

const readers: [string, Reader, () => Uint8Array][] = [
  ...([2, 3, 4, 5] as const).map((v): [string, Reader, () => Uint8Array] => [`ZPK v${v}`, (b) => ZPKParser.parse(b), () => sampleZpk(v)]),
  ["BLO", (b) => BLOParser.parse(b), () => buildBlo([{ name: "a.zpk", data: sampleZpk(5) }, { name: "b.zpk", data: sampleZpk(2) }])],
  ["LVL", (b) => LVLParser.parse(b, "x.lvl"), () => LVLParser.serialize(sampleLevel())],
  ["MAP", (b) => MAPParser.parse(b), () => MAPParser.serialize(sampleLevel())],
];

function cuts(length: number): number[] {
  const out = new Set<number>();
  for (let i = 0; i <= Math.min(length, 300); i++) out.add(i);
  for (let i = 0; i < 200; i++) out.add(Math.floor(rand() * length));
  for (let i = 1; i <= 200; i++) out.add(Math.max(0, length - i));
  return [...out];
}

function scrambled(sample: Uint8Array, count: number): Uint8Array[] {
  const out: Uint8Array[] = [];
  for (let n = 0; n < count; n++) {
    const copy = sample.slice();
    const flips = 1 + Math.floor(rand() * 8);
    for (let f = 0; f < flips; f++) {
      // Favour the header, where sizes and counts live.
      const at = rand() < 0.6 ? Math.floor(rand() * Math.min(copy.length, 64)) : Math.floor(rand() * copy.length);
      copy[at] = rand() < 0.5 ? 0xff : Math.floor(rand() * 256);
    }
    out.push(copy);
  }
  return out;
}

function expectReadOrClearError(read: Reader, bytes: Uint8Array): void {
  try {
    read(bytes);
  } catch (err) {
    expect(err).toBeInstanceOf(Error);
    expect(err).not.toBeInstanceOf(TypeError);
    const message = (err as Error).message;
    expect(message.length).toBeGreaterThan(0);
    expect(message).not.toMatch(/outside the bounds|undefined|Invalid array length/);
  }
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe.each(readers)("%s reader with malformed bytes", (_, read, sample) => {
  it("reads the intact sample", () => {
    expect(() => read(sample())).not.toThrow();
  });

  it("handles every truncation", () => {
    const bytes = sample();
    for (const n of cuts(bytes.length)) expectReadOrClearError(read, bytes.subarray(0, n));
  });

  it("handles scrambled headers and bodies", () => {
    for (const bytes of scrambled(sample(), 300)) expectReadOrClearError(read, bytes);
  });

  it("handles random bytes", () => {
    for (let n = 0; n < 200; n++) {
      const bytes = new Uint8Array(Math.floor(rand() * 4000));
      for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(rand() * 256);
      // Give half of them a plausible version so the readers get past the first check.
      if (n % 2 === 0 && bytes.length >= 4) bytes.set([1 + (n % 6), 0, 0, 0]);
      expectReadOrClearError(read, bytes);
    }
  });
});

describe("LIO reader with malformed text", () => {
  it("never throws on cut or scrambled lines", () => {
    const text = LIOParser.serialize(
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10].map((t) => LIOParser.createEntry(t, t, `n"${t}`, 1, 2, 3, 4)),
    );
    for (let n = 0; n <= text.length; n += 7) expect(() => LIOParser.parse(text.slice(0, n))).not.toThrow();
    for (let n = 0; n < 200; n++) {
      const chars = Array.from({ length: 200 }, () => ',"\r\n0123456789-aNone '[Math.floor(rand() * 20)]).join("");
      expect(() => LIOParser.parse(chars)).not.toThrow();
    }
  });
});

describe("item, vehicle and skill readers with malformed text", () => {
  const samples: [string, (t: string) => unknown, string][] = [
    [
      "ITM",
      parseItemFile,
      serializeItemFile({ items: Object.values(ItemType).map((k) => createItem(k, [])), filePath: "" }),
    ],
    [
      "VEH",
      parseVehicleFile,
      serializeVehicleFile({ vehicles: Object.values(VehicleType).map((k) => createVehicle(k, [])), filePath: "", items: [] }),
    ],
    ["RPG", parseSkillFile, serializeSkillFile({ skills: [createSkill([]), createSkill([])], filePath: "" })],
  ];

  it.each(samples)("%s reader never throws on cut or scrambled text", (_, read, text) => {
    for (let n = 0; n <= text.length; n += 31) expect(() => read(text.slice(0, n))).not.toThrow();
    for (let n = 0; n < 40; n++) {
      const chars = text.split("");
      for (let f = 0; f < 20; f++) chars[Math.floor(rand() * chars.length)] = ',"\r\nvx0-9aNone '[Math.floor(rand() * 16)];
      expect(() => read(chars.join(""))).not.toThrow();
    }
  });
});
