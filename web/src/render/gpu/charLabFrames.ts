// The character lab's animations: the column a frame counter shows, and the frame index of a
// direction. Death plays its 8 frames once and holds the last for 6 more frame times.

export type CharLabAnimation = "walk" | "standing" | "death";

export const CHAR_LAB_FRAMES: Record<CharLabAnimation, number> = { walk: 12, standing: 4, death: 8 };
const DEATH_HOLD = 6;
export const CHAR_LAB_DIRECTIONS = 64;

export function charLabColumn(animation: CharLabAnimation, counter: number): number {
  const frames = CHAR_LAB_FRAMES[animation];
  const n = Math.max(0, Math.floor(counter));
  if (animation !== "death") return n % frames;
  return Math.min(frames - 1, n % (frames + DEATH_HOLD));
}

export function charLabFrame(animation: CharLabAnimation, direction: number, counter: number, columns = CHAR_LAB_FRAMES[animation]): number {
  const dir = ((Math.floor(direction) % CHAR_LAB_DIRECTIONS) + CHAR_LAB_DIRECTIONS) % CHAR_LAB_DIRECTIONS;
  return dir * columns + (charLabColumn(animation, counter) % columns);
}

/** Spin moves the direction one step every 1.5 frame times. */
export const charLabSpinDirection = (start: number, elapsedMs: number, frameMs: number) =>
  (start + Math.floor(elapsedMs / (1.5 * frameMs))) % CHAR_LAB_DIRECTIONS;
