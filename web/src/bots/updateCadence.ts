// When a bot sends its vehicle update and what it puts in it: at once on a shot or a change of
// health, soon after a change of course or a jolt in velocity, often while moving fast, rarely
// while idle, and never closer together than the bot's level of detail allows.

export interface SentUpdate {
  atMs: number;
  health: number;
  moveDirection: string;
  /** Velocity as sent (internal velocity / 10). */
  vx: number;
  vy: number;
}

export interface UpdateMoment {
  nowMs: number;
  firing: boolean;
  health: number;
  moveDirection: string;
  vx: number;
  vy: number;
  /** 1, 2 or 8. */
  lod: number;
  ghost: boolean;
}

const COURSE_CHANGE_MS = 40;
const FAST_MS = 45;
const IDLE_MS = 250;
const JOLT = 220;
const FAST = 60;

function lodFloorMs(lod: number, ghost: boolean): number {
  if (ghost) return 0;
  if (lod >= 8) return 500;
  if (lod >= 2) return 100;
  return 0;
}

/** The gap after the last update at which this moment's update is due. */
export function updateGapMs(last: SentUpdate | null, now: UpdateMoment): number {
  if (last === null || now.firing) return 0;
  const floor = lodFloorMs(now.lod, now.ghost);
  let gap: number;
  if (now.health !== last.health) gap = 0;
  else if (now.moveDirection !== last.moveDirection || Math.abs(now.vx - last.vx) > JOLT || Math.abs(now.vy - last.vy) > JOLT) gap = COURSE_CHANGE_MS;
  else if (Math.abs(now.vx) > FAST || Math.abs(now.vy) > FAST) gap = FAST_MS;
  else gap = IDLE_MS;
  return Math.max(gap, floor);
}

export const updateDue = (last: SentUpdate | null, now: UpdateMoment) => last === null || now.nowMs - last.atMs >= updateGapMs(last, now);

/** The velocity component as sent: internal / 10, clamped to ± max(3000, top speed), ± 32000 under recoil. */
export function sentVelocity(internal: number, topSpeed: number, recoil: boolean): number {
  const limit = recoil ? 32000 : Math.max(3000, topSpeed);
  return Math.max(-limit, Math.min(limit, Math.trunc(internal / 10)));
}

const CAMPING_MS = 90000;

export interface PositionKeeper {
  x: number;
  y: number;
  sinceMs: number;
  nudge: number;
}

export const createPositionKeeper = (): PositionKeeper => ({ x: -1, y: -1, sinceMs: 0, nudge: 0 });

/** The position to send: clamped at 0; one that has not changed for 90 s while spawned alternates by one unit on x. */
export function sentPosition(keeper: PositionKeeper, x: number, y: number, nowMs: number, spawned: boolean): { x: number; y: number } {
  const px = Math.max(0, Math.trunc(x));
  const py = Math.max(0, Math.trunc(y));
  if (px !== keeper.x || py !== keeper.y) {
    keeper.x = px;
    keeper.y = py;
    keeper.sinceMs = nowMs;
    keeper.nudge = 0;
    return { x: px, y: py };
  }
  if (spawned && nowMs - keeper.sinceMs >= CAMPING_MS) keeper.nudge = keeper.nudge === 0 ? 1 : 0;
  return { x: px + keeper.nudge, y: py };
}
