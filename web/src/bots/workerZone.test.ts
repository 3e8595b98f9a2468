import { describe, expect, it } from "vitest";
import { createSkill, serializeSkillFile } from "../formats/rpg";
import { createMemoryFs } from "./workerFiles";
import { loadBotZone, locateZone } from "./workerZone";

const zoneFs = (entries: Record<string, string>) => {
  const fs = createMemoryFs();
  for (const [path, text] of Object.entries(entries)) fs.writeFile(path, text);
  return fs;
};
const serverXml = '<server><zoneConfig value="zone.cfg"/></server>';
const config = "[Zone]\nLvlFile=maps\\zone.lvl\nVehFile = zone.veh\nRpgFile=zone.rpg\nItmFile=zone.itm\nExitSpectatorLogic=%2\n";

describe("zone inside the worker", () => {
  it("finds the configuration in the server folder, else its assets folder, and names files relative to it", () => {
    const inAssets = locateZone(zoneFs({ "C:/srv/server.xml": serverXml, "C:/srv/assets/zone.cfg": config }), "C:\\srv\\server.xml");
    expect(inAssets.configPath).toBe("C:/srv/assets/zone.cfg");
    expect(inAssets.files).toEqual({
      LvlFile: "C:/srv/assets/maps/zone.lvl",
      VehFile: "C:/srv/assets/zone.veh",
      LioFile: null,
      RpgFile: "C:/srv/assets/zone.rpg",
      ItmFile: "C:/srv/assets/zone.itm",
    });
    const beside = locateZone(zoneFs({ "C:/srv/server.xml": serverXml, "C:/srv/zone.cfg": config, "C:/srv/assets/zone.cfg": "" }), "C:/srv/server.xml");
    expect(beside.configPath).toBe("C:/srv/zone.cfg");
  });

  it.each([
    [{}, "ENOENT: no such file or virtual mount, open 'C:/srv/server.xml'"],
    [{ "C:/srv/server.xml": "<server/>" }, 'server.xml has no <zoneConfig value="..."/>'],
    [{ "C:/srv/server.xml": serverXml }, "zone config 'zone.cfg' not found in C:/srv or C:/srv/assets"],
    [{ "C:/srv/server.xml": serverXml, "C:/srv/zone.cfg": "[Zone]\n" }, "C:/srv/zone.cfg names no ItmFile"],
  ])("explains a zone it cannot read (%#)", (entries, message) => {
    expect(() => loadBotZone(zoneFs(entries as Record<string, string>), "C:/srv/server.xml")).toThrow(message);
  });

  it("reads the skills and the spectator exit rules", () => {
    const marine = { ...createSkill([]), name: "Marine" };
    const medic = { ...createSkill([marine]), name: "Medic" };
    const fs = zoneFs({ "C:/srv/server.xml": serverXml, "C:/srv/zone.cfg": config, "C:/srv/zone.rpg": serializeSkillFile({ skills: [marine, medic], filePath: "" }), "C:/srv/zone.itm": "", "C:/srv/zone.veh": "" });
    const zone = loadBotZone(fs, "C:/srv/server.xml");
    expect(zone.skills.map((s) => s.name)).toEqual(["Marine", "Medic"]);
    expect(zone.exitSpectatorLogic).toBe("%2");
    expect(zone.items.size + zone.vehicles.size).toBe(0);
  });
});
