// "Import from Morvask Online (registry)": pick a legacy profile, review what changes, apply.
import { useEffect, useState } from "react";
import { invoke } from "../ipc/transport";
import type { KeyBindingStore } from "./keyBindingStore";
import { keyBindingStore } from "./keyBindingStore";
import { importSummary } from "./legacyKeys";
import { applyLegacyImport, planLegacyImport, type ImportPlan, type LegacyProfileRecord } from "./legacyImport";
import { recordImport, type LegacyProfileSummary } from "./autoImport";

export interface LegacyImportDialogProps {
  store?: KeyBindingStore;
  call?: <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  onClose(): void;
  onDone?(summary: string): void;
}

export function LegacyImportDialog({ store = keyBindingStore(), call = invoke, onClose, onDone }: LegacyImportDialogProps) {
  const [profiles, setProfiles] = useState<LegacyProfileSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [plan, setPlan] = useState<ImportPlan | null>(null);

  useEffect(() => {
    call<LegacyProfileSummary[]>("read_legacy_profiles")
      .then(setProfiles)
      .catch((err) => setError(`Failed to read registry: ${err instanceof Error ? err.message : String(err)}`));
  }, [call]);

  const choose = async (profile: number) => {
    try {
      const record = await call<LegacyProfileRecord>("read_legacy_profile", { profile });
      setPlan(planLegacyImport(store.getState(), record));
    } catch (err) {
      setError(`Failed to read registry: ${err instanceof Error ? err.message : String(err)}`);
    }
  };

  const apply = () => {
    if (!plan) return;
    store.setState(applyLegacyImport(store.getState(), plan));
    recordImport(plan, "manual");
    const summary = importSummary(plan.changes.length, plan.zones.length, plan.profile);
    onDone?.(summary);
    onClose();
  };

  return (
    <div data-testid="legacy-import" className="flex flex-col gap-2 rounded bg-gray-900 p-3 text-sm text-gray-100">
      <h2 className="font-semibold">Import from Morvask Online (registry)</h2>
      {error && <div className="text-red-400">{error}</div>}
      {!error && profiles === null && <div>Reading registry…</div>}
      {profiles && profiles.length === 0 && <div>No original Morvask profiles found in the registry.</div>}
      {profiles && !plan && (
        <ul>
          {profiles.map((p) => (
            <li key={p.profile}>
              <button
                type="button"
                disabled={p.bound_actions === 0 && p.zone_count === 0}
                className="text-left text-blue-300 disabled:text-gray-500"
                onClick={() => void choose(p.profile)}
              >
                Profile {p.profile}
                {p.login_name ? ` (${p.login_name})` : ""} — {p.bound_actions} bindings, {p.zone_count} zones
              </button>
            </li>
          ))}
        </ul>
      )}
      {plan && (
        <div className="flex flex-col gap-1">
          <div>Changes:</div>
          {plan.changes.map((c) => (
            <div key={c.action}>
              {c.action}: {c.from} → {c.to}
            </div>
          ))}
          {plan.kept.length > 0 && <div className="text-gray-400">Kept: {plan.kept.join(", ")}</div>}
          {plan.conflicts.map((c) => (
            <div key={c} className="text-yellow-300">
              Conflict {c}
            </div>
          ))}
          {plan.notes.map((n) => (
            <div key={n} className="text-gray-400">
              {n}
            </div>
          ))}
          {plan.zones.map((z) => (
            <div key={z.cfg}>
              {z.cfg}: {z.assignedItems} items{z.recovered ? " *" : ""}
            </div>
          ))}
          {plan.skippedZones.map((z) => (
            <div key={z.cfgFile} className="text-gray-400">
              {z.cfgFile}: {z.reason}
            </div>
          ))}
          {plan.replaces.length > 0 && <div className="text-yellow-300">⚠ Replaces existing slot layouts: {plan.replaces.join(", ")}</div>}
        </div>
      )}
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        {plan && (
          <button type="button" className="rounded bg-blue-700 px-3" onClick={apply}>
            Apply Import
          </button>
        )}
      </div>
    </div>
  );
}
