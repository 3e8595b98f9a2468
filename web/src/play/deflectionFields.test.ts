import { describe, expect, it } from "vitest";
import type { Projectile } from "../game/projectiles";
import { addDeflectionField, stepDeflectionFields, type DeflectionField } from "./deflectionFields";

const shell = (x: number, y: number, owner = "net", itemId = 1) =>
  ({ x, y, ivx: 0, ivy: 0, vx: 0, vy: 0, alive: true, owner, itemId }) as unknown as Projectile;

const FIELD = { explosionRecoilWeapon: 50, explosionRecoilRadius: 100, explosionRecoilWeaponDuration: 30 };

describe("deflection fields", () => {
  it("push each projectile in reach once, radially, at strength/100 in integer velocity; merged fields add up", () => {
    const fields: DeflectionField[] = [];
    addDeflectionField(fields, FIELD, 9, 0, 0, "player", 1000);
    addDeflectionField(fields, FIELD, 9, 5, 0, "player", 1000); // within 8 px: one field of strength 100
    addDeflectionField(fields, FIELD, 9, 0, 0, "net", 1000);   // other side: its own field
    expect(fields.map((f) => f.strength)).toEqual([100, 50]);
    fields.pop();
    const east = shell(60, 0);
    const far = shell(0, 80); // 80 px down is 114 px in the isometric view: beyond the radius
    const slick = shell(-50, 0, "net", 2);
    const friction = (id: number) => (id === 2 ? 0 : 10000);
    stepDeflectionFields(fields, [east, far, slick], friction, 1010);
    stepDeflectionFields(fields, [east, far, slick], friction, 1020); // once per field
    expect([east.ivx, east.ivy, east.vx]).toEqual([10000, 0, 1]);
    expect(far.ivy).toBe(0);
    expect(slick.ivx).toBe(0);
    stepDeflectionFields(fields, [], () => 10000, 1300);
    expect(fields).toEqual([]);
  });

  it("a negative radius fades with distance; absolute fields replace the velocity; damage mode 2 spares the own side", () => {
    const fields: DeflectionField[] = [];
    addDeflectionField(fields, { ...FIELD, explosionRecoilRadius: -200, explosionRecoilWeaponAbsolute: 1, damageMode: 2 }, 9, 0, 0, "player", 0);
    const foe = shell(100, 0, "net");
    foe.ivx = 777;
    foe.ivy = 5;
    const own = shell(100, 0, "player");
    stepDeflectionFields(fields, [foe, own], () => 10000, 10);
    expect([foe.ivx, foe.ivy]).toEqual([2500, 0]); // 50 x (1 - 100/200) / 100 x 10000
    expect(own.ivx).toBe(0);
  });
});
