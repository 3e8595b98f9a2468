import { describe, expect, it } from "vitest";
import { ItemType, createItem, type Item } from "../formats/itm";
import { indexItems } from "../game/inventory";
import { mulberry32 } from "../game/random";
import { createBody } from "../game/physics";
import { applyCombatEffects, combatTick, createCombatModel, fireAgeTicks, takeIncomingShot, type CombatSelf, type IncomingShot } from "./combatModel";

const gun = (id: number, fields: Partial<Item> = {}) =>
  ({ ...createItem(ItemType.Projectile, []), id, name: `gun${id}`, muzzleVelocity: 3000, aliveTime: 200, damageKineticInner: 100, triggerMode: 0, fireDelay: 50, horizontalFriction: 10000, ...fields }) as Item;
const items = indexItems([
  gun(1),
  gun(2, { triggerMode: 3 }),
  gun(3, { damageKineticInner: 30, damageKineticMode: 3, triggerMode: 2 }),
  gun(5, { aliveTime: -200 }),
  gun(4, { explosionRecoilRadius: 50, explosionRecoilVehicle: 800, explosionRecoilIgnoreTime: 40, antiEffectsRadius: 30, antiEffectsFire: 100, antiEffectsThrust: 20 }),
]);
const self: CombatSelf = { x: 300, y: 100, team: 1, playerId: 5, vehicle: { triggerRadius: 12 }, utilities: [], safeZone: false, energyShield: false };
const shot = (over: Partial<IncomingShot> = {}): IncomingShot => ({ firerPlayerId: 9, firerVehicleId: 0, team: 2, itemId: 1, x: 100, y: 100, direction: 60, vx: 0, vy: 0, ...over });

function run(model: ReturnType<typeof createCombatModel>, who: CombatSelf, ticks: number) {
  let hp = 0;
  for (let t = 0; t < ticks; t++) hp += combatTick(model, who, 1000 + t * 10, null)?.hpDamage ?? 0;
  return hp;
}

describe("bot combat model", () => {
  it("an enemy shot flying at the bot hits it once for its damage", () => {
    const m = createCombatModel(items, mulberry32(1), 500, 0);
    expect(takeIncomingShot(m, shot(), self, 1000, null)).toBe(true);
    expect(run(m, self, 200)).toBe(100);
    expect(m.state.hp).toBe(400);
    expect(m.lastHit).toMatchObject({ firerPlayerId: 9 });
  });

  it.each<[string, Partial<IncomingShot>, Partial<CombatSelf>, number]>([
    ["a team mate's shot of an enemies-only item", { team: 1 }, {}, 0],
    ["an item that triggers on no one", { itemId: 2 }, {}, 0],
    ["team-only damage from an enemy", { itemId: 3 }, {}, 0],
    ["team-only damage from a team mate", { itemId: 3, team: 1 }, {}, 30],
    ["a shot in a safe zone", {}, { safeZone: true }, 0],
    ["a shot aimed elsewhere", { direction: 0 }, {}, 0],
  ])("%s", (_, over, who, damage) => {
    const m = createCombatModel(items, mulberry32(1), 500, 0);
    takeIncomingShot(m, shot(over), self, 1000, null);
    expect(run(m, { ...self, ...who }, 200)).toBe(damage);
  });

  it("ignores fire from beyond the item's reach plus 1600 px and a repeated delivery of the same shot", () => {
    const m = createCombatModel(items, mulberry32(1), 500, 0);
    expect(takeIncomingShot(m, shot({ x: 300 + 600 + 1601 }), self, 1000, null)).toBe(false);
    expect(takeIncomingShot(m, shot({ stamp: 500 }), self, 1000, null)).toBe(true);
    expect(takeIncomingShot(m, shot({ stamp: 510 }), self, 1050, null)).toBe(false);
    expect(run(m, self, 200)).toBe(100);
  });

  it("a hit that disables and knocks back blocks firing and thrust for their times and pushes the vehicle along the shot", () => {
    const m = createCombatModel(items, mulberry32(1), 500, 0);
    takeIncomingShot(m, shot({ itemId: 4 }), self, 1000, null);
    const body = createBody(self.x, self.y);
    let at = 0;
    for (let t = 0; t < 200 && at === 0; t++) {
      if (combatTick(m, self, 1000 + t * 10, null)) at = 1000 + t * 10;
    }
    applyCombatEffects(m, body, at);
    expect(body.tickAntiFire).toBe(at + 1000);
    expect(body.tickAntiThrust).toBe(at + 200);
    expect(body.tickAntiRotate).toBe(0);
    expect(body.tickRecoilIgnore).toBe(at + 400);
    expect(body.vx).toBeGreaterThan(700);
    expect(Math.abs(body.vy)).toBeLessThan(100);
  });

  it("reports where the bot's own shots explode: on another player within 16 px, or when a timed shot runs out", () => {
    const me = { ...self, x: 100, y: 100, team: 1, playerId: 9 };
    const m = createCombatModel(items, mulberry32(1), 500, 0);
    takeIncomingShot(m, shot({ firerPlayerId: 9, team: 1 }), me, 1000, null);
    for (let t = 0; t < 150; t++) combatTick(m, { ...me, others: [{ x: 400, y: 100 }] }, 1000 + t * 10, null);
    expect(m.ownExplosions).toHaveLength(1);
    expect(m.ownExplosions[0].itemId).toBe(1);
    expect(Math.abs(m.ownExplosions[0].x - 400)).toBeLessThanOrEqual(16);
    const alone = createCombatModel(items, mulberry32(1), 500, 0);
    takeIncomingShot(alone, shot({ firerPlayerId: 9, team: 1 }), me, 1000, null);
    takeIncomingShot(alone, shot({ firerPlayerId: 9, team: 1, itemId: 5 }), me, 1000, null);
    for (let t = 0; t < 300; t++) combatTick(alone, me, 1000 + t * 10, null);
    expect(alone.ownExplosions.map((e) => e.itemId)).toEqual([5]);
    expect(alone.state.hp).toBe(500);
  });

  it("kills at 0 health", () => {
    const m = createCombatModel(items, mulberry32(1), 150, 0);
    takeIncomingShot(m, shot(), self, 1000, null);
    takeIncomingShot(m, shot({ firerPlayerId: 8, y: 101 }), self, 1000, null);
    run(m, self, 200);
    expect(m.state).toMatchObject({ hp: 0, alive: false });
  });

  it("ages stamped fire by the smallest one-way offset seen, capped at 80 ticks", () => {
    const clock = { oneWayMs: null, lastMs: 0, above: 0 };
    expect(fireAgeTicks(clock, 1000, 900)).toBe(0);
    expect(fireAgeTicks(clock, 2000, 1700)).toBe(20);
    expect(fireAgeTicks(clock, 3000, 1000)).toBe(80);
    expect(fireAgeTicks(clock, 3000, undefined)).toBe(30);
  });
});
