import { describe, expect, it } from "vitest";
import { bakeTargetSize, entryLookup, isPageName, keptEntries, packShelves, pageName, parseManifest, stalePages, type AtlasEntry } from "./atlasLayout";

const entry = (page: string, x = 6, y = 6, w = 10, h = 10): AtlasEntry => ({ page, x, y, w, h });

describe("baked sprite size", () => {
  it.each([
    ["smaller than 4× the frame: own size", [100, 50], [32, 32], { w: 100, h: 50 }],
    ["exactly 4×", [128, 128], [32, 32], { w: 128, h: 128 }],
    ["larger: reduced to fit both directions, proportions kept", [400, 200], [32, 40], { w: 128, h: 64 }],
    ["height decides", [200, 400], [64, 16], { w: 32, h: 64 }],
    ["a zero-sized source counts as 1", [0, 0], [8, 8], { w: 1, h: 1 }],
    ["never below 1 px", [1000, 10], [1, 1], { w: 4, h: 1 }],
    ["too large for a page: reduced until the padded box fits", [8000, 2000], [4000, 4000], { w: 4076, h: 1019 }],
  ] as [string, number[], number[], { w: number; h: number }][])("%s", (_n, [sw, sh], [fw, fh], want) => expect(bakeTargetSize(sw, sh, fw, fh)).toEqual(want));
});

describe("shelf packing", () => {
  it("places tallest first, equal heights in order, on shelves of padded boxes with gaps", () => {
    const { placements, pages } = packShelves([{ w: 10, h: 20 }, { w: 30, h: 40 }, { w: 5, h: 20 }]);
    expect(pages).toBe(1);
    // box steps: 30+20 = 50 wide; 10+20 = 30; 5+20 = 25
    expect(placements).toEqual([
      { page: 0, x: 50 + 6, y: 6 },
      { page: 0, x: 6, y: 6 },
      { page: 0, x: 80 + 6, y: 6 },
    ]);
  });

  it("starts a new shelf at the page's right edge and a new page at its bottom", () => {
    // each box steps 2048 × 2048: two per shelf, two shelves per page
    const size = { w: 2048 - 20, h: 2048 - 20 };
    const { placements, pages } = packShelves(Array.from({ length: 5 }, () => size));
    expect(placements.map((p) => [p.page, p.x, p.y])).toEqual([
      [0, 6, 6], [0, 2054, 6], [0, 6, 2054], [0, 2054, 2054], [1, 6, 6],
    ]);
    expect(pages).toBe(2);
    // one pixel more and only one box fits a shelf
    const wide = packShelves([{ w: 2029, h: 10 }, { w: 2029, h: 10 }]);
    expect(wide.placements[1]).toEqual({ page: 0, x: 6, y: 30 + 6 });
  });

  it("gives no pages for no items", () => expect(packShelves([])).toEqual({ placements: [], pages: 0 }));
});

describe("page names", () => {
  it("names pages by start time in base 36 and number", () => {
    expect(pageName(1700000000000, 0)).toBe("page_loyw3v28_0.png");
    expect(pageName(35, 12)).toBe("page_z_12.png");
  });
  it.each([
    ["page_abc_0.png", true],
    ["page_.png", true],
    ["../page_a_0.png", false],
    ["page_a/../../x.png", false],
    ["page_a\\x.png", false],
    ["C:page_a.png", false],
    ["page_a_0.jpg", false],
    ["manifest.json", false],
    [42, false],
  ] as [unknown, boolean][])("%j is a page name: %s", (name, ok) => expect(isPageName(name)).toBe(ok));
});

describe("manifest", () => {
  it("reads entries and leaves out those that are not well formed or name a page outside the folder", () => {
    const m = parseManifest(JSON.stringify({
      version: 1,
      lighting: { ambient: 0.5 },
      bakedAt: "2026-01-01T00:00:00.000Z",
      entries: {
        good: { page: "page_a_0.png", x: 6, y: 6, w: 10, h: 20, s: { x: 0.1, y: 0.2, w: 0.5, h: 0.5 } },
        escape: { page: "../../secret.png", x: 6, y: 6, w: 10, h: 20 },
        fraction: { page: "page_a_0.png", x: 6.5, y: 6, w: 10, h: 20 },
        outside: { page: "page_a_0.png", x: 4090, y: 6, w: 10, h: 20 },
        empty: { page: "page_a_0.png", x: 6, y: 6, w: 0, h: 20 },
      },
    }))!;
    expect(Object.keys(m.entries)).toEqual(["good"]);
    expect(m.entries.good.s).toEqual({ x: 0.1, y: 0.2, w: 0.5, h: 0.5 });
    expect(m.lighting).toEqual({ ambient: 0.5 });
  });

  it.each(["not json", "null", "[]", '{"entries":[]}', '{"version":1}'])("treats %s as no manifest", (text) => expect(parseManifest(text)).toBeNull());

  it("keeps older entries of other keys while their page exists, testing each page once", async () => {
    const old = parseManifest(JSON.stringify({ entries: { a: entry("page_x_0.png"), b: entry("page_x_0.png"), c: entry("page_x_1.png"), d: entry("page_y_0.png"), again: entry("page_y_0.png") } }));
    const tested: string[] = [];
    const kept = await keptEntries(old, new Set(["again"]), async (p) => {
      tested.push(p);
      if (p === "page_y_0.png") throw new Error("stat failed");
      return p === "page_x_0.png";
    });
    expect(Object.keys(kept)).toEqual(["a", "b"]);
    expect(tested).toEqual(["page_x_0.png", "page_x_1.png", "page_y_0.png"]);
    expect(await keptEntries(null, new Set(), async () => true)).toEqual({});
  });

  it("removes page files no entry names", () => {
    expect(stalePages(["page_a_0.png", "page_b_0.png", "manifest.json", "page_b_0.png.tmp", "notes.png"], { k: entry("page_a_0.png") })).toEqual(["page_b_0.png"]);
  });
});

describe("baked entry look-up", () => {
  const entries = {
    "Map Objects/Trees/Oak.png": entry("page_a_0.png", 6, 6),
    "C:\\Packs\\HD\\map textures\\grass.png": entry("page_a_0.png", 30, 6),
    "D:/Other/map textures/grass.png": entry("page_a_0.png", 60, 6),
    "rocks/stone.png": entry("page_a_0.png", 90, 6),
    "ROCKS/STONE.PNG": entry("page_a_0.png", 120, 6),
    "/hd/items/gem.png": entry("page_a_0.png", 150, 6),
  };
  const find = (key: string, bases: string[] = []) => entryLookup(entries, bases).find(key)?.x ?? null;
  it.each([
    ["exact key", "Map Objects/Trees/Oak.png", [], 6],
    ["backslashes and another case", "map objects\\trees\\OAK.PNG", [], 6],
    ["of keys normalising alike the later wins", "Rocks/Stone.png", [], 120],
    ["under another assets folder, by its tail", "E:/Mine/Map Textures/Grass.png", [], 30],
    ["relative key joined to a base", "Items\\gem.png", ["", "/other", "/hd/"], 150],
    ["absolute key is not joined to bases", "/gem.png", ["/hd/items"], null],
    ["unknown key", "map objects/none.png", ["/hd"], null],
  ] as [string, string, string[], number | null][])("%s", (_n, key, bases, x) => expect(find(key, bases)).toBe(x));
});
