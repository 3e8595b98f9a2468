// The load the IPC latency test renders while it measures: dots that bounce inside the canvas.

export interface Dot {
  x: number;
  y: number;
  vx: number;
  vy: number;
  radius: number;
  colour: number;
}

export const CANVAS_WIDTH = 480;
export const CANVAS_HEIGHT = 260;
export const DOT_COUNT = 120;

export function createDots(random: () => number = Math.random, count = DOT_COUNT): Dot[] {
  return Array.from({ length: count }, () => {
    const radius = 3 + random() * 4;
    return {
      x: radius + random() * (CANVAS_WIDTH - 2 * radius),
      y: radius + random() * (CANVAS_HEIGHT - 2 * radius),
      vx: (random() * 2 - 1) * 2,
      vy: (random() * 2 - 1) * 2,
      radius,
      colour: Math.floor(random() * 0xffffff),
    };
  });
}

/** Moves each dot one frame, reflecting it off the canvas edges. */
export function stepDots(dots: Dot[]): void {
  for (const d of dots) {
    d.x += d.vx;
    d.y += d.vy;
    if (d.x < d.radius || d.x > CANVAS_WIDTH - d.radius) {
      d.vx = -d.vx;
      d.x = Math.min(CANVAS_WIDTH - d.radius, Math.max(d.radius, d.x));
    }
    if (d.y < d.radius || d.y > CANVAS_HEIGHT - d.radius) {
      d.vy = -d.vy;
      d.y = Math.min(CANVAS_HEIGHT - d.radius, Math.max(d.radius, d.y));
    }
  }
}
