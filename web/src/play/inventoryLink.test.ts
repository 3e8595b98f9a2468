import { describe, expect, it } from "vitest";
import type { Item } from "../formats/itm";
import { mulberry32 } from "../game/random";
import { createKeyBindingStore } from "../keys/keyBindingStore";
import { createInventoryStore } from "../stores/inventoryStore";
import { createGameWorld } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";
import { ItemType } from "../formats/itm";
import { projectileDef } from "../game/projectileDef";
import { emptyLevel } from "../game/terrain";
import { combatOf, setCombatItems } from "./combatSection";
import { setLevel, stepGame } from "./gameWorld";
import { autoPickupAllowance, linkInventory, usedByOwnedWeapon } from "./inventoryLink";

const items = [
  { id: 1, itemType: 6, ammoID: 10, pickupMode: 3, maxAllowed: 0, keyPreference: 3 }, // a gun using ammo 10, key 3
  { id: 2, itemType: 8, children: [{ itemID: 3 }], pickupMode: 3 },
  { id: 3, itemType: 6, ammoID: 11 },
  { id: 10, itemType: 4, pickupMode: 4, maxAllowed: -50 }, // AutoNeed ammo, at most 50
  { id: 11, itemType: 4, pickupMode: 4, maxAllowed: 0 },
  { id: 12, itemType: 4, pickupMode: 4, maxAllowed: 0 }, // nobody fires it
  { id: 20, itemType: 13, pickupMode: 5, maxAllowed: 0 }, // AutoHaveNone
  { id: 21, itemType: 13, pickupMode: 0, maxAllowed: 0 }, // Manual
] as unknown as Item[];

function store() {
  const s = createInventoryStore(() => 0);
  s.getState().setItems(items);
  s.getState().addToInventory(1, 1);
  s.getState().addToInventory(10, 45);
  return s;
}

