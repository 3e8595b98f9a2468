import { describe, expect, it } from "vitest";
import { LIOParser, LioType } from "../../formats/lio";
import { LVLParser } from "../../formats/lvl";
import { createMegamapMethods } from "../../megamap/megamapCore";
import type { ManifestRow, Piece } from "../../megamap/megamapTypes";
import { createMegamapHost, type ViewToWorker, type WorkerToView } from "../../megamap/protocol";
import { lioEntry, memoryInstall, openLevel, solidArchive } from "../../megamap/testing/megamapFixtures";
import {
  autoTrim,
  cfgValue,
  cutToSheet,
  freeSpot,
  megaMapDefRow,
  outputNameProblem,
  pairSourceMaps,
  recipeOf,
  trimSuggestion,
  validateRecipe,
} from "./composerRules";
import { createComposerStore, RECIPES_KEY, type ComposerDeps } from "./composerStore";

const piece = (id: string, w: number, h: number, at: { x: number; y: number }): Piece => ({
  id,
  source: `${id}.lvl`,
  subMap: id,
  rect: { x0: 100, y0: 50, x1: 100 + w - 1, y1: 50 + h - 1 },
  at,
});

describe("placing pieces", () => {
  it("cuts the 20 tiles that hang past the left edge from the rect's left side", () => {
    const cut = cutToSheet(piece("a", 300, 200, { x: -20, y: 40 }));
    expect(cut.rect).toEqual({ x0: 120, y0: 50, x1: 399, y1: 249 });
    expect(cut.at).toEqual({ x: 0, y: 40 });
  });

  it("never leaves a side shorter than 8 tiles", () => {
    const cut = cutToSheet(piece("a", 30, 30, { x: 2040, y: -100 }));
    expect([cut.rect.x1 - cut.rect.x0 + 1, cut.rect.y1 - cut.rect.y0 + 1]).toEqual([8, 8]);
  });

  it("puts a new map at the first free spot right of or below the others", () => {
    expect(freeSpot([], 100, 100)).toEqual({ x: 12, y: 12 });
    const a = piece("a", 1000, 500, { x: 12, y: 12 });
    expect(freeSpot([a], 900, 300)).toEqual({ x: 1017, y: 12 });
    expect(freeSpot([a], 1100, 300)).toEqual({ x: 12, y: 517 });
    const everywhere = [piece("b", 2024, 2024, { x: 12, y: 12 })];
    expect(freeSpot(everywhere, 10, 10)).toEqual({ x: 36, y: 36 });
  });

  it("suggests trims of the insets less 8 and gives tiles back to keep 8-tile sides", () => {
    expect(trimSuggestion({ insetL: 20, insetR: 3, insetT: 10, insetB: 0 })).toEqual({ left: 12, right: 0, top: 2, bottom: 0 });
    expect(trimSuggestion({ insetL: 15, insetR: 15, insetT: 0, insetB: 0 })).toBeNull();
    const trimmed = autoTrim(piece("a", 20, 20, { x: 50, y: 50 }), { left: 10, right: 8, top: 0, bottom: 0 });
    expect(trimmed.rect.x1 - trimmed.rect.x0 + 1).toBe(8);
    expect(trimmed.at.x - 50).toBe(trimmed.rect.x0 - 100);
  });
});

describe("recipes", () => {
  const good = recipeOf("sheet", [piece("a", 100, 100, { x: 12, y: 12 })], () => "a.lio");

  it("round-trips a saved recipe", () => {
    expect(validateRecipe(JSON.parse(JSON.stringify(good)))).toEqual({ ...good, lioMode: "full", floorSwaps: "megamap-floor-swaps.json" });
  });

  it.each([
    ["not an object", [], "invalid recipe: not an object"],
    ["missing name", { ...good, name: "" }, "invalid recipe: missing name"],
    ["bad canvas", { ...good, canvas: "x" }, "invalid recipe: missing/invalid canvas"],
    ["bad lio mode", { ...good, lioMode: "some" }, "invalid recipe: lioMode must be 'minimal'|'full'"],
    ["no pieces", { ...good, pieces: [] }, "invalid recipe: no pieces; subMap 'a' has no pieces"],
    ["no subMaps", { ...good, subMaps: [] }, "invalid recipe: no subMaps; piece p: unknown subMap 'a'"],
    ["duplicate keys", { ...good, subMaps: [...good.subMaps, ...good.subMaps] }, "invalid recipe: duplicate subMap keys"],
    [
      "piece faults",
      {
        ...good,
        pieces: [
          { ...good.pieces[0], id: "p", source: "", rect: { x0: 5, y0: 0, x1: 1, y1: 0 } },
          { ...good.pieces[0], id: "p" },
          { ...good.pieces[0], id: "q", at: { x: 2000, y: 0 } },
          { ...good.pieces[0], id: "r", at: { x: "1" } },
        ],
      },
      "invalid recipe: piece p: missing source; piece p: invalid rect; missing/duplicate piece id: p; piece q: placement out of canvas; piece r: invalid at",
    ],
  ])("refuses %s", (_name, value, text) => {
    const fixed = _name === "no subMaps" ? { ...(value as object), pieces: [{ ...good.pieces[0], id: "p" }] } : value;
    expect(() => validateRecipe(fixed)).toThrow(text);
  });
});

