// The administrators' access to the hosted back end: the service key (kept by the back end's key
// file, never in the page's storage) and the requests that carry it, sent through the back end's
// proxy, which reaches only the hosted project.
import { hostedUrl, type HostedClient } from "./hosted";

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** Where an earlier version kept the key in the page's storage. */
export const LEGACY_KEY_ENTRY = "mvk2_admin_service_key";

export interface AdminAnswer {
  ok: boolean;
  status: number;
  text: string;
}

export interface AdminRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string | null;
}

export interface AdminAccessDeps {
  invoke: Invoke;
  hosted: HostedClient;
  storage: Pick<Storage, "getItem" | "removeItem"> | null;
}

export type PermissionMode = "all" | "spectator" | "disabled";

export interface PermissionRow {
  id?: number | string;
  account_name: string | null;
  zone_cfg: string;
  mode: PermissionMode | string;
}

export interface AlphaAccessRow {
  account_name: string;
  enabled: boolean;
}

export interface AdminRow {
  account_name: string;
  enabled: boolean;
}

/** The parsed JSON text of an answer, or null when it is no JSON. */
export function parseJson<T = unknown>(answer: { text: string }): T | null {
  try {
    return JSON.parse(answer.text) as T;
  } catch {
    return null;
  }
}

const JSON_UPSERT = { "Content-Type": "application/json", Prefer: "resolution=merge-duplicates" };

export function createAdminAccess(deps: AdminAccessDeps) {
  // The service key, held in memory for the life of the page.
  let adminServiceKey = "";

  const keyHeaders = () => ({ apikey: adminServiceKey, Authorization: `Bearer ${adminServiceKey}` });

  function getAdminKey(): string {
    return adminServiceKey;
  }

  async function setAdminKey(text: string): Promise<void> {
    adminServiceKey = text.trim();
    await deps.invoke("admin_key_save", { key: adminServiceKey }).catch(() => {});
  }

  const hasAdminKey = () => adminServiceKey !== "";

  /** A key left in the page's storage moves to the key file; the entry goes once the file has it. */
  async function takeOverLegacyKey(): Promise<boolean> {
    let legacy: string | null = null;
    try {
      legacy = deps.storage?.getItem(LEGACY_KEY_ENTRY) ?? null;
    } catch {
      return false;
    }
    if (legacy === null) return false;
    const trimmed = legacy.trim();
    try {
      if (trimmed) await deps.invoke("admin_key_save", { key: trimmed });
      deps.storage?.removeItem(LEGACY_KEY_ENTRY);
    } catch {
      // kept where it was, so a failed save loses no key
    }
    if (!trimmed) return false;
    adminServiceKey = trimmed;
    return true;
  }

  async function ensureAdminKey(): Promise<boolean> {
    if (adminServiceKey) return true;
    if (await takeOverLegacyKey()) return true;
    try {
      const stored = (await deps.invoke<string>("admin_key_load")).trim();
      if (!stored) return false;
      adminServiceKey = stored;
      return true;
    } catch {
      return false;
    }
  }

  /** A request with the service key, through the back end's proxy; rejects when the proxy fails. */
  async function adminFetch(url: string, request: AdminRequest = {}): Promise<AdminAnswer> {
    const answer = await deps.invoke<{ status: number; body: string }>("admin_supabase_fetch", {
      url,
      method: request.method ?? "GET",
      headers: { ...keyHeaders(), ...(request.headers ?? {}) },
      body: request.body ?? null,
    });
    return { ok: answer.status >= 200 && answer.status < 300, status: answer.status, text: answer.body };
  }

  /** A binary upload with the service key (the proxy carries text only); rejects when the request fails. */
  async function adminUpload(url: string, bytes: Uint8Array, headers: Record<string, string>): Promise<AdminAnswer> {
    const res = await deps.hosted.fetch(url, { method: "PUT", headers: { ...keyHeaders(), ...headers }, body: bytes as BodyInit });
    return { ok: res.ok, status: res.status, text: await res.text().catch(() => "") };
  }

  /** The address of `path` ("/rest/v1/…", "/storage/v1/…") on the hosted back end. */
  async function urlOf(path: string): Promise<string> {
    return hostedUrl(await deps.hosted.config(), path);
  }

  async function list<T>(path: string): Promise<T[]> {
    try {
      const answer = await adminFetch(await urlOf(`/rest/v1/${path}`));
      const rows = answer.ok ? parseJson<unknown>(answer) : null;
      return Array.isArray(rows) ? (rows as T[]) : [];
    } catch {
      return [];
    }
  }

  async function write(path: string, request: AdminRequest): Promise<boolean> {
    try {
      return (await adminFetch(await urlOf(`/rest/v1/${path}`), request)).ok;
    } catch {
      return false;
    }
  }

  return {
    getAdminKey,
    setAdminKey,
    hasAdminKey,
    ensureAdminKey,
    adminFetch,
    adminUpload,
    urlOf,
    listPermissions: () =>
      list<PermissionRow>("mvk2permissions?select=id,account_name,zone_cfg,mode&order=zone_cfg.asc,account_name.asc.nullsfirst"),
    upsertPermission: (row: PermissionRow) =>
      write("mvk2permissions", {
        method: "POST",
        headers: JSON_UPSERT,
        body: JSON.stringify({ account_name: row.account_name, zone_cfg: row.zone_cfg, mode: row.mode }),
      }),
    deletePermission: (id: number | string) => write(`mvk2permissions?id=eq.${encodeURIComponent(String(id))}`, { method: "DELETE" }),
    listAlphaAccess: () => list<AlphaAccessRow>("alpha_access?select=account_name,enabled&order=account_name.asc"),
    upsertAlphaAccess: (name: string, enabled: boolean) =>
      write("alpha_access", { method: "POST", headers: JSON_UPSERT, body: JSON.stringify({ account_name: name.trim(), enabled }) }),
    deleteAlphaAccess: (name: string) => write(`alpha_access?account_name=eq.${encodeURIComponent(name)}`, { method: "DELETE" }),
    listAdmins: () => list<AdminRow>("mvk2admin?select=account_name,enabled&order=account_name.asc"),
  };
}

export type AdminAccess = ReturnType<typeof createAdminAccess>;

// ---- zones for the forms ----------------------------------------------------------------

/** The ".cfg" names among `names` (any case), sorted without regard to case. */
export function cfgNames(names: readonly string[]): string[] {
  return names.filter((n) => /\.cfg$/i.test(n)).sort((a, b) => a.localeCompare(b, undefined, { sensitivity: "base" }));
}

/** The game install's zone files, or none without an install or on failure. */
export async function listZoneConfigs(invoke: Invoke, installPath: () => Promise<string>): Promise<string[]> {
  try {
    const directory = await installPath();
    if (!directory) return [];
    return cfgNames(await invoke<string[]>("list_directory_files", { directory, extensionPrefix: "cfg" }));
  } catch {
    return [];
  }
}

/** The lower-cased ".cfg" file names of the zones the launcher has joined ("zoneCfgByAddr"). */
export function onlineZones(stored: string | null): string[] {
  try {
    const map = JSON.parse(stored ?? "{}") as unknown;
    if (!map || typeof map !== "object" || Array.isArray(map)) return [];
    const names = Object.values(map as Record<string, unknown>)
      .filter((v): v is string => typeof v === "string" && v !== "")
      .map((path) => (path.split(/[\\/]/).pop() ?? path).toLowerCase());
    return [...new Set(names)];
  } catch {
    return [];
  }
}
