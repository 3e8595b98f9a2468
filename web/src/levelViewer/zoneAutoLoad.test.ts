import { describe, expect, it, vi } from "vitest";
import { LIOParser, LioType } from "../formats/lio";
import { autoLoadZoneFiles, type ZoneAutoLoadDeps } from "./zoneAutoLoad";

function setup(files: Record<string, string>, over: Partial<ZoneAutoLoadDeps> = {}) {
  const held = { itm: false, veh: false, rpg: false };
  const deps: ZoneAutoLoadDeps = {
    serverPath: "/srv",
    levelConfig: { itm_file: "zone.itm", veh_file: "zone.veh", rpg_file: "zone.rpg" },
    cfgFilePath: "/zones/z.cfg",
    held: () => held,
    readText: async (p) => {
      if (!(p in files)) throw new Error(`missing ${p}`);
      return files[p];
    },
    readCfg: async () => ({ itm_file: "c.itm", veh_file: "c.veh", rpg_file: "c.rpg" }),
    join: async (...parts) => parts.join("/"),
    dirname: async (p) => p.slice(0, p.lastIndexOf("/")),
    setItm: () => void (held.itm = true),
    setVeh: () => void (held.veh = true),
    setRpg: () => void (held.rpg = true),
    ...over,
  };
  return { deps, held };
}

const hide = LIOParser.createEntry(LioType.Hide, 1, "h", 0, 0, 64, 64);
const warp = LIOParser.createEntry(LioType.WarpField, 2, "w", 0, 0, 64, 64);

describe("zone file auto-load", () => {
  it("takes the server's files first and the chosen settings file for what is still missing", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { deps, held } = setup({ "/srv/assets/zone.itm": "", "/zones/c.veh": "" });
    await autoLoadZoneFiles([hide], deps);
    expect(held).toEqual({ itm: true, veh: true, rpg: false });
    expect(log.mock.calls.map((c) => c[0])).toEqual(["Auto-loaded 0 ITM items from /srv/assets/zone.itm", "Auto-loaded 0 VEH vehicles from cfg: /zones/c.veh"]);
  });

  it("says when items or vehicles stay missing, and loads skills only for warp fields", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { deps, held } = setup({ "/srv/assets/zone.rpg": "" });
    await autoLoadZoneFiles([hide], deps);
    expect(warn).toHaveBeenCalledWith("[LioPanel] ITM/VEH not fully loaded — select a .cfg file to load them");
    expect(held.rpg).toBe(false);
    await autoLoadZoneFiles([warp], deps);
    expect(held.rpg).toBe(true);
  });

  it("does nothing without hides or warp fields", async () => {
    const readText = vi.fn();
    await autoLoadZoneFiles([], setup({}, { readText }).deps);
    expect(readText).not.toHaveBeenCalled();
  });
});
