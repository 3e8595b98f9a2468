import { describe, expect, it } from "vitest";
import {
  addKillFeed,
  antiEffectsAt,
  vehicleKnockback,
  applyDamage,
  armourChain,
  createCombatState,
  createKillBook,
  creditPlayerKill,
  damageAtDistance,
  falloffDistance,
  killFeedLine,
  throughArmour,
  throughPass,
  weightStatus,
} from "./combatRules";

const shape = { triggerRadius: 20, lowZ: 0, highZ: 40 };
const blast = { damageExplosiveInner: 100, damageExplosiveOuter: 0, damageExplosiveRadius: 100, damageExplosiveMode: 0 };

describe("damage falloff", () => {
  it.each([
    // dx, dy, z, expected distance
    [10, 0, 20, 0], // inside the trigger radius, height inside the band
    [70, 0, 20, 50], // 70 planar less 20 trigger radius
    [0, 49, 20, 50], // vertical offset is unsquashed: 49 / 0.7 = 70
    [20, 0, 70, 30], // on the hull edge, 30 above highZ
    [50, 0, 80, 50], // 30 planar beyond the hull and 40 above: 3-4-5
  ])("offset (%d, %d) at z %d is %d from the hull", (dx, dy, z, d) => {
    expect(falloffDistance(dx, dy, z, shape)).toBeCloseTo(d, 6);
  });

  it("interpolates inner to outer, full inside the trigger radius, nothing past the radius", () => {
    expect(damageAtDistance(blast, falloffDistance(10, 0, 20, shape))).toEqual([{ type: 1, amount: 100, mode: 0 }]);
    expect(damageAtDistance(blast, falloffDistance(70, 0, 20, shape))[0].amount).toBeCloseTo(50);
    expect(damageAtDistance(blast, 101)).toEqual([]);
    // No radius: the inner amount at any distance.
    expect(damageAtDistance({ damageKineticInner: 30 }, 5000)).toEqual([{ type: 0, amount: 30, mode: 0 }]);
  });
});

describe("armour and shields", () => {
  const veh = { armours: [{ selfIgnore: 5000, selfReduction: 500 }] };
  const util = { armorKineticSelfIgnore: 10000, armorKineticSelfReduction: 200 };

  it("applies the vehicle layer then each utility layer in order", () => {
    const chain = armourChain(veh, [util]);
    // (100 - 5) * 0.5 = 47.5, then (47.5 - 10) * 0.8 = 30
    expect(throughArmour(100, chain[0])).toBeCloseTo(30);
    expect(throughArmour(3, chain[0])).toBe(0); // ignore never turns into healing
    expect(chain[1]).toEqual([{ ignore: 0, reduction: 0 }]); // utility with no explosive armour
  });

  it("a map vehicle's pass values shield its driver", () => {
    expect(throughPass(100, { passIgnore: 10000, pass: 500 })).toBe(45);
    expect(throughPass(100, {})).toBe(100);
  });

  it("energy shield scales hull damage by the missing energy; full energy absorbs it all", () => {
    const hit = [{ type: 0, amount: 100, mode: 0 }];
    const full = createCombatState(500, 200);
    expect(applyDamage(full, hit, { energyShield: true }).hpDamage).toBe(0);
    const quarter = createCombatState(500, 200);
    quarter.energy = 50;
    expect(applyDamage(quarter, hit, { energyShield: true }).hpDamage).toBe(75);
    const off = createCombatState(500, 200);
    expect(applyDamage(off, hit).hpDamage).toBe(100);
  });

  it("energy drains go through armour unless armour-piercing, and never below 0", () => {
    const armour = armourChain({ armours: [, , , , , { selfIgnore: 0, selfReduction: 500 }] });
    const s = createCombatState(500, 100);
    applyDamage(s, [{ type: 5, amount: 80, mode: 0 }], { armour });
    expect(s.energy).toBe(60);
    applyDamage(s, [{ type: 5, amount: 500, mode: 1 }], { armour });
    expect(s.energy).toBe(0);
    expect(s.hp).toBe(500);
  });
});

