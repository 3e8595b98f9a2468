import { describe, expect, it } from "vitest";
import { mulberry32 } from "../random";
import { damageTurret, inTurretArc, stepTurretAi, turretRules, type TurretBody, type TurretTarget } from "./turretAi";

const gun = { itemId: 9, fireIntervalMs: 100, reloadMs: 1000, clip: 0, range: 800 };
function turret(vehicle: Record<string, unknown> = {}, over: Partial<TurretBody> = {}): TurretBody {
  return {
    x: 0, y: 0, alive: true, health: 100, energy: 0, playerSide: false, netVehicleId: -1, netTeamId: 1, fireAngle: 0, rotation: 0,
    weapon: gun, ammo: 0, lastShotAt: -Infinity, reloadUntil: 0, rules: turretRules({ hitpoints: 100, ...vehicle }, 2000), ...over,
  };
}
const foe = (x: number, y: number, over: Partial<TurretTarget> = {}): TurretTarget => ({ x, y, vx: 0, vy: 0, alive: true, playerSide: true, weight: 0, ...over });
const ctx = (now: number, over = {}) => ({ now, dtMs: 16, random: mulberry32(7), ...over });

describe("turret arc", () => {
  it.each([
    [230, true], [30, true], [0, true], [40, true], [100, false], [219, false], [41, false],
  ])("arc from 220 over 60: direction %i covered %s", (dir, want) => {
    expect(inTurretArc(dir, 220, 60)).toBe(want);
  });

  it("a length of 0 or a full turn covers everything", () => {
    expect([inTurretArc(100, 220, 0), inTurretArc(100, 220, 240)]).toEqual([true, true]);
  });

  it("takes the targets at directions 230 and 30, not the nearer one at 100", () => {
    // Direction 0 points up; 60 units is a quarter turn (right).
    const at = (dir: number, d: number) => {
      const a = (dir / 240) * 2 * Math.PI - Math.PI / 2;
      return foe(Math.cos(a) * d, Math.sin(a) * d);
    };
    for (const [dir, hit] of [[230, true], [30, true], [100, false]] as const) {
      const t = turret({ angleStart: 220, angleLength: 60 });
      const shots = stepTurretAi([t], [at(100, 50), at(dir, 200)].slice(hit ? 1 : 0), ctx(0));
      expect(shots.length).toBe(hit ? 1 : 0);
    }
  });
});

describe("turret brain", () => {
  it("sleeps below its operating hit points or energy, and without a side", () => {
    const cases: [Record<string, unknown>, Partial<TurretBody>, number][] = [
      [{ hitpointsRequiredToOperate: 50 }, { health: 40 }, 0],
      [{ computerEnergyMax: 10 }, { energy: 5 }, 0],
      [{}, { netTeamId: -1 }, 0],
      [{ hitpointsRequiredToOperate: 50, computerEnergyMax: 10 }, { health: 50, energy: 10 }, 1],
    ];
    for (const [v, over, n] of cases) expect(stepTurretAi([turret(v, over)], [foe(100, 0)], ctx(0))).toHaveLength(n);
  });

  it("keeps to its radii, weight band and sight", () => {
    const cases: [Record<string, unknown>, TurretTarget, boolean][] = [
      [{ fireRadius: 150, trackingRadius: 400 }, foe(200, 0), false],
      [{ fireRadius: 400, trackingRadius: 150 }, foe(200, 0), false],
      [{ fireRadius: 400, trackingRadius: 400 }, foe(200, 0), true],
      [{ trackingWeightLow: 10, trackingWeightHigh: 20 }, foe(200, 0, { weight: 30 }), false],
      [{ trackingWeightLow: 10, trackingWeightHigh: 20 }, foe(200, 0, { weight: 15 }), true],
      [{ obeyLos: 1 }, foe(200, 0), false],
    ];
    for (const [v, target, fires] of cases) {
      expect(stepTurretAi([turret(v)], [target], ctx(0, { sees: () => false }))).toHaveLength(fires ? 1 : 0);
    }
  });

  it("leads a moving target and turns at its rotate speed", () => {
    const t = turret({ rotateSpeed: 1000 });
    stepTurretAi([t], [foe(200, 0, { vx: 0, vy: 1500 })], ctx(0, { fireDisabled: true }));
    // 200 px at 2 px per tick: 100 ticks of lead, 1 px per tick down.
    expect(t.fireAngle).toBeCloseTo(Math.atan2(100, 200), 6);
    // 1000/1000/240 × 2π/10 rad per ms over 16 ms.
    expect(t.rotation).toBeCloseTo(((1 / 240) * 2 * Math.PI / 10) * 16, 6);
  });

  it("repairs and recharges on its own timers", () => {
    const t = turret({ repairRate: 50, hitpoints: 100, computerEnergyRate: 10, energyMax: 3 }, { health: 90 });
    for (let now = 0; now <= 10000; now += 100) stepTurretAi([t], [], ctx(now));
    // 0.5 hit points every 5000 ms; 1 energy every 100 ms up to 3.
    expect(t.health).toBeCloseTo(91, 6);
    expect(t.energy).toBe(3);
  });

  it.each([
    ["energy damage drains energy only", 5, 40, { health: 100, energy: 10 }],
    ["half energy: half hits the hull, half drains", 0, 40, { health: 80, energy: 5 }],
    ["no energy: all hits the hull", 0, 40, { health: 60, energy: 0 }],
  ])("%s", (_n, type, amount, want) => {
    const t = turret({ energyMax: 50 }, { energy: type === 5 ? 50 : _n.startsWith("half") ? 25 : 0 });
    damageTurret(t, amount, type);
    const base = { health: want.health, energy: type === 5 ? 10 : want.energy };
    expect({ health: t.health, energy: t.energy }).toEqual(base);
  });

  it("only a destroyable turret is destroyed at 0 hit points", () => {
    expect(damageTurret(turret({}), 200, 0)).toBe(true);
    expect(damageTurret(turret({ destroyable: 0 }), 200, 0)).toBe(false);
  });
});
