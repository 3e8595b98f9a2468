import { describe, expect, it } from "vitest";
import { ItemType, type Item } from "../../formats/itm";
import { dpsRows, shotProjectiles } from "./dpsCalculator";

const item = (fields: Record<string, unknown>) => fields as unknown as Item;
const rifle = item({ id: 1, itemType: ItemType.Projectile, name: "Rifle", fireDelay: 30, damageKineticInner: 40 });
const tank = { id: 7, name: "Tank", hitpoints: 400 };
const armoured = { id: 8, name: "Armoured", hitpoints: 400, armours: [{ selfIgnore: 10000, selfReduction: 500 }] };

describe("DPS calculator", () => {
  it("40 damage at fire delay 30 is 133.3 per second: 10 shots and 2.7 s to kill 400 hit points", () => {
    const [row] = dpsRows(rifle, new Map(), [tank], { dedup: false, infiniteAmmo: false });
    expect(row.dps).toBeCloseTo(133.3, 1);
    expect(row).toMatchObject({ vehicleId: 7, name: "Tank", damagePerShot: 40, energyPerShot: 0, shotsToKill: 10, timeToKillMs: 2700 });
    expect(row.perType).toEqual([40, 0, 0, 0, 0, 0]);
  });

  it("takes the vehicle's armour off each shot, and counts reloads unless ammunition is endless", () => {
    const clipped = item({ ...rifle, ammoCapacity: 4, reloadDelayNormal: 100, damageEnergyInner: 25 });
    const [plain, shielded] = dpsRows(clipped, new Map(), [tank, armoured], { dedup: false, infiniteAmmo: false });
    // (40 − 10) × (1 − 0.5) = 15 per shot through the armour; energy damage drains instead.
    expect(shielded.damagePerShot).toBe(15);
    expect(plain.energyPerShot).toBe(25);
    expect(plain.shotsToKill).toBe(10);
    expect(plain.timeToKillMs).toBe(9 * 300 + 2 * 1000);
    expect(plain.dps).toBeCloseTo((40 * 4) / 2.2, 9);
    const [endless] = dpsRows(clipped, new Map(), [tank], { dedup: false, infiniteAmmo: true });
    expect(endless.timeToKillMs).toBe(2700);
    const [harmless] = dpsRows(item({ ...rifle, damageKineticInner: 0 }), new Map(), [tank], { dedup: false, infiniteAmmo: false });
    expect([harmless.shotsToKill, harmless.timeToKillMs, harmless.dps]).toEqual([Infinity, Infinity, 0]);
  });

  it("adds up a multi-shot weapon's projectiles, a repeated child once with Dedup", () => {
    const pellet = item({ id: 2, itemType: ItemType.Projectile, damageKineticInner: 10 });
    const shotgun = item({ id: 3, itemType: ItemType.Multi, slots: [2, 2, 2], fireDelay: 50 });
    const items = new Map([[2, pellet]]);
    expect(shotProjectiles(shotgun, items, false)).toHaveLength(3);
    expect(dpsRows(shotgun, items, [tank], { dedup: false, infiniteAmmo: false })[0].damagePerShot).toBe(30);
    expect(dpsRows(shotgun, items, [tank], { dedup: true, infiniteAmmo: false })[0].damagePerShot).toBe(10);
  });
});
