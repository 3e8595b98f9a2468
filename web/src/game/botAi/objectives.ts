// Capture the flag for the offline bots: the map's mode, each team's roles (re-dealt every second)
// and the objective order each role gives its bot.
import { addOrder, makeOrder, OBJECTIVE_PRIORITY, type BotOrder } from "./orders";

export type ObjectiveMode = "ctf" | "ffa";
export type ObjectiveRole = "flagger" | "flag_carrier" | "base_runner" | "defender" | "support" | "idle";

export const ROLE_EVAL_MS = 1000;
const CAPTURE_MS = 30000;
const SWITCH_MS = 15000;
const DELIVER_MS = 60000;
const GUARD_MS = 20000;
const ESCORT_MS = 10000;
const DEFENDER_SHARE = 0.2;

/** A team's objective state: who plays which role, who carries a flag, when the roles were dealt. */
export interface TeamObjectiveState {
  teamFreq: number;
  roles: Map<number, ObjectiveRole>;
  /** The bot carrying a flag, -1 none. */
  flagCarrierIdx: number;
  lastEvalTime: number;
}

export const createTeamObjectives = (teamFreq: number): TeamObjectiveState => ({ teamFreq, roles: new Map(), flagCarrierIdx: -1, lastEvalTime: -Infinity });

/** What the roles read of a map flag. */
export interface ObjectiveFlag {
  id: number;
  x: number;
  y: number;
  homeX: number;
  homeY: number;
  ownerTeam: number;
  isCarried: boolean;
  /** -1 the local player, -2 a remote player, else a bot index. */
  carriedByBotIdx: number;
  carriable: boolean;
}

/** A team's base: where its carriers deliver, and the switch whose closed door bars the way. */
export interface ObjectiveBase {
  x: number;
  y: number;
  /** The base's switch, when one of its doors is closed; null otherwise. */
  closedSwitch: { id: number; x: number; y: number } | null;
}

export interface TeamBot {
  idx: number;
  x: number;
  y: number;
  alive: boolean;
}

/** "ctf" with two or more carriable flags, "ffa" with one; null when the map has no carriable flag. */
export function objectiveMode(flags: readonly ObjectiveFlag[]): ObjectiveMode | null {
  const carriable = flags.filter((f) => f.carriable).length;
  return carriable === 0 ? null : carriable >= 2 ? "ctf" : "ffa";
}

const dist = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);
const ownFlag = (f: ObjectiveFlag, team: number) => f.carriable && f.ownerTeam === team;
const enemyFlag = (f: ObjectiveFlag, team: number) => f.carriable && f.ownerTeam !== team;
const atHome = (f: ObjectiveFlag) => !f.isCarried && f.x === f.homeX && f.y === f.homeY;

/** Enemy flags nobody carries, nearest to the point first. */
export const freeEnemyFlags = (flags: readonly ObjectiveFlag[], team: number, from: { x: number; y: number }) =>
  flags.filter((f) => enemyFlag(f, team) && !f.isCarried).sort((a, b) => dist(a, from) - dist(b, from));

/**
 * Deals the team's roles when a second has passed since the last deal (true when it did). A bot that
 * carries a flag is the carrier; with a carrier the bot nearest the base runs the base, one defender
 * guards each own flag and the rest support; without one, 2 base runners with 8 or more bots (1 with
 * 4 or more), defenders for up to a fifth of the team and the flags at home, the rest go for flags.
 * With no enemy flag in play every bot goes for flags. Dead bots idle.
 */
