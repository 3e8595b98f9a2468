// Loading a level into the playground through the map panel: open dialog, read, parse (".map"
// with the MAP reader, anything else with the LVL reader), its sprites, then the optional ".lio"
// file beside it. The minimap is built afterwards by the caller.
import { LIOParser } from "../formats/lio";
import { LVLParser, type LvlLevel } from "../formats/lvl";
import { MAPParser } from "../formats/map";
import type { PlaygroundLvl } from "../stores/playgroundSession";
import { loadLevelSprites, type LevelSpriteDeps } from "./levelSprites";

export const PLAYGROUND_SPAWN = 160;

export interface MapLoadDeps extends LevelSpriteDeps {
  /** The open dialog "Load Morvask Map" (filter "Morvask Maps": lvl, map); none when cancelled. */
  pickLevelFile(): Promise<string | null>;
  /** The file's bytes as base64; none when there is no data. */
  readFileBase64(path: string): Promise<string | null>;
  /** The text of a file, none when it does not exist. */
  readTextIfExists(path: string): Promise<string | null>;
}

const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? path;
export const lioPathOf = (path: string) => path.replace(/\.[^./\\]*$/, "") + ".lio";

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export function parseLevelFile(bytes: Uint8Array, fileName: string): LvlLevel {
  return /\.map$/i.test(fileName) ? MAPParser.parse(bytes) : LVLParser.parse(bytes, fileName);
}

/** Loads a chosen level with its sprites and objects; none when the dialog was cancelled. Errors throw. */
export async function loadPlaygroundLevel(deps: MapLoadDeps): Promise<PlaygroundLvl | null> {
  deps.progress("Opening file...");
  const filePath = await deps.pickLevelFile();
  if (!filePath) return null;
  const fileName = fileNameOf(filePath);
  deps.progress("Reading file...");
  const data = await deps.readFileBase64(filePath);
  if (!data) throw new Error("Failed to read file");
  deps.progress("Parsing...");
  const levelData = parseLevelFile(decodeBase64(data), fileName);
  deps.progress("Loading sprites...");
  const { floorSprites, objectSprites } = await loadLevelSprites(levelData, deps);
  deps.progress("Loading LIO...");
  const lioText = await deps.readTextIfExists(lioPathOf(filePath));
  let lioEntries = null;
  if (lioText !== null) {
    lioEntries = LIOParser.parse(lioText);
    deps.log(`[MapPanel] Loaded ${lioEntries.length} LIO entries`);
  } else deps.log("[MapPanel] No .lio file found (optional)");
  return { filePath, fileName, levelData, floorSprites, objectSprites, spawnX: PLAYGROUND_SPAWN, spawnY: PLAYGROUND_SPAWN, minimapCanvas: null, lioEntries };
}

/** The loaded state's summary line: "W×H · nF · nO · nE" and, with a .lio file, " · nL". */
export function levelSummary(lvl: Pick<PlaygroundLvl, "levelData" | "lioEntries">): string {
  const l = lvl.levelData;
  const parts = [`${l.width}×${l.height}`, `${l.floors.length}F`, `${l.objects.length}O`, `${l.entities.length}E`];
  if (lvl.lioEntries) parts.push(`${lvl.lioEntries.length}L`);
  return parts.join(" · ");
}
