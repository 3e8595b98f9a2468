// The play buttons' sequence: make sure the server runs, wait for the zone to answer, bring a
// game client into it (this app's playground or the old client) and add the bots. Every wait
// is bounded and the busy text is cleared however the sequence ends. Also the page's other
// timed rules: the two-click reset and the pending play-test request.
import type { ServerStatus } from "../../stores/localServerStore";

export const SERVER_START_WAIT_MS = 60000;
export const ZONE_ENTRY_POLL_MS = 500;
export const ZONE_ENTRY_WAIT_MS = 30000;
export const OLD_CLIENT_SETTLE_MS = 4000;
export const RESET_CONFIRM_MS = 4000;

export type PlayClient = "app" | "legacy" | "none";

export interface PlayFlowDeps {
  serverStatus(): ServerStatus;
  onServerStatus(listener: (status: ServerStatus) => void): () => void;
  startServer(): Promise<void>;
  waitForZoneReady(addr: string): Promise<boolean>;
  launchOldClient(): Promise<void>;
  /** Hands the address to the zone launcher, which joins it once listed. */
  setAutoJoinAddr(addr: string): void;
  /** Shows the playground without remembering it as the last view. */
  openPlayground(): void;
  inZone(): boolean;
  addBots(): Promise<void>;
  setBusy(text: string | null): void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Waits while the server is "starting", at most `timeoutMs`; answers the status it ended in. */
function settledStatus(deps: PlayFlowDeps, timeoutMs: number): Promise<ServerStatus> {
  if (deps.serverStatus() !== "starting") return Promise.resolve(deps.serverStatus());
  return new Promise((resolve) => {
    const finish = () => {
      clearTimeout(timer);
      off();
      resolve(deps.serverStatus());
    };
    const timer = setTimeout(finish, timeoutMs);
    const off = deps.onServerStatus((status) => {
      if (status !== "starting") finish();
    });
  });
}

/** Starts the server unless it runs; answers whether it runs in the end. */
export async function ensureServer(deps: PlayFlowDeps): Promise<boolean> {
  const status = deps.serverStatus();
  if (status === "running") return true;
  if (status !== "starting") {
    deps.setBusy("Starting the server…");
    await deps.startServer();
  }
  return (await settledStatus(deps, SERVER_START_WAIT_MS)) === "running";
}

async function waitUntilInZone(deps: PlayFlowDeps): Promise<void> {
  for (let waited = 0; !deps.inZone() && waited < ZONE_ENTRY_WAIT_MS; waited += ZONE_ENTRY_POLL_MS) await sleep(ZONE_ENTRY_POLL_MS);
}

/**
 * "Play with <n> bots" (client "app" or "legacy") and "bots only" (client "none"). A server
 * that does not come up or a zone that never answers ends the sequence without bots.
 */
export async function runPlay(deps: PlayFlowDeps, client: PlayClient, addr: string): Promise<void> {
  try {
    if (!(await ensureServer(deps))) return;
    deps.setBusy("Waiting for the zone…");
    if (!(await deps.waitForZoneReady(addr))) return;
    if (client === "legacy") {
      deps.setBusy("Opening the old client…");
      await deps.launchOldClient();
      await sleep(OLD_CLIENT_SETTLE_MS);
    } else if (client === "app") {
      deps.setAutoJoinAddr(addr);
      deps.openPlayground();
      await waitUntilInZone(deps);
    }
    deps.setBusy("Adding bots…");
    await deps.addBots();
  } finally {
    deps.setBusy(null);
  }
}

/** A button that acts only when clicked twice within `windowMs`; the first click arms it. */
export function createTwoClickConfirm(windowMs: number, onConfirm: () => void, onArmedChange: (armed: boolean) => void) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const disarm = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    click() {
      if (timer !== null) {
        disarm();
        onArmedChange(false);
        onConfirm();
        return;
      }
      timer = setTimeout(() => {
        timer = null;
        onArmedChange(false);
      }, windowMs);
      onArmedChange(true);
    },
    dispose: disarm,
  };
}

export interface PendingPlayTest {
  pending(): boolean;
  setupComplete(): boolean;
  clear(): void;
  restart(): Promise<void>;
}

/** Runs a requested play-test restart once setup is complete; until then the request stays. */
export function runPendingPlayTest(p: PendingPlayTest): boolean {
  if (!p.pending() || !p.setupComplete()) return false;
  p.clear();
  void p.restart();
  return true;
}
