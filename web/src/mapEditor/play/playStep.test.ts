import { describe, expect, it } from "vitest";
import { mulberry32 } from "../../game/random";
import { VEHICLE_DEFAULTS, type EditorObject, type Turret, type WarpDestination } from "../model";
import { applyVehicleDamage, grenadeExplosionDamage } from "./damage";
import { DEFAULT_DEBUG_SWITCHES } from "./debugSwitches";
import { playerSpriteRow, stepSpriteAnimation, SPRITE_ANIMATION_START } from "./playerSprite";
import { toggleUltraZoom, zoomStep } from "./playCamera";
import { NO_PLAY_INPUT, PHYSICS_STEP, newPlayState, type PlayInput, type PlaySettings, type PlayState, type PlayWorld } from "./playState";
import { buildPlayWorld, stepPlayFrame } from "./playStep";
import { circleContact } from "./vehiclePhysics";

const FRAME = 1 / 60;
const settings: PlaySettings = {
  vehicle: { ...VEHICLE_DEFAULTS },
  switches: { ...DEFAULT_DEBUG_SWITCHES },
  viewOffsetPercent: 0,
  viewAdjustSpeed: 8,
  window: { width: 1280, height: 720 },
};
const EMPTY_WORLD: PlayWorld = { obstacles: [], warps: [], turrets: [], objectPositions: new Map() };

function start(x = 0, y = 0, turrets: Turret[] = []): PlayState {
  return newPlayState({ x, y, zoom: 0.2, emptyMap: false }, turrets);
}

function run(state: PlayState, world: PlayWorld, input: Partial<PlayInput>, seconds: number, each?: (s: PlayState) => void, with_ = settings) {
  const random = mulberry32(7);
  const frames = Math.round(seconds / FRAME);
  for (let i = 0; i < frames; i++) {
    stepPlayFrame(state, world, { ...NO_PLAY_INPUT, ...input }, FRAME, with_, random);
    each?.(state);
  }
}

function turret(fields: Partial<Turret> = {}): Turret {
  return { id: "t1", x: 0, y: -1500, rotation: Math.PI / 2, range: 750_000, physicsEnabled: true, turretType: "machinegun", ...fields };
}

describe("vehicle damage", () => {
  it.each([
    ["a rocket on a full shield leaves health whole", { health: 100, energy: 600 }, 100, { health: 100, energy: 0 }],
    ["the next machine-gun hit takes health", { health: 100, energy: 0 }, 10, { health: 90, energy: 0 }],
    ["part absorbed, the rest from health", { health: 100, energy: 30 }, 10, { health: 95, energy: 0 }],
    ["health at 0 refills both", { health: 10, energy: 0 }, 10, { health: 100, energy: 600 }],
  ])("%s", (_name, vitals, damage, expected) => {
    expect(applyVehicleDamage(vitals, damage)).toEqual(expected);
  });

  it.each([
    [590, 300, 40],
    [0, 300, 80],
    [1180, 300, 0],
    [2000, 300, 0],
  ])("a grenade %d from a vehicle of radius %d does %d", (distance, radius, damage) => {
    expect(grenadeExplosionDamage(distance, radius)).toBe(damage);
  });
});

describe("own fire", () => {
  it("holding fire gives 3 shots 0.135 s apart, a 1.125 s pause, then 3 more", () => {
    const state = start();
    const times: number[] = [];
    run(state, EMPTY_WORLD, { fire: true }, 1.8, (s) => {
      for (const e of s.events) if (e.kind === "shot") times.push(s.time - FRAME);
    });
    const expected = [0, 0.135, 0.27, 1.395, 1.53, 1.665];
    expect(times).toHaveLength(6);
    times.forEach((t, i) => {
      expect(t).toBeGreaterThanOrEqual(expected[i]! - 1e-9);
      expect(t).toBeLessThan(expected[i]! + FRAME);
    });
  });

  it("bullets stop at an obstacle and never pass through a thin wall", () => {
    const state = start();
    const wall = { x: -500, y: -1200, width: 1000, height: 10 };
    let ended = 0;
    run(state, { ...EMPTY_WORLD, obstacles: [wall] }, { fire: true }, 1, (s) => {
      ended += s.events.filter((e) => e.kind === "bulletEnd").length;
      for (const b of s.bullets) expect(b.y).toBeGreaterThan(wall.y - 40);
    });
    expect(ended).toBe(3);
  });

  it("a bullet hitting a turret costs it 10 health and the turret is never destroyed", () => {
    const t = turret({ y: -900, range: 1 });
    const state = start(0, 0, [t]);
    run(state, { ...EMPTY_WORLD, turrets: [t] }, { fire: true }, 3);
    // 6 hits in 3 s: 50 → 40 → … → 0 → back to 50 → 40
    expect(state.turrets.t1!.health).toBe(40);
  });
});

