// The two on-screen pads of touch screens: "MOVE" drives, "AIM" turns the aim and holds fire.

export const PAD_SIZE_PX = 188;
export const PAD_MARGIN_PX = 16;
export const PAD_RING_PX = 130;
export const PAD_KNOB_PX = 56;
export const KNOB_TRAVEL_PX = 50;
const MOVE_DEAD_PX = 14;
const AIM_DEAD_PX = 10;

/** The knob's offset: the finger's, no farther than 50 px from the centre. */
export function knobOffset(dx: number, dy: number): { x: number; y: number } {
  const d = Math.hypot(dx, dy);
  if (d <= KNOB_TRAVEL_PX) return { x: dx, y: dy };
  return { x: (dx / d) * KNOB_TRAVEL_PX, y: (dy / d) * KNOB_TRAVEL_PX };
}

export interface PadMove {
  /** The direction to face (radians), when the pad steers. */
  face: number | null;
  forward: boolean;
  backward: boolean;
  strafeLeft: boolean;
  strafeRight: boolean;
}

const still: PadMove = { face: null, forward: false, backward: false, strafeLeft: false, strafeRight: false };

/**
 * Beyond 14 px the move pad drives: alone, the vehicle faces the pad's direction and drives
 * forward; while the aim pad is held, the offset beyond ±14 px gives forward, backward and strafe.
 */
export function movePad(dx: number, dy: number, aimHeld: boolean): PadMove {
  if (!aimHeld) return Math.hypot(dx, dy) > MOVE_DEAD_PX ? { ...still, face: Math.atan2(dy, dx), forward: true } : still;
  return { face: null, forward: dy < -MOVE_DEAD_PX, backward: dy > MOVE_DEAD_PX, strafeLeft: dx < -MOVE_DEAD_PX, strafeRight: dx > MOVE_DEAD_PX };
}

/** Beyond 10 px the aim turns to the pad's direction and fire is held. */
export function aimPad(dx: number, dy: number): { aim: number | null; fire: boolean } {
  return Math.hypot(dx, dy) > AIM_DEAD_PX ? { aim: Math.atan2(dy, dx), fire: true } : { aim: null, fire: false };
}
