import { afterEach, describe, expect, it, vi } from "vitest";
import { projectileDef, type ProjectileDef } from "./projectileDef";
import { createProjectileWorld, fireProjectile, rescaleFlyingShots, spawnExplodeItem, MAX_PROJECTILES, type ProjectileEvent, type ProjectileWorld } from "./projectiles";
import { updateProjectileWorld, type WorldUpdate } from "./projectileWorld";
import { mulberry32 } from "./random";
import { emptyLevel, type SimLevel } from "./terrain";

const def = (fields: Record<string, unknown>) => projectileDef({ id: 1, muzzleVelocity: 4000, aliveTime: 100000, ...fields });
const setup = (s: ProjectileDef, level: SimLevel | null = null): { world: ProjectileWorld; u: WorldUpdate } => ({
  world: createProjectileWorld(mulberry32(7), () => 0),
  u: { defs: new Map([[s.id, s]]), defaultDef: null, level, targets: null, onTick: null },
});

/** Runs tick by tick and returns every event with the tick it happened on. */
function run(world: ProjectileWorld, u: WorldUpdate, ticks: number): { tick: number; ev: ProjectileEvent }[] {
  const out: { tick: number; ev: ProjectileEvent }[] = [];
  for (let t = 1; t <= ticks; t++) {
    updateProjectileWorld(world, 10, 1, u);
    for (const ev of world.events) out.push({ tick: t, ev });
  }
  return out;
}
const types = (evs: { ev: ProjectileEvent }[]) => evs.map((e) => e.ev.type);

// A 12 x 3 tile corridor closed by blocks in the first and last column.
function corridor(): SimLevel {
  const level = emptyLevel(12, 3);
  for (let y = 0; y < 3; y++) {
    level.physics[y * 12] = 30;
    level.physics[y * 12 + 11] = 30;
  }
  return level;
}

afterEach(() => vi.restoreAllMocks());

describe("projectile lifetime and endings", () => {
  it.each([
    [-50, ["explode"], 51],
    [50, [], 51],
  ])("aliveTime %d", (aliveTime, expected, endTick) => {
    const { world, u } = setup(def({ aliveTime }));
    fireProjectile(world, u.defs.get(1)!, { x: 100, y: 100 });
    const evs = run(world, u, 50);
    expect(world.projectiles.length).toBe(1);
    const more = run(world, u, 1);
    expect(types([...evs, ...more]).filter((t) => t !== "fire")).toEqual(expected);
    expect(world.projectiles.length).toBe(0);
    if (expected.length) expect(more[0].tick + 50).toBe(endTick);
  });

  it.each([
    [-2, 0, false],
    [2, 2, true],
    [0, 0, true],
  ])("bounceCount %d: %d wall bounces, explodes %s", (bounceCount, bounces, explodes) => {
    const { world, u } = setup(def({ bounceCount, horizontalBounceSpeed: 1000 }), corridor());
    fireProjectile(world, u.defs.get(1)!, { x: 40, y: 24 });
    const evs = types(run(world, u, 400));
    expect(evs.filter((t) => t === "bounce").length).toBe(bounces);
    expect(evs.includes("explode")).toBe(explodes);
    expect(world.projectiles.length).toBe(0);
  });

  it.each([
    [-1, false],
    [0, true],
  ])("floorBounceCount %d: explodes on the floor %s", (floorBounceCount, explodes) => {
    const s = def({
      gravityAcceleration: 1, floorBounceCount, floorBounceVerticalSpeed: 500, floorBounceHorizontalSpeed: 800,
      highFireAngle: 30, lowFireAngle: 30, muzzleVelocity: 2000, bounceCount: -1,
    });
    const { world, u } = setup(s, emptyLevel(200, 200));
    fireProjectile(world, s, { x: 400, y: 400 });
    const evs = types(run(world, u, 600));
    expect(evs.includes("explode")).toBe(explodes);
    if (!explodes) {
      const p = world.projectiles[0];
      expect(p.gravityOff).toBe(true);
      expect([p.ivx, p.ivy, p.ivz, p.z]).toEqual([0, 0, 0, 0]);
      expect(evs.filter((t) => t === "bounce").length).toBe(1);
    }
  });

  it("stops a chain of child explosions at spawn depth 3", () => {
    const s = def({ aliveTime: -1, explodeItem: 1 });
    const { world, u } = setup(s);
    fireProjectile(world, s, { x: 100, y: 100 });
    const depths: number[] = [];
    let spawns = 0;
    for (let t = 0; t < 40; t++) {
      updateProjectileWorld(world, 10, 1, u);
      for (const ev of world.events) {
        if (ev.type === "explode") depths.push(ev.spawnDepthExplode as number);
        if (ev.type === "spawn_explode_item") {
          spawns++;
          spawnExplodeItem(world, ev as Extract<ProjectileEvent, { type: "spawn_explode_item" }>, s);
        }
      }
    }
    expect(depths).toEqual([0, 1, 2, 3]);
    expect(spawns).toBe(3);
  });

  it("kills a projectile whose item is unknown when there is no default", () => {
    const { world, u } = setup(def({}));
    fireProjectile(world, def({ id: 99 }), { x: 10, y: 10 });
    run(world, u, 1);
    expect(world.projectiles.length).toBe(0);
  });

  it("refuses a non-finite spawn position", () => {
    const { world } = setup(def({}));
    expect(fireProjectile(world, def({}), { x: NaN, y: 0 })).toBeNull();
    expect(world.projectiles.length).toBe(0);
  });
});

