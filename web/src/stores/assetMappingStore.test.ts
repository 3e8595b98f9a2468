import { beforeEach, describe, expect, it } from "vitest";
import { ASSET_MAPPING_KEY, createAssetMappingStore, type NewMapping } from "./assetMappingStore";

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

function setup() {
  let clock = 1000;
  let ids = 0;
  const storage = memoryStorage();
  const store = createAssetMappingStore({ now: () => clock, newId: () => `id-${++ids}`, storage });
  return { store, storage, tick: (ms: number) => (clock += ms), s: () => store.getState() };
}

const rock = (frameIndex?: number, path = "map objects/o_rocks/rock.png"): NewMapping => ({
  zpkRef: { bloFileName: "o_rocks.blo", zpkName: "rock.zpk", ...(frameIndex !== undefined ? { frameIndex } : {}) },
  upscaledAssetPath: path, scaleFactor: 4, offsetX: 2, offsetY: -3,
});

describe("asset mapping store", () => {
  let t: ReturnType<typeof setup>;
  beforeEach(() => {
    t = setup();
  });

  it("adds, selects, updates with a new stamp, removes and persists only the mappings", () => {
    const id = t.s().addMapping(rock(2));
    expect(t.s().selectedMappingId).toBe(id);
    t.tick(50);
    t.s().updateMapping(id, { offsetX: 9 });
    expect(t.s().getMappingById(id)).toMatchObject({ offsetX: 9, createdAt: 1000, modifiedAt: 1050 });
    const saved = JSON.parse(t.storage.items.get(ASSET_MAPPING_KEY)!);
    expect(Object.keys(saved.state)).toEqual(["mappings"]);
    expect(saved.state.mappings[0].offsetX).toBe(9);
    expect(t.s().addMappingsBatch([rock(3), rock(4)])).toBe(2);
    t.s().removeMapping(id);
    expect(t.s().selectedMappingId).toBeNull();
    expect(t.s().getMappingCount()).toBe(2);

    const reopened = createAssetMappingStore({ now: () => 0, newId: () => "x", storage: t.storage });
    expect(reopened.getState().mappings.map((m) => m.zpkRef.frameIndex)).toEqual([3, 4]);
  });

  it("finds mappings by archive and entry lower-cased, honouring frames", () => {
    const framed = t.s().addMapping(rock(3));
    const any = t.s().addMapping({ ...rock(), zpkRef: { bloFileName: "O_ROCKS.BLO", zpkName: "Rock.ZPK" } });
    const cases: [number | undefined, string | undefined][] = [[3, framed], [5, any], [undefined, framed]];
    for (const [frame, want] of cases) expect(t.s().getMappingByZpk("o_Rocks.blo", "ROCK.zpk", frame)?.id).toBe(want);
    t.s().removeMapping(any);
    expect(t.s().getMappingByZpk("o_rocks.blo", "rock.zpk", 5)).toBeUndefined();
    expect(t.s().hasMappingFor("C:/game/assets/o_rocks.blo", "rock.zpk", 3)).toBe(true);
    expect(t.s().getMappingsByBlo("O_ROCKS.blo")).toHaveLength(1);
  });

  it("links assets to a source mapping or key and refuses a link without either", () => {
    const source = t.s().addMapping(rock(1));
    const linked = t.s().linkAsset({ mappingId: source }, { bloFileName: "o_rocks.blo", zpkName: "rock2.zpk" }, { flipX: true });
    expect(t.s().getMappingById(linked)).toMatchObject({
      upscaledAssetPath: "", scaleFactor: 4, offsetX: 2, offsetY: -3, notes: `Linked to ${source}`,
      derivedFrom: { sourceMappingId: source, transforms: { hueShift: 0, saturation: 1, brightness: 1, contrast: 1, flipX: true, flipY: false } },
    });
    const keyed = t.s().linkAsset({ zpkKey: "o_rocks.blo:rock.zpk:1" }, { bloFileName: "o_x.blo", zpkName: "y.zpk" });
    expect(t.s().getSourceMapping(keyed)?.id).toBe(source);
    expect(t.s().getMappingById(keyed)?.notes).toBe("Linked to o_rocks.blo:rock.zpk:1");
    expect(t.s().getDerivedMappings(source).map((m) => m.id)).toEqual([linked]);
    expect(t.s().getUniqueUpscaleCount()).toBe(1);
    t.s().unlinkAsset(linked);
    expect(t.s().isLinkedAsset(linked)).toBe(false);
    for (const bad of [{}, { mappingId: "no-such-id" }]) {
      expect(() => t.s().linkAsset(bad, { bloFileName: "a.blo", zpkName: "b.zpk" })).toThrow("linkAsset requires either a valid mappingId or a zpkKey");
    }
  });

  it("exports with version and two-space indentation and imports it back", () => {
    t.s().addMapping(rock(1));
    const text = t.s().exportMappings();
    expect(text).toContain('\n  "version": 1');
    expect(JSON.parse(text)).toMatchObject({ version: 1, exportedAt: new Date(1000).toISOString() });
    const other = setup();
    expect(other.s().importMappings(text, "replace")).toEqual({ imported: 1, skipped: 0, errors: [] });
    expect(other.s().mappings[0]).toMatchObject({ id: "id-1", zpkRef: { frameIndex: 1 }, scaleFactor: 4 });
    expect(other.s().getMappedBloFiles()).toEqual(["o_rocks.blo"]);
  });

  it("merges an entry for an existing sprite frame into it and counts it as imported", () => {
    const id = t.s().addMapping(rock(3));
    t.s().addMapping(rock(4));
    const text = JSON.stringify({
      mappings: [
        { zpkRef: { bloFileName: "O_ROCKS.blo", zpkName: "rock.zpk", frameIndex: 3 }, upscaledAssetPath: "new.png", scaleFactor: 2, offsetX: 7, offsetY: 8, notes: "n" },
        { zpkRef: { bloFileName: "f_a.blo", zpkName: "t.zpk" }, upscaledAssetPath: "t.png" },
        { zpkRef: { bloFileName: "f_a.blo" }, upscaledAssetPath: "t.png" },
        "not a mapping",
      ],
    });
    expect(t.s().importMappings(text, "merge")).toEqual({
      imported: 2, skipped: 2, errors: ["Invalid mapping: missing required fields", "Invalid mapping: missing required fields"],
    });
    expect(t.s().getMappingById(id)).toMatchObject({ upscaledAssetPath: "new.png", scaleFactor: 2, offsetX: 7, offsetY: 8, notes: "n" });
    expect(t.s().getMappingByZpk("f_a.blo", "t.zpk")).toMatchObject({ scaleFactor: 1, offsetX: 0, offsetY: 0 });
    expect(t.s().getMappingCount()).toBe(3);
  });

  it("reports unreadable import texts and leaves the mappings alone", () => {
    t.s().addMapping(rock(1));
    const cases: [string, string][] = [
      ["{not json", "Parse error: "],
      ['{"version":1}', "Invalid format: missing mappings array"],
      ["[]", "Invalid format: missing mappings array"],
    ];
    for (const [text, error] of cases) {
      const result = t.s().importMappings(text, "replace");
      expect(result.imported).toBe(0);
      expect(result.errors[0]).toContain(error);
    }
    expect(t.s().getMappingCount()).toBe(1);
  });
});
