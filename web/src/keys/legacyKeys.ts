// Decoding of the legacy client's key-binding profiles (read by the back end) into our
// key bindings and per-zone weapon-slot layouts.

export type Modifier = "ctrl" | "alt" | "shift" | "meta";

const KEY_NAMES = new Map<number, string>([
  [1, "Mouse0"], [2, "Mouse2"], [4, "Mouse1"], [5, "Mouse3"], [6, "Mouse4"], [8, "Backspace"], [9, "Tab"],
  [12, "NumpadClear"], [13, "Enter"], [16, "ShiftLeft"], [17, "ControlLeft"], [18, "AltLeft"], [19, "Pause"],
  [20, "CapsLock"], [27, "Escape"], [32, "Space"], [33, "PageUp"], [34, "PageDown"], [35, "End"], [36, "Home"],
  [37, "ArrowLeft"], [38, "ArrowUp"], [39, "ArrowRight"], [40, "ArrowDown"], [44, "PrintScreen"], [45, "Insert"],
  [46, "Delete"], [91, "MetaLeft"], [92, "MetaRight"], [93, "ContextMenu"], [106, "NumpadMultiply"],
  [107, "NumpadAdd"], [109, "NumpadSubtract"], [110, "NumpadDecimal"], [111, "NumpadDivide"], [144, "NumLock"],
  [145, "ScrollLock"], [160, "ShiftLeft"], [161, "ShiftRight"], [162, "ControlLeft"], [163, "ControlRight"],
  [164, "AltLeft"], [165, "AltRight"], [186, "Semicolon"], [187, "Equal"], [188, "Comma"], [189, "Minus"],
  [190, "Period"], [191, "Slash"], [192, "Backquote"], [219, "BracketLeft"], [220, "Backslash"],
  [221, "BracketRight"], [222, "Quote"],
]);
for (let d = 0; d <= 9; d++) KEY_NAMES.set(48 + d, `Digit${d}`);
for (let c = 0; c < 26; c++) KEY_NAMES.set(65 + c, `Key${String.fromCharCode(65 + c)}`);
for (let d = 0; d <= 9; d++) KEY_NAMES.set(96 + d, `Numpad${d}`);
for (let f = 1; f <= 12; f++) KEY_NAMES.set(111 + f, `F${f}`);

const MODIFIER_CODES = new Map<number, Modifier>([
  [16, "shift"], [160, "shift"], [161, "shift"], [17, "ctrl"], [162, "ctrl"], [163, "ctrl"], [18, "alt"], [164, "alt"], [165, "alt"],
]);

export function legacyKeyName(code: number): string | undefined {
  return KEY_NAMES.get(code);
}

export interface DecodedKey {
  key: string;
  modifiers: Modifier[];
}

/**
 * One keyboard value: up to three 9-bit codes (bits 18-26, 9-17, 0-8). Undefined when a code
 * is not in the table or the value holds no code at all.
 */
export function decodeLegacyKey(value: number): DecodedKey | undefined {
  const codes = [(value >>> 18) & 0x1ff, (value >>> 9) & 0x1ff, value & 0x1ff].filter((c) => c !== 0);
  if (codes.length === 0 || codes.some((c) => !KEY_NAMES.has(c))) return undefined;
  const plain = codes.filter((c) => !MODIFIER_CODES.has(c));
  const addModifiers = (list: number[]) => {
    const out: Modifier[] = [];
    for (const c of list) {
      const m = MODIFIER_CODES.get(c)!;
      if (!out.includes(m)) out.push(m);
    }
    return out;
  };
  if (plain.length === 0) {
    return { key: KEY_NAMES.get(codes[0])!, modifiers: addModifiers(codes.slice(1)) };
  }
  return {
    key: plain.map((c) => KEY_NAMES.get(c)!).join("+"),
    modifiers: addModifiers(codes.filter((c) => MODIFIER_CODES.has(c))),
  };
}

/** The action of a legacy keyboard index, or undefined for indices without one. */
export function legacyAction(index: number): string | undefined {
  const fixed = ["Rotate Left", "Rotate Right", "Forward", "Backward", "Adjust View Out", "Adjust View In",
    "Strafe Left", "Strafe Right", "Hyper-Forward", "Hyper-Backward"];
  if (index >= 0 && index < fixed.length) return fixed[index];
  if (index >= 11 && index <= 26) return weaponAction(index - 10);
  if (index === 32) return "Pickup/Enter Vehicle";
  if (index === 33) return "Exit Vehicle";
  if (index >= 35 && index <= 46) return `Macro ${index - 34}`;
  if (index >= 53 && index <= 64) return `Macro ${index - 40}`;
  return undefined;
}

