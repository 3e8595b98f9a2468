// The file keys of a zone settings record that the object editor loads.
import type { ZoneSettings } from "../formats/zoneCfg";
import type { CfgFileKeys } from "../stores/lioStore";

export const cfgFileKeys = (z: Pick<ZoneSettings, "itm_file" | "veh_file" | "rpg_file">): CfgFileKeys => ({
  itm_file: z.itm_file || undefined,
  veh_file: z.veh_file || undefined,
  rpg_file: z.rpg_file || undefined,
});
