import { describe, expect, it, vi } from "vitest";
import { defaultEntity } from "../../formats/lvl";
import { newLevel } from "../../levelViewer/newLevel";
import type { AssetMapping } from "../../stores/assetMappingStore";
import {
  averageColour,
  coverageKey,
  coverageRows,
  levelAssets,
  sortRows,
  splitTiers,
  upscaleCost,
  type CoverageRow,
  type PreviewInfo,
} from "./assetCoverage";
import { createConverterStore, CONVERTER_STATE_KEY } from "./converterStore";

const mapping = (bloFileName: string, zpkName: string, path: string, extra: Partial<AssetMapping> = {}): AssetMapping => ({
  id: path,
  zpkRef: { bloFileName, zpkName },
  upscaledAssetPath: path,
  scaleFactor: 1,
  offsetX: 0,
  offsetY: 0,
  createdAt: 0,
  modifiedAt: 0,
  ...extra,
});

function sampleLevel() {
  const level = newLevel(3, 1);
  level.floors.push({ fileName: "f_rock.blo", id: "rock.zpk" });
  level.objects.push({ fileName: "o_trees_lvb.blo", id: "tree.zpk" });
  level.tiles[0].bitsA = 1;
  level.tiles[1].bitsA = 1;
  level.entities = [0, 1, 1].map((frameIndex) => ({ ...defaultEntity(), frameIndex }));
  return level;
}

describe("the coverage checklist", () => {
  it("lists floors at frame 0 and objects per frame with their counts, most used first", () => {
    expect(levelAssets(sampleLevel())).toEqual([
      { kind: "floor", bloName: "f_rock.blo", zpkName: "rock.zpk", frame: 0, count: 2 },
      { kind: "object", bloName: "o_trees_lvb.blo", zpkName: "tree.zpk", frame: 1, count: 2 },
      { kind: "object", bloName: "o_trees_lvb.blo", zpkName: "tree.zpk", frame: 0, count: 1 },
    ]);
  });

  it("matches archives by containment, entries without .zpk and frames by number or image name", () => {
    const rows = coverageRows(levelAssets(sampleLevel()), [
      mapping("F_ROCK.blo", "rock", "rock.png"),
      mapping("o_trees.blo", "tree.zpk", "tree_02.png"),
      mapping("o_trees.blo", "tree.zpk", "", { zpkRef: { bloFileName: "o_trees.blo", zpkName: "tree.zpk", frameIndex: 0 }, derivedFrom: { sourceZpkKey: "o_x.blo:x.zpk:0", transforms: { hueShift: 0, saturation: 1, brightness: 1, contrast: 1, flipX: false, flipY: false } } }),
    ]);
    expect(rows.map((r) => [r.state, r.linkSource])).toEqual([
      ["mapped", undefined],
      ["mapped", undefined],
      ["linked", "o_x.blo:x.zpk:0"],
    ]);
  });

  it("leaves an asset unmapped when only another frame's image exists", () => {
    const [row] = coverageRows([{ kind: "object", bloName: "o_a.blo", zpkName: "a.zpk", frame: 2, count: 1 }], [mapping("o_a.blo", "a.zpk", "a_01.png"), mapping("o_a.blo", "a.zpk", "a.png")]);
    expect(row.state).toBe("unmapped");
  });

  it("sorts by preview colour with unpreviewed rows last, and splits into thirds", () => {
    const rows: CoverageRow[] = ["a", "b", "c"].map((zpkName, i) => ({ kind: "object", bloName: "o.blo", zpkName, frame: 0, count: i, state: "unmapped" }));
    const preview = (hue: number): PreviewInfo => ({ dataUrl: "", width: 1, height: 1, hue, saturation: 0, lightness: 0 });
    const previews = new Map([[coverageKey(rows[0]), preview(200)], [coverageKey(rows[2]), preview(10)]]);
    expect(sortRows(rows, "hue", previews).map((r) => r.zpkName)).toEqual(["c", "a", "b"]);
    expect(sortRows(rows, "usage", previews).map((r) => r.zpkName)).toEqual(["c", "b", "a"]);
    expect(splitTiers([1, 2, 3, 4, 5, 6, 7])).toEqual([[1, 2, 3], [4, 5, 6], [7]]);
  });

  it("averages only pixels with alpha above 128", () => {
    const rgba = [255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 255, 0];
    expect(averageColour(rgba)).toEqual({ hue: 0, saturation: 1, lightness: 0.5 });
  });

  it("estimates the AI cost per resolution", () => {
    expect(upscaleCost(10, 2, "2K")).toBeCloseTo(10 * 0.1362, 10);
    expect(upscaleCost(1, 3, "4K")).toBeCloseTo(0.2433, 10);
  });
});

describe("the converter's stored state", () => {
  function storage(initial?: string) {
    const data = new Map<string, string>(initial ? [[CONVERTER_STATE_KEY, initial]] : []);
    return { data, read: (k: string) => data.get(k) ?? null, write: (k: string, v: string) => void data.set(k, v) };
  }

  it("reconverts when a position setting changes and keeps the settings", () => {
    const s = storage();
    const mappings = [mapping("o_trees_lvb.blo", "tree.zpk", "tree.png")];
    const store = createConverterStore({ ...s, mappings: () => mappings, warn: () => {}, logError: () => {} });
    store.getState().setLevel("/m/a.lvl", sampleLevel());
    store.getState().convert();
    store.getState().setNumber("objectOffsetX", 0);
    expect(store.getState().conversionResult!.objects[0].x).toBe(0);
    expect(JSON.parse(s.data.get(CONVERTER_STATE_KEY)!)).toMatchObject({ lvlPath: "/m/a.lvl", objectOffsetX: 0 });
    const again = createConverterStore({ ...s, mappings: () => mappings, warn: () => {}, logError: () => {} });
    expect(again.getState()).toMatchObject({ lvlPath: "/m/a.lvl", objectOffsetX: 0, positionScale: 64 });
  });

  it("logs an unreadable stored state and starts from the defaults", () => {
    const logError = vi.fn();
    const store = createConverterStore({ ...storage("{oops"), mappings: () => [], warn: () => {}, logError });
    expect(store.getState().objectScale).toBe(0.47);
    expect(logError.mock.calls[0][0]).toBe("[LvlConverter] Failed to load cached state:");
  });

  it("logs a refused write", () => {
    const logError = vi.fn();
    const store = createConverterStore({ read: () => null, write: () => { throw new Error("quota"); }, mappings: () => [], warn: () => {}, logError });
    store.getState().setAutoOpen(true);
    expect(logError.mock.calls[0][0]).toBe("[LvlConverter] Failed to cache state:");
  });
});
