import { describe, expect, it } from "vitest";
import { newDrainFinishState } from "../../game/weaponSpecs";
import { mulberry32 } from "../../game/random";
import { directionTo } from "../directBrain";
import { targetDirectedBrain } from "./targetDirected";
import { observation, player, rifle } from "./testing/observation";
import { chooseWeapon, weaponRoleOf, type WeaponChoiceInput } from "./weaponChoice";

const base = { stuns: false, drain: 0, hp: 20, muzzleVelocity: 3000, effectiveRange: 400, maxAoeRadius: 0, isLob: false, minRange: 0, fireDelay: 30, clip: 0, reloadDelay: 0, prefireDelay: 0, energyCost: 0, ammo: -1 };
const gun = rifle({ ...base, itemId: 1 });
const stunner = rifle({ ...base, itemId: 2, stuns: true, hp: 1, effectiveRange: 300 });
const launcher = rifle({ ...base, itemId: 3, maxAoeRadius: 60, muzzleVelocity: 1500 });
const bigLauncher = rifle({ ...base, itemId: 4, maxAoeRadius: 90, muzzleVelocity: 1200 });

function input(fields: Partial<WeaponChoiceInput>): WeaponChoiceInput {
  return { nowMs: 0, arsenal: [gun, stunner, launcher], distance: 250, foeId: 9, foeIsVehicle: false, targetWeight: null, role: "default", enemiesNearFoe: 1, allyCloser: false, clipLeft: () => 5, reloading: () => false, ...fields };
}

describe("tactical weapon choice", () => {
  it("reads the weapon role from the class name", () => {
    expect(["Heavy Weapons", "CAW Pilot", "Assault SG", "Field Medic", "Sgt Major", "Morvask"].map(weaponRoleOf)).toEqual(["splash", "drain", "drain", "stun", "default", "default"]);
  });

  it("lets the role override the scored pick: stun in reach, splash only into a crowd of two", () => {
    const state = () => ({ lastPickId: null, combo: newDrainFinishState() });
    expect(chooseWeapon(state(), input({ role: "stun" }))?.itemId).toBe(2);
    expect(chooseWeapon(state(), input({ role: "stun", distance: 350 }))?.itemId).not.toBe(2);
    expect(chooseWeapon(state(), input({ role: "splash", arsenal: [gun, launcher, bigLauncher], enemiesNearFoe: 2 }))?.itemId).toBe(4);
    expect(chooseWeapon(state(), input({ role: "splash", arsenal: [gun, launcher, bigLauncher], enemiesNearFoe: 1 }))?.itemId).not.toBe(4);
  });

  it("keeps its last pick while the clip holds shots, and drops it when empty or reloading", () => {
    // The weak stunner stays the pick over the better-scoring launcher while it still shoots.
    const s = { lastPickId: 2, combo: newDrainFinishState() };
    expect(chooseWeapon(s, input({}))?.itemId).toBe(2);
    expect(chooseWeapon({ lastPickId: 2, combo: newDrainFinishState() }, input({ clipLeft: (id) => (id === 2 ? 0 : 5) }))?.itemId).toBe(3);
    expect(chooseWeapon({ lastPickId: 2, combo: newDrainFinishState() }, input({ reloading: (id) => id === 2 }))?.itemId).toBe(3);
  });
});

describe("aim lead", () => {
  it("aims ahead of a crossing foe by its speed over the shot's flight, from where it was a reaction ago", () => {
    const brain = targetDirectedBrain("hunt", { targets: "hunt", engageRange: 900, aimSkill: 1, tacticalWeaponSwitch: false }, mulberry32(3));
    // 3000 / 10 = 300 px/s shot; the foe crosses at 1500 / 15 = 100 px/s, 300 px away.
    const foe = (nowMs: number) => player(2, 300, (nowMs - 1000) / 10, { vy: 1500 });
    const at = (nowMs: number) => observation({ nowMs, self: { direction: directionTo(0, 0, 300, 0) }, weapon: gun, enemies: [foe(nowMs)] });
    const first = brain.decide(at(1000));
    expect(first.aimWorldX).toBeCloseTo(300, 6);
    expect(first.aimWorldY!).toBeCloseTo(300 * Math.tan(Math.asin(1 / 3)), 3);
    // 200 ms later (the foe now at y = 20) it leads from the last sighting at least 110 ms old.
    const later = brain.decide(at(1200));
    expect(later.aimWorldY!).toBeCloseTo(300 * Math.tan(Math.asin(1 / 3)), 6);
  });
});
