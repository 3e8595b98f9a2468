import { describe, expect, it } from "vitest";
import { projectileDef } from "./projectileDef";
import { createWeaponState, switchWeapon, weaponStep, type WeaponMemory, type WeaponState } from "./weapons";

const gun = (fields: Record<string, unknown>) => projectileDef({ id: 1, ...fields });

/** Shots fired per 10 ms step, for `steps` steps starting at `start`. */
function fire(st: WeaponState, def: ReturnType<typeof gun>, steps: number, start = 1000): number[] {
  const out: number[] = [];
  for (let i = 0; i < steps; i++) out.push(weaponStep(st, 10, 1, def, 0, start + i * 10, 0, 0));
  return out;
}

describe("weapon fire timing", () => {
  it("fires at most 8 shots per step with fireDelay 0", () => {
    const shots = fire(createWeaponState(), gun({ fireDelay: 0 }), 5);
    expect(shots).toEqual([1, 8, 8, 8, 8]);
  });

  it("keeps the cadence of the fire delay", () => {
    const shots = fire(createWeaponState(), gun({ fireDelay: 10 }), 100);
    expect(shots.reduce((a, b) => a + b, 0)).toBe(10);
    expect(shots.every((s) => s <= 1)).toBe(true);
  });

  it("fires after the prefire time, then waits for it again", () => {
    const shots = fire(createWeaponState(), gun({ fireDelay: 5, prefireDelay: 5 }), 30);
    expect(shots.indexOf(1)).toBeGreaterThanOrEqual(5);
    expect(shots.filter((s) => s > 0).length).toBeGreaterThanOrEqual(2);
  });

  it("empties the magazine, reloads, and fires again", () => {
    const st = createWeaponState();
    const shots = fire(st, gun({ fireDelay: 1, ammoCapacity: 3, reloadDelayNormal: 20 }), 60);
    const firstReload = shots.findIndex((_, i) => shots.slice(0, i + 1).reduce((a, b) => a + b, 0) === 3);
    expect(firstReload).toBe(2);
    expect(shots.slice(3, 20).every((s) => s === 0)).toBe(true);
    expect(shots.slice(20).reduce((a, b) => a + b, 0)).toBeGreaterThan(0);
  });

  it("fires nothing while blocked or at a non-finite time", () => {
    const st = createWeaponState();
    expect(weaponStep(st, 10, 1, gun({}), 0, 100, 500, 0)).toBe(0);
    expect(weaponStep(st, 10, 1, gun({}), 0, NaN, 0, 0)).toBe(0);
  });
});

describe("weapon memory across switches", () => {
  const a = gun({ id: 1, fireDelay: 1, ammoCapacity: 10, reloadDelayNormal: 50 });
  const b = gun({ id: 2, fireDelay: 1, ammoCapacity: 5 });
  const sw = (st: WeaponState, memory: Map<number, WeaponMemory>, from: typeof a, to: typeof a, now: number, grant = 0) =>
    switchWeapon(st, { memory, outgoing: from, incoming: to, now, ammoAvailable: true, incomingIsWarp: false, outgoingGrantTime: 0, incomingGrantTime: grant });

  it("keeps a half-empty magazine", () => {
    const st = createWeaponState();
    const memory = new Map<number, WeaponMemory>();
    fire(st, a, 4);
    expect(st.ammo).toBe(6);
    sw(st, memory, a, b, 2000);
    expect([st.ammo, st.capacity]).toEqual([5, 5]);
    sw(st, memory, b, a, 3000);
    expect([st.ammo, st.phase]).toEqual([6, "idle"]);
  });

  it("finds a reloading weapon full once its reload time has passed, still reloading before", () => {
    for (const [back, ammo, phase] of [[1000 + 600, 10, "idle"], [1000 + 200, 0, "reloading"]] as const) {
      const st = createWeaponState();
      const memory = new Map<number, WeaponMemory>();
      fire(st, a, 10);
      fire(st, a, 2, 1100);
      expect(st.phase).toBe("reloading");
      sw(st, memory, a, b, 1120);
      sw(st, memory, b, a, back);
      expect([st.ammo, st.phase]).toEqual([ammo, phase]);
    }
  });

  it("forgets the memory of a re-granted item", () => {
    const st = createWeaponState();
    const memory = new Map<number, WeaponMemory>();
    fire(st, a, 4);
    sw(st, memory, a, b, 2000);
    sw(st, memory, b, a, 3000, 77);
    expect(st.ammo).toBe(10);
  });
});
