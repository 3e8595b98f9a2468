// @vitest-environment node
import { expect, it, vi } from "vitest";
import { readNamedArenas, readZoneSettings } from "./zoneSettings";

it("reads the record and the named arenas from the file at a path", async () => {
  const readText = vi.fn(async () => "LvlFile=z.lvl\n[NamedArena0]\nname=Main\n");
  expect((await readZoneSettings("/zones/z.cfg", readText)).lvl_file).toBe("z.lvl");
  expect((await readNamedArenas("/zones/z.cfg", readText)).map((a) => a.name)).toEqual(["Main"]);
  expect(readText).toHaveBeenCalledWith("/zones/z.cfg");
});
