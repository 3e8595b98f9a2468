// A scripted play-mode run on a small map (two walls, a machine-gun and a rocket turret, a warp
// pair): fixed input by frame, uneven frame times, a seeded random source. Every frame folds the
// play state into a running hash; the Vitest suite and the browser suite compare it with the
// recorded one, so play mode steps alike in Node and in Chromium.
import { mulberry32 } from "../game/random";
import { VEHICLE_DEFAULTS } from "../mapEditor/model";
import { DEFAULT_DEBUG_SWITCHES } from "../mapEditor/play/debugSwitches";
import { NO_PLAY_INPUT, newPlayState, type PlayInput, type PlaySettings, type PlayWorld } from "../mapEditor/play/playState";
import { stepPlayFrame } from "../mapEditor/play/playStep";

export const PLAY_GOLDEN_FRAMES = 900;
const SAMPLE_EVERY = 60;

const WORLD: PlayWorld = {
  obstacles: [
    { x: -1200, y: -900, width: 600, height: 120 },
    { x: 500, y: 400, width: 200, height: 700 },
  ],
  turrets: [
    { id: "mg", x: 1500, y: -1400, rotation: 0, range: 750_000, physicsEnabled: true, turretType: "machinegun" },
    { id: "rocket", x: -1800, y: 900, rotation: Math.PI, range: 1500, physicsEnabled: true, turretType: "rocket" },
  ],
  warps: [
    { id: "gate-a", x: 0, y: -800, bounds: { x: -150, y: -900, width: 300, height: 200 }, warp: { enabled: true, cooldown: 3, triggerRadius: 50, destination: { type: "object", objectId: "gate-b" } } },
    { id: "gate-b", x: 2600, y: 0, bounds: null, warp: { enabled: true, cooldown: 2, triggerRadius: 80, destination: { type: "area", x: 0, y: 0, radius: 300 } } },
  ],
  objectPositions: new Map([
    ["gate-a", { x: 0, y: -800, warpCooldown: 3 }],
    ["gate-b", { x: 2600, y: 0, warpCooldown: 2 }],
  ]),
};

const SETTINGS: PlaySettings = {
  vehicle: { ...VEHICLE_DEFAULTS },
  switches: { ...DEFAULT_DEBUG_SWITCHES },
  viewOffsetPercent: 20,
  viewAdjustSpeed: 8,
  window: { width: 1280, height: 720 },
};

/** The held keys at a frame. */
export function scriptedInput(frame: number): PlayInput {
  const input = { ...NO_PLAY_INPUT };
  const second = frame / 60;
  input.forward = second < 4 || (second > 8 && second < 11);
  input.turnRight = second > 1 && second < 1.6;
  input.turnLeft = second > 5 && second < 5.5;
  input.fire = second > 2 && second < 7;
  input.grenade = second > 3 && second < 4.6;
  input.jump = frame === 150 || frame === 500;
  input.strafeLeft = second > 6 && second < 8;
  input.backward = second > 11.5 && second < 13;
  return input;
}

/** FNV-1a over the 32-bit halves of each number's float64 bits. */
function mix(hash: number, values: readonly number[]): number {
  const f = new Float64Array(1);
  const u = new Uint32Array(f.buffer);
  let h = hash;
  for (const v of values) {
    f[0] = v;
    for (const word of [u[0]!, u[1]!]) {
      h ^= word;
      h = Math.imul(h, 16777619) >>> 0;
    }
  }
  return h;
}

export interface PlayGoldenRun {
  hash: number;
  samples: number[];
  shots: number;
  warps: number;
  health: number;
  energy: number;
}

export function runPlayGolden(sampleEvery = SAMPLE_EVERY, traceFrame = -1): PlayGoldenRun & { trace: number[] } {
  let trace: number[] = [];
  const state = newPlayState({ x: 0, y: 0, zoom: 0.2, emptyMap: false }, WORLD.turrets);
  const random = mulberry32(20261218);
  let hash = 2166136261;
  const samples: number[] = [];
  let shots = 0;
  let warps = 0;
  for (let frame = 0; frame < PLAY_GOLDEN_FRAMES; frame++) {
    // Uneven display frames: most at 60 Hz, some slow ones that run several steps.
    const dt = frame % 7 === 3 ? 0.05 : frame % 11 === 5 ? 0.004 : 1 / 60;
    stepPlayFrame(state, WORLD, scriptedInput(frame), dt, SETTINGS, random);
    for (const e of state.events) {
      if (e.kind === "shot") shots += 1;
      if (e.kind === "warp") warps += 1;
    }
    const v = state.vehicle;
    const values = [v.x, v.y, v.z, v.vx, v.vy, v.vz, v.rotation, v.rotationVel, state.health, state.energy, state.accumulator, state.camera.x, state.camera.y, state.camera.facing];
    for (const b of state.bullets) values.push(b.x, b.y);
    for (const b of state.turretBullets) values.push(b.x, b.y);
    for (const g of state.grenades) values.push(g.x, g.y, g.z);
    for (const p of state.shrapnel) values.push(p.x, p.y);
    for (const t of WORLD.turrets) {
      const ts = state.turrets[t.id]!;
      values.push(ts.rotation, ts.shotsLeft, ts.health);
    }
    hash = mix(hash, values);
    if (frame === traceFrame) trace = values;
    if (frame % sampleEvery === 0) samples.push(hash);
  }
  return { hash, samples, shots, warps, health: state.health, energy: state.energy, trace };
}
