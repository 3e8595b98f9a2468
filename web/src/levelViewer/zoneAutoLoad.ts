// Automatic loading of the zone's item, vehicle and skill files for the object editor: from the
// local server's level settings first, then from the zone settings file chosen for the level.
import { parseItemFile, type ItemFile } from "../formats/itm";
import { LioType, type LioEntry } from "../formats/lio";
import { parseSkillFile, type SkillFile } from "../formats/rpg";
import { parseVehicleFile, type VehicleFile } from "../formats/veh";

export interface ZoneFileKeys {
  itm_file?: string;
  veh_file?: string;
  rpg_file?: string;
}

export interface ZoneAutoLoadDeps {
  serverPath: string | null;
  levelConfig: ZoneFileKeys | null;
  cfgFilePath: string | null;
  held(): { itm: boolean; veh: boolean; rpg: boolean };
  readText(path: string): Promise<string>;
  readCfg(path: string): Promise<ZoneFileKeys>;
  join(...parts: string[]): Promise<string>;
  dirname(path: string): Promise<string>;
  setItm(file: ItemFile): void;
  setVeh(file: VehicleFile): void;
  setRpg(file: SkillFile): void;
}

type Kind = "ITM" | "VEH" | "RPG";
const KEY: Record<Kind, keyof ZoneFileKeys> = { ITM: "itm_file", VEH: "veh_file", RPG: "rpg_file" };
const WHAT: Record<Kind, string> = { ITM: "ITM items", VEH: "VEH vehicles", RPG: "RPG skills" };

async function loadKind(kind: Kind, path: string, deps: ZoneAutoLoadDeps): Promise<number> {
  const text = await deps.readText(path);
  if (kind === "ITM") {
    const f = parseItemFile(text, path);
    deps.setItm(f);
    return f.items.length;
  }
  if (kind === "VEH") {
    const f = parseVehicleFile(text, path);
    deps.setVeh(f);
    return f.vehicles.length;
  }
  const f = parseSkillFile(text, path);
  deps.setRpg(f);
  return f.skills.length;
}

const heldKind = (kind: Kind, deps: ZoneAutoLoadDeps) => deps.held()[kind.toLowerCase() as "itm" | "veh" | "rpg"];

async function fromServer(kinds: Kind[], deps: ZoneAutoLoadDeps, failure: (k: Kind) => string) {
  if (!deps.serverPath || !deps.levelConfig) return;
  for (const kind of kinds) {
    const name = deps.levelConfig[KEY[kind]];
    if (!name || heldKind(kind, deps)) continue;
    try {
      const path = await deps.join(deps.serverPath, "assets", name);
      console.log(`Auto-loaded ${await loadKind(kind, path, deps)} ${WHAT[kind]} from ${path}`);
    } catch (err) {
      console.warn(failure(kind), err);
    }
  }
}

async function fromCfg(kinds: Kind[], deps: ZoneAutoLoadDeps, failure: (k: Kind) => string) {
  if (!deps.cfgFilePath || kinds.every((k) => heldKind(k, deps))) return;
  try {
    const keys = await deps.readCfg(deps.cfgFilePath);
    const folder = await deps.dirname(deps.cfgFilePath);
    for (const kind of kinds) {
      const name = keys[KEY[kind]];
      if (!name || heldKind(kind, deps)) continue;
      try {
        const path = await deps.join(folder, name);
        console.log(`Auto-loaded ${await loadKind(kind, path, deps)} ${WHAT[kind]} from cfg: ${path}`);
      } catch (err) {
        console.warn(failure(kind), err);
      }
    }
  } catch (err) {
    console.warn(failure(kinds[0]), err);
  }
}

/** Runs once per panel over the level's objects. */
export async function autoLoadZoneFiles(entries: readonly LioEntry[], deps: ZoneAutoLoadDeps): Promise<void> {
  const has = (t: number) => entries.some((e) => e.general.type === t);
  if (has(LioType.Hide) && (!deps.held().itm || !deps.held().veh)) {
    await fromServer(["ITM", "VEH"], deps, (k) => `Failed to auto-load ${k} file:`);
    await fromCfg(["ITM", "VEH"], deps, () => "Failed to auto-load from cfg file:");
    if (!deps.held().itm || !deps.held().veh) console.warn("[LioPanel] ITM/VEH not fully loaded — select a .cfg file to load them");
  }
  const serverHasRpg = Boolean(deps.serverPath && deps.levelConfig?.rpg_file);
  if (has(LioType.WarpField) && !deps.held().rpg && (serverHasRpg || deps.cfgFilePath)) {
    await fromServer(["RPG"], deps, () => "Failed to auto-load RPG file from server:");
    await fromCfg(["RPG"], deps, () => "Failed to auto-load RPG from cfg:");
  }
}
