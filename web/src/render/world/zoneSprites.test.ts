import { describe, expect, it } from "vitest";
import { defaultZpkHeader, ZPKParser, type ZpkSprite } from "../../formats/zpk";
import type { FrameCache, FrameCacheRecord } from "./frameCache";
import { archivesByName, bakedKey, usableRef, ZoneSprites, type SpriteSource } from "./zoneSprites";

function zpk(w: number, h: number, index: number): Uint8Array {
  const s: ZpkSprite = {
    version: 5, header: { ...defaultZpkHeader(), width: w, height: h, frameCount: 1 },
    palette: new Uint32Array(256).map((_, i) => i * 0x010101), userData: new Uint8Array(),
    frames: [{ x: 0, y: 0, width: w, height: h, pixels: new Uint8Array(w * h).fill(index) }],
  };
  return ZPKParser.serialize(s);
}

function source(files: Record<string, Uint8Array>) {
  const calls: string[][] = [];
  const src: SpriteSource = {
    async extract(reqs) {
      calls.push(reqs.map((r) => `${r.archive}::${r.entry}`));
      return reqs.map((r) => files[`${r.archive}::${r.entry}`] ?? new Error("entry not found"));
    },
  };
  return { src, calls };
}

function memoryCache(): FrameCache & { store: Map<string, FrameCacheRecord> } {
  const store = new Map<string, FrameCacheRecord>();
  return {
    store,
    async getMany(keys: readonly string[]) { return keys.map((k) => store.get(k)); },
    async put(k: string, r: FrameCacheRecord) { store.set(k, r); },
  } as unknown as FrameCache & { store: Map<string, FrameCacheRecord> };
}

describe("zone sprites", () => {
  it("finds an archive in the zone folder before the shared folders, by name without regard to case", () => {
    const zoneFolder = [{ name: "Arena.blo", path: "/zone/Arena.blo" }];
    const install = [{ name: "arena.blo", path: "/game/arena.blo" }, { name: "F_Default.blo", path: "/game/zones/F_Default.blo" }];
    const pack = [{ name: "f_default.blo", path: "/pack/f_default.blo" }, { name: "o_rock.blo", path: "/pack/o_rock.blo" }];
    expect([...archivesByName([zoneFolder, install, pack])]).toEqual([
      ["arena.blo", "/zone/Arena.blo"],
      ["f_default.blo", "/game/zones/F_Default.blo"],
      ["o_rock.blo", "/pack/o_rock.blo"],
    ]);
  });

  it("extracts once in a batch, bakes, reports progress and writes the frame cache", async () => {
    const { src, calls } = source({ "a.blo::x.zpk": zpk(2, 2, 9), "a.blo::y.zpk": zpk(3, 1, 4) });
    const cache = memoryCache();
    const status: (string | null)[] = [];
    const zs = new ZoneSprites(src, cache, (t) => status.push(t));
    const refs = [{ archive: "a.blo", entry: "x.zpk" }, { archive: "a.blo", entry: "y.zpk", lightPermutation: 3 }, { archive: "none.blo", entry: "z.zpk" }];
    await zs.load(refs);
    await zs.load(refs);
    expect(calls).toEqual([["a.blo::x.zpk", "a.blo::y.zpk"]]);
    expect(status).toEqual(["Reading sprite cache", "Extracting ZPK assets...", "Rendering 2 new sprites..."]);
    expect(Array.from(zs.get(refs[0])!.frames[0].data.slice(0, 4))).toEqual([9, 9, 9, 255]);
    expect([...cache.store.keys()]).toEqual([bakedKey(refs[0]), bakedKey(refs[1])]);

    // a new session reads the bakes back without touching the archives
    const again = source({});
    const zs2 = new ZoneSprites(again.src, cache);
    await zs2.load(refs);
    expect(again.calls).toEqual([]);
    expect(Array.from(zs2.get(refs[1])!.frames[0].data.slice(0, 4))).toEqual([4, 4, 4, 255]);
  });

  it("a missing or broken entry draws nothing, warns once, and can be tried again", async () => {
    const files: Record<string, Uint8Array> = { "a.blo::bad.zpk": new Uint8Array([1, 2, 3]), "a.blo::big.zpk": zpk(4097, 1, 1) };
    const { src, calls } = source(files);
    const warnings: string[] = [];
    const zs = new ZoneSprites(src, null, () => {}, (m) => warnings.push(m));
    const missing = { archive: "a.blo", entry: "gone.zpk" };
    await zs.load([missing, { archive: "a.blo", entry: "bad.zpk" }]);
    await zs.load([missing]);
    expect(zs.get(missing)).toBeNull();
    expect(warnings.length).toBe(2);
    expect(warnings[0]).toMatch(/^\[Sprites\] a\.blo::gone\.zpk unavailable: entry not found/);
    expect(calls.length).toBe(1);
    files["a.blo::gone.zpk"] = zpk(1, 1, 2);
    zs.forgetFailed(missing);
    await zs.load([missing]);
    expect(zs.get(missing)).not.toBeNull();
    // an oversized sprite never becomes a texture
    const big = { archive: "a.blo", entry: "big.zpk" };
    await zs.load([big]);
    expect(zs.get(big)).toBeNull();
    expect(warnings.some((w) => w.includes("big.zpk"))).toBe(true);
  });

  it("keeps the parsed entry of sprites that are recoloured later", async () => {
    const { src } = source({ "v.blo::man.zpk": zpk(2, 2, 20) });
    const zs = new ZoneSprites(src, null);
    const ref = { archive: "v.blo", entry: "man.zpk" };
    await zs.load([ref], [ref]);
    expect(zs.parsedSprite("V.BLO", "MAN.zpk")?.frames[0].pixels[0]).toBe(20);
    expect([usableRef("None", "a"), usableRef("x.blo", ""), usableRef("x.blo", "a.zpk")]).toEqual([false, false, true]);
  });
});
