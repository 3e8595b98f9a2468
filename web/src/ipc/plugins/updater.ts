// The shell's signed self-update: check for a newer build, then download and install it with
// its progress events ("Started" with the content length, "Progress" per chunk, "Finished").

import { invoke, listen } from "../transport";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

export interface Update {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface UpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string;
}

const DOWNLOAD_EVENT = "updater-download";

export async function check(): Promise<Update | null> {
  const offer = await invoke<UpdateOffer | null>("plugin:updater|check");
  if (!offer) return null;
  return {
    ...offer,
    async downloadAndInstall(onEvent) {
      const unlisten = onEvent ? await listen<DownloadEvent>(DOWNLOAD_EVENT, (e) => onEvent(e.payload)) : null;
      try {
        await invoke("plugin:updater|download_and_install", { rid: offer.rid });
      } finally {
        unlisten?.();
      }
    },
  };
}
