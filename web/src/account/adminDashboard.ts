// The admin dashboard's rules: player activity figures, default permissions on grant, granting
// access, saving permissions and moving feedback cards. Every write answers with the status line
// the dashboard shows; none throws.
import type { AdminAccess, PermissionMode } from "./adminAccess";

export const ACTIVE_WINDOW_MS = 300_000;
const WEEK_MS = 7 * 24 * 3600 * 1000;

/** "45s", "12m", "2h", "2h 5m". */
export function formatDuration(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m`;
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  return minutes === 0 ? `${hours}h` : `${hours}h ${minutes}m`;
}

/** "just now", "5m ago", "3h ago", "2d ago"; the text as given when it is no time. */
export function formatRelative(timestamp: string, now: number): string {
  const time = Date.parse(timestamp);
  if (Number.isNaN(time)) return timestamp;
  const minutes = Math.floor((now - time) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

export interface ClientProfile {
  account_name: string;
  last_alias: string | null;
  last_version: string | null;
  total_play_seconds: number | null;
  last_seen: string | null;
  first_seen: string | null;
}

export interface ClientSessionRow {
  id: number | string;
  account_name: string;
  alias: string | null;
  client_version: string | null;
  duration_seconds: number | null;
  started_at: string;
  ended_at: string | null;
}

const age = (timestamp: string | null, now: number) => (timestamp ? now - Date.parse(timestamp) : Number.POSITIVE_INFINITY);

export const recentlySeen = (timestamp: string | null, now: number) => age(timestamp, now) < ACTIVE_WINDOW_MS;

export function activityCounters(profiles: readonly ClientProfile[], sessions: readonly ClientSessionRow[], now: number) {
  const seconds = profiles.reduce((sum, p) => sum + (Number(p.total_play_seconds) || 0), 0);
  return {
    activeNow: sessions.filter((s) => !s.ended_at || age(s.started_at, now) < ACTIVE_WINDOW_MS).length,
    thisWeek: profiles.filter((p) => age(p.last_seen, now) < WEEK_MS).length,
    totalPlayers: profiles.length,
    totalHours: Math.round(seconds / 3600),
  };
}

// ---- permissions ------------------------------------------------------------------------

export const MODE_BADGES: Record<PermissionMode, string> = { all: "Play", spectator: "Spectate", disabled: "Blocked" };
export const MODE_CHOICES: [PermissionMode, string][] = [
  ["all", "Play (all)"],
  ["spectator", "Spectate only"],
  ["disabled", "Blocked"],
];

export const modeBadge = (mode: string) => MODE_BADGES[mode as PermissionMode] ?? mode;

/** A zone as a badge shows it: "* (all)" for every zone, else the name without ".cfg". */
export const zoneLabel = (zone: string) => (zone === "*" ? "* (all)" : zone.replace(/\.cfg$/i, ""));

export interface DefaultPermission {
  zone_cfg: string;
  mode: PermissionMode;
}

export const DEFAULT_PERMISSIONS_KEY = "adminDefaultPermissions";

export function readDefaultPermissions(storage: Pick<Storage, "getItem">): DefaultPermission[] {
  try {
    const rules = JSON.parse(storage.getItem(DEFAULT_PERMISSIONS_KEY) ?? "[]") as unknown;
    if (!Array.isArray(rules)) return [];
    return rules.filter(
      (r): r is DefaultPermission => !!r && typeof r.zone_cfg === "string" && ["all", "spectator", "disabled"].includes(r.mode),
    );
  } catch {
    return [];
  }
}

/** The rules with `zone` (trimmed, lower-cased) set to `mode`, replacing a rule for the same zone. */
export function withDefaultPermission(rules: readonly DefaultPermission[], zone: string, mode: PermissionMode): DefaultPermission[] {
  const zoneCfg = zone.trim().toLowerCase();
  if (!zoneCfg) return [...rules];
  return [...rules.filter((r) => r.zone_cfg !== zoneCfg), { zone_cfg: zoneCfg, mode }];
}

export function writeDefaultPermissions(storage: Pick<Storage, "setItem">, rules: readonly DefaultPermission[]): void {
  try {
    storage.setItem(DEFAULT_PERMISSIONS_KEY, JSON.stringify(rules));
  } catch {
    // a full storage keeps the rules for this page only
  }
}

type AccessWrites = Pick<AdminAccess, "upsertAlphaAccess" | "upsertPermission" | "deletePermission">;

/** Grants alpha access and applies the default rules; `progress` shows the intermediate line. */
export async function grantAccess(
  access: AccessWrites,
  name: string,
  rules: readonly DefaultPermission[],
  clearPermissionCache: () => void,
  progress: (line: string) => void = () => {},
): Promise<string> {
  const account = name.trim();
  if (!account) return "Account name required";
  if (!(await access.upsertAlphaAccess(account, true))) return "Failed to add";
  if (rules.length === 0) return `Added ${account}`;
  progress(`Added ${account}, applying ${rules.length} default permissions...`);
  let applied = 0;
  for (const rule of rules) {
    if (await access.upsertPermission({ account_name: account, zone_cfg: rule.zone_cfg, mode: rule.mode })) applied++;
  }
  if (applied > 0) clearPermissionCache();
  return `Added ${account} + ${applied} default permission${applied === 1 ? "" : "s"}`;
}

/** Saves one rule (zone lower-cased); the cache is cleared after a success. */
export async function savePermission(
  access: AccessWrites,
  account: string | null,
  zone: string,
  mode: PermissionMode,
  clearPermissionCache: () => void,
): Promise<{ ok: boolean; line: string }> {
  const zoneCfg = zone.trim().toLowerCase();
  if (!zoneCfg) return { ok: false, line: "Zone cfg is required" };
  const accountName = account?.trim() || null;
  if (!(await access.upsertPermission({ account_name: accountName, zone_cfg: zoneCfg, mode }))) return { ok: false, line: "Failed to save" };
  clearPermissionCache();
  return { ok: true, line: `Saved: ${accountName ?? "all users"} → ${zoneCfg} = ${mode}` };
}

export async function deletePermissionRule(
  access: AccessWrites,
  id: number | string,
  clearPermissionCache: () => void,
): Promise<{ ok: boolean; line: string }> {
  if (!(await access.deletePermission(id))) return { ok: false, line: "Failed to delete" };
  clearPermissionCache();
  return { ok: true, line: "Deleted" };
}

/** Rows of the per-account editor: "*", the install's zones and the zones named in rules, "*" first. */
export function editorZones(installZones: readonly string[], ruleZones: readonly string[]): string[] {
  const zones = new Set<string>([...installZones.map((z) => z.toLowerCase()), ...ruleZones.map((z) => z.toLowerCase())]);
  zones.delete("*");
  return ["*", ...[...zones].sort((a, b) => a.localeCompare(b, undefined, { sensitivity: "base" }))];
}

// ---- feedback board ---------------------------------------------------------------------

export const FEEDBACK_STATUSES: [string, string][] = [
  ["open", "Open"],
  ["acknowledged", "Acknowledged"],
  ["in_progress", "In Progress"],
  ["closed", "Closed"],
  ["wontfix", "Won't Fix"],
];

/** Sets a card's status; true when the service took it. */
export async function moveFeedbackCard(
  access: Pick<AdminAccess, "adminFetch" | "urlOf">,
  id: number | string,
  status: string,
  now: () => Date,
): Promise<boolean> {
  try {
    const url = await access.urlOf(`/rest/v1/feedback?id=eq.${encodeURIComponent(String(id))}`);
    const answer = await access.adminFetch(url, {
      method: "PATCH",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ status, updated_at: now().toISOString() }),
    });
    return answer.ok;
  } catch {
    return false;
  }
}

export async function deleteFeedbackCard(access: Pick<AdminAccess, "adminFetch" | "urlOf">, id: number | string): Promise<boolean> {
  try {
    const url = await access.urlOf(`/rest/v1/feedback?id=eq.${encodeURIComponent(String(id))}`);
    return (await access.adminFetch(url, { method: "DELETE" })).ok;
  } catch {
    return false;
  }
}

export function feedbackBoardQuery(type: "bug" | "feature" | null): string {
  return `select=*&order=upvotes.desc,created_at.desc&limit=200${type ? `&type=eq.${type}` : ""}`;
}
