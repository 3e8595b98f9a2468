// Follows an A* path toward a moving goal: re-plans when the goal moves to another pixel, the path
// runs out or grows old (at most every 200 ms), passes waypoints as it nears them, steers for the
// farthest waypoint it can drive to in a straight line, and backs out when pinned.
import { NAV_TILE_PX, findGridPath, type NavGrid } from "../../game/gridPath";
import { clearWalk } from "./sightLines";

export const FOLLOWER_BUDGET = 70000;
const REPLAN_AGE_MS = 2500;
const REPLAN_MIN_MS = 200;
const LOOKAHEAD = 24;
const PINNED_MS = 1000;
const UNSTICK_MS = 400;
const CLOSEST_APPROACH_PX = 90;

export interface FollowerState {
  path: { x: number; y: number }[];
  reached: boolean;
  index: number;
  goalX: number;
  goalY: number;
  plannedAtMs: number;
  /** Where the bot was when it last moved 8 px, and when. */
  anchor: { x: number; y: number; ms: number };
  unstickUntilMs: number;
}

export const freshFollower = (): FollowerState => ({
  path: [],
  reached: false,
  index: 0,
  goalX: NaN,
  goalY: NaN,
  plannedAtMs: -Infinity,
  anchor: { x: NaN, y: NaN, ms: 0 },
  unstickUntilMs: 0,
});

export interface FollowerBot {
  x: number;
  y: number;
  vx: number;
  vy: number;
  radius: number;
}

export interface FollowStep {
  /** The point to head for now; null when there is nothing to follow. */
  steerTo: { x: number; y: number } | null;
  /** Back out while turning right: the bot is pinned. */
  unstick: boolean;
  /** The path ends short of the goal and the bot stands near that end. */
  closestApproach: boolean;
  debug: string;
}

const tile = (v: number) => Math.floor(v / NAV_TILE_PX);

export function followPath(s: FollowerState, grid: NavGrid, bot: FollowerBot, goal: { x: number; y: number }, nowMs: number): FollowStep {
  const speed = Math.hypot(bot.vx, bot.vy);
  if (Math.hypot(bot.x - s.anchor.x, bot.y - s.anchor.y) >= 8 || !(s.anchor.x === s.anchor.x)) s.anchor = { x: bot.x, y: bot.y, ms: nowMs };
  else if (speed < 6 && nowMs - s.anchor.ms >= PINNED_MS) {
    s.unstickUntilMs = nowMs + UNSTICK_MS;
    s.anchor = { x: bot.x, y: bot.y, ms: nowMs + UNSTICK_MS };
  }
  if (nowMs < s.unstickUntilMs) return { steerTo: null, unstick: true, closestApproach: false, debug: "unstick (pinned)" };

  const moved = Math.round(goal.x) !== Math.round(s.goalX) || Math.round(goal.y) !== Math.round(s.goalY);
  const stale = moved || s.index >= s.path.length || nowMs - s.plannedAtMs >= REPLAN_AGE_MS;
  if (stale && nowMs - s.plannedAtMs >= REPLAN_MIN_MS) {
    const found = findGridPath(grid, { tx: tile(bot.x), ty: tile(bot.y) }, { tx: tile(goal.x), ty: tile(goal.y) }, FOLLOWER_BUDGET);
    s.path = found?.points ?? [];
    s.reached = found?.reached ?? false;
    s.index = Math.min(1, s.path.length);
    s.goalX = goal.x;
    s.goalY = goal.y;
    s.plannedAtMs = nowMs;
  }
  if (s.path.length === 0) return { steerTo: null, unstick: false, closestApproach: false, debug: "boxed-in" };
  const passWithin = 20 + Math.min(speed * 0.18, 40);
  while (s.index < s.path.length - 1 && Math.hypot(s.path[s.index].x - bot.x, s.path[s.index].y - bot.y) <= passWithin) s.index++;
  let aim = Math.min(s.index, s.path.length - 1);
  for (let i = Math.min(s.path.length - 1, s.index + LOOKAHEAD); i > s.index; i--) {
    if (clearWalk(grid, bot.x, bot.y, s.path[i].x, s.path[i].y, bot.radius + 2)) {
      aim = i;
      break;
    }
  }
  const end = s.path[s.path.length - 1];
  const closestApproach = !s.reached && Math.hypot(end.x - bot.x, end.y - bot.y) <= CLOSEST_APPROACH_PX;
  const last = aim === s.path.length - 1 && s.reached;
  return { steerTo: last ? goal : s.path[aim], unstick: false, closestApproach, debug: `path ${s.index}/${s.path.length}` };
}
