import { describe, expect, it } from "vitest";
import { zoomToFit } from "./camera";
import {
  createBody,
  createInput,
  encumbrance,
  movementStep,
  stepOptions,
  vehicleParams,
  wallCollision,
  type PhysicsBody,
} from "./physics";
import { emptyLevel, pointInWall, vehicleMap, wallHeightAt, nearestWalkable, type SimLevel } from "./terrain";

const params = vehicleParams();
const speedOf = (b: PhysicsBody) => Math.sqrt(b.ivx * b.ivx + b.ivy * b.ivy);

function levelWith(width: number, height: number, walls: [number, number, number][]): SimLevel {
  const level = emptyLevel(width, height);
  for (const [tx, ty, v] of walls) level.physics[ty * width + tx] = v;
  return level;
}

describe("movement step", () => {
  it("never exceeds the capped speed with forward held for 500 ticks, and reaches it", () => {
    const body = createBody(1000, 1000);
    const input = { ...createInput(), forward: true };
    let top = 0;
    for (let t = 0; t < 500; t++) {
      movementStep(body, input, params, stepOptions({ nowMs: t * 10 }));
      top = Math.max(top, speedOf(body));
      expect(speedOf(body)).toBeLessThanOrEqual(2400 * 10);
    }
    expect(top).toBeGreaterThan(2400 * 10 - 2);
  });

  it("gives 0.7 of each thrust when a forward and a strafe key are both down", () => {
    const first = (over: object) => {
      const body = createBody(500, 500);
      movementStep(body, { ...createInput(), ...over }, params, stepOptions());
      return body;
    };
    const fwd = first({ forward: true });
    const strafe = first({ strafeRight: true });
    const both = first({ forward: true, strafeRight: true });
    expect(fwd.ivy).toBeLessThan(0);
    expect(strafe.ivx).toBeGreaterThan(0);
    expect(Math.abs(both.ivy - fwd.ivy * 0.7)).toBeLessThanOrEqual(2);
    expect(Math.abs(both.ivx - strafe.ivx * 0.7)).toBeLessThanOrEqual(2);
  });

  it("stops at the right edge of the level with no horizontal velocity", () => {
    const level = emptyLevel(4, 4);
    const map = vehicleMap(level, { lowZ: 0, highZ: 100, radius: 0 });
    const body = createBody(40, 32);
    body.direction = 60; // facing right
    const input = { ...createInput(), forward: true };
    for (let t = 0; t < 300; t++) movementStep(body, input, params, stepOptions({ map, nowMs: t * 10 }));
    expect(body.ix).toBe(4 * 16 * 10000 - 1);
    expect(body.ivx).toBe(0);
  });

  it("keeps non-finite values out of the body", () => {
    const body = createBody(100, 100);
    body.x = NaN;
    body.vy = Infinity;
    body.direction = NaN;
    const input = { ...createInput(), forward: true, mouseWorldX: NaN, mouseWorldY: Infinity };
    movementStep(body, input, vehicleParams({ rollThrust: NaN, rollTopSpeed: Infinity }), stepOptions({ scale: NaN, nowMs: NaN, mode: "mouse" }));
    for (const v of [body.x, body.y, body.vx, body.vy, body.ix, body.iy, body.ivx, body.ivy, body.irot, body.direction, body.aimAngle])
      expect(Number.isFinite(v)).toBe(true);
    expect(body.x).toBeCloseTo(100, 3);
  });

  it("turns towards the mouse in mouse mode", () => {
    const body = createBody(100, 100);
    const input = { ...createInput(), mouseWorldX: 200, mouseWorldY: 100 };
    for (let t = 0; t < 200; t++) movementStep(body, input, params, stepOptions({ mode: "mouse", nowMs: t * 10 }));
    expect(body.direction).toBeCloseTo(60, 1);
  });
});

