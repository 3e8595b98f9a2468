// Where the snapshots come from: the back end's command in the desktop application, the first
// bot proxy's endpoint on the loopback address in a plain browser build.
import { isWebPlatform } from "../../ipc/platform";
import { invoke } from "../../ipc/transport";
import type { SnapshotFeed } from "./snapshotFeed";

export const BROWSER_SNAPSHOT_URL = "http://127.0.0.1:4210/snapshots";

export type SnapshotSource = (serverDir: string | null) => Promise<SnapshotFeed>;

export const desktopSnapshots: SnapshotSource = (serverDir) => invoke<SnapshotFeed>("os_bots_snapshots", { serverDir: serverDir || null });

export const browserSnapshots: SnapshotSource = async () => {
  const answer = await fetch(BROWSER_SNAPSHOT_URL);
  if (!answer.ok) throw new Error(`snapshot endpoint answered ${answer.status}`);
  return (await answer.json()) as SnapshotFeed;
};

export const defaultSnapshotSource: SnapshotSource = isWebPlatform ? browserSnapshots : desktopSnapshots;
