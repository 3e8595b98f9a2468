// Planning and applying the import of a legacy profile: the keyboard profile gets the decoded
// keys, and each zone layout replaces that zone's stored layouts.
import { formatBinding, type KeyBinding, type KeyBindingState } from "./keyBindings";
import { decodeLegacyKeyboard, importZoneLayouts, type LegacyZone, type ZoneLayoutImport } from "./legacyKeys";
import { zoneOf, type WeaponSlot } from "./weaponSlots";

export interface LegacyProfileRecord {
  profile: number;
  login_name: string | null;
  keyboard: number[];
  zones: LegacyZone[];
}

export interface ImportPlan {
  profile: number;
  loginName: string | null;
  bindings: KeyBinding[];
  changes: { action: string; from: string; to: string }[];
  kept: string[];
  conflicts: string[];
  notes: string[];
  zones: ZoneLayoutImport[];
  skippedZones: { cfgFile: string; reason: string }[];
  /** Zones whose existing layouts the import replaces. */
  replaces: string[];
}

const CONFLICT_CATEGORIES = new Set(["movement", "weapons", "vehicle", "ui", "macros"]);

function conflictKeys(bindings: readonly KeyBinding[]): Map<string, string[]> {
  const byKey = new Map<string, string[]>();
  for (const b of bindings) {
    if (!CONFLICT_CATEGORIES.has(b.category)) continue;
    const id = `${[...b.modifiers].sort().join("+")}|${b.key}`;
    byKey.set(id, [...(byKey.get(id) ?? []), b.action]);
  }
  return byKey;
}

export function planLegacyImport(state: Pick<KeyBindingState, "keybindings" | "zoneWeaponSlots">, record: LegacyProfileRecord): ImportPlan {
  const decoded = decodeLegacyKeyboard(record.keyboard);
  const byAction = new Map(decoded.bindings.map((b) => [b.action, b]));
  const changes: ImportPlan["changes"] = [];
  const kept: string[] = [];
  const bindings = state.keybindings.map((b) => {
    const d = byAction.get(b.action);
    if (!d) return b;
    const next = { ...b, key: d.key, modifiers: d.modifiers };
    const from = formatBinding(b);
    const to = formatBinding(next);
    if (from === to) kept.push(b.action);
    else changes.push({ action: b.action, from, to });
    return next;
  });
  const before = conflictKeys(state.keybindings);
  const conflicts: string[] = [];
  for (const [id, actions] of conflictKeys(bindings)) {
    if (actions.length < 2 || !actions.some((a) => byAction.has(a))) continue;
    const old = before.get(id) ?? [];
    if (old.length >= 2 && actions.every((a) => old.includes(a))) continue;
    const shown = formatBinding({ key: id.split("|")[1], modifiers: (id.split("|")[0] || "").split("+").filter(Boolean) as KeyBinding["modifiers"] });
    conflicts.push(`${shown}: ${actions.join(", ")}`);
  }
  const zones = importZoneLayouts(record.zones);
  const importedZones = new Set(zones.zones.map((z) => z.cfg));
  const replaces = [...new Set(Object.keys(state.zoneWeaponSlots).map(zoneOf).filter((z) => importedZones.has(z)))];
  return {
    profile: record.profile,
    loginName: record.login_name,
    bindings,
    changes,
    kept,
    conflicts,
    notes: decoded.notes,
    zones: zones.zones,
    skippedZones: zones.skipped,
    replaces,
  };
}

export function applyLegacyImport<S extends KeyBindingState>(state: S, plan: ImportPlan): S {
  const zoneWeaponSlots: Record<string, WeaponSlot[]> = {};
  const imported = new Set(plan.zones.map((z) => z.cfg));
  for (const [key, slots] of Object.entries(state.zoneWeaponSlots)) if (!imported.has(zoneOf(key))) zoneWeaponSlots[key] = slots;
  const zoneInitDone = { ...state.zoneInitDone };
  for (const z of plan.zones) {
    zoneWeaponSlots[`${z.cfg}::default`] = z.slots.map((s) => ({ ...s, backupIds: [...s.backupIds], removedIds: [] }));
    zoneInitDone[`${z.cfg}::default`] = true;
  }
  return { ...state, keybindings: plan.bindings, zoneWeaponSlots, zoneInitDone };
}