describe("pool limits", () => {
  it("evicts the oldest projectile when the 6001st is fired, with one warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = def({});
    const { world, u } = setup(s);
    const first = fireProjectile(world, s, { x: 0, y: 0 })!;
    for (let i = 1; i <= MAX_PROJECTILES; i++) fireProjectile(world, s, { x: i % 100, y: 0 });
    updateProjectileWorld(world, 10, 1, u);
    expect(world.projectiles.length).toBe(MAX_PROJECTILES);
    expect(world.projectiles.includes(first)).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toBe("[POOL] projectile cap 6000 hit — evicted 1 live oldest (total: 1)");
    expect(world.fireFlashes.length).toBeLessThanOrEqual(256);
  });

  it("catches up at most 500 ms per update", () => {
    const { world, u } = setup(def({}));
    expect(updateProjectileWorld(world, 3000, 1, u)).toBe(50);
    expect(updateProjectileWorld(world, NaN, 1, u)).toBe(0);
  });
});

describe("spawning and motion", () => {
  it.each([
    // inheritedSpeed, shooter velocity, expected added velocity (firing to the right)
    [1000, [2, 3], [2, 3]],
    [500, [2, 3], [1, 1.5]],
    [-1000, [2, 3], [2, 0]], // only the component along the firing direction
    [0, [2, 3], [0, 0]],
  ])("inheritedSpeed %d", (inheritedSpeed, [svx, svy], [ex, ey]) => {
    const s = def({ inheritedSpeed, muzzleVelocity: 1000 });
    const { world } = setup(s);
    const p = fireProjectile(world, s, { x: 0, y: 0, shooterVx: svx, shooterVy: svy })!;
    expect(p.vx - 1).toBeCloseTo(ex, 6);
    expect(p.vy).toBeCloseTo(ey, 6);
  });

  it("spins the velocity while the spin window lasts, stopping at a change of sign", () => {
    const s = def({ rotationalStartTime: 0, rotationalEndTime: 10, rotationalSpeed: 60000, rotationalAcceleration: 0 });
    const { world, u } = setup(s);
    const p = fireProjectile(world, s, { x: 500, y: 500 })!;
    run(world, u, 5);
    // 60000 / 1000 × 1.5 = 90 degrees a tick: four ticks of the window bring it back, the fifth turns it down.
    expect(Math.atan2(p.ivy, p.ivx)).toBeCloseTo(Math.PI / 2, 2);
    const stop = def({ rotationalStartTime: 0, rotationalEndTime: 10, rotationalSpeed: 1000, rotationalAcceleration: -600 });
    const w2 = setup(stop);
    const q = fireProjectile(w2.world, stop, { x: 500, y: 500 })!;
    run(w2.world, w2.u, 3);
    expect(q.currentRotSpeed).toBe(0);
  });

  it("drops new trail segments at the cap with one warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = def({ trailDelay: 1 });
    const { world, u } = setup(s);
    for (let i = 0; i < 5000; i++) world.trails.push({ x: 0, y: 0, vx: 0, vy: 0, rotation: 0, itemId: 1, frame: 0, timer: 0, alpha: 1, age: 0, maxAge: 1000 });
    fireProjectile(world, s, { x: 10, y: 10 });
    fireProjectile(world, s, { x: 20, y: 10 });
    run(world, u, 1);
    expect(world.droppedTrails).toBe(2);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toBe("[POOL] trail cap 5000 hit — dropping new segments (total dropped: 1)");
  });
});

describe("muzzle velocity edits", () => {
  it("scale the flying shots of that item by new / old, so they keep their path at the new speed; other items' shots keep theirs", () => {
    const s = def({});
    const other = projectileDef({ id: 2, muzzleVelocity: 4000, aliveTime: 100000 });
    const { world, u } = setup(s);
    u.defs = new Map([[1, s], [2, other]]);
    const a = fireProjectile(world, s, { x: 100, y: 100, aim: 0.5 })!;
    const b = fireProjectile(world, other, { x: 100, y: 100, aim: 0.5 })!;
    updateProjectileWorld(world, 10, 1, u);
    const heading = Math.atan2(a.vy, a.vx);
    const [ax, bx] = [a.vx, b.vx];
    expect(rescaleFlyingShots(world, 1, 4000, 2000)).toBe(1);
    expect(a.vx).toBeCloseTo(ax / 2);
    expect(Math.atan2(a.vy, a.vx)).toBeCloseTo(heading);
    expect(b.vx).toBe(bx);
    const x0 = a.x;
    updateProjectileWorld(world, 10, 1, u);
    expect(a.x - x0).toBeCloseTo(ax / 2, 1);
  });

  it("nothing changes for an unchanged or unusable old velocity", () => {
    const { world } = setup(def({}));
    fireProjectile(world, def({}), { x: 0, y: 0 });
    expect(rescaleFlyingShots(world, 1, 4000, 4000)).toBe(0);
    expect(rescaleFlyingShots(world, 1, 0, 2000)).toBe(0);
  });
});
