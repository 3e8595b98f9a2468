// The one-time automatic import of the legacy client's key bindings: runs only while no import
// was ever recorded, picks the legacy client's last profile (or the fullest one) and applies it.
import { readStored, writeStored } from "../stores/persisted";
import type { KeyBindingStore } from "./keyBindingStore";
import { applyLegacyImport, planLegacyImport, type ImportPlan, type LegacyProfileRecord } from "./legacyImport";

export const IMPORT_RECORD_KEY = "legacy-keybindings-import";

export interface LegacyProfileSummary {
  profile: number;
  login_name: string | null;
  bound_actions: number;
  zone_count: number;
}

type Call = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export function recordImport(plan: ImportPlan, source: "manual" | "auto", now = Date.now()): void {
  writeStored(IMPORT_RECORD_KEY, {
    when: now,
    source,
    profile: plan.profile,
    loginName: plan.loginName,
    changes: plan.changes,
    collisions: plan.conflicts,
    zones: plan.zones.map((z) => ({ cfg: z.cfg, assignedItems: z.assignedItems, recovered: z.recovered })),
    skippedZones: plan.skippedZones,
    dismissed: false,
  });
}

/** Returns the notice to show when an import ran, else undefined. */
export async function autoImportLegacyBindings(call: Call, store: KeyBindingStore, log: (t: string) => void = console.warn): Promise<string | undefined> {
  if (readImportRecord() !== undefined) return undefined;
  try {
    const profiles = (await call<LegacyProfileSummary[]>("read_legacy_profiles")).filter((p) => p.bound_actions > 0 || p.zone_count > 0);
    if (profiles.length === 0) return undefined;
    const last = await call<number | null>("read_legacy_last_profile").catch(() => null);
    const chosen =
      profiles.find((p) => p.profile === last) ??
      profiles.reduce((best, p) => (p.bound_actions + p.zone_count > best.bound_actions + best.zone_count ? p : best));
    const record = await call<LegacyProfileRecord>("read_legacy_profile", { profile: chosen.profile });
    const plan = planLegacyImport(store.getState(), record);
    store.setState(applyLegacyImport(store.getState(), plan));
    recordImport(plan, "auto");
    return `Imported Morvask keybindings from Profile ${plan.profile}`;
  } catch (err) {
    log(`[LegacyImport] auto-import failed: ${err instanceof Error ? err.message : String(err)}`);
    return undefined;
  }
}

export interface ImportRecord {
  when: number;
  source: "manual" | "auto";
  profile: number;
  loginName: string | null;
  changes: { action: string; from: string; to: string }[];
  collisions: string[];
  zones: { cfg: string; assignedItems: number; recovered: boolean }[];
  skippedZones: { cfgFile: string; reason: string }[];
  dismissed: boolean;
}

/** The stored import record, or undefined when absent or unreadable (an unreadable one lets the import run again). */
export function readImportRecord(): ImportRecord | undefined {
  const v = readStored(IMPORT_RECORD_KEY);
  if (!v || typeof v !== "object" || Array.isArray(v)) return undefined;
  const r = v as Partial<ImportRecord>;
  if (typeof r.profile !== "number" || (r.source !== "auto" && r.source !== "manual")) return undefined;
  return {
    when: typeof r.when === "number" ? r.when : 0,
    source: r.source,
    profile: r.profile,
    loginName: typeof r.loginName === "string" ? r.loginName : null,
    changes: Array.isArray(r.changes) ? r.changes : [],
    collisions: Array.isArray(r.collisions) ? r.collisions : [],
    zones: Array.isArray(r.zones) ? r.zones : [],
    skippedZones: Array.isArray(r.skippedZones) ? r.skippedZones : [],
    dismissed: r.dismissed === true,
  };
}

export function dismissImportBanner(): void {
  const r = readImportRecord();
  if (r) writeStored(IMPORT_RECORD_KEY, { ...r, dismissed: true });
}

let started = false;

/** The one automatic import at application start; its notice goes to `notify`. */
export function startLegacyKeyImport(call: Call, store: KeyBindingStore, notify: (text: string) => void): void {
  if (started) return;
  started = true;
  void autoImportLegacyBindings(call, store).then((notice) => notice && notify(notice));
}
