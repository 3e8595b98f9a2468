import { describe, expect, it } from "vitest";
import { botCollect, deathDropPoints, dropDeathAmmo, LocalDrops, type WeaponSlot } from "./localDrops";

describe("local ground items", () => {
  it("expire after their life, and stale reservations are released", () => {
    const g = new LocalDrops();
    const a = g.drop(5, 3, 0, 0, 0)!;
    const b = g.drop(6, 1, 0, 0, 0, 1000)!;
    expect(g.drop(7, 0, 0, 0, 0)).toBeNull();
    g.reserve(a, 2, 100);
    expect(g.reserve(a, 3, 200)).toBe(false);
    expect(g.sweep(999)).toEqual([]);
    expect(g.sweep(1000)).toEqual([b.id]);
    expect(a.reservedBy).toBe(2);
    g.sweep(5101);
    expect(a.reservedBy).toBe(-1);
    g.reserve(a, 4, 6000);
    g.release(4);
    expect(a.reservedBy).toBe(-1);
    expect(g.sweep(60000)).toEqual([a.id]);
  });

  it("a dying bot drops each slot's remaining ammunition 20 px around it, never inside a wall", () => {
    const pts = deathDropPoints(100, 100, 4, () => 0.5);
    expect(pts.map((p) => Math.round(Math.hypot(p.x - 100, p.y - 100)))).toEqual([20, 20, 20, 20]);
    // evenly spread: the first to the right, the second below
    expect(pts[0].x).toBeCloseTo(120);
    expect(pts[1].y).toBeCloseTo(120);
    const walled = deathDropPoints(100, 100, 1, () => 0.5, (x) => x > 108);
    expect(walled[0].x).toBeLessThanOrEqual(108);
    const g = new LocalDrops();
    const slots: WeaponSlot[] = [{ itemId: 1, ammoItemId: 11, ammo: 4, capacity: 10 }, { itemId: 2, ammoItemId: 12, ammo: 0, capacity: 5 }];
    expect(dropDeathAmmo(g, slots, 100, 100, 0, () => 0.5).map((d) => [d.itemId, d.quantity])).toEqual([[11, 4]]);
  });

  it("a bot collects the nearest ammunition it needs that no other bot holds, refilling its clip", () => {
    const g = new LocalDrops();
    const far = g.drop(11, 5, 90, 0, 0)!;
    const held = g.drop(11, 5, 10, 0, 0)!;
    const other = g.drop(99, 5, 5, 0, 0)!;
    g.reserve(held, 7, 0);
    const slots: WeaponSlot[] = [{ itemId: 1, ammoItemId: 11, ammo: 8, capacity: 10 }];
    expect(botCollect(g, 1, 0, 0, slots)).toBe(far);
    expect(slots[0].ammo).toBe(10);
    expect(far).toMatchObject({ quantity: 3, alive: true });
    // full clip: nothing more is wanted
    expect(botCollect(g, 1, 0, 0, slots)).toBeNull();
    slots[0].ammo = 0;
    expect(botCollect(g, 7, 0, 0, slots)).toBe(held);
    expect(held.alive).toBe(false);
    expect(other.alive).toBe(true);
  });
});
