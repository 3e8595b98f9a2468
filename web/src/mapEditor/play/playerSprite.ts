// The player sprite's row (64 headings) and column: walking columns advance with speed, run
// backwards when the motion points against the facing (with hysteresis), and the standing
// columns play back down to 0 on stopping.
import { dcos, dsin } from "../../game/detTrig";
import { len } from "./detMath";

export const SPRITE_HEADINGS = 64;
const WALK_SPEED = 50;

export function playerSpriteRow(rotation: number): number {
  const turn = 2 * Math.PI;
  const a = (((rotation + Math.PI / 2) % turn) + turn) % turn;
  return Math.min(SPRITE_HEADINGS - 1, Math.floor((a / turn) * SPRITE_HEADINGS));
}

/** Whether the walk runs backwards, with hysteresis so it does not flicker. */
export function nextReversing(reversing: boolean, rotation: number, vx: number, vy: number): boolean {
  const speed = len(vx, vy);
  if (speed === 0) return reversing;
  const fx = dcos(rotation);
  const fy = dsin(rotation);
  const dot = (fx * vx + fy * vy) / speed;
  const side = (fx * vy - fy * vx) / speed;
  if (!reversing) return dot < -0.5 || (side < -0.3 && dot < 0.3);
  return !(dot > 0.5 || (side > 0.3 && dot > -0.3));
}

/** Time per walking column: the animation time at rest down to a sixth at full forward speed. */
export function walkFrameTime(animationTime: number, speed: number, maxForwardSpeed: number): number {
  const f = Math.min(1, maxForwardSpeed > 0 ? speed / maxForwardSpeed : 1);
  return animationTime * (1 - (5 / 6) * f * f);
}

export interface SpriteAnimation {
  walking: boolean;
  column: number;
  timer: number;
  reversing: boolean;
}

export const SPRITE_ANIMATION_START: SpriteAnimation = { walking: false, column: 0, timer: 0, reversing: false };

export interface SpriteFrames {
  walkColumns: number;
  walkTime: number;
  standColumns: number;
  standTime: number;
}

/** Advances the column by dt seconds (times in seconds). */
export function stepSpriteAnimation(
  anim: SpriteAnimation, v: { rotation: number; vx: number; vy: number }, maxForwardSpeed: number, frames: SpriteFrames, dt: number,
): SpriteAnimation {
  const speed = len(v.vx, v.vy);
  const reversing = nextReversing(anim.reversing, v.rotation, v.vx, v.vy);
  if (speed > WALK_SPEED && frames.walkColumns > 0) {
    const frameTime = Math.max(1e-3, walkFrameTime(frames.walkTime, speed, maxForwardSpeed));
    let column = anim.walking ? anim.column : 0;
    let timer = anim.walking ? anim.timer + dt : dt;
    while (timer >= frameTime) {
      timer -= frameTime;
      column = (column + (reversing ? frames.walkColumns - 1 : 1)) % frames.walkColumns;
    }
    return { walking: true, column, timer, reversing };
  }
  // Standing: from the last standing column back to 0.
  const frameTime = Math.max(1e-3, 0.8 * frames.standTime);
  let column = anim.walking ? Math.max(0, frames.standColumns - 1) : anim.column;
  let timer = anim.walking ? 0 : anim.timer + dt;
  while (column > 0 && timer >= frameTime) {
    timer -= frameTime;
    column -= 1;
  }
  return { walking: false, column, timer: column === 0 ? 0 : timer, reversing };
}
