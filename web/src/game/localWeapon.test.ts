import { describe, expect, it } from "vitest";
import { createLocalWeapon, startGates, useOnce, vehicleCapRefusal, type ShooterState, type UseContext } from "./localWeapon";
import { createWeaponState } from "./weapons";

const AMMO = 50;

function setup(item: Record<string, unknown>, over: Partial<ShooterState> = {}, ctxOver: Partial<UseContext> = {}) {
  const sounds: string[] = [];
  const messages: string[] = [];
  const logs: string[] = [];
  const player: ShooterState = {
    side: "player", x: 0, y: 0, energy: 100, maxEnergy: 100, cash: 0, aliveSinceMs: -100000,
    carryingFlag: false, carryingBall: false, terrain: 0, inventory: new Map([[AMMO, 10]]), ...over,
  };
  const ctx: UseContext = {
    now: 1000, random: () => 0.5, noAmmo: false, terrainSafety: [],
    sinks: { sound: (s) => sounds.push(s), message: (m) => messages.push(m), log: (l) => logs.push(l) }, ...ctxOver,
  };
  return { lw: createLocalWeapon(), ws: createWeaponState(), item, player, ctx, sounds, messages, logs };
}

describe("start gates", () => {
  it("missing ammunition refuses with noAmmo once until fire is released, unless the noAmmo flag is on", () => {
    const s = setup({ ammoID: AMMO }, { inventory: new Map() });
    expect(startGates(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(false);
    s.ctx.now += 2000;
    expect(startGates(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(false);
    expect(s.sounds).toEqual(["noAmmo"]);
    s.ctx.noAmmo = true;
    expect(startGates(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(true);
  });

  it.each([
    ["entry delay", { entryFireDelay: 50 }, { aliveSinceMs: 600 }],
    ["flag", {}, { carryingFlag: true }],
    ["ball", {}, { carryingBall: true }],
  ])("refuses with cantFire: %s", (_n, item, player) => {
    const s = setup(item, player);
    expect(startGates(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(false);
    expect(s.sounds).toEqual(["cantFire"]);
    expect(s.logs[0]).toMatch(/^\[Fire\] BLOCKED/);
  });

  it("refusal sounds repeat at most every 500 ms", () => {
    const s = setup({}, { carryingFlag: true });
    for (const t of [1000, 1200, 1499, 1500]) startGates(s.lw, s.ws, s.item, s.player, { ...s.ctx, now: t });
    expect(s.sounds).toEqual(["cantFire", "cantFire"]);
  });
});

describe("vehicle caps", () => {
  const turret = (vehicleId: number, x = 0, builtByPlayer = false) => ({ vehicleId, side: "player", builtByPlayer, x, y: 0 });
  const noCaps = { id: 7, maxTypeByPlayerRegardlessOfTeam: -1, frequencyMaxActive: -1, frequencyMaxType: -1, frequencyDensityMaxActive: -1, frequencyDensityMaxType: -1, densityRadius: 500 };

  it("the sixth vehicle of a type with frequencyMaxType 5 is refused with its message", () => {
    const veh = { ...noCaps, frequencyMaxType: 5 };
    const five = [1, 2, 3, 4, 5].map(() => turret(7));
    const s = setup({}, {}, { builtVehicle: veh, turrets: five });
    expect(startGates(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(false);
    expect(s.messages).toEqual(["Your team already has the maximum allowed computer vehicles of this type"]);
    expect(s.sounds).toEqual(["cantFire"]);
    expect(vehicleCapRefusal(veh, five.slice(1), s.player)).toBeNull();
    // Other types and the enemy's turrets don't count.
    expect(vehicleCapRefusal(veh, [...five.slice(1), turret(8), { ...turret(7), side: "enemy" }], s.player)).toBeNull();
  });

  it.each([
    ["maxTypeByPlayerRegardlessOfTeam", [turret(7, 0, true)], "You have the maximum allowed computer vehicles of this type"],
    ["frequencyMaxActive", [turret(9)], "Your team already has the maximum allowed computer vehicles"],
    ["frequencyDensityMaxActive", [turret(9, 100)], "Your team already has the maximum allowed computer vehicles in the area"],
    ["frequencyDensityMaxType", [turret(7, 100)], "Your team already has the maximum allowed computer vehicles of this type in the area"],
  ])("cap %s of 1", (cap, turrets, message) => {
    expect(vehicleCapRefusal({ ...noCaps, [cap]: 1 }, turrets, { side: "player", x: 0, y: 0 })).toBe(message);
  });

  it("density caps count only turrets within the radius", () => {
    expect(vehicleCapRefusal({ ...noCaps, frequencyDensityMaxActive: 1 }, [turret(9, 900)], { side: "player", x: 0, y: 0 })).toBeNull();
  });
});

describe("per-use steps", () => {
  const costs = (entry: number) => ({ energyCostTerrain: [entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0] });

  it.each([
    // entry, energy, outcome, energy after, sound
    [-1, 100, "refused", 100, "cantFire"],
    [-2, 99, "refused", 99, "noAmmo"],
    [-2, 100, "left", 0, undefined],
    [-3, 40, "left", 0, undefined],
    [30000, 29, "refused", 29, "noAmmo"],
    [30000, 100, "left", 70, undefined],
  ])("terrain cost %d with energy %d: %s", (entry, energy, outcome, after, sound) => {
    const s = setup(costs(entry), { energy });
    s.ws.reloadEndMs = 5000;
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe(outcome);
    expect(s.player.energy).toBe(after);
    expect(s.sounds[0]).toBe(sound);
    expect(s.ws.reloadEndMs).toBe(outcome === "refused" ? 0 : 5000);
  });

  it("terrain indices wrap modulo 16 and a safe terrain refuses", () => {
    const s = setup(costs(-1), { terrain: 16 });
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("refused");
    const safe = setup({}, { terrain: 3 }, { terrainSafety: [false, false, false, true] });
    expect(useOnce(safe.lw, safe.ws, safe.item, safe.player, safe.ctx)).toBe("refused");
  });

  it("reliability 1000 always jams: the round stays spent and the next shot waits reliabilityFireDelay", () => {
    const s = setup({ ammoID: AMMO, reliability: 1000, reliabilityFireDelay: 30 }, {}, { random: () => 0.999 });
    s.ws.ammo = 4;
    s.ws.capacity = 5;
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("jammed");
    expect(s.player.inventory.get(AMMO)).toBe(9);
    expect(s.ws.ammo).toBe(4);
    expect(s.ws.reloadEndMs).toBe(1300);
    expect(s.sounds).toEqual(["cantFire"]);
  });

  it("with the noAmmo flag, ammunition and required items are not checked or taken", () => {
    const s = setup({ ammoID: AMMO, ammoUsedPerShot: 3, requiredItemID: 77 }, { inventory: new Map() }, { noAmmo: true });
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("left");
  });

  it("per-shot ammunition, required items and cash", () => {
    const s = setup({ ammoID: AMMO, ammoUsedPerShot: 4 }, { inventory: new Map([[AMMO, 5]]) });
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("left");
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("refused");
    expect(s.ws.phase).toBe("idle");
    // A committed unit lets the last partial shot leave and empties the inventory.
    s.lw.ammoCommitted = true;
    expect(useOnce(s.lw, s.ws, s.item, s.player, s.ctx)).toBe("left");
    expect(s.player.inventory.has(AMMO)).toBe(false);

    const req = setup({ requiredItemID: 77, requiredItemAmount: 2 }, { inventory: new Map([[77, 1]]) });
    req.ws.capacity = 5;
    req.ws.ammo = 2;
    expect(useOnce(req.lw, req.ws, req.item, req.player, req.ctx)).toBe("refused");
    expect(req.ws).toMatchObject({ ammo: 3, phase: "firing" });

    const cash = setup({ cashCost: 50 }, { cash: 49 });
    expect(useOnce(cash.lw, cash.ws, cash.item, cash.player, cash.ctx)).toBe("refused");
    expect(cash.sounds).toEqual([]);
    cash.player.cash = 60;
    expect(useOnce(cash.lw, cash.ws, cash.item, cash.player, cash.ctx)).toBe("left");
    expect(cash.player.cash).toBe(10);
  });
});
