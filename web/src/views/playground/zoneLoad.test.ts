// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LVLParser, type LvlLevel } from "../../formats/lvl";
import { cfgPairs, loadZoneFiles } from "./zoneLoad";

function levelBytes(): Uint8Array {
  const level = {
    version: 6, width: 4, height: 3, offsetX: 0, offsetY: 0,
    physicsLow: new Array(32).fill(0), physicsHigh: new Array(32).fill(1024), minimapPalette: new Array(256).fill(0),
    terrainIds: new Array(16).fill(0), lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles: Array.from({ length: 12 }, () => ({ bitsA: 0, bitsB: 0, bitsC: 0 })), entities: [], objects: [],
    floors: [{ fileName: "f_default.blo", id: "default.zpk" }], _paletteImported: false, _paletteGenerated: false,
  } as unknown as LvlLevel;
  return LVLParser.serialize(level);
}

/** A zone folder in memory; reads of other paths fail like a missing file. */
function zone(files: Record<string, string | Uint8Array>) {
  const reads: string[] = [];
  const get = (path: string) => {
    reads.push(path);
    const f = files[path];
    if (f === undefined) return Promise.reject(new Error(`not found: ${path}`));
    return Promise.resolve(f);
  };
  return {
    reads,
    io: {
      readText: (p: string) => get(p).then((f) => (typeof f === "string" ? f : new TextDecoder().decode(f))),
      readBinary: (p: string) => get(p).then((f) => (typeof f === "string" ? new TextEncoder().encode(f) : f)),
    },
  };
}

describe("zone files", () => {
  it("reads the level and every file the .cfg names; failures of the optional files are logged and left out", async () => {
    const z = zone({
      "/z/a.cfg": "LvlFile=a.lvl\nVehFile=a.veh\nItmFile=a.itm\nRpgFile=a.rpg\n[Arena]\nItemPickupDistance=50\n",
      "/z/a.lvl": levelBytes(),
      "/z/a.itm": "",
      "/z/a.rpg": "",
    });
    const logs: string[] = [];
    const result = await loadZoneFiles("/z/a.cfg", z.io, (t) => logs.push(t));
    if (!("assets" in result)) throw new Error(result.lvlError);
    expect(result.assets).toMatchObject({ folder: "/z", cfgName: "a.cfg", settings: { LvlFile: "a.lvl", "Arena.ItemPickupDistance": "50" } });
    expect(result.assets.lvl.width).toBe(4);
    expect(result.assets.items).toBeDefined();
    expect(result.assets.skills).toBeDefined();
    expect("vehicles" in result.assets).toBe(false);
    expect("lio" in result.assets).toBe(false);
    expect(logs.sort()).toEqual(["[Playground] No LIO file found (optional)", "[Playground] VEH load failed: not found: /z/a.veh"]);
  });

  it.each([
    ["no level name", "VehFile=a.veh\n", /names no usable LvlFile/],
    ["a level name with a folder", "LvlFile=../x.lvl\n", /names no usable LvlFile/],
    ["a missing level", "LvlFile=gone.lvl\n", /not found: \/z\/gone\.lvl/],
    ["a broken level", "LvlFile=bad.lvl\n", /./],
  ])("reports %s as a level error", async (_, cfg, message) => {
    const z = zone({ "/z/a.cfg": cfg, "/z/bad.lvl": new Uint8Array([1, 2, 3]) });
    const result = await loadZoneFiles("/z/a.cfg", z.io, () => undefined);
    expect("lvlError" in result && result.lvlError).toMatch(message);
    expect(z.reads.some((p) => p.includes(".."))).toBe(false);
  });

  it("reads map objects from the object file", async () => {
    const lio = `1,v25,4,"Gate",10,20,32,48,0,-1,1,2,3,4,500,7,1,0,None,None,3,0,-5,6,7,100,uiwav,open,1,0,None,None,0,0`;
    const z = zone({ "/z/a.cfg": "LvlFile=a.lvl\r\nLioFile=a.lio\r\n", "/z/a.lvl": levelBytes(), "/z/a.lio": lio });
    const result = await loadZoneFiles("/z/a.cfg", z.io, () => undefined);
    expect("assets" in result && result.assets.lio?.map((e) => e.general.name)).toEqual(["Gate"]);
  });

  it("names keys by their section, keeps the first value of a key and skips comments", () => {
    expect(cfgPairs("LvlFile=a.lvl\n; note\n[Zone]\nName = One\nName=Two\n=x\n# c\n[Terrain3]\nName=T\n")).toEqual({
      LvlFile: "a.lvl",
      "Zone.Name": "One",
      "Terrain3.Name": "T",
    });
  });
});