describe("pickups into the inventory", () => {
  it.each([
    ["ammo an owned weapon fires, up to its limit", 10, 20, 5],
    ["ammo of a multi-use weapon's child is needed only if that weapon is owned", 11, 5, 0],
    ["ammo no owned weapon fires", 12, 5, 0],
    ["have-none: taken while none is held", 20, 3, 3],
    ["manual items are never taken automatically", 21, 3, 0],
  ])("%s", (_, itemId, quantity, want) => {
    expect(autoPickupAllowance(itemId, quantity, store())).toBe(want);
  });

  it("the zone's pick-up cap limits what the automatic pick-up takes", () => {
    localStorage.setItem("pickupCaps:arena.cfg", JSON.stringify({ 1: 2 }));
    expect(autoPickupAllowance(1, 5, store(), () => "Arena.cfg")).toBe(1); // one is held already
    expect(autoPickupAllowance(1, 5, store(), () => "other.cfg")).toBe(5);
    localStorage.removeItem("pickupCaps:arena.cfg");
  });

  it("a child's ammunition counts once its multi-use weapon is owned", () => {
    const s = store();
    s.getState().addToInventory(2, 1);
    expect(usedByOwnedWeapon(11, [2], (id) => items.find((i) => i.id === id) as never)).toBe(true);
    expect(autoPickupAllowance(11, 5, s)).toBe(5);
  });

  it("the world's pickups add to the store and server drops are asked for through the map objects' link", () => {
    const s = store();
    const w = createGameWorld(() => 0, mulberry32(1));
    const asked: number[][] = [];
    installMapObjects(w, [], { log: () => {}, sendPlayerPickup: (d, q) => asked.push([d, q]) });
    linkInventory(w, s);
    w.callbacks.addToInventory(20, 1);
    expect(s.getState().getInventoryQuantity(20)).toBe(1);
    expect(w.callbacks.pickupAllowed({ id: 1, itemId: 20, x: 0, y: 0, quantity: 1, source: "server", droppedByPlayerAt: -Infinity })).toBe(0);
    w.callbacks.sendPickup(77, 2);
    expect(asked).toEqual([[77, 2]]);
  });

  it("the local fire pass fires with the store's ammunition, spends it there and fires again once ammunition is added", () => {
    const s = createInventoryStore(() => 0);
    const gun = { id: 30, itemType: ItemType.Projectile, ammoID: 31, ammoUsedPerShot: 2, muzzleVelocity: 600, aliveTime: 300, fireDelay: 1 };
    s.getState().setItems([gun, { id: 31, itemType: 4 }] as unknown as Item[]);
    s.getState().addToInventory(31, 3);
    const w = createGameWorld(() => 0, mulberry32(1));
    w.config.playgroundMode = true;
    setLevel(w, emptyLevel(50, 50), { id: 1 });
    w.defs.set(30, projectileDef(gun));
    setCombatItems(w, [gun]);
    w.itemId = 30;
    const fired: number[] = [];
    combatOf(w).fire.onShotFired = (_x, _y, id) => fired.push(id);
    const unlink = linkInventory(w, s);
    let t = 0;
    w.player.input.fire = true;
    for (let i = 0; i < 30; i++) stepGame(w, 16, 16, (t += 16));
    // Two shots: the last unit left is committed to a use that starts with it.
    expect(fired).toEqual([30, 30]);
    expect(s.getState().getInventoryQuantity(31)).toBe(0);
    w.player.input.fire = false;
    stepGame(w, 16, 16, (t += 16));
    s.getState().addToInventory(31, 2);
    w.player.input.fire = true;
    for (let i = 0; i < 30; i++) stepGame(w, 16, 16, (t += 16));
    expect(fired).toEqual([30, 30, 30]);
    expect(s.getState().getInventoryQuantity(31)).toBe(0);
    unlink();
    s.getState().addToInventory(31, 5);
    expect(combatOf(w).fire.inventory.get(31) ?? 0).toBe(0);
  });

  it("a picked-up item takes its preferred key; one without a preference takes none", () => {
    const s = store();
    const keys = createKeyBindingStore(null);
    const w = createGameWorld(() => 0, mulberry32(1));
    linkInventory(w, s, () => keys);
    w.callbacks.addToInventory(1, 1);
    w.callbacks.addToInventory(20, 1);
    const slots = keys.getState().weaponSlots;
    expect(slots[2].itemId).toBe(1);
    expect(slots.some((sl) => sl.itemId === 20 || sl.backupIds.includes(20))).toBe(false);
    // picking the same item up again changes nothing
    w.callbacks.addToInventory(1, 1);
    expect(keys.getState().weaponSlots[2]).toEqual(slots[2]);
  });

  it("carried items with an expiry timer wear out in the frame; connected, each lost one is reported, offline none", () => {
    const run = (connected: boolean) => {
      const s = createInventoryStore(() => 0);
      s.getState().setItems([{ id: 40, itemType: 13, expireTimer: 50 }, { id: 41, itemType: 13 }] as unknown as Item[]);
      s.getState().addToInventory(40, 3);
      s.getState().addToInventory(41, 1);
      const w = createGameWorld(() => 0, mulberry32(1));
      setLevel(w, emptyLevel(50, 50), { id: 1 });
      const reported: number[] = [];
      combatOf(w).net = connected ? { sendPlayerUpdate: () => {}, sendPlayerDeath: () => {}, sendItemExpired: (id) => reported.push(id) } : null;
      linkInventory(w, s);
      let t = 0;
      // 500 ms periods: two pass in 1.1 s.
      for (let i = 0; i < 70; i++) stepGame(w, 16, 16, (t += 16));
      return { left: [s.getState().getInventoryQuantity(40), s.getState().getInventoryQuantity(41)], reported };
    };
    expect(run(true)).toEqual({ left: [1, 1], reported: [40, 40] });
    expect(run(false)).toEqual({ left: [1, 1], reported: [] });
  });
});
