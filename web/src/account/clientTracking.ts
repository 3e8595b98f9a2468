// Play sessions recorded in the hosted back end: one "client_sessions" row per zone visit, kept
// up to date every minute, and the account's "client_profiles" row. Failures stay silent.
import { restInsert, restSelect, restUpdate, type HostedClient } from "./hosted";

export const SESSION_UPDATE_MS = 60000;

export interface TrackingDeps {
  hosted: HostedClient;
  /** The application's version as the shell reports it (may fail). */
  appVersion(): Promise<string>;
  buildVersion: string;
  platform(): string;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

interface Session {
  id: number | string | null;
  startedAt: number;
  timer: unknown;
}

export function createClientTracking(deps: TrackingDeps) {
  let session: Session | null = null;
  const iso = (ms: number) => new Date(ms).toISOString();

  async function writeDuration(s: Session): Promise<void> {
    if (s.id === null) return;
    const now = deps.hosted.now();
    await restUpdate(deps.hosted, "client_sessions", `id=eq.${encodeURIComponent(String(s.id))}`, {
      duration_seconds: Math.floor((now - s.startedAt) / 1000),
      ended_at: iso(now),
    });
  }

  async function endSession(): Promise<void> {
    const s = session;
    session = null;
    if (!s) return;
    deps.clearInterval(s.timer);
    await writeDuration(s);
  }

  async function startSession(accountName: string, alias: string): Promise<void> {
    await endSession();
    const s: Session = { id: null, startedAt: deps.hosted.now(), timer: null };
    session = s;
    const version = await deps.appVersion().catch(() => deps.buildVersion);
    const account = accountName.trim().toLowerCase();
    const lastAlias = alias.trim();
    const inserted = await restInsert<{ id?: number | string }>(deps.hosted, "client_sessions", {
      account_name: account,
      alias: lastAlias,
      client_version: version,
      platform: deps.platform() || "unknown",
      started_at: iso(s.startedAt),
    });
    s.id = inserted?.id ?? null;

    const now = iso(deps.hosted.now());
    const profiles = await restSelect<{ id: number | string }>(deps.hosted, "client_profiles", `account_name=eq.${encodeURIComponent(account)}&select=id`);
    if (profiles.length > 0) {
      await restUpdate(deps.hosted, "client_profiles", `id=eq.${encodeURIComponent(String(profiles[0].id))}`, {
        last_seen: now,
        last_alias: lastAlias,
        last_version: version,
      });
    } else {
      await restInsert(deps.hosted, "client_profiles", {
        account_name: account,
        last_alias: lastAlias,
        first_seen: now,
        last_seen: now,
        last_version: version,
        total_play_seconds: 0,
      });
    }
    // A session ended (or replaced) while the rows were being written keeps no timer.
    if (session !== s) return;
    s.timer = deps.setInterval(() => void writeDuration(s), SESSION_UPDATE_MS);
  }

  return { startSession, endSession };
}
