import { describe, expect, it } from "vitest";
import { defaultState } from "./keyBindings";
import { applyLegacyImport, planLegacyImport } from "./legacyImport";
import { emptySlots } from "./weaponSlots";

const pack = (a: number, b = 0, c = 0) => (a << 18) | (b << 9) | c;

describe("legacy profile import", () => {
  it("lists changes, kept bindings and new conflicts, and replaces the zone's layouts", () => {
    const state = defaultState();
    state.zoneWeaponSlots = { "arena.cfg::3": emptySlots(), "other.cfg::default": emptySlots() };
    const keyboard: number[] = [];
    keyboard[0] = pack(37); // Rotate Left stays ArrowLeft
    keyboard[2] = pack(87); // Forward -> W
    keyboard[11] = pack(162, 160); // Weapon 1 -> LCtrl+shift
    keyboard[12] = pack(87); // Weapon 2 -> W, now shared with Forward
    const plan = planLegacyImport(state, {
      profile: 2,
      login_name: "ace",
      keyboard,
      zones: [{ cfg_file: "Arena.cfg", items: [5, 6], keys: [1, 2] }],
    });
    expect(plan.kept).toEqual(["Rotate Left"]);
    expect(plan.changes).toEqual([
      { action: "Forward", from: "Up", to: "W" },
      { action: "Weapon 1 (Fire)", from: "LCtrl", to: "Shift+LCtrl" },
      { action: "Weapon 2", from: "LAlt", to: "W" },
    ]);
    expect(plan.conflicts).toEqual(["W: Forward, Weapon 2"]);
    expect(plan.replaces).toEqual(["arena.cfg"]);
    const next = applyLegacyImport(state, plan);
    expect(Object.keys(next.zoneWeaponSlots).sort()).toEqual(["arena.cfg::default", "other.cfg::default"]);
    expect(next.zoneWeaponSlots["arena.cfg::default"][1].itemId).toBe(6);
    expect(next.zoneInitDone["arena.cfg::default"]).toBe(true);
    expect(next.keybindings.find((b) => b.action === "Forward")?.key).toBe("KeyW");
  });

  it("does not count conflicts that existed before the import", () => {
    const state = defaultState();
    const keyboard: number[] = [];
    keyboard[15] = pack(65); // Weapon 5 stays KeyA, still shared with nothing new
    const plan = planLegacyImport(state, { profile: 0, login_name: null, keyboard, zones: [] });
    expect(plan.conflicts).toEqual([]);
    expect(plan.kept).toEqual(["Weapon 5 (Grenade)"]);
  });
});
