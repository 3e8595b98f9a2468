import { beforeEach, describe, expect, it, vi } from "vitest";
import { createPackLibrary, type PackFiles } from "./formationPacks";

function files(initial: string | Error): PackFiles & { written: string[] } {
  const written: string[] = [];
  let n = 0;
  return {
    written,
    read: () => (initial instanceof Error ? Promise.reject(initial) : Promise.resolve(initial)),
    write: async (text) => void written.push(text),
    now: () => `2026-12-18T12:00:0${n}Z`,
    newId: () => `pack-${++n}`,
  };
}

describe("formation pack library", () => {
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
  });

  it("loads once, saves every change as indented JSON and tells its listeners", async () => {
    const f = files(JSON.stringify({ version: 1, packs: [{ id: "old", name: "Fence", spanX: 32, spanY: 32, slots: [], createdAt: "", updatedAt: "" }, { bogus: true }] }));
    const read = vi.spyOn(f, "read");
    const lib = createPackLibrary(f);
    const seen: number[] = [];
    lib.subscribe((packs) => seen.push(packs.length));
    const made = await lib.create("Walls", 48, 16);
    await lib.setSpan(made.id, 64, 32);
    await lib.setInterior(made.id, { floor: 3, vision: 1 });
    await lib.setWallFloor(made.id, { blo: "f_stone.blo", zpk: "wall.zpk" });
    await lib.load();
    expect(read).toHaveBeenCalledTimes(1);
    expect(lib.list().map((p) => p.name)).toEqual(["Fence", "Walls"]);
    expect(lib.find(made.id)).toMatchObject({ spanX: 64, spanY: 32, interiorFloor: 3, interiorVision: 1, wallFloorRef: { zpk: "wall.zpk" } });
    expect(seen).toEqual([2, 2, 2, 2]);
    const last = f.written[f.written.length - 1];
    expect(last.startsWith('{\n  "version": 1,\n  "packs": [')).toBe(true);
    await lib.remove("old");
    expect(JSON.parse(f.written[f.written.length - 1]).packs.map((p: { id: string }) => p.id)).toEqual([made.id]);
  });

  it("starts empty from an unreadable file, and a change to an unknown pack does nothing", async () => {
    const f = files(new Error("no such file"));
    const lib = createPackLibrary(f);
    await lib.load();
    expect(lib.list()).toEqual([]);
    expect(await lib.setSpan("missing", 1, 1)).toBeNull();
    expect(f.written).toEqual([]);
    const broken = createPackLibrary(files("{not json"));
    await broken.load();
    expect(broken.list()).toEqual([]);
  });
});
