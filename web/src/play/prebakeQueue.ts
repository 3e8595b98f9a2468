// The warm-up's pre-bake of team-coloured soldier textures: every (team colour set, soldier sprite)
// pair is queued on the warm-up's first frame and baked a few per frame, until the texture budget
// is 85 % used.

export const PREBAKE_PER_FRAME = 4;

export interface PrebakeQueue<T> {
  pending: T[];
  stopped: boolean;
}

export const createPrebakeQueue = <T>(pairs: readonly T[]): PrebakeQueue<T> => ({ pending: [...pairs], stopped: false });

/**
 * Bakes at most four pairs while `room()` says the byte budget allows; once it does not, the rest is
 * dropped with one log line. Returns how many were baked this frame.
 */
export function prebakeStep<T>(q: PrebakeQueue<T>, bake: (pair: T) => void, room: () => boolean, log: (line: string) => void): number {
  let baked = 0;
  while (!q.stopped && q.pending.length > 0 && baked < PREBAKE_PER_FRAME) {
    if (!room()) {
      q.stopped = true;
      q.pending.length = 0;
      log("[LOAD] Pre-bake stopped at byte budget");
      break;
    }
    bake(q.pending.shift()!);
    baked++;
  }
  return baked;
}
