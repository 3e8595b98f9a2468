import type { ItemFile } from "../formats/itm";
import type { LioEntry } from "../formats/lio";
import type { LvlLevel } from "../formats/lvl";
import type { SkillFile } from "../formats/rpg";
import type { VehicleFile } from "../formats/veh";

/**
 * Everything a zone's files hold that the game canvas draws and plays with.
 * The playground fills it while a zone loads; the canvas and the world
 * renderer only read it. A file the zone does not have is left out.
 */
export interface ZoneAssets {
  /** Folder holding the zone's .cfg and every file it names. */
  folder: string;
  /** Folders searched after `folder` for the archives the zone's files name (the game's shared archives). */
  archiveFolders?: readonly string[];
  /** The .cfg's own file name. */
  cfgName: string;
  /** The .cfg's key/value pairs as they stand in the file. */
  settings: Readonly<Record<string, string>>;
  lvl: LvlLevel;
  vehicles?: VehicleFile;
  items?: ItemFile;
  skills?: SkillFile;
  lio?: readonly LioEntry[];
}
