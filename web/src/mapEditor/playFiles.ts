// The play-mode files: an item file handed to the play-mode item store, and a configuration
// file that sets the starting cash and may name an item file beside it. Results go to the chat.
import { parseItemFile, type Item } from "../formats/itm";
import { joinPath } from "./mapFiles";
import { parsePlayConfig, startingCashText } from "./libraryRules";
import { lastComponent } from "./textureRules";

export interface PlayFileDeps {
  pickOpen(options: { title: string; filterName: string; extensions: string[] }): Promise<string | null>;
  readText(path: string): Promise<string>;
  setItems(items: Item[]): void;
  setCash(amount: number): void;
  chat(message: string): void;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function folderOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at < 0 ? "." : path.slice(0, at) || path.slice(0, 1);
}

/** "Load ITM File...". */
export async function loadItmFile(deps: PlayFileDeps): Promise<void> {
  const path = await deps.pickOpen({ title: "Select ITM File", filterName: "ITM Files", extensions: ["itm"] });
  if (!path) return;
  try {
    const file = parseItemFile(await deps.readText(path), path);
    deps.setItems(file.items);
    deps.chat(`Loaded ${file.items.length} items from ITM file`);
  } catch (err) {
    deps.chat(`Failed to load ITM file: ${errorText(err)}`);
  }
}

/** "Load Config (.cfg)...". */
export async function loadConfigFile(deps: PlayFileDeps): Promise<void> {
  const path = await deps.pickOpen({ title: "Select Config File", filterName: "Config Files", extensions: ["cfg", "json"] });
  if (!path) return;
  try {
    const config = parsePlayConfig(await deps.readText(path));
    deps.setCash(config.startingCash);
    deps.chat(startingCashText(config.startingCash));
    if (!config.itm) return;
    const itmPath = joinPath(folderOf(path), config.itm);
    try {
      const file = parseItemFile(await deps.readText(itmPath), itmPath);
      deps.setItems(file.items);
      deps.chat(`Loaded ${file.items.length} items from ${lastComponent(config.itm)}`);
    } catch (err) {
      deps.chat(`Failed to load ITM: ${errorText(err)}`);
    }
  } catch (err) {
    deps.chat(`Failed to load config: ${errorText(err)}`);
  }
}
