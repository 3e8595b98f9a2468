// The objective part of a bot frame: flag pickups, carries and drops, then each team's roles and the
// orders they give, on maps with carriable flags.
import type { FlagState } from "../world/mapObjects";
import type { BotActor } from "./botTypes";
import { stepBotFlags, type FlagChange } from "./botFlags";
import { assignObjectiveOrder, createTeamObjectives, dealRoles, objectiveMode, roleOrder, type ObjectiveBase, type TeamObjectiveState } from "./objectives";

/** The map as the objectives see it. */
export interface BotObjectiveWorld {
  flags: FlagState[];
  /** The team number of a bot's side. */
  teamOf: (a: BotActor) => number;
  baseOf: (team: number) => ObjectiveBase;
}

export interface ObjectiveMemory {
  teams: Map<number, TeamObjectiveState>;
  flagChecks: Map<number, number>;
}

export const createObjectiveMemory = (): ObjectiveMemory => ({ teams: new Map(), flagChecks: new Map() });

export function stepObjectives(mem: ObjectiveMemory, world: BotObjectiveWorld, actors: readonly BotActor[], isBot: (a: BotActor) => boolean, now: number, giveOrders: boolean): FlagChange[] {
  if (!objectiveMode(world.flags)) return [];
  const bots = actors.flatMap((a, idx) => (isBot(a) ? [{ idx, x: a.body.x, y: a.body.y, alive: a.alive, team: world.teamOf(a), actor: a }] : []));
  const changes = stepBotFlags(world.flags, bots, now, mem.flagChecks);
  if (!giveOrders) return changes;
  const teams = new Set(bots.map((b) => b.team));
  for (const team of teams) {
    let state = mem.teams.get(team);
    if (!state) mem.teams.set(team, (state = createTeamObjectives(team)));
    const members = bots.filter((b) => b.team === team);
    const base = world.baseOf(team);
    if (!dealRoles(state, now, members, world.flags, base)) continue;
    for (const b of members) if (b.alive) assignObjectiveOrder(b.actor.orderQueue, roleOrder(state, b, world.flags, base, now));
  }
  return changes;
}

/** Whether the bot at `idx` carries a flag. */
export const carriesFlag = (world: BotObjectiveWorld | undefined, idx: number) => world?.flags.some((f) => f.isCarried && f.carriedByBotIdx === idx) ?? false;