describe("wall collision", () => {
  const collide = (level: SimLevel, x: number, y: number, ivx: number, ivy: number, heights = [0, 100]) => {
    const map = vehicleMap(level, { lowZ: heights[0], highZ: heights[1], radius: 8, bouncePercent: 1000 });
    const body = createBody(x, y);
    body.ivx = ivx;
    body.ivy = ivy;
    const bounced = wallCollision(body, map);
    return { body, bounced };
  };

  it.each([
    // name, walls, position, velocity, expected velocity, expect moved
    ["triangle shape 1 swaps and negates", [[1, 1, 2]], [29, 29], [-100, 40], [-40, 100], true],
    ["one-way 26 lets a body moving right pass", [[1, 1, 26]], [12, 24], [100, 0], [100, 0], false],
    ["one-way 26 stops a body moving left", [[1, 1, 26]], [36, 24], [-100, 0], [100, 0], true],
    ["full block negates the larger normal axis", [[1, 1, 1]], [12, 24], [100, 5], [-100, 5], true],
  ] as const)("%s", (_name, walls, [x, y], [vx, vy], [ex, ey], moved) => {
    const { body } = collide(levelWith(4, 4, walls.map((w) => [...w] as [number, number, number])), x, y, vx, vy);
    expect([body.ivx, body.ivy]).toEqual([ex, ey]);
    expect(body.x !== x || body.y !== y).toBe(moved);
  });

  it("pushes the body out to its radius from a triangle's diagonal", () => {
    const { body } = collide(levelWith(4, 4, [[1, 1, 2]]), 29, 29, -100, 40);
    // diagonal of tile (1,1) is x + y = 48
    expect((body.x + body.y - 48) / Math.SQRT2).toBeCloseTo(8, 3);
  });

  it("never collides when both vehicle heights are -1", () => {
    const level = levelWith(4, 4, [[1, 1, 30]]);
    expect(collide(level, 24, 24, 100, 0, [-1, -1]).bounced).toBe(false);
    const map = vehicleMap(level, { lowZ: -1, highZ: -1, radius: 8 });
    expect([...map.collision].every((v) => v === 0)).toBe(true);
    const body = createBody(8, 24);
    body.direction = 60;
    for (let t = 0; t < 60; t++) movementStep(body, { ...createInput(), forward: true }, params, stepOptions({ map }));
    expect(body.x).toBeGreaterThan(40);
  });

  it("opens walls outside the vehicle's height range and closes void floors", () => {
    const level = levelWith(3, 1, [[0, 0, 7]]); // value 7 spans 0..16 by default physics
    level.physicsHigh[7] = 16;
    level.floorIds = new Uint8Array([0, 0, 5]);
    level.voidFloorIds = new Uint8Array(128);
    level.voidFloorIds[5] = 1;
    expect([...vehicleMap(level, { lowZ: 20, highZ: 40 }).collision]).toEqual([0, 0, 31]);
    expect([...vehicleMap(level, { lowZ: 0, highZ: 40 }).collision]).toEqual([7, 0, 31]);
  });
});

describe("point tests", () => {
  const level = levelWith(4, 4, [[0, 0, 2], [1, 0, 30], [2, 0, 7], [3, 0, 26]]);
  level.physicsHigh[7] = 16;
  it.each([
    [4, 4, undefined, true], // inside triangle shape 1
    [14, 14, undefined, false], // outside its diagonal
    [20, 8, undefined, true],
    [20, 8, 2000, false], // above the block's top
    [40, 8, 8, true],
    [40, 8, 16, false],
    [56, 8, undefined, true], // one-way, not moving
  ])("pointInWall(%d, %d, z=%s) is %s", (x, y, z, expected) => {
    expect(pointInWall(level, x, y, z)).toBe(expected);
  });
  it("passes a one-way wall along its direction", () => expect(pointInWall(level, 56, 8, undefined, 1, 0)).toBe(false));
  it("gives wall heights", () => {
    expect([wallHeightAt(level, 4, 4), wallHeightAt(level, 40, 8), wallHeightAt(level, 8, 40), wallHeightAt(level, -5, 0)]).toEqual([-1, 16, 0, 0]);
  });
  it("finds the nearest walkable tile on rings", () => {
    const walled = levelWith(3, 3, [[0, 0, 30], [1, 0, 30], [2, 0, 30], [0, 1, 30], [1, 1, 30]]);
    expect(nearestWalkable(walled, 24, 24)).toEqual({ x: 40, y: 24 });
    expect(nearestWalkable(emptyLevel(1, 1), 8, 8)).toEqual({ x: 8, y: 8 });
  });
});

describe("encumbrance and zoom", () => {
  it.each([
    [50, 100, 200, 1, "normal"],
    [150, 100, 200, 0.5, "partial"],
    [250, 100, 200, 0, "over"],
    [150, 100, 100, 1, "normal"], // stop not above normal: off
    [NaN, 100, 200, 1, "normal"],
  ])("carrying %d of %d/%d", (carried, normal, stop, scale, status) => {
    const e = encumbrance(carried, normal, stop);
    expect(e.speedScale).toBeCloseTo(scale);
    expect(e.status).toBe(status);
  });
  it("fits points with a margin and clamps", () => {
    expect(zoomToFit([{ x: 0, y: 0 }], 800, 600)).toBe(1);
    expect(zoomToFit([{ x: 0, y: 0 }, { x: 760, y: 0 }], 1000, 600)).toBeCloseTo(1);
    expect(zoomToFit([{ x: 0, y: 0 }, { x: 100000, y: 0 }], 1000, 600)).toBe(0.25);
  });
});
