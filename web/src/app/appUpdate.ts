// The main window's update steps: look for a newer signed build, install the one found (with
// progress) and restart, the hosted release history, and the clean-up of an older install.
import { restSelect, type HostedClient } from "../account/hosted";
import { errorText } from "../lib/errorText";

export interface UpdateOffer {
  available: boolean;
  version?: string;
  notes?: string;
  error?: string;
}

export interface ReleaseHistoryEntry {
  version: string;
  notes_html: string;
  published_at: string;
}

export interface LegacyCleanupResult {
  cleaned: boolean;
  [key: string]: unknown;
}

type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: unknown };

interface PendingUpdate {
  version: string;
  body: string;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

export interface UpdateDeps {
  check(): Promise<PendingUpdate | null>;
  relaunch(): Promise<void>;
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  hosted: HostedClient;
}

export function createAppUpdate(deps: UpdateDeps) {
  let pending: PendingUpdate | null = null;

  async function checkForUpdate(): Promise<UpdateOffer> {
    try {
      const update = await deps.check();
      if (!update) return { available: false };
      pending = update;
      return update.body ? { available: true, version: update.version, notes: update.body } : { available: true, version: update.version };
    } catch (err) {
      console.warn("[autoUpdate] Check failed:", err);
      return { available: false, error: errorText(err) };
    }
  }

  async function installUpdate(onProgress: (fraction: number) => void): Promise<void> {
    if (!pending) throw new Error("No pending update");
    let length = 0;
    let downloaded = 0;
    await pending.downloadAndInstall((e) => {
      if (e.event === "Started") length = e.data.contentLength ?? 0;
      else if (e.event === "Progress") {
        downloaded += e.data.chunkLength;
        if (length > 0) onProgress(downloaded / length);
      }
    });
    await deps.relaunch();
  }

  function fetchReleaseHistory(): Promise<ReleaseHistoryEntry[]> {
    return restSelect<ReleaseHistoryEntry>(
      deps.hosted,
      "release_notes",
      "select=version,notes_html,published_at&order=published_at.desc&limit=50",
    );
  }

  async function cleanupLegacyInstall(): Promise<LegacyCleanupResult | undefined> {
    try {
      const result = await deps.invoke<LegacyCleanupResult>("cleanup_legacy_install");
      return result?.cleaned ? result : undefined;
    } catch (err) {
      console.warn("[legacyCleanup] failed:", err);
      return undefined;
    }
  }

  return { checkForUpdate, installUpdate, fetchReleaseHistory, cleanupLegacyInstall };
}

/** The banner's line for the offer in its current state. */
export function updateBannerText(
  version: string,
  state: { updating: boolean; progress: number; installError: string | null },
  webSite: string,
): string {
  if (state.updating) return `Updating to v${version}... ${Math.round(state.progress * 100)}%`;
  if (state.installError) return `v${version} install failed — retry, or reinstall from ${webSite}`;
  return `v${version} available`;
}

/** Notes longer than 20 characters get their own "Patch Notes" button. */
export function hasPatchNotes(notes: string | undefined): boolean {
  return (notes?.length ?? 0) > 20;
}