export function weaponAction(slot: number): string {
  if (slot === 1) return "Weapon 1 (Fire)";
  if (slot === 5) return "Weapon 5 (Grenade)";
  return `Weapon ${slot}`;
}

export interface DecodedBinding extends DecodedKey {
  action: string;
  index: number;
}

export interface KeyboardDecode {
  bindings: DecodedBinding[];
  /** Report lines for values that could not be used. */
  notes: string[];
}

export function decodeLegacyKeyboard(keyboard: readonly number[]): KeyboardDecode {
  const bindings: DecodedBinding[] = [];
  const notes: string[] = [];
  keyboard.forEach((value, index) => {
    if (!value) return;
    const decoded = decodeLegacyKey(value);
    if (!decoded) {
      notes.push(`registry action #${index} — unrecognized key code (0x${value.toString(16)})`);
      return;
    }
    const action = legacyAction(index);
    if (!action) {
      notes.push(`registry action #${index} (${decoded.key}) — no matching setting in this client`);
      return;
    }
    bindings.push({ action, index, ...decoded });
  });
  return { bindings, notes };
}

export interface CfgName {
  cfg: string;
  recovered: boolean;
}

/**
 * The zone's .cfg name from a legacy CfgFile value, lower-cased. The legacy client cut the
 * value at 16 characters; a longer value is rebuilt from its first 16 characters; exactly 16
 * or fewer characters without ".cfg" cannot be recovered (undefined).
 */
export function recoverCfgName(cfgFile: string): CfgName | undefined {
  const lower = cfgFile.toLowerCase();
  const at = lower.indexOf(".cfg");
  if (at >= 0) return { cfg: lower.slice(0, at + 4), recovered: false };
  if (lower.length <= 16) return undefined;
  const head = lower.slice(0, 16);
  let cfg: string;
  if (head.endsWith(".cf")) cfg = `${head}g`;
  else if (head.endsWith(".c")) cfg = `${head}fg`;
  else if (head.endsWith(".")) cfg = `${head}cfg`;
  else if (!head.includes(".")) cfg = `${head}.cfg`;
  else return undefined;
  return { cfg, recovered: true };
}

export interface LegacyZone {
  index?: number;
  cfg_file: string;
  items: readonly number[];
  keys: readonly number[];
}

export interface ImportedSlot {
  slot: number;
  itemId: number | null;
  backupIds: number[];
}

export interface ZoneLayoutImport {
  cfg: string;
  recovered: boolean;
  slots: ImportedSlot[];
  assignedItems: number;
}

export interface ZonesImport {
  zones: ZoneLayoutImport[];
  skipped: { cfgFile: string; reason: string }[];
}

/** Per-zone slot layouts: first item of a slot is current, later ones its backups, each item once. */
export function importZoneLayouts(zones: readonly LegacyZone[]): ZonesImport {
  const out: ZonesImport = { zones: [], skipped: [] };
  for (const zone of zones) {
    const name = recoverCfgName(zone.cfg_file);
    if (!name) {
      out.skipped.push({ cfgFile: zone.cfg_file, reason: "cfg name truncated by the original client (16-char registry field)" });
      continue;
    }
    const slots: ImportedSlot[] = Array.from({ length: 16 }, (_, i) => ({ slot: i + 1, itemId: null, backupIds: [] }));
    const seen = new Set<number>();
    const count = Math.min(zone.items.length, zone.keys.length);
    for (let i = 0; i < count; i++) {
      const item = zone.items[i];
      const key = zone.keys[i];
      if (item <= 0 || key < 1 || key > 16 || seen.has(item)) continue;
      seen.add(item);
      const slot = slots[key - 1];
      if (slot.itemId === null) slot.itemId = item;
      else slot.backupIds.push(item);
    }
    if (seen.size === 0) {
      out.skipped.push({ cfgFile: zone.cfg_file, reason: "no weapon assignments stored" });
      continue;
    }
    out.zones.push({ cfg: name.cfg, recovered: name.recovered, slots, assignedItems: seen.size });
  }
  return out;
}

export function importSummary(changes: number, zones: number, profile: number): string {
  return `Imported ${changes} binding change${changes === 1 ? "" : "s"} and ${zones} zone layout${zones === 1 ? "" : "s"} from Profile ${profile}.`;
}