describe("scan, rows and names", () => {
  it("pairs maps with object files by name, by zone cfg, then by the known pairs", () => {
    const cfg = "; zone\nLvlFile = Odd.LVL ; main\nLioFile=other.lio\n";
    expect(cfgValue(cfg, "lvlfile")).toBe("Odd.LVL");
    const files = ["b.lvl", "B.LIO", "odd.lvl", "other.lio", "skud6.lvl", "skud3b.lio", "lone.lvl"];
    expect(pairSourceMaps(files, [{ lvl: cfgValue(cfg, "LvlFile"), lio: cfgValue(cfg, "LioFile") }])).toEqual([
      { file: "b.lvl", lio: "B.LIO", lioSource: "same-name .lio" },
      { file: "lone.lvl", lio: null, lioSource: null },
      { file: "odd.lvl", lio: "other.lio", lioSource: "reverse-lookup via zone .cfg" },
      { file: "skud6.lvl", lio: "skud3b.lio", lioSource: "known odd pair" },
    ]);
  });

  it("writes a MegaMapDef row with 0 for a missing spawn", () => {
    const row: ManifestRow = {
      key: "kp", lvl: "kp_s55.lvl", lio: "kp_s55.Lio", sheet: "uslMegamap2.lvl", slot: 2,
      regionPx: { x0: 192, y0: 208, x1: 14591, y1: 7263 }, tSpawn: { x: 400, y: 500, w: 64, h: 32 }, cSpawn: null,
      lioKept: 1, lioDropped: 0, spawnCheck: "",
    };
    expect(megaMapDefRow(row)).toBe(
      '            new MegaMapDef { Key = "kp", Lvl = "uslMegamap2.lvl", RX0 = 192, RY0 = 208, RX1 = 14591, RY1 = 7263, TX = 400, TY = 500, TW = 64, TH = 32, CX = 0, CY = 0, CW = 0, CH = 0 }',
    );
  });

  it.each([["a/b"], ["a\\b"], [".."], ["x\0"]])("refuses the output name %j", (name) => {
    expect(outputNameProblem(name)).toMatch(/^Refused output name/);
    expect(outputNameProblem("uslMegamap")).toBeNull();
  });
});

// ---- the store over the real worker methods, in process ------------------------------------

