// Orbit mode: stationary dummies circle the player at the distance they stood at when it began.

export interface Orbiter { x: number; y: number; angle: number; radius: number }

export const MIN_ORBIT_PX = 48;

/** Starts an orbit from a dummy's place around (cx, cy). */
export function startOrbit(x: number, y: number, cx: number, cy: number): Orbiter {
  return { x, y, angle: Math.atan2(y - cy, x - cx), radius: Math.max(MIN_ORBIT_PX, Math.hypot(x - cx, y - cy)) };
}

/** Advances an orbit by dt at `speed` radians a second around the (moving) centre. */
export function stepOrbit(o: Orbiter, cx: number, cy: number, dtMs: number, speed: number): Orbiter {
  const angle = o.angle + (Number.isFinite(speed) ? speed : 0) * (Math.max(0, Math.min(100, dtMs)) / 1000);
  return { angle, radius: o.radius, x: cx + Math.cos(angle) * o.radius, y: cy + Math.sin(angle) * o.radius };
}