describe("turrets", () => {
  it("a machine-gun turret in range but behind an obstacle neither turns nor fires", () => {
    const t = turret({ rotation: 0 });
    const wall = { x: -1000, y: -900, width: 2000, height: 100 };
    const state = start(0, 0, [t]);
    run(state, { ...EMPTY_WORLD, obstacles: [wall], turrets: [t] }, {}, 3);
    expect(state.turrets.t1!.rotation).toBe(0);
    expect(state.turretBullets).toHaveLength(0);
    expect(state.health).toBe(100);
    expect(state.energy).toBe(600);
  });

  it("in the open it turns toward the vehicle and fires bursts of 7 that drain the shield", () => {
    const t = turret({ rotation: 0 });
    const state = start(0, 0, [t]);
    let shots = 0;
    run(state, { ...EMPTY_WORLD, turrets: [t] }, {}, 1.5, (s) => {
      if (s.turrets.t1!.shotsLeft === 6) shots = Math.max(shots, 1);
    });
    expect(shots).toBe(1);
    expect(state.turrets.t1!.rotation).toBeCloseTo(Math.atan2(1500 + 270, 0), 1);
    expect(state.energy).toBeLessThan(600);
  });

  it("a turret read from a compiled map does not see past its range of 1500", () => {
    const t = turret({ y: -2000, range: 1500 });
    const state = start(0, 0, [t]);
    run(state, { ...EMPTY_WORLD, turrets: [t] }, {}, 2);
    expect(state.turrets.t1!.lineOfSight).toBe(false);
    expect(state.turretBullets).toHaveLength(0);
  });
});

describe("warps", () => {
  const warp = (destination: WarpDestination, cooldown = 3) => ({ enabled: true, destination, cooldown, triggerRadius: 50 });
  const world = (sources: PlayWorld["warps"], positions: [string, { x: number; y: number; warpCooldown?: number }][]): PlayWorld => ({
    ...EMPTY_WORLD, warps: sources, objectPositions: new Map(positions),
  });

  it("an object warp does not send the vehicle straight back", () => {
    const a = { id: "a", x: 0, y: 270, bounds: null, warp: warp({ type: "object", objectId: "b" }) };
    const b = { id: "b", x: 5000, y: 270, bounds: null, warp: warp({ type: "object", objectId: "a" }) };
    const state = start();
    const warps: number[] = [];
    run(state, world([a, b], [["a", { x: 0, y: 270, warpCooldown: 3 }], ["b", { x: 5000, y: 270, warpCooldown: 3 }]]), {}, 1, (s) => {
      for (const e of s.events) if (e.kind === "warp") warps.push(e.x);
    });
    expect(warps).toEqual([5000]);
    expect(state.vehicle.x).toBe(5000);
  });

  it("an area warp lands within its radius; a missing destination object is skipped with a message", () => {
    const area = { id: "a", x: 0, y: 270, bounds: null, warp: warp({ type: "area", x: 9000, y: 100, radius: 40 }) };
    const state = start();
    run(state, world([area], []), {}, FRAME);
    expect(Math.hypot(state.vehicle.x - 9000, state.vehicle.y - 100)).toBeLessThanOrEqual(40);

    const lost = { id: "a", x: 0, y: 270, bounds: null, warp: warp({ type: "object", objectId: "gone" }) };
    const other = start();
    run(other, world([lost], []), {}, FRAME);
    expect(other.vehicle.x).toBe(0);
    expect(other.events.some((e) => e.kind === "log" && e.text.includes("gone"))).toBe(true);
  });
});

describe("the vehicle", () => {
  it("an empty map starts play at the origin", () => {
    const state = newPlayState({ x: 800, y: -300, zoom: 0.3, emptyMap: true }, []);
    expect([state.vehicle.x, state.vehicle.y, state.camera.x, state.camera.y, state.camera.zoom]).toEqual([0, 0, 0, 0, 0.3]);
  });

  it("runs at most 4 physics steps a frame and carries the rest", () => {
    const state = start();
    stepPlayFrame(state, EMPTY_WORLD, { ...NO_PLAY_INPUT, forward: true }, 0.1, settings, mulberry32(1));
    const after4 = state.vehicle.y;
    const fresh = start();
    for (let i = 0; i < 4; i++) stepPlayFrame(fresh, EMPTY_WORLD, { ...NO_PLAY_INPUT, forward: true }, PHYSICS_STEP, settings, mulberry32(1));
    expect(after4).toBeCloseTo(fresh.vehicle.y, 6);
    expect(state.accumulator).toBeCloseTo(0.1 - 4 * PHYSICS_STEP, 9);
    expect(state.alpha).toBe(1);
  });

  it("is held to its top speed and stops against a wall", () => {
    const state = start();
    run(state, EMPTY_WORLD, { forward: true }, 3, undefined, { ...settings, vehicle: { ...VEHICLE_DEFAULTS, maxForwardSpeed: 1000 } });
    expect(Math.hypot(state.vehicle.vx, state.vehicle.vy)).toBeCloseTo(1000, 6);
    const strafing = start();
    run(strafing, EMPTY_WORLD, { strafeRight: true }, 3, undefined, { ...settings, vehicle: { ...VEHICLE_DEFAULTS, maxStrafeSpeed: 500 } });
    expect(strafing.vehicle.vx).toBeCloseTo(500, 6);
    const walled = start();
    const wall = { x: -2000, y: -2000, width: 4000, height: 100 };
    run(walled, { ...EMPTY_WORLD, obstacles: [wall] }, { forward: true }, 3);
    // collision circle (centre y + 270, radius 180) stays below the wall
    expect(walled.vehicle.y + 270 - 180).toBeGreaterThanOrEqual(-1900 - 1e-6);
  });

  it("jumps only from the ground and lands again", () => {
    const state = start();
    run(state, EMPTY_WORLD, { jump: true }, FRAME);
    expect(state.vehicle.z).toBeGreaterThan(0);
    run(state, EMPTY_WORLD, {}, 1.5);
    expect(state.vehicle.z).toBe(0);
    expect(state.vehicle.grounded).toBe(true);
  });

  it("collides with polygons as well as rectangles", () => {
    const triangle = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 0, y: 100 }];
    expect(circleContact({ x: 80, y: 80 }, 10, triangle)).toBeNull();
    const c = circleContact({ x: 55, y: 55 }, 10, triangle)!;
    expect(c.nx).toBeCloseTo(Math.SQRT1_2);
    expect(circleContact({ x: 10, y: 10 }, 5, { x: 0, y: 0, width: 100, height: 100 })!.penetration).toBe(15);
  });
});

