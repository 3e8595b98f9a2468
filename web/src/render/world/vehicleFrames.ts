// Which column of an animated vehicle sprite to draw, by the vehicle's mode.

export const VehicleMode = { Jetpack: 1, Hoverboard: 4, Man: 5 } as const;

export interface VehicleAnimState {
  timeMs: number; lean: number; counter: number; thrustOn: boolean; thrustStartMs: number; thrustStopMs: number;
  prevX: number; prevY: number; hasPrev: boolean;
}

export const newVehicleAnim = (): VehicleAnimState => ({
  timeMs: 0, lean: 0, counter: 0, thrustOn: false, thrustStartMs: -100000, thrustStopMs: -100000, prevX: 0, prevY: 0, hasPrev: false,
});

export interface VehicleAnimInput {
  mode: number; columns: number; animTime: number; dtMs: number;
  /** Heading in radians. */
  heading: number;
  /** Input velocity in 1/10000-pixel units (hoverboard lean). */
  inputVx?: number; inputVy?: number;
  x?: number; y?: number;
  thrust?: boolean;
}

const trunc = Math.trunc;

export function updateVehicleFrame(s: VehicleAnimState, i: VehicleAnimInput): number {
  const columns = Math.max(1, trunc(i.columns) || 1);
  const dt = Number.isFinite(i.dtMs) && i.dtMs > 0 ? i.dtMs : 0;
  s.timeMs += dt;
  let frame = 0;
  if (i.mode === VehicleMode.Hoverboard) {
    const vx = i.inputVx ?? 0, vy = i.inputVy ?? 0;
    let target = 0;
    if (vx !== 0 || vy !== 0) {
      const sp = trunc(Math.max(Math.abs(vx), Math.abs(vy)) / 10);
      const l = Math.min(999, trunc((sp * 999) / 1000));
      target = Math.max(-l, Math.min(l, trunc(Math.sin(i.heading - Math.atan2(vy, vx)) * 1000)));
    }
    const step = 25 * dt;
    s.lean = s.lean < target ? Math.min(target, s.lean + step) : Math.max(target, s.lean - step);
    const h = Math.floor(columns / 2);
    frame = h - trunc((s.lean * (h + 1)) / 1000);
  } else if (i.mode === VehicleMode.Man) {
    const x = i.x ?? 0, y = i.y ?? 0;
    if (s.hasPrev && i.animTime > 0) {
      const dx = trunc((x - s.prevX) * 10000);
      const dy = trunc(((y - s.prevY) * 10000 * 10) / 7);
      if (dx !== 0 || dy !== 0) {
        const P = columns * 1000;
        const distance = trunc(Math.sqrt(dx * dx + dy * dy));
        const sign = Math.cos(i.heading - Math.atan2(dy, dx)) >= 0 ? 1 : -1;
        s.counter += trunc((trunc(P / i.animTime) * sign * distance) / 10000);
        s.counter = ((s.counter % P) + P) % P;
      }
    }
    frame = trunc(s.counter / 1000);
    s.prevX = x;
    s.prevY = y;
    s.hasPrev = true;
  } else if (i.mode === VehicleMode.Jetpack) {
    const on = !!i.thrust;
    if (on !== s.thrustOn) {
      s.thrustOn = on;
      if (on) s.thrustStartMs = s.timeMs;
      else s.thrustStopMs = s.timeMs;
    }
    const t = trunc(s.timeMs / 10);
    frame = on
      ? trunc((columns * Math.min(Math.abs(t - trunc(s.thrustStartMs / 10)), 49)) / 50)
      : columns - trunc((columns * Math.min(Math.abs(t - trunc(s.thrustStopMs / 10)), 49)) / 50) - 1;
  } else if (columns > 1 && i.animTime > 0) {
    frame = trunc(((trunc(s.timeMs / 10) % i.animTime) * columns) / i.animTime);
  }
  return Math.max(0, Math.min(columns - 1, Number.isFinite(frame) ? frame : 0));
}
