// Finding and reading the zone inside the bot worker's in-memory files: server.xml names the
// zone configuration (in the server folder, else its assets folder), which names the level,
// vehicle, object, skill and item files relative to its own folder.
import { parseItemFile } from "../formats/itm";
import { parseSkillFile } from "../formats/rpg";
import { parseVehicleFile } from "../formats/veh";
import type { BotZone } from "../game/botBuilds";
import { indexItems } from "../game/inventory";
import type { MemoryFs } from "./workerFiles";
import { serverXmlSetting } from "./zoneFiles";

export const ZONE_FILE_KEYS = ["LvlFile", "VehFile", "LioFile", "RpgFile", "ItmFile"] as const;
export type ZoneFileKey = (typeof ZONE_FILE_KEYS)[number];

export interface ZoneLocation {
  configPath: string;
  config: string;
  /** Each named file's path, null when the configuration names none. */
  files: Record<ZoneFileKey, string | null>;
}

const slashes = (path: string) => path.replace(/\\/g, "/");
const folderOf = (path: string) => {
  const at = path.lastIndexOf("/");
  return at < 0 ? "." : path.slice(0, at);
};

/** A `key=value` of the configuration, any case, blanks around "=" allowed. */
export function zoneConfigValue(config: string, key: string): string | null {
  const match = new RegExp(`^[ \\t]*${key}[ \\t]*=(.*)$`, "im").exec(config);
  return match ? match[1].trim() : null;
}

export function locateZone(files: MemoryFs, serverXmlPath: string): ZoneLocation {
  const serverXml = files.readFile(serverXmlPath, "utf8");
  const zoneConfig = serverXmlSetting(serverXml, "zoneConfig");
  if (!zoneConfig) throw new Error('server.xml has no <zoneConfig value="..."/>');
  const serverDir = folderOf(slashes(serverXmlPath));
  const configPath = [`${serverDir}/${zoneConfig}`, `${serverDir}/assets/${zoneConfig}`].find((path) => files.exists(path));
  if (!configPath) throw new Error(`zone config '${zoneConfig}' not found in ${serverDir} or ${serverDir}/assets`);
  const config = files.readFile(configPath, "utf8");
  const configDir = folderOf(configPath);
  const named = {} as Record<ZoneFileKey, string | null>;
  for (const key of ZONE_FILE_KEYS) {
    const value = zoneConfigValue(config, key);
    named[key] = value ? `${configDir}/${slashes(value)}` : null;
  }
  return { configPath, config, files: named };
}

/** The zone as the class and build rules read it: items, skills and vehicles with the spectator exit rules. */
export function loadBotZone(files: MemoryFs, serverXmlPath: string): BotZone {
  const zone = locateZone(files, serverXmlPath);
  const text = (key: ZoneFileKey) => {
    const path = zone.files[key];
    if (!path) throw new Error(`${zone.configPath} names no ${key}`);
    return { path, text: files.readFile(path, "utf8") };
  };
  const items = text("ItmFile");
  const skills = text("RpgFile");
  const vehicles = text("VehFile");
  return {
    items: indexItems(parseItemFile(items.text, items.path).items),
    skills: parseSkillFile(skills.text, skills.path).skills,
    vehicles: new Map(parseVehicleFile(vehicles.text, vehicles.path).vehicles.map((v) => [v.id, v] as const)),
    exitSpectatorMode: zoneConfigValue(zone.config, "ExitSpectatorMode"),
    exitSpectatorLogic: zoneConfigValue(zone.config, "ExitSpectatorLogic"),
  };
}
