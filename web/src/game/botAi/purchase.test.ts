import { describe, expect, it } from "vitest";
import { buildFor, buyBuild, defaultPurchaseConfig, purchaseOnRespawn, type BotBuild } from "./purchase";

const build = (vehicleId: number, name: string, classId?: number): BotBuild => ({ vehicleId, classId, items: [{ name, quantity: 1, priority: 1 }] });

describe("bot purchasing", () => {
  it("picks the build by vehicle, then class, then any vehicle, else the default", () => {
    const c = { ...defaultPurchaseConfig(), builds: [build(-1, "any"), build(3, "cls", 7), build(5, "veh")], defaultBuild: build(0, "def") };
    expect(buildFor(c, 5, 7)?.items[0].name).toBe("veh");
    expect(buildFor(c, 9, 7)?.items[0].name).toBe("cls");
    expect(buildFor(c, 9, 1)?.items[0].name).toBe("any");
    expect(buildFor({ ...c, builds: [] }, 9, 1)?.items[0].name).toBe("def");
  });

  it("buys by priority, tops up, caps by a negative maxAllowed and skips with its reasons", () => {
    const store = [
      { id: 1, name: "Rifle", buyPrice: 100, maxAllowed: 0 },
      { id: 2, name: "Ammo", buyPrice: 10, maxAllowed: -5 },
      { id: 3, name: "Badge", buyPrice: 0, maxAllowed: 0 },
      { id: 4, name: "Tank Shell", buyPrice: 500, maxAllowed: 0 },
    ];
    const b: BotBuild = {
      vehicleId: -1,
      items: [
        { name: "tank shell", quantity: 1, priority: 4 },
        { name: "AMMO", quantity: 20, priority: 2 },
        { name: "rifle", quantity: 1, priority: 1 },
        { name: "Badge", quantity: 1, priority: 3 },
        { name: "Laser", quantity: 1, priority: 0 },
      ],
    };
    const r = buyBuild(b, 230, store, (id) => (id === 2 ? 2 : 0));
    expect(r.bought).toEqual([{ itemId: 1, quantity: 1 }, { itemId: 2, quantity: 3 }]);
    expect(r.cash).toBe(100);
    expect(r.skipped).toEqual(["Laser: item not found", "Badge: not in store (buyPrice <= 0)", "tank shell: insufficient cash (need 500, have 100)"]);
    // Too little cash for the whole quantity buys what it allows.
    expect(buyBuild({ vehicleId: -1, items: [{ name: "Ammo", quantity: 5, priority: 1 }] }, 25, store, () => 0).bought).toEqual([{ itemId: 2, quantity: 2 }]);
  });
});

describe("purchases on revive", () => {
  const store = [
    { id: 1, name: "Rifle", buyPrice: 100, maxAllowed: 0 },
    { id: 2, name: "Rifle Ammo", buyPrice: 1, maxAllowed: 0 },
  ];
  const config = {
    ...defaultPurchaseConfig(),
    enabled: true,
    startingCash: 150,
    cashPerDeath: 30,
    builds: [{ vehicleId: -1, items: [{ name: "Rifle", quantity: 1, priority: 1 }, { name: "rifle ammo", quantity: 100, priority: 2 }] }],
  };

  it("starts with its starting cash, earns its cash per death, and tops its build up", () => {
    const bot = { cash: 0, vehicleId: 3, classId: 0, slots: [] as { itemId: number; ammoItemId: number; ammo: number; capacity: number }[] };
    const first = purchaseOnRespawn(config, bot, store, true)!;
    expect(first.cash).toBe(0);
    expect(bot.slots).toEqual([
      { itemId: 1, ammoItemId: 1, ammo: 1, capacity: 0 },
      { itemId: 2, ammoItemId: 2, ammo: 50, capacity: 0 },
    ]);
    expect(first.skipped).toEqual([]);
    // Owned ammunition counts toward the wanted quantity on the next life.
    bot.slots = [{ itemId: 1, ammoItemId: 2, ammo: 80, capacity: 10 }];
    const next = purchaseOnRespawn(config, { ...bot, cash: first.cash }, store, false)!;
    expect(next.bought).toEqual([{ itemId: 2, quantity: 20 }]);
    expect(next.cash).toBe(10);
    expect(bot.slots[0].ammo).toBe(100);
    expect(purchaseOnRespawn({ ...config, enabled: false }, bot, store, false)).toBeNull();
  });
});
