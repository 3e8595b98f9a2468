import { beforeEach, describe, expect, it, vi } from "vitest";
import { createInventoryStore } from "../../stores/inventoryStore";
import { resetStoredReports } from "../../stores/persisted";
import { item, skill } from "../../itemStore/testing/items";
import { writeLoadouts } from "../../itemStore/loadouts";
import { StoreSession, type StoreSessionDeps } from "./storeSession";

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

function session(connected: boolean) {
  const timers: { at: number; fn: () => void }[] = [];
  let now = 0;
  const store = createInventoryStore(() => 0);
  const items = [item(1, { name: "Rifle", buyPrice: 100, maxAllowed: -3 }), item(2, { name: "Badge", buyPrice: 0 })];
  store.getState().setItems(items);
  store.getState().setCash(150);
  const said: string[] = [];
  const deps: StoreSessionDeps = {
    connected: () => connected,
    spectating: () => false,
    zoneName: () => "Arena",
    items: () => items,
    skills: () => [skill(7, { name: "Medic" })],
    ownedSkills: () => null,
    inventory: store,
    keys: () => ({ autoAssignByPreference: vi.fn(), cleanStaleSlots: vi.fn() }),
    sendShop: vi.fn(),
    sendShopSkill: vi.fn(),
    dropItem: () => true,
    say: (t) => said.push(t),
    playSound: vi.fn(),
    wipeScore: vi.fn(),
    now: () => now,
    setTimer: (fn, ms) => timers.push({ at: now + ms, fn }),
    log: () => {},
  };
  const advance = (ms: number) => {
    now += ms;
    for (const t of timers.filter((x) => x.at <= now)) {
      timers.splice(timers.indexOf(t), 1);
      t.fn();
    }
  };
  return { s: new StoreSession(deps), deps, store, said, advance };
}

describe("store session", () => {
  it("connected, sends what the rules allow and remembers it as bought this life", () => {
    const { s, deps, store } = session(true);
    store.getState().setInventoryQuantity(1, 2);
    expect(s.buy(s.zoneData().items.get(1)!, 5)).toEqual(["Rifle: clamped to 1 (zone max 3)"]);
    expect(deps.sendShop).toHaveBeenCalledWith(1, 1);
    expect(s.lifeBuys.entries()).toEqual([{ itemId: 1, quantity: 1 }]);
    s.sell(s.zoneData().items.get(1)!, 2);
    expect(deps.sendShop).toHaveBeenLastCalledWith(1, -2);
    s.died();
    expect(s.lifeBuys.entries()).toEqual([]);
  });

  it("applies the class's loadout after a respawn and reports what did not arrive 2500 ms later", () => {
    const { s, deps, said, advance } = session(true);
    localStorage.setItem("playground-skillName:arena", "Medic");
    writeLoadouts("Arena", { medic: { name: "Kit", items: [{ id: 1, qty: 3 }, { id: 2, qty: 1 }], autoApply: true } });
    s.respawned();
    advance(1199);
    expect(deps.sendShop).not.toHaveBeenCalled();
    advance(1);
    expect(deps.sendShop).toHaveBeenCalledWith(1, 3);
    expect(said).toEqual(['Loadout "Kit" auto (respawn): buying 1 item — the server arbitrates each buy (skipped, not sold here: Badge)']);
    advance(2500);
    expect(said[1]).toBe("!Loadout NOT granted: Rifle ($300) — you're ~$150 short");
  });

  it("offline, buys by the zone's rules and plays the refusal sound when the cash is short", () => {
    const { s, deps, store } = session(false);
    expect(s.buy(s.zoneData().items.get(1)!, 1)).toEqual([]);
    expect(store.getState().cash).toBe(50);
    s.buy(s.zoneData().items.get(1)!, 1);
    expect(deps.playSound).toHaveBeenCalledWith("noammo");
    expect(deps.sendShop).not.toHaveBeenCalled();
  });

  it("connected, a class is a request to the server and remembered for the zone", () => {
    const { s, deps } = session(true);
    expect(s.applyClass(skill(7, { name: "Medic" }), { trainingRange: false, terrainAllowsClasses: false })).toBeNull();
    expect(deps.sendShopSkill).toHaveBeenCalledWith(7);
    expect(s.currentClass()?.name).toBe("Medic");
  });
});
