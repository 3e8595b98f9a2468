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
  if (readStored(IMPORT_RECORD_KEY) !== undefined) return undefined;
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