describe("applying damage", () => {
  it("ignores results below 2 and accumulates fractions", () => {
    const s = createCombatState(100, 0);
    expect(applyDamage(s, [{ type: 0, amount: 1.9, mode: 0 }]).hpDamage).toBe(0);
    applyDamage(s, [{ type: 0, amount: 2.5, mode: 0 }]);
    applyDamage(s, [{ type: 0, amount: 2.5, mode: 0 }]);
    expect(s.hp).toBe(95);
  });

  it("kills at 0, takes nothing when dead, heals only up to the maximum", () => {
    const s = createCombatState(50, 0);
    s.hp = 30;
    applyDamage(s, [{ type: 0, amount: -100, mode: 0 }]);
    expect(s.hp).toBe(50);
    expect(applyDamage(s, [{ type: 1, amount: 80, mode: 0 }]).killed).toBe(true);
    expect(s).toMatchObject({ hp: 0, alive: false });
    expect(applyDamage(s, [{ type: 1, amount: 80, mode: 0 }]).hpDamage).toBe(0);
  });

  it("friendly damage with team kills forbidden leaves the player at 1 hit point", () => {
    const s = createCombatState(100, 0);
    const r = applyDamage(s, [{ type: 1, amount: 500, mode: 0 }], { cannotKill: true });
    expect(r).toMatchObject({ hpDamage: 99, killed: false });
    expect(s).toMatchObject({ hp: 1, alive: true });
  });
});

describe("kill bookkeeping", () => {
  it("bounty gain is at least 10 and the total is capped at 30000", () => {
    const book = createKillBook();
    expect(creditPlayerKill(book, 0)).toBe(10);
    expect(creditPlayerKill(book, 250)).toBe(250);
    book.player.bounty = 29990;
    expect(creditPlayerKill(book, 5000)).toBe(10);
    expect(book.player).toMatchObject({ kills: 3, bounty: 30000 });
  });

  it("keeps the last 20 kill-feed entries", () => {
    const book = createKillBook();
    for (let i = 0; i < 25; i++)
      addKillFeed(book, { killer: `k${i}`, victim: "v", killerTeam: "player", victimTeam: "enemy", isSelfKill: false, timestamp: i });
    expect(book.feed).toHaveLength(20);
    expect(book.feed[0].killer).toBe("k5");
    expect(killFeedLine(book.feed[19])).toBe("v killed by k24");
  });

  it("weight status between normal and stop weight", () => {
    expect(weightStatus(150, 100, 200)).toEqual({ status: "partial", speedScale: 0.5 });
    expect(weightStatus(250, 100, 200).status).toBe("over");
    expect(weightStatus(999, 100, 100)).toEqual({ status: "normal", speedScale: 1 });
  });
});

describe("knockback and disabling effects", () => {
  const push = (fields: Record<string, number>, d: number, heading = { x: 0, y: 0 }) => vehicleKnockback({ explosionRecoilVehicle: 800, ...fields }, d, { x: 3, y: 4 }, heading);

  it.each<[string, Record<string, number>, number, number | null]>([
    ["none without a recoil radius", { explosionRecoilRadius: 0 }, 10, null],
    ["full strength within a positive radius", { explosionRecoilRadius: 100 }, 100, 800],
    ["nothing beyond a positive radius", { explosionRecoilRadius: 100 }, 101, null],
    ["fading over a negative radius", { explosionRecoilRadius: -100 }, 25, 600],
    ["nothing at the end of a negative radius", { explosionRecoilRadius: -100 }, 100, null],
  ])("%s", (_, fields, d, strength) => {
    const k = push(fields, d);
    expect(k === null ? null : Math.round(Math.hypot(k.vx, k.vy))).toBe(strength);
  });

  it("pushes away from the blast, blended with its heading, added or replacing, ignoring recoil for its time", () => {
    expect(push({ explosionRecoilRadius: 100, explosionRecoilIgnoreTime: 30 }, 5)).toEqual({ vx: 480, vy: 640, absolute: false, ignoreMs: 300 });
    const along = push({ explosionRecoilRadius: 100, explosionRecoilDirectionPercent: 100, explosionRecoilVehicleAbsolute: 1 }, 5, { x: -2, y: 0 });
    expect(along).toMatchObject({ vx: -800, absolute: true });
    expect(along!.vy).toBeCloseTo(0, 9);
  });

  it("disables within the anti-effects radius for each effect's time", () => {
    const item = { antiEffectsRadius: 50, antiEffectsFire: 100, antiEffectsRotate: 0, antiEffectsRecharge: 30, antiEffectsThrust: 20 };
    expect(antiEffectsAt(item, 50)).toEqual({ fireMs: 1000, rotateMs: 0, rechargeMs: 300, thrustMs: 200 });
    expect(antiEffectsAt(item, 51)).toBeNull();
    expect(antiEffectsAt({ antiEffectsRadius: 50 }, 0)).toBeNull();
  });
});
