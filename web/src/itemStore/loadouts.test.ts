import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetStoredReports } from "../stores/persisted";
import { classKeyOf, loadoutFromBuys, loadoutsKey, notGrantedReport, planApply, readLoadouts, RespawnRebuy, savedMessage, writeLoadouts, type Loadout } from "./loadouts";
import { item } from "./testing/items";

const items = new Map([
  [1, item(1, { name: "Rifle", buyPrice: 100 })],
  [2, item(2, { name: "Badge", buyPrice: 0 })],
  [3, item(3, { name: "Shells", buyPrice: 5 })],
]);
const loadout = (entries: [number, number][], name = "Kit"): Loadout => ({ name, items: entries.map(([id, qty]) => ({ id, qty })), autoApply: true });

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("applying a loadout", () => {
  it("asks for what is missing and skips and names items the zone does not sell", () => {
    const held: Record<number, number> = { 1: 1 };
    const plan = planApply(loadout([[1, 3], [2, 1], [3, 0], [9, 2]]), "now", (id) => held[id] ?? 0, items);
    expect(plan.sends).toEqual([{ itemId: 1, quantity: 2 }]);
    expect(plan.skipped).toEqual(["Badge", "Item #9"]);
    expect(plan.message).toBe('Loadout "Kit" now: buying 1 item — the server arbitrates each buy (skipped, not sold here: Badge, Item #9)');
    // Skipped items are never reported as not granted.
    const wanted = new Map([[1, 3], [2, 1], [9, 2]]);
    expect(notGrantedReport(plan, wanted, () => 0, items, 1000)).toBe("!Loadout NOT granted: Rifle ($300) — denied by the server (cash or skill)");
  });

  it("says when nothing is missing", () => {
    expect(planApply(loadout([[1, 2]]), "now", () => 2, items).message).toBe('Loadout "Kit" already satisfied');
  });

  it("reports items still short, and by how much cash when that explains it", () => {
    const plan = planApply(loadout([[1, 2], [3, 10]]), "auto (respawn)", () => 0, items);
    expect(plan.message).toBe('Loadout "Kit" auto (respawn): buying 2 items — the server arbitrates each buy');
    const wanted = new Map([[1, 2], [3, 10]]);
    expect(notGrantedReport(plan, wanted, (id) => (id === 3 ? 4 : 0), items, 150)).toBe("!Loadout NOT granted: Rifle ($200), Shells ($30) — you're ~$80 short");
    expect(notGrantedReport(plan, wanted, (id) => (id === 1 ? 2 : 10), items, 150)).toBeUndefined();
  });

  it("saves this life's buys or says there are none", () => {
    expect(loadoutFromBuys(loadout([]), [])).toBe("Nothing bought this life yet — buy your kit, then save");
    const saved = loadoutFromBuys(loadout([[1, 1]], "Mine"), [{ itemId: 3, quantity: 20 }, { itemId: 1, quantity: 1 }]) as Loadout;
    expect(saved.items).toEqual([{ id: 3, qty: 20 }, { id: 1, qty: 1 }]);
    expect(savedMessage(saved, "Medic")).toBe('Saved "Mine" (2 items) for Medic in this zone');
  });
});

describe("loadout storage", () => {
  it("keeps loadouts per lower-cased zone and class, reading bad entries as defaults", () => {
    expect(loadoutsKey("")).toBe("loadouts:global");
    expect(classKeyOf("  ")).toBe("default");
    writeLoadouts("Arena", { medic: loadout([[1, 2]]) });
    expect(readLoadouts("ARENA")).toEqual({ medic: loadout([[1, 2]]) });
    localStorage.setItem("loadouts:arena", JSON.stringify({ heavy: { items: [{ id: 1, qty: 0 }, { id: "x", qty: 2 }, { id: 3, qty: 4 }] }, bad: 5 }));
    expect(readLoadouts("arena")).toEqual({ heavy: { name: "heavy loadout", items: [{ id: 3, qty: 4 }], autoApply: true } });
    localStorage.setItem("loadouts:arena", "{not json");
    expect(readLoadouts("arena")).toEqual({});
  });
});

describe("re-buying after a respawn", () => {
  function fakeClock() {
    const timers: { at: number; fn: () => void }[] = [];
    const clock = {
      t: 0,
      now: () => clock.t,
      setTimer: (fn: () => void, ms: number) => timers.push({ at: clock.t + ms, fn }),
      advance(ms: number) {
        clock.t += ms;
        for (const timer of timers.filter((x) => x.at <= clock.t)) {
          timers.splice(timers.indexOf(timer), 1);
          timer.fn();
        }
      },
    };
    return clock;
  }

  it("applies 1200 ms after a respawn, at most once in 3000 ms", () => {
    const clock = fakeClock();
    const applied: [number, string][] = [];
    const rebuy = new RespawnRebuy(clock, (how) => applied.push([clock.t, how]));
    const kit = loadout([[1, 1]]);
    expect(rebuy.respawned(kit)).toBe(true);
    clock.advance(1199);
    expect(applied).toEqual([]);
    clock.advance(1);
    expect(applied).toEqual([[1200, "auto (respawn)"]]);
    clock.advance(2000);
    expect(rebuy.respawned(kit)).toBe(false);
    clock.advance(1000);
    expect(rebuy.respawned(kit)).toBe(true);
    clock.advance(1200);
    expect(applied.map(([t]) => t)).toEqual([1200, 5400]);
  });

  it("does nothing without items or with auto off", () => {
    const rebuy = new RespawnRebuy(fakeClock(), () => {});
    expect(rebuy.respawned(undefined)).toBe(false);
    expect(rebuy.respawned(loadout([]))).toBe(false);
    expect(rebuy.respawned({ ...loadout([[1, 1]]), autoApply: false })).toBe(false);
  });
});
