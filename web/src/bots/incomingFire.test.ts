import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { loadBotZone } from "./workerZone";
import { createCombatModel, takeIncomingShot } from "./combatModel";
import { createFireWatch, incomingFire } from "./incomingFire";
import { FIXTURE_SERVER_XML, fixtureZoneFiles, RIFLE_ID } from "./testing/zoneFixture";

describe("the incoming-fire list", () => {
  const zone = loadBotZone(fixtureZoneFiles(), FIXTURE_SERVER_XML);
  const self = { x: 100, y: 100, playerId: 5, triggerRadius: 8 };
  const shoot = (m: ReturnType<typeof createCombatModel>, x: number, y: number, direction: number, firer = 9) =>
    takeIncomingShot(m, { firerPlayerId: firer, firerVehicleId: 0, team: 2, itemId: RIFLE_ID, x, y, direction, vx: 0, vy: 0 }, self, 0, null);

  it("lists a shot that will pass close with its time to impact, and leaves out shots going elsewhere", () => {
    const m = createCombatModel(zone.items, mulberry32(1), 100, 0);
    shoot(m, 100, 400, 0);
    shoot(m, 400, 100, 0, 11);
    const list = incomingFire(createFireWatch(), m.world.projectiles, zone.items, m.defs, self, null);
    expect(list).toHaveLength(1);
    const [shot] = list;
    expect(shot).toMatchObject({ itemId: RIFLE_ID, firerPlayerId: 9, firerVehicleId: 0, corridor: 8 + 48 });
    expect(shot.missDistance).toBeLessThan(shot.corridor);
    expect(shot.timeToImpactMs).toBeGreaterThan(0);
    expect(shot.timeToImpactMs).toBeLessThan(1500);
    expect(shot.vy).toBeLessThan(0);
  });

  it("notices a shot only once it comes within 1000 px", () => {
    const m = createCombatModel(zone.items, mulberry32(1), 100, 0);
    const watch = createFireWatch();
    expect(shoot(m, 100, 1150, 0)).toBe(true);
    expect(incomingFire(watch, m.world.projectiles, zone.items, m.defs, self, null)).toEqual([]);
    const p = m.world.projectiles[0];
    p.y = 500;
    expect(incomingFire(watch, m.world.projectiles, zone.items, m.defs, self, null)).toHaveLength(1);
  });
});
