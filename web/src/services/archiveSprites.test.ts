import { describe, expect, it, vi } from "vitest";
import type { ZpkSprite } from "../formats/zpk";
import { archiveSpriteNames, createSpriteSource, extractSpriteEntry, resolveArchivePath, spriteArchives } from "./archiveSprites";
import { indexArchives } from "./mapViewerStore";

const index = indexArchives([
  { path: "/z/assets/Weapons.blo", entries: [{ name: "rocket.zpk", file_type: "zpk" }, { name: "Beam.zpk", file_type: "zpk" }, { name: "beam.ZPK", file_type: "zpk" }, { name: "boom.wav", file_type: "wav" }] },
  { path: "/z/assets/o_rocks.blo", entries: [{ name: "rock.zpk", file_type: "zpk" }] },
  { path: "/z/assets/F_grass.blo", entries: [{ name: "grass.zpk", file_type: "zpk" }] },
  { path: "/z/assets/alpha.blo", entries: [{ name: "a.zpk", file_type: "zpk" }] },
] as never).zpk;

describe("archive sprite lists", () => {
  it("lists graphic archives by name without object and floor archives, with their sprite counts", () => {
    expect(spriteArchives(index)).toEqual([
      { name: "alpha", bloPath: "/z/assets/alpha.blo", spriteCount: 1 },
      { name: "Weapons", bloPath: "/z/assets/Weapons.blo", spriteCount: 2 },
    ]);
  });

  it("names an archive's sprites once each ignoring case, without .zpk, sorted", () => {
    expect(archiveSpriteNames(index, "/z/assets/Weapons.blo").map((n) => n.toLowerCase())).toEqual(["beam", "rocket"]);
  });

  it.each([
    ["weapons", "/z/assets/Weapons.blo"],
    ["Weapons.blo", "/z/assets/Weapons.blo"],
    ["missing", "/z/assets/missing.blo"],
    ["other.blo", "/z/assets/other.blo"],
  ])("resolves %s to %s", (name, path) => {
    expect(resolveArchivePath(index, name, "/z/assets/")).toBe(path);
  });
});

describe("sprite source", () => {
  const sprite = { version: 3, frames: [] } as unknown as ZpkSprite;

  it("tries name.zpk first, then the plain name", async () => {
    const extract = vi.fn(async (_blo: string, entry: string) => {
      if (entry === "beam.zpk") throw new Error("not found");
      return new Uint8Array([1]);
    });
    await extractSpriteEntry("w.blo", "beam", extract);
    expect(extract.mock.calls.map((c) => c[1])).toEqual(["beam.zpk", "beam"]);
  });

  it("takes the cache before the archive and keeps what it parsed in memory", async () => {
    const deps = { extract: vi.fn(), getCached: vi.fn(async () => sprite), putCached: vi.fn(async () => {}) };
    const spriteOf = createSpriteSource(deps);
    expect(await spriteOf("w.blo", "Beam")).toBe(sprite);
    expect(await spriteOf("w.blo", "beam")).toBe(sprite);
    expect(deps.getCached).toHaveBeenCalledTimes(1);
    expect(deps.extract).not.toHaveBeenCalled();
  });

  it("answers null for an entry that cannot be read or parsed, and stores nothing", async () => {
    const deps = { extract: vi.fn(async () => new Uint8Array([9, 9])), getCached: vi.fn(async () => null), putCached: vi.fn(async () => {}) };
    expect(await createSpriteSource(deps)("w.blo", "junk")).toBeNull();
    expect(deps.putCached).not.toHaveBeenCalled();
  });
});
