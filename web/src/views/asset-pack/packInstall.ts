// What an asset-pack install changes outside its store: the application's folder settings.
import { exists } from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import { packFolders } from "../../stores/assetPackStore";
import { useAppStore } from "../../stores/useAppStore";

/** Points the folder settings into the pack installed at `root`. */
export async function pointFoldersIntoPack(root: string): Promise<void> {
  const base = root.replace(/[\\/]+$/, "");
  const underscored = await exists(`${base}/map_textures`).catch(() => false);
  const spaced = await exists(`${base}/map textures`).catch(() => false);
  const folders = packFolders(base, (path) => (path.endsWith("map_textures") ? underscored : spaced));
  const { setSetting } = useAppStore.getState();
  for (const [key, value] of Object.entries(folders) as [keyof typeof folders, string][]) setSetting(key, value);
}

let archiveBase: Promise<string> | null = null;

/** The code-hosting site's address, from the back end's endpoint table. */
export function codeArchiveUrl(): Promise<string> {
  archiveBase ??= invoke<string>("code_archive_url").catch((err) => {
    archiveBase = null;
    throw err;
  });
  return archiveBase;
}
