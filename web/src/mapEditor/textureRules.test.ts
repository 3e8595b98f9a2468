import { describe, expect, it } from "vitest";
import { adapterMemoryBudget, detailLevelFor, findTextureMatch, fitWithin, formatBytes } from "./textureRules";

const GiB = 1024 ** 3;

describe("texture id matching", () => {
  it.each([
    ["walls/a.png", ["other/a.png", "sub/walls/a.png"], "sub/walls/a.png"],
    ["walls/a.png", ["other/a.png"], "other/a.png"],
    ["walls\\a.png", ["x.png", "walls/a.png"], "walls/a.png"],
    ["deep/walls/a.png", ["b.png", "walls/a.png"], "walls/a.png"],
    ["a.png", ["a.png", "z/a.png"], "a.png"],
    ["missing.png", ["a.png"], undefined],
  ])("%s among %j finds %s", (wanted, ids, found) => expect(findTextureMatch(wanted, ids)).toBe(found));
});

describe("memory budget by adapter", () => {
  it.each([
    ["llvmpipe (LLVM 15.0.7, 256 bits)", 4],
    ["NVIDIA GeForce RTX 3080 Ti", 8],
    ["NVIDIA GeForce RTX 3080", 6],
    ["ANGLE (NVIDIA, NVIDIA GeForce RTX 4090 Direct3D11)", 10],
    ["AMD Radeon RX 6700 XT", 6],
    ["Intel(R) Arc(TM) A770", 4],
    ["Intel Arc A770", 5],
    ["", 4],
  ])("%s has %d GiB", (name, gib) => expect(adapterMemoryBudget(name)).toBe(gib * GiB));

  it.each([
    [512, "512.0 B"],
    [1536, "1.5 KB"],
    [8 * GiB, "8.0 GB"],
  ])("%d bytes read %s", (bytes, text) => expect(formatBytes(bytes)).toBe(text));
});

describe("levels and sizes", () => {
  it.each([
    [0.05, 1, "lod256"],
    [0.2, 1, "lod512"],
    [0.2, 2, "lod1024"],
    [0.49, 1, "lod1024"],
    [0.5, 1, "original"],
  ])("zoom %d x scale %d draws %s", (zoom, scale, level) => expect(detailLevelFor(zoom, scale)).toBe(level));

  it("fits a large image within 1024 keeping its aspect, never enlarges", () => {
    expect(fitWithin(2048, 512, 1024)).toEqual({ width: 1024, height: 256 });
    expect(fitWithin(300, 5000, 1024)).toEqual({ width: 61, height: 1024 });
    expect(fitWithin(100, 50, 1024)).toEqual({ width: 100, height: 50 });
  });
});
