import { describe, expect, it } from "vitest";
import { createProjectileWorld, fireProjectile } from "./projectiles";
import { projectileDef } from "./projectileDef";
import { updateProjectileWorld } from "./projectileWorld";
import { TERRAIN_BLOCKED, TERRAIN_MOVE, TERRAIN_WALL, projectileTerrainStep, terrainResult } from "./projectileTerrain";
import { mulberry32 } from "./random";
import { emptyLevel, TILE_UNITS } from "./terrain";

// A 4 x 3 tile level with one tile of `value` at (2, 1); the projectile starts in tile (1, 1).
function step(value: number, x: number, y: number, vx: number, vy: number, height = 10) {
  const level = emptyLevel(4, 3);
  level.physics[1 * 4 + 2] = value;
  const result = projectileTerrainStep(level, x, y, vx, vy, height, true);
  return { result, ...terrainResult };
}
const T = TILE_UNITS;

describe("projectile terrain step", () => {
  it.each([
    ["open tiles move", 0, [1.5 * T, 1.5 * T, 100, 0], TERRAIN_MOVE, [1.5 * T + 100, 1.5 * T, 100, 0]],
    ["a block reflects x", 30, [1.99 * T, 1.5 * T, 0.02 * T, 0], TERRAIN_WALL, [1.99 * T, 1.5 * T, -0.02 * T, 0]],
    ["one-way 27 reflects a body moving right", 27, [1.99 * T, 1.5 * T, 0.02 * T, 0], TERRAIN_WALL, [1.99 * T, 1.5 * T, -0.02 * T, 0]],
    ["one-way 26 lets it through", 26, [1.99 * T, 1.5 * T, 0.02 * T, 0], TERRAIN_MOVE, [1.99 * T + 0.02 * T, 1.5 * T, 0.02 * T, 0]],
    ["triangle shape 1 approached from its solid left side reflects x", 2, [1.99 * T, 1.5 * T, 0.02 * T, 0], TERRAIN_WALL, [1.99 * T, 1.5 * T, -0.02 * T, 0]],
    ["a wall above the projectile's height is passed", 1, [1.99 * T, 1.5 * T, 0.02 * T, 0, 5000], TERRAIN_MOVE, [1.99 * T + 0.02 * T, 1.5 * T, 0.02 * T, 0]],
    ["leaving the level is a wall with the velocity kept", 0, [3.99 * T, 1.5 * T, 0.02 * T, 0], TERRAIN_WALL, [3.99 * T, 1.5 * T, 0.02 * T, 0]],
  ] as const)("%s", (_n, value, [x, y, vx, vy, h], result, [ex, ey, evx, evy]) => {
    const r = step(value, x, y, vx, vy, h ?? 10);
    expect(r.result).toBe(result);
    expect([r.x, r.y, r.vx, r.vy]).toEqual([ex, ey, evx, evy]);
  });

  it("reflects diagonally off a triangle's inside", () => {
    // Shape 2 (top-left, top-right, bottom-right) entered from the left high in the tile: the
    // solid side does not face the approach, the next point is inside → diagonal reflection.
    const r = step(3, 1.99 * T, 1.005 * T, 0.02 * T, 0);
    expect(r.result).toBe(TERRAIN_WALL);
    expect([r.vx, r.vy]).toEqual([Math.trunc(-0.3331 * 0.02 * T), Math.trunc(0.9429 * 0.02 * T)]);
  });

  it("stops at impassable terrain when passability is checked", () => {
    const level = emptyLevel(4, 3);
    level.floorIds = new Uint8Array(12);
    level.floorIds[6] = 9;
    level.terrainIds = new Int32Array(128);
    level.terrainIds[9] = 4;
    level.passabilityTable = new Int32Array(16).fill(1);
    level.passabilityTable[4] = 0;
    expect(projectileTerrainStep(level, 1.99 * T, 1.5 * T, 0.02 * T, 0, 10, true)).toBe(TERRAIN_BLOCKED);
    expect(projectileTerrainStep(level, 1.99 * T, 1.5 * T, 0.02 * T, 0, 10, false)).toBe(TERRAIN_MOVE);
  });
});

describe("homing", () => {
  it("turns a heat-seeking projectile towards the nearest enemy, at most the turn rate a tick", () => {
    const def = projectileDef({ id: 1, muzzleVelocity: 3000, aliveTime: 1000 }, { homingMode: "heat", homingTurnRate: 5 });
    const world = createProjectileWorld(mulberry32(1), () => 0);
    const p = fireProjectile(world, def, { x: 100, y: 100, owner: "player" })!;
    const targets = [
      { x: 100, y: 300, vx: 0, vy: 0, alive: true, side: "player" as const },
      { x: 100, y: 250, vx: 0, vy: 0, alive: true, side: "enemy" as const },
    ];
    const u = { defs: new Map([[1, def]]), defaultDef: null, level: null, targets, onTick: null };
    updateProjectileWorld(world, 10, 1, u);
    expect(p.homingTargetIdx).toBe(1);
    expect(Math.atan2(p.ivy, p.ivx)).toBeCloseTo((5 * Math.PI) / 180, 3);
    for (let t = 0; t < 40; t++) updateProjectileWorld(world, 10, 1, u);
    expect(Math.atan2(p.ivy, p.ivx)).toBeGreaterThan(1);
  });
});