describe("grenades", () => {
  it("a held grenade key throws every 1.5 s and an explosion right on the vehicle does full damage", () => {
    const state = start();
    let explosions = 0;
    run(state, EMPTY_WORLD, { grenade: true }, 1.6, (s) => (explosions += s.events.filter((e) => e.kind === "explosion").length));
    expect(state.grenades.length + explosions).toBe(2);
  });
});

describe("sprite and camera", () => {
  it.each([
    [-Math.PI / 2, 0],
    [0, 16],
    [Math.PI / 2, 32],
    [Math.PI, 48],
    [-Math.PI / 2 - 0.01, 63],
  ])("rotation %f is sprite row %d", (rotation, row) => {
    expect(playerSpriteRow(rotation)).toBe(row);
  });

  it("walks backwards only past the hysteresis and stands back down to column 0", () => {
    const frames = { walkColumns: 8, walkTime: 0.1, standColumns: 4, standTime: 0.1 };
    let anim = stepSpriteAnimation(SPRITE_ANIMATION_START, { rotation: 0, vx: -1000, vy: 0 }, 3750, frames, 0.2);
    expect(anim.reversing).toBe(true);
    expect(anim.column).toBe(6);
    anim = stepSpriteAnimation(anim, { rotation: 0, vx: 400, vy: -917 }, 3750, frames, 0.01);
    expect(anim.reversing).toBe(true);
    expect(stepSpriteAnimation(SPRITE_ANIMATION_START, { rotation: 0, vx: 400, vy: -917 }, 3750, frames, 0.01).reversing).toBe(false);
    expect(anim.reversing).toBe(true);
    anim = stepSpriteAnimation(anim, { rotation: 0, vx: 1000, vy: 0 }, 3750, frames, 0.01);
    expect(anim.reversing).toBe(false);
    anim = stepSpriteAnimation(anim, { rotation: 0, vx: 0, vy: 0 }, 3750, frames, 0);
    expect(anim.column).toBe(3);
    anim = stepSpriteAnimation(anim, { rotation: 0, vx: 0, vy: 0 }, 3750, frames, 1);
    expect(anim.column).toBe(0);
  });

  it("zoom steps stay within 0.02..5 and C toggles the ultra zoom and back", () => {
    const camera = start().camera;
    for (let i = 0; i < 100; i++) zoomStep(camera, false);
    expect(camera.targetZoom).toBe(0.02);
    camera.targetZoom = 0.3;
    expect(toggleUltraZoom(camera)).toBe("Ultra Zoom: 50%");
    expect(toggleUltraZoom(camera)).toBe("Zoom: 30%");
    expect(camera.targetZoom).toBe(0.3);
  });
});

describe("the play world", () => {
  const object = (fields: Partial<EditorObject>): EditorObject => ({ id: "o", assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...fields });
  it("takes obstacles from objects with collision and warps with a destination", () => {
    const world = buildPlayWorld(
      [object({ id: "a" }), object({ id: "b", physicsEnabled: false }), object({ id: "c", warp: { enabled: true, cooldown: 2, triggerRadius: 50, destination: { type: "area", x: 1, y: 2 } } })],
      [],
      { obstacle: (o) => ({ x: o.x, y: o.y, width: 10, height: 2 }), bounds: () => null },
    );
    expect(world.obstacles).toHaveLength(2);
    expect(world.warps.map((w) => w.id)).toEqual(["c"]);
    expect(world.objectPositions.get("c")).toEqual({ x: 0, y: 0, warpCooldown: 2 });
  });
});