export function dealRoles(state: TeamObjectiveState, now: number, bots: readonly TeamBot[], flags: readonly ObjectiveFlag[], base: ObjectiveBase): boolean {
  if (now - state.lastEvalTime < ROLE_EVAL_MS) return false;
  state.lastEvalTime = now;
  state.roles.clear();
  const team = state.teamFreq;
  const living = bots.filter((b) => b.alive);
  for (const b of bots) if (!b.alive) state.roles.set(b.idx, "idle");
  const carrier = living.find((b) => flags.some((f) => f.isCarried && f.carriedByBotIdx === b.idx));
  state.flagCarrierIdx = carrier?.idx ?? -1;
  if (!flags.some((f) => enemyFlag(f, team))) {
    for (const b of living) state.roles.set(b.idx, "flagger");
    return true;
  }
  let rest = living.filter((b) => b !== carrier).sort((a, b) => dist(a, base) - dist(b, base));
  const take = (role: ObjectiveRole, count: number) => {
    for (const b of rest.slice(0, Math.max(0, count))) state.roles.set(b.idx, role);
    rest = rest.slice(Math.max(0, count));
  };
  const guardFlags = (role: ObjectiveRole, own: ObjectiveFlag[]) => {
    for (const f of own) {
      if (!rest.length) return;
      const nearest = rest.reduce((best, b) => (dist(b, f) < dist(best, f) ? b : best));
      state.roles.set(nearest.idx, role);
      rest = rest.filter((b) => b !== nearest);
    }
  };
  if (carrier) {
    state.roles.set(carrier.idx, "flag_carrier");
    take("base_runner", 1);
    guardFlags("defender", flags.filter((f) => ownFlag(f, team)));
    take("support", rest.length);
    return true;
  }
  const n = living.length;
  take("base_runner", n >= 8 ? 2 : n >= 4 ? 1 : 0);
  const home = flags.filter((f) => ownFlag(f, team) && atHome(f));
  guardFlags("defender", home.slice(0, Math.floor(n * DEFENDER_SHARE)));
  take("flagger", rest.length);
  return true;
}

/** The objective order of a bot's role (priority 45), or null when the role has nothing to do. */
export function roleOrder(state: TeamObjectiveState, bot: TeamBot, flags: readonly ObjectiveFlag[], base: ObjectiveBase, now: number): BotOrder | null {
  const team = state.teamFreq;
  const order = (type: BotOrder["type"], ms: number, over: Partial<BotOrder>) => makeOrder(type, OBJECTIVE_PRIORITY, now, { expiresAt: now + ms, ...over });
  const toSwitch = (ms: number) => base.closedSwitch && order("interact_switch", ms, { targetX: base.closedSwitch.x, targetY: base.closedSwitch.y, targetIdx: base.closedSwitch.id });
  switch (state.roles.get(bot.idx)) {
    case "flagger": {
      const free = freeEnemyFlags(flags, team, bot);
      if (!free.length) return null;
      const f = free[bot.idx % free.length];
      return order("capture_flag", CAPTURE_MS, { targetX: f.x, targetY: f.y, targetIdx: f.id });
    }
    case "flag_carrier":
      return toSwitch(SWITCH_MS) || order("deliver_flag", DELIVER_MS, { targetX: base.x, targetY: base.y });
    case "base_runner":
      return toSwitch(GUARD_MS) || order("defend_position", GUARD_MS, { targetX: base.x, targetY: base.y });
    case "defender": {
      const own = flags.filter((f) => ownFlag(f, team)).sort((a, b) => dist(a, bot) - dist(b, bot))[0];
      return own ? order("defend_position", GUARD_MS, { targetX: own.homeX, targetY: own.homeY }) : null;
    }
    case "support": {
      let lead = state.flagCarrierIdx;
      if (lead < 0) for (const [idx, role] of state.roles) if (role === "flagger" && idx !== bot.idx) { lead = idx; break; }
      return lead >= 0 ? order("escort", ESCORT_MS, { targetIdx: lead }) : null;
    }
    default:
      return null;
  }
}

/** A new objective order replaces the bot's earlier objective orders, so a changed role takes over at once. */
export function assignObjectiveOrder(queue: BotOrder[], order: BotOrder | null): void {
  for (let i = queue.length - 1; i >= 0; i--) if (queue[i].priority === OBJECTIVE_PRIORITY && !queue[i].completed) queue.splice(i, 1);
  if (order) addOrder(queue, order);
}
