import { describe, expect, it } from "vitest";
import { decodeLegacyKey, decodeLegacyKeyboard, importSummary, importZoneLayouts, legacyAction, recoverCfgName } from "./legacyKeys";

const pack = (a: number, b = 0, c = 0) => (a << 18) | (b << 9) | c;

describe("legacy key values", () => {
  it.each([
    [pack(65), { key: "KeyA", modifiers: [] }],
    [pack(0, 0, 38), { key: "ArrowUp", modifiers: [] }],
    [pack(160, 17), { key: "ShiftLeft", modifiers: ["ctrl"] }],
    [pack(17, 87), { key: "KeyW", modifiers: ["ctrl"] }],
    [pack(103, 105), { key: "Numpad7+Numpad9", modifiers: [] }],
    [pack(164, 49, 16), { key: "Digit1", modifiers: ["alt", "shift"] }],
    [pack(1), { key: "Mouse0", modifiers: [] }],
    [pack(4), { key: "Mouse1", modifiers: [] }],
    [pack(112 + 11), { key: "F12", modifiers: [] }],
    [pack(222), { key: "Quote", modifiers: [] }],
  ])("0x%s decodes", (value, expected) => {
    expect(decodeLegacyKey(value)).toEqual(expected);
  });

  it.each([[pack(3)], [pack(65, 250)], [0]])("0x%s is undecodable", (value) => {
    expect(decodeLegacyKey(value)).toBeUndefined();
  });

  it("maps indices to actions and reports the values it cannot use", () => {
    expect([0, 10, 11, 15, 26, 32, 35, 46, 53, 64, 65].map(legacyAction)).toEqual([
      "Rotate Left", undefined, "Weapon 1 (Fire)", "Weapon 5 (Grenade)", "Weapon 16", "Pickup/Enter Vehicle",
      "Macro 1", "Macro 12", "Macro 13", "Macro 24", undefined,
    ]);
    const keyboard = [pack(37), 0, 0, 0, 0, 0, 0, 0, 0, 0, pack(65), pack(3)];
    const decoded = decodeLegacyKeyboard(keyboard);
    expect(decoded.bindings).toEqual([{ action: "Rotate Left", index: 0, key: "ArrowLeft", modifiers: [] }]);
    expect(decoded.notes).toEqual([
      "registry action #10 (KeyA) — no matching setting in this client",
      `registry action #11 — unrecognized key code (0x${pack(3).toString(16)})`,
    ]);
  });
});

describe("legacy zone names and layouts", () => {
  it.each([
    ["Zone.CFG", { cfg: "zone.cfg", recovered: false }],
    ["mylongzonename.cfg extra", { cfg: "mylongzonename.cfg", recovered: false }],
    ["abcdefghijklmn.cXYZ", { cfg: "abcdefghijklmn.cfg", recovered: true }],
    ["abcdefghijklm.cfX", { cfg: "abcdefghijklm.cfg", recovered: true }],
    ["abcdefghijklmno.XY", { cfg: "abcdefghijklmno.cfg", recovered: true }],
    ["abcdefghijklmnopqr", { cfg: "abcdefghijklmnop.cfg", recovered: true }],
    ["abcdefghijklmn.c", undefined],
    ["ab.defghijklmnopqr", undefined],
  ])("%s", (cfgFile, expected) => {
    expect(recoverCfgName(cfgFile)).toEqual(expected);
  });

  it("fills slots with the first item current and later ones as backups, each item once", () => {
    const result = importZoneLayouts([
      { cfg_file: "a.cfg", items: [10, 11, 10, 12, 0, 13], keys: [1, 1, 2, 17, 3, 3] },
      { cfg_file: "b.cfg", items: [], keys: [] },
      { cfg_file: "exactly16chars.c", items: [1], keys: [1] },
    ]);
    expect(result.zones).toHaveLength(1);
    const [zone] = result.zones;
    expect(zone.slots[0]).toEqual({ slot: 1, itemId: 10, backupIds: [11] });
    expect(zone.slots[1].itemId).toBeNull();
    expect(zone.slots[2]).toEqual({ slot: 3, itemId: 13, backupIds: [] });
    expect(zone.assignedItems).toBe(3);
    expect(result.skipped.map((s) => s.reason)).toEqual([
      "no weapon assignments stored",
      "cfg name truncated by the original client (16-char registry field)",
    ]);
  });

  it("words the summary by count", () => {
    expect(importSummary(1, 2, 3)).toBe("Imported 1 binding change and 2 zone layouts from Profile 3.");
    expect(importSummary(2, 1, 0)).toBe("Imported 2 binding changes and 1 zone layout from Profile 0.");
  });
});
