import { beforeEach, describe, expect, it } from "vitest";
import { cfgValue, folderOf, recentZones, rememberZone, zoneFileName } from "./zoneFiles";

describe("zone cfg values", () => {
  const cfg = "; comment\r\n  lvlfile = arena.lvl\r\nVehFile=../../etc/passwd\r\n[Other]\r\nLvlFile=second.lvl\r\n";

  it("reads the first value of a key in any section, ignoring case", () => {
    expect(cfgValue(cfg, "LvlFile")).toBe("arena.lvl");
    expect(cfgValue(cfg, "missing")).toBeUndefined();
  });

  it("refuses level file names that leave the zone folder", () => {
    expect(zoneFileName(cfg, "LvlFile")).toBe("arena.lvl");
    expect(zoneFileName(cfg, "VehFile")).toBeUndefined();
    expect(folderOf("/zones/a/b.cfg")).toBe("/zones/a");
    expect(folderOf("C:\\z\\b.cfg")).toBe("C:\\z");
  });
});

describe("recent zones", () => {
  beforeEach(() => localStorage.clear());

  it("keeps ten, newest first, each once", () => {
    for (let i = 0; i < 12; i++) rememberZone(`/z/${i}.cfg`);
    rememberZone("/z/5.cfg");
    const list = recentZones();
    expect(list).toHaveLength(10);
    expect(list.slice(0, 3)).toEqual(["/z/5.cfg", "/z/11.cfg", "/z/10.cfg"]);
  });
});
