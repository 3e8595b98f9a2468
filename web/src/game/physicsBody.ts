// A vehicle's movement record, shared by the movement step and the wall collision.

export type AnimState = "stopped" | "rolling" | "thrusting";
export type ThrustDirection = "none" | "forward" | "backward" | "strafe";

export interface PhysicsBody {
  x: number;
  y: number;
  prevX: number;
  prevY: number;
  vx: number;
  vy: number;
  direction: number;
  aimAngle: number;
  displayAimAngle: number;
  currentRotateSpeed: number;
  animState: AnimState;
  thrustDirection: ThrustDirection;
  tickAntiFire: number;
  tickAntiRotate: number;
  tickAntiRecharge: number;
  tickAntiThrust: number;
  antiFireDuration: number;
  antiRotateDuration: number;
  antiRechargeDuration: number;
  antiThrustDuration: number;
  tickRecoilIgnore: number;
  thrustStartMs: number;
  ix: number;
  iy: number;
  ivx: number;
  ivy: number;
  irot: number;
  animFrame: number;
  animTimer: number;
  thrustEffectTimer: number;
  /** Set by the step when the last wall collision bounced. */
  bounced: boolean;
}
