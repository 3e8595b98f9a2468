// How the bot's vehicle accelerates and brakes, for the brain's stopping estimates: the vehicle
// is driven on an open plane, forward until its speed stops growing, then backward until it
// has all but stopped. Also the bot's own state stepped ahead with an intent's keys and aim.
import { createBody, createInput, movementStep, stepOptions, type PhysicsBody, type VehicleParams } from "../game/physics";
import type { VehicleMap } from "../game/terrain";
import type { DriveProfile, Intent, PredictedState } from "./brainSeam";

const MAX_FORWARD_TICKS = 800;
const SETTLE_FROM_TICK = 100;
const MAX_BRAKE_TICKS = 3000;
const FAR_AHEAD_PX = 1e6;

const speedOf = (b: PhysicsBody) => Math.hypot(b.ivx, b.ivy);

export function driveProfileOf(params: VehicleParams): DriveProfile {
  const body = createBody(0, 0);
  const input = createInput();
  const step = (tick: number) => {
    input.mouseWorldX = body.x;
    input.mouseWorldY = body.y - FAR_AHEAD_PX;
    movementStep(body, input, params, stepOptions({ nowMs: tick * 10, mode: "mouse" }));
  };
  input.forward = true;
  let best = 0;
  let tick = 0;
  for (; tick < MAX_FORWARD_TICKS; tick++) {
    step(tick);
    const speed = speedOf(body);
    if (tick >= SETTLE_FROM_TICK && speed >= 0.999 * best) {
      best = Math.max(best, speed);
      break;
    }
    best = Math.max(best, speed);
  }
  input.forward = false;
  input.backward = true;
  const fromX = body.x;
  const fromY = body.y;
  for (let braking = 0; braking < MAX_BRAKE_TICKS; braking++, tick++) {
    step(tick);
    // forward speed: the velocity along the heading (up the screen)
    if (-body.ivy <= 0.02 * best) break;
  }
  return { topSpeed: Math.round(best), stopDistance: Math.max(1, Math.round(Math.hypot(body.x - fromX, body.y - fromY))), strafe: params.strafeThrust > 0 };
}

export const driveProfileLine = (p: DriveProfile) => `[drive] profile: topSpeed=${p.topSpeed}vx stopDist=${p.stopDistance}px strafe=${p.strafe}`;

/** The state `ticks` physics ticks ahead with the intent's keys and aim: every second state and the last. */
/** The movement keys and mouse aim that a brain's intent holds down. */
export function inputOfIntent(intent: Intent) {
  const input = createInput();
  input.forward = !!intent.forward;
  input.backward = !!intent.backward;
  input.strafeLeft = !!intent.strafeLeft;
  input.strafeRight = !!intent.strafeRight;
  input.rotateLeft = !!intent.rotateLeft;
  input.rotateRight = !!intent.rotateRight;
  if (intent.aimWorldX !== undefined && intent.aimWorldY !== undefined) {
    input.mouseWorldX = intent.aimWorldX;
    input.mouseWorldY = intent.aimWorldY;
  }
  return input;
}

export function predictStates(from: PhysicsBody, intent: Intent, ticks: number, params: VehicleParams, map: VehicleMap | null, nowMs: number): PredictedState[] {
  const body: PhysicsBody = { ...from };
  const input = inputOfIntent(intent);
  const aimed = intent.aimWorldX !== undefined && intent.aimWorldY !== undefined;
  const out: PredictedState[] = [];
  for (let i = 1; i <= ticks; i++) {
    movementStep(body, input, params, stepOptions({ map, nowMs: nowMs + i * 10, mode: aimed ? "mouse" : "keyboard" }));
    if (i % 2 === 0 || i === ticks) out.push({ x: body.x, y: body.y, vx: body.vx, vy: body.vy, direction: body.direction });
  }
  return out;
}