function harness(files: Parameters<typeof memoryInstall>[0]) {
  const install = memoryInstall(files);
  const written = new Map<string, Uint8Array>();
  const storage = new Map<string, string>();
  const timers: (() => void)[] = [];
  const deps: ComposerDeps = {
    makeWorker() {
      const worker = { onmessage: null as ((e: { data: unknown }) => void) | null, postMessage: (m: unknown) => queueMicrotask(() => handle(m as ViewToWorker)), terminate() {} };
      const handle = createMegamapHost((m: WorkerToView) => queueMicrotask(() => worker.onmessage?.({ data: m })), createMegamapMethods);
      return worker;
    },
    assets: () => ({
      readFile: install.readFile,
      readText: install.readText,
      listBloFiles: install.listBloFiles,
    }),
    exists: async (path) => path.startsWith("/game/") && ((await install.readFile(path.slice(6))) !== null || written.has(path)),
    listFiles: async (dir) => (dir === "/game" ? Object.keys(files) : Promise.reject(new Error("no folder"))),
    readText: async (path) => (await install.readText(path.replace(/^\/game\//, ""))) ?? "",
    writeBase64: async (path, bytes) => void written.set(path, bytes),
    encodePng: async () => new Uint8Array([137, 80, 78, 71]),
    installPath: async () => "/game",
    read: (k) => storage.get(k) ?? null,
    write: (k, v) => void storage.set(k, v),
    setTimer: (fn) => timers.push(fn),
    clearTimer: () => {},
  };
  return { store: createComposerStore(deps), written, storage, flushTimers: () => timers.splice(0).forEach((t) => t()) };
}

function zoneFiles() {
  const level = (floorColour: string) => {
    const l = openLevel(40, 30, [{ fileName: "f_a.blo", id: floorColour }]);
    for (let x = 0; x < 40; x++) l.tiles[x].bitsC = 30;
    return l;
  };
  return {
    "f_default.blo": solidArchive([["default.zpk", 4, 0x202020]]),
    "f_a.blo": solidArchive([["red.zpk", 16, 0xc02020], ["blue.zpk", 16, 0x2020c0]]),
    "east.lvl": level("red.zpk"),
    "east.lio": LIOParser.serialize([lioEntry(LioType.WarpField, 1, "t", 64, 64, { warpMode: 2, warpModeParameter: 0 })]),
    "west.lvl": level("blue.zpk"),
    "west.cfg": "LvlFile=west.lvl\nLioFile=westobjects.lio\n",
    "westobjects.lio": LIOParser.serialize([lioEntry(LioType.WarpField, 1, "c", 64, 64, { warpMode: 2, warpModeParameter: 1 })]),
    "f_default.txt": "",
  };
}

describe("the composer store", () => {
  it("scans, adds two maps, undoes nudges as one step, saves a recipe and builds into the install folder", async () => {
    const { store, written, storage, flushTimers } = harness(zoneFiles());
    await store.getState().loadRoots();
    expect(store.getState()).toMatchObject({ primaryRoot: "/game", rootStatus: "ok" });
    await store.getState().scan();
    expect(store.getState().sourceMaps.map((m) => [m.file, m.lio])).toEqual([["east.lvl", "east.lio"], ["west.lvl", "westobjects.lio"]]);
    // Two clicks in a row: the second add waits for the first.
    const first = store.getState().toggleMap("east.lvl");
    await store.getState().toggleMap("west.lvl");
    await first;
    expect(store.getState().pieces.map((p) => p.id)).toEqual(["p:east.lvl", "p:west.lvl"]);
    expect(store.getState().undoDepth).toBe(2);

    store.getState().selectPiece("p:west.lvl");
    const before = store.getState().pieces[1].at;
    store.getState().nudgeSelected(1, 0);
    store.getState().nudgeSelected(16, 0);
    expect(store.getState().pieces[1].at.x).toBe(before.x + 17);
    expect(store.getState().undoDepth).toBe(3);
    store.getState().undo();
    expect(store.getState().pieces[1].at).toEqual(before);
    store.getState().redo();
    expect(store.getState().pieces[1].at.x).toBe(before.x + 17);

    flushTimers();
    await new Promise((r) => setTimeout(r, 0));
    await expect.poll(() => store.getState().layout).not.toBeNull();
    expect(store.getState().overlaps).toEqual([]);

    store.getState().setDraftName("duo");
    store.getState().saveRecipe();
    expect(JSON.parse(JSON.parse(storage.get(RECIPES_KEY)!).duo)).toMatchObject({ name: "duo", lioMode: "full", subMaps: [{ key: "east", lio: "east.lio" }, { key: "west", lio: "westobjects.lio" }] });

    await store.getState().requestBuild();
    expect(store.getState().error).toBeNull();
    const result = store.getState().buildResult!;
    expect(result.written).toEqual(["/game/duo.lvl", "/game/duo.lio", "/game/duo.png", "/game/duo.bmp"]);
    const sheet = LVLParser.parse(written.get("/game/duo.lvl")!);
    expect([sheet.width, sheet.height]).toEqual([2048, 2048]);
    expect(sheet.floors.length).toBe(3);
    expect(result.manifest.map((r) => r.spawnCheck)).toEqual([expect.stringMatching(/^T\[PASS in-region .*\] C\[MISSING\]$/), expect.stringMatching(/^T\[MISSING\] C\[PASS in-region /)]);

    // A second build finds its files and asks first.
    await store.getState().requestBuild();
    expect(store.getState().buildConfirm).toEqual(["/game/duo.lvl", "/game/duo.lio", "/game/duo.png", "/game/duo.bmp"]);
    store.getState().cancelBuild();

    store.getState().setDraftName("../up");
    await store.getState().requestBuild();
    expect(store.getState().error).toBe('Refused output name "../up": no folder separators, ".." or NUL');
  }, 120_000);

  it("asks for the install folder before the worker starts", async () => {
    const { store } = harness({});
    await store.getState().toggleMap("a.lvl");
    expect(store.getState().error).toBe("Set the Morvask install folder first.");
  });
});
