// Reading a zone from its .cfg: the level (LVL, or MAP for a ".map" name) and, beside it, the
// vehicle, item, skill and map-object files, into the record the game canvas plays with.
import { parseItemFile } from "../../formats/itm";
import { LIOParser } from "../../formats/lio";
import { LVLParser } from "../../formats/lvl";
import { MAPParser } from "../../formats/map";
import { parseSkillFile } from "../../formats/rpg";
import { parseVehicleFile } from "../../formats/veh";
import type { ZoneAssets } from "../../play/zoneAssets";
import { fileNameOf, folderOf, zoneFileName } from "./zoneFiles";

export interface ZoneIo {
  readText(path: string): Promise<string>;
  readBinary(path: string): Promise<Uint8Array>;
}

export type ZoneFilesResult = { assets: ZoneAssets } | { lvlError: string };

/**
 * The .cfg's key=value lines as they stand, a key inside a section named "<Section>.<key>"
 * (the file keys before any section stay bare); the first occurrence of a key wins.
 */
export function cfgPairs(text: string): Record<string, string> {
  const out: Record<string, string> = {};
  let section = "";
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line.startsWith("[")) {
      const m = /^\[([^\]]*)\]$/.exec(line);
      section = m ? m[1].trim() : "";
      continue;
    }
    if (!line || line.startsWith(";") || line.startsWith("#")) continue;
    const eq = line.indexOf("=");
    if (eq <= 0) continue;
    const name = line.slice(0, eq).trim();
    const key = section ? `${section}.${name}` : name;
    if (!(key in out)) out[key] = line.slice(eq + 1).trim();
  }
  return out;
}

const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

/**
 * Reads the zone. The level is required; a vehicle, item or skill file that fails is logged
 * and left out; a missing object file is normal.
 */
export async function loadZoneFiles(
  cfgPath: string,
  io: ZoneIo,
  log: (text: string) => void,
): Promise<ZoneFilesResult & { cfgText?: string }> {
  const cfgText = await io.readText(cfgPath);
  const folder = folderOf(cfgPath);
  const at = (name: string) => `${folder}/${name}`;
  const lvlName = zoneFileName(cfgText, "LvlFile");
  const optional = <T>(key: string, tag: string, parse: (text: string, path: string) => T): Promise<T | undefined> => {
    const name = zoneFileName(cfgText, key);
    if (!name) return Promise.resolve(undefined);
    return io.readText(at(name)).then(
      (text) => parse(text, at(name)),
      (err) => {
        log(`[Playground] ${tag} load failed: ${errorText(err)}`);
        return undefined;
      },
    );
  };
  const lio = async () => {
    const name = zoneFileName(cfgText, "LioFile");
    if (!name) {
      log("[Playground] No LIO file found (optional)");
      return undefined;
    }
    try {
      return LIOParser.parse(await io.readText(at(name)));
    } catch {
      log("[Playground] No LIO file found (optional)");
      return undefined;
    }
  };
  const level = async () => {
    if (!lvlName) throw new Error("the zone config names no usable LvlFile");
    const bytes = await io.readBinary(at(lvlName));
    return lvlName.toLowerCase().endsWith(".map") ? MAPParser.parse(bytes) : LVLParser.parse(bytes, lvlName);
  };
  const [lvl, vehicles, items, skills, lioEntries] = await Promise.all([
    level().then(
      (l) => ({ ok: true as const, l }),
      (err) => ({ ok: false as const, error: errorText(err) }),
    ),
    optional("VehFile", "VEH", parseVehicleFile),
    optional("ItmFile", "ITM", parseItemFile),
    optional("RpgFile", "RPG", parseSkillFile),
    lio(),
  ]);
  if (!lvl.ok) return { lvlError: lvl.error, cfgText };
  const assets: ZoneAssets = { folder, cfgName: fileNameOf(cfgPath), settings: cfgPairs(cfgText), lvl: lvl.l };
  if (vehicles) assets.vehicles = vehicles;
  if (items) assets.items = items;
  if (skills) assets.skills = skills;
  if (lioEntries) assets.lio = lioEntries;
  return { assets, cfgText };
}
