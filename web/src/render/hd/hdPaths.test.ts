import { describe, expect, it } from "vitest";
import { candidateBases, joinFolder, keyTail, normaliseKey, resolveHdCandidatePaths } from "./hdPaths";

describe("HD candidate paths", () => {
  it("takes each base and its parent, in order, with / separators", () => {
    expect(candidateBases(["C:\\HD\\", "D:/art"])).toEqual(["C:/HD", "C:", "D:/art", "D:"]);
    expect(candidateBases(["/hd"])).toEqual(["/hd"]);
    expect(candidateBases(["", "/a/b/", "/a/b", "/a"])).toEqual(["/a/b", "/a"]);
  });

  it("tries the path with and without its map folder prefix", () => {
    expect(resolveHdCandidatePaths("Map Textures/grass.png", ["/hd"])).toEqual([
      "/hd/Map Textures/grass.png",
      "/hd/grass.png",
      "/hd/map textures/grass.png",
      "/hd/map objects/Map Textures/grass.png",
    ]);
    // backslashes become "/"; the variant without "map textures/" and the one with "map objects/" equal the path
    expect(resolveHdCandidatePaths("map objects\\tree.png", ["/x/hd", ""])).toEqual([
      "/x/hd/map objects/tree.png",
      "/x/hd/tree.png",
      "/x/hd/map textures/map objects/tree.png",
      "/x/map objects/tree.png",
      "/x/tree.png",
      "/x/map textures/map objects/tree.png",
    ]);
  });

  it.each([
    ["C:\\art\\grass.png", ["C:/art/grass.png"]],
    ["d:/art/grass.png", ["d:/art/grass.png"]],
    ["/abs/grass.png", ["/abs/grass.png"]],
  ])("returns the absolute path %s alone", (p, want) => expect(resolveHdCandidatePaths(p, ["/hd"])).toEqual(want));

  it("gives nothing for a relative path without bases", () => expect(resolveHdCandidatePaths("a.png", ["", ""])).toEqual([]));
});

describe("HD key forms and folder joins", () => {
  it.each([
    ["Map Objects\\Trees\\Oak.png", "map objects/trees/oak.png", "map objects/trees/oak.png"],
    ["C:/Packs/HD/map textures/Grass.png", "c:/packs/hd/map textures/grass.png", "map textures/grass.png"],
    ["packs/mymap objects/x.png", "packs/mymap objects/x.png", null],
    ["plain.png", "plain.png", null],
  ])("%s normalises to %s with tail %s", (key, norm, tail) => {
    expect(normaliseKey(key)).toBe(norm);
    expect(keyTail(key)).toBe(tail);
  });

  it.each([
    ["C:\\HD\\", ["_baked", "manifest.json"], "C:\\HD\\_baked\\manifest.json"],
    ["/home/u/hd//", ["_baked"], "/home/u/hd/_baked"],
    ["/home/u/hd", ["_baked", "page_x_0.png"], "/home/u/hd/_baked/page_x_0.png"],
  ])("joins %s with %j", (base, names, want) => expect(joinFolder(base, ...names)).toBe(want));
});
