// The hosted back end: REST tables and public storage, called from the page with the
// publishable key. Its base URL and key come from the back end ("hosted_config"), never from
// constants here. No call throws to its caller.
import { errorText } from "../lib/errorText";

export interface HostedConfig {
  /** Base URL, ending in "/". */
  url: string;
  publishableKey: string;
}

export type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

export interface HostedClient {
  config(): Promise<HostedConfig>;
  fetch: Fetch;
  now(): number;
}

/** The address of `path` ("/rest/v1/…") under the base URL. */
export function hostedUrl(config: HostedConfig, path: string): string {
  return config.url.replace(/\/+$/, "") + path;
}

function restHeaders(key: string): Record<string, string> {
  return {
    apikey: key,
    Authorization: `Bearer ${key}`,
    "Content-Type": "application/json",
    Prefer: "return=representation",
  };
}

/**
 * A value for the service's filter syntax: double-quoted (so ",", ".", ":" and parentheses are
 * data, not syntax) and URL-encoded (so "&", "=" and "#" cannot add parameters).
 */
export function filterValue(value: string): string {
  const quoted = `"${value.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
  return encodeURIComponent(quoted).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/** A case-insensitive exact match for "ilike": the pattern characters are escaped. */
export function ilikeExact(value: string): string {
  return filterValue(value.replace(/[\\%_*]/g, (c) => `\\${c}`));
}

export async function restInsert<T = unknown>(client: HostedClient, table: string, row: unknown): Promise<T | null> {
  try {
    const config = await client.config();
    const res = await client.fetch(hostedUrl(config, `/rest/v1/${table}`), {
      method: "POST",
      headers: restHeaders(config.publishableKey),
      body: JSON.stringify(row),
    });
    if (!res.ok) return null;
    const body = (await res.json()) as unknown;
    return (Array.isArray(body) ? body[0] : body) as T;
  } catch {
    return null;
  }
}

export async function restSelect<T = unknown>(client: HostedClient, table: string, query: string): Promise<T[]> {
  try {
    const config = await client.config();
    const res = await client.fetch(hostedUrl(config, `/rest/v1/${table}?${query}`), {
      method: "GET",
      headers: restHeaders(config.publishableKey),
    });
    if (!res.ok) return [];
    const body = (await res.json()) as unknown;
    return Array.isArray(body) ? (body as T[]) : [];
  } catch {
    return [];
  }
}

export async function restUpdate(client: HostedClient, table: string, filter: string, fields: unknown): Promise<boolean> {
  try {
    const config = await client.config();
    const res = await client.fetch(hostedUrl(config, `/rest/v1/${table}?${filter}`), {
      method: "PATCH",
      headers: restHeaders(config.publishableKey),
      body: JSON.stringify(fields),
    });
    return res.ok;
  } catch {
    return false;
  }
}

/** A GET whose status the caller needs (the rights checks tell "refused" from "unreachable"). */
async function getTable(client: HostedClient, table: string, query: string): Promise<Response> {
  const config = await client.config();
  return client.fetch(hostedUrl(config, `/rest/v1/${table}?${query}`), {
    method: "GET",
    headers: restHeaders(config.publishableKey),
  });
}

// ---- user rights -------------------------------------------------------------------------

export interface AccessResult {
  allowed: boolean;
  reason?: string;
}

/**
 * Advisory only: this check fails open (a failed or unreachable service allows the join);
 * the zone server decides who may play.
 */
export async function checkAlphaAccess(client: HostedClient, accountName: string): Promise<AccessResult> {
  const name = accountName.trim();
  if (!name) return { allowed: false, reason: "No account name provided." };
  try {
    const res = await getTable(client, "alpha_access", `account_name=ilike.${ilikeExact(name)}&select=account_name,enabled`);
    if (!res.ok) {
      console.warn("[alphaAccess] Supabase request failed, failing open:", res.status);
      return { allowed: true };
    }
    const rows = ((await res.json()) as { account_name?: unknown; enabled?: unknown }[]).filter(
      (r) => typeof r.account_name === "string" && r.account_name.toLowerCase() === name.toLowerCase(),
    );
    if (rows.length === 0) return { allowed: false, reason: "Alpha access has not been granted for this account." };
    if (rows[0].enabled === true) return { allowed: true };
    return { allowed: false, reason: "Alpha access is currently disabled for this account." };
  } catch (err) {
    console.warn("[alphaAccess] Could not reach Supabase, failing open:", errorText(err));
    return { allowed: true };
  }
}

export type ZoneMode = "all" | "spectator" | "disabled";

export interface ZonePermission {
  mode: ZoneMode;
  reason?: string;
}

interface PermissionRow {
  account_name: string | null;
  zone_cfg: string;
  mode: string;
}

export const PERMISSION_CACHE_MS = 30000;

export interface PermissionLookup {
  get(accountName: string, zoneCfg: string): Promise<ZonePermission>;
  clear(): void;
}

function normalMode(mode: unknown): ZoneMode {
  const m = typeof mode === "string" ? mode.trim().toLowerCase() : "";
  return m === "spectator" || m === "disabled" ? m : "all";
}

/** Picks the deciding row: exact account and zone, every account and zone, account and "*", every account and "*". */
export function decidePermission(rows: PermissionRow[], account: string, zone: string): ZoneMode {
  const acc = account.toLowerCase();
  const isAccount = (r: PermissionRow) => typeof r.account_name === "string" && r.account_name.toLowerCase() === acc;
  const isEvery = (r: PermissionRow) => r.account_name === null || r.account_name === undefined;
  const isZone = (r: PermissionRow) => typeof r.zone_cfg === "string" && r.zone_cfg.toLowerCase() === zone;
  const isAnyZone = (r: PermissionRow) => r.zone_cfg === "*";
  const order: ((r: PermissionRow) => boolean)[] = [
    (r) => isAccount(r) && isZone(r),
    (r) => isEvery(r) && isZone(r),
    (r) => isAccount(r) && isAnyZone(r),
    (r) => isEvery(r) && isAnyZone(r),
  ];
  for (const test of order) {
    const row = rows.find(test);
    if (row) return normalMode(row.mode);
  }
  return "all";
}

/** Advisory only: fails open ("all") when the service fails; the zone server decides. */
export function createPermissionLookup(client: HostedClient): PermissionLookup {
  const cache = new Map<string, { mode: ZoneMode; time: number }>();
  return {
    clear: () => cache.clear(),
    async get(accountName, zoneCfg) {
      const account = accountName.trim();
      const zone = zoneCfg.trim().toLowerCase();
      if (!account || !zone) return { mode: "all" };
      const key = `${account.toLowerCase()}|${zone}`;
      const cached = cache.get(key);
      if (cached && client.now() - cached.time < PERMISSION_CACHE_MS) return { mode: cached.mode };
      let mode: ZoneMode;
      try {
        const a = filterValue(account);
        const z = filterValue(zone);
        const res = await getTable(
          client,
          "mvk2permissions",
          `and=(or(account_name.eq.${a},account_name.is.null),or(zone_cfg.eq.${z},zone_cfg.eq.*))&select=account_name,zone_cfg,mode`,
        );
        if (!res.ok) {
          console.warn("[zonePermissions] Supabase request failed, failing open:", res.status);
          return { mode: "all" };
        }
        const rows = (await res.json()) as PermissionRow[];
        mode = decidePermission(Array.isArray(rows) ? rows : [], account, zone);
      } catch (err) {
        console.warn("[zonePermissions] Could not reach Supabase, failing open:", errorText(err));
        return { mode: "all" };
      }
      cache.set(key, { mode, time: client.now() });
      if (mode === "disabled") return { mode, reason: `Zone "${zoneCfg}" is currently restricted.` };
      if (mode === "spectator") return { mode, reason: `Zone "${zoneCfg}" is spectator-only.` };
      return { mode };
    },
  };
}

export const ADMIN_CACHE_MS = 60000;

/** Fails closed: any failure means not an administrator. */
export function createAdminCheck(client: HostedClient) {
  let cached: { account: string; isAdmin: boolean; time: number } | null = null;
  return {
    clear() {
      cached = null;
    },
    async check(accountName: string): Promise<boolean> {
      const name = accountName.trim();
      if (!name) return false;
      if (cached && cached.account === name.toLowerCase() && client.now() - cached.time < ADMIN_CACHE_MS) return cached.isAdmin;
      try {
        const res = await getTable(client, "mvk2admin", `account_name=eq.${filterValue(name)}&select=account_name,enabled`);
        if (!res.ok) {
          console.warn("[adminAccess] Supabase request failed:", res.status);
          return false;
        }
        const rows = (await res.json()) as { enabled?: unknown }[];
        const isAdmin = Array.isArray(rows) && rows.length > 0 && rows[0].enabled === true;
        cached = { account: name.toLowerCase(), isAdmin, time: client.now() };
        return isAdmin;
      } catch (err) {
        console.warn("[adminAccess] Could not reach Supabase:", errorText(err));
        return false;
      }
    },
  };
}

// ---- zone thumbnails ---------------------------------------------------------------------

export const THUMBNAIL_BUCKET = "zone-thumbnails";

export interface ThumbnailManifest {
  thumbnails: Record<string, { file?: string; physicsFile?: string }>;
  nameMap: Record<string, string>;
  version: number;
}

/**
 * A file name from the manifest may name only an object of the bucket: a plain name ending in
 * "-render" or "-physics" and ".jpg"/".jpeg", no folders, "..", NUL or control characters.
 */
export function safeThumbnailFile(name: unknown): string | null {
  if (typeof name !== "string" || name.length === 0 || name.length > 255) return null;
  if (/[/\\\u0000-\u001f]/.test(name) || name.includes("..")) return null;
  return /-(render|physics)\.jpe?g$/i.test(name) ? name : null;
}

export function readManifest(body: unknown): ThumbnailManifest | null {
  if (body === null || typeof body !== "object" || Array.isArray(body)) return null;
  const raw = body as Record<string, unknown>;
  const thumbnails: ThumbnailManifest["thumbnails"] = {};
  if (raw.thumbnails && typeof raw.thumbnails === "object" && !Array.isArray(raw.thumbnails)) {
    for (const [base, entry] of Object.entries(raw.thumbnails as Record<string, unknown>)) {
      if (!entry || typeof entry !== "object") continue;
      const e = entry as Record<string, unknown>;
      const file = safeThumbnailFile(e.file);
      const physicsFile = safeThumbnailFile(e.physicsFile);
      if (e.file !== undefined && !file) console.warn("[zoneThumbnails] Refused file name for", base);
      if (e.physicsFile !== undefined && !physicsFile) console.warn("[zoneThumbnails] Refused file name for", base);
      thumbnails[base] = { ...(file ? { file } : {}), ...(physicsFile ? { physicsFile } : {}) };
    }
  }
  const nameMap: Record<string, string> = {};
  if (raw.nameMap && typeof raw.nameMap === "object" && !Array.isArray(raw.nameMap)) {
    for (const [k, v] of Object.entries(raw.nameMap as Record<string, unknown>)) if (typeof v === "string") nameMap[k] = v;
  }
  const version = Number.isInteger(raw.version) ? (raw.version as number) : 0;
  return { thumbnails, nameMap, version };
}

export interface ThumbnailCacheAccess {
  get(key: string): Promise<{ dataUrl: string } | null>;
  put(key: string, dataUrl: string, width: number, height: number): Promise<void>;
}

export interface ImageAccess {
  objectUrl(blob: Blob): string;
  /** Natural size of the image; rejects with "img load failed". */
  decode(url: string): Promise<{ width: number; height: number }>;
  base64(blob: Blob): Promise<string>;
}

export const THUMBNAIL_DOWNLOADS_AT_ONCE = 4;

export function createThumbnailService(client: HostedClient, cache: ThumbnailCacheAccess, images: ImageAccess) {
  let manifest: ThumbnailManifest | null = null;
  let pending: Promise<ThumbnailManifest | null> | null = null;

  const cacheKey = (base: string, physics: boolean) => `${physics ? "supabase-zone-physics::" : "supabase-zone::"}${base.toLowerCase()}`;

  async function publicUrl(file: string): Promise<string> {
    const config = await client.config();
    return hostedUrl(config, `/storage/v1/object/public/${THUMBNAIL_BUCKET}/${encodeURIComponent(file)}`);
  }

  async function fetchThumbnailManifest(): Promise<ThumbnailManifest | null> {
    if (manifest) return manifest;
    if (pending) return pending;
    pending = (async () => {
      try {
        const config = await client.config();
        const res = await client.fetch(hostedUrl(config, `/storage/v1/object/public/${THUMBNAIL_BUCKET}/manifest.json?t=${client.now()}`));
        if (!res.ok) {
          console.warn("[zoneThumbnails] Failed to fetch manifest:", res.status);
          return null;
        }
        manifest = readManifest(await res.json());
        return manifest;
      } catch (err) {
        console.warn("[zoneThumbnails] Failed to fetch manifest:", errorText(err));
        return null;
      } finally {
        pending = null;
      }
    })();
    return pending;
  }

  return {
    fetchThumbnailManifest,
    resetThumbnailManifest() {
      manifest = null;
    },
    async loadCachedZoneThumbnails(bases: string[], physics: boolean): Promise<Map<string, string>> {
      const found = new Map<string, string>();
      for (const base of bases) {
        const hit = await cache.get(cacheKey(base, physics)).catch(() => null);
        if (hit) found.set(base, hit.dataUrl);
      }
      return found;
    },
    async downloadZoneThumbnails(bases: string[], physics: boolean, signal?: AbortSignal): Promise<Map<string, string>> {
      const result = new Map<string, string>();
      const m = await fetchThumbnailManifest();
      if (!m) return result;
      const queue = bases.filter((b) => (physics ? m.thumbnails[b]?.physicsFile : m.thumbnails[b]?.file));
      const worker = async () => {
        while (queue.length > 0 && !signal?.aborted) {
          const base = queue.shift()!;
          const file = (physics ? m.thumbnails[base].physicsFile : m.thumbnails[base].file)!;
          try {
            const res = await client.fetch(await publicUrl(file), { signal });
            if (!res.ok) continue;
            const blob = await res.blob();
            const url = images.objectUrl(blob);
            const size = await images.decode(url);
            await cache.put(cacheKey(base, physics), `data:image/jpeg;base64,${await images.base64(blob)}`, size.width, size.height);
            result.set(base, url);
          } catch (err) {
            console.warn("[zoneThumbnails] Failed to download", base, errorText(err));
          }
        }
      };
      await Promise.all(Array.from({ length: THUMBNAIL_DOWNLOADS_AT_ONCE }, worker));
      return result;
    },
  };
}

// ---- feedback board ----------------------------------------------------------------------

export type FeedbackType = "bug" | "feature";
export const TITLE_MAX = 40;
export const DESCRIPTION_MAX = 2000;

export interface FeedbackDraft {
  type: FeedbackType;
  category: string;
  title: string;
  description: string;
}

export interface FeedbackEntry {
  id: number | string;
  type: FeedbackType;
  category: string;
  title: string;
  description: string;
  reporter: string;
  client_version: string;
  status: string;
  upvotes: number;
  upvoted_by: string[];
  created_at: string;
}

/** The first failed check's text, or null. */
export function validateFeedback(draft: FeedbackDraft): string | null {
  const title = draft.title.trim();
  if (!title) return "Title is required";
  if (title.length > TITLE_MAX) return "Title must be 40 characters or less";
  const description = draft.description.trim();
  if (!description) return "Description is required";
  if (description.length > DESCRIPTION_MAX) return "Description must be 2000 characters or less";
  if (!draft.category) return "Pick a category";
  return null;
}

export function feedbackReporter(account: string | null, alias: string): string {
  return (account || alias || "Anonymous").toLowerCase();
}

export function feedbackRow(draft: FeedbackDraft, reporter: string, version: string) {
  return {
    type: draft.type,
    category: draft.category,
    title: draft.title.trim(),
    description: draft.description.trim(),
    reporter,
    client_version: version,
    status: "open",
    upvotes: 0,
    upvoted_by: [] as string[],
  };
}

export function feedbackQuery(type: FeedbackType, status: "open" | "closed", category: string | null): string {
  let q = `type=eq.${filterValue(type)}&select=*&order=created_at.desc&limit=50`;
  if (category) q += `&category=eq.${filterValue(category)}`;
  q += status === "closed" ? "&status=eq.closed" : "&status=neq.closed";
  return q;
}

/** The entry after an upvote by `name`; the same entry when that name already voted or the write failed. */
export async function upvoteFeedback(client: HostedClient, entry: FeedbackEntry, name: string): Promise<FeedbackEntry> {
  const voter = name.toLowerCase();
  if (entry.upvoted_by.includes(voter)) return entry;
  const fields = { upvotes: entry.upvotes + 1, upvoted_by: [...entry.upvoted_by, voter] };
  const ok = await restUpdate(client, "feedback", `id=eq.${filterValue(String(entry.id))}`, fields);
  return ok ? { ...entry, ...fields } : entry;
}

// Categories offered for bug reports and feature requests; the admin board filters by the bug ones.
export const BUG_CATEGORIES: [string, string][] = [
  ["rendering", "Rendering"],
  ["physics", "Physics / Movement"],
  ["networking", "Networking / Sync"],
  ["ui", "UI / HUD"],
  ["weapons", "Weapons / Items"],
  ["map", "Map / LIO"],
  ["audio", "Audio"],
  ["other", "Other"],
];
export const FEATURE_CATEGORIES: [string, string][] = [
  ["gameplay", "Gameplay"],
  ["ui-ux", "UI / UX"],
  ["weapons-items", "Weapons / Items"],
  ["maps-zones", "Maps / Zones"],
  ["social", "Social / Chat"],
  ["new-mechanic", "New Mechanic"],
  ["other", "Other"],
];
