import { describe, expect, it } from "vitest";
import { createKeyBindingStore } from "./keyBindingStore";
import type { StorageLike } from "./keyBindings";

function memory(): StorageLike & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

const store = () => createKeyBindingStore(memory(), () => {}).getState;

describe("key-binding store read-outs", () => {
  it("gives an action's binding and a category's bindings of the active profile", () => {
    const s = createKeyBindingStore(memory(), () => {});
    expect(s.getState().getKeybinding("Forward")).toMatchObject({ key: "ArrowUp", category: "movement" });
    expect(s.getState().getByCategory("spectator").map((b) => [b.action, b.key])).toEqual([
      ["Spectate Target", "KeyS"], ["Follow Projectile", "KeyF"], ["Zoom to Target", "KeyZ"], ["Spectate Next", "BracketRight"], ["Spectate Prev", "BracketLeft"],
    ]);
    s.getState().setActiveProfile("mouse");
    expect(s.getState().getKeybinding("Forward")?.key).toBe("KeyW");
    expect(s.getState().getKeybinding("No Such Action")).toBeUndefined();
  });

  it("macro texts are read one by one and cleared together", () => {
    const get = store();
    get().setMacroText("Macro 3", "gg");
    expect(get().getMacroText("Macro 3")).toBe("gg");
    expect(get().getMacroText("Macro 4")).toBe("");
    get().clearMacroTexts();
    expect(get().getAllMacroTexts().every((t) => t === "")).toBe(true);
  });

  it("weapon slots: a zone's default layout, an item's slot and its recency among the backups, a key's slot", () => {
    const get = store();
    get().setCurrentZone("Arena.CFG");
    expect(get().currentZoneKey).toBe("arena.cfg::default");
    get().assignWeaponSlot(2, 10, true);
    get().assignWeaponSlot(2, 11, true);
    get().assignWeaponSlot(2, 12, true);
    expect(get().getWeaponSlot(2)).toMatchObject({ itemId: 12, backupIds: [10, 11] });
    expect(get().getSlotForItem(12)).toBe(2);
    expect(get().getSlotForItem(11)).toBeUndefined();
    expect([12, 11, 10].map((i) => get().getSlotForItemAny(i))).toEqual([{ slot: 2, recency: 0 }, { slot: 2, recency: 1 }, { slot: 2, recency: 2 }]);
    expect(get().getSlotForItemAny(99)).toBeUndefined();
    expect(get().getSlotForKey("KeyA", new Set(["KeyA"]))).toBe(5);
    expect(get().getSlotForKey("KeyW", new Set(["KeyQ", "KeyW"]))).toBe(4);
    get().clearWeaponSlots();
    expect(get().weaponSlots.every((s) => s.itemId === null && s.backupIds.length === 0)).toBe(true);
  });

  it("a zone's layout is marked set up by zone name, full key or the current one", () => {
    const get = store();
    get().setCurrentZone("Arena.cfg");
    expect(get().isZoneInitDone()).toBe(false);
    get().markZoneInitDone();
    expect(get().isZoneInitDone("ARENA.cfg")).toBe(true);
    expect(get().isZoneInitDone("arena.cfg::7")).toBe(false);
    get().markZoneInitDone("Other.cfg");
    expect(get().zoneInitDone).toEqual({ "arena.cfg::default": true, "other.cfg::default": true });
  });
});
