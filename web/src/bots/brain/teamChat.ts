// The signals bots exchange in team chat, and how a bot reads a team mate's line.
import type { RandomSource } from "../../game/random";

export const TEAM_CHAT_TYPE = 3;

export type TeamSignal = "acknowledged" | "summonPush" | "attacking" | "defending" | "enemySpotted" | "summon" | "underAttack";

export const TEAM_SIGNALS: Readonly<Record<TeamSignal, { bong: number; text: string }>> = {
  acknowledged: { bong: 22, text: "Acknowledged" },
  summonPush: { bong: 23, text: "Summon me to the push!" },
  attacking: { bong: 24, text: "Attacking" },
  defending: { bong: 25, text: "Defending" },
  enemySpotted: { bong: 26, text: "Enemy spotted" },
  summon: { bong: 27, text: "Requesting summon!" },
  underAttack: { bong: 28, text: "Under attack!" },
};

export interface TeamChatLine {
  type: typeof TEAM_CHAT_TYPE;
  text: string;
  bong: number;
}

export const teamChatLine = (signal: TeamSignal): TeamChatLine => ({ type: TEAM_CHAT_TYPE, ...TEAM_SIGNALS[signal] });

/** What a team mate's line asks of the bot: a summon, a summon to the push, or a call-out worth joining. */
export type TeamRequest = "summon" | "summonPush" | "callout";

const CALLOUT_BONGS = new Set([24, 25, 26, 28]);

export function teamRequestOf(text: string, bong: number | null): TeamRequest | null {
  const plain = text.trim();
  if (/^s+$/i.test(plain) || bong === 27) return "summon";
  if (/^x+$/i.test(plain) || bong === 23) return "summonPush";
  if (bong !== null && CALLOUT_BONGS.has(bong)) return "callout";
  return null;
}

const between = (random: RandomSource, lo: number, hi: number) => lo + random() * (hi - lo);

export const SUMMON_RETRY_MS = 15000;

/** When a summoner answers a request: 250 to 600 ms after it, retried up to 15 s past that time. */
export function planSummon(nowMs: number, random: RandomSource): { atMs: number; giveUpAtMs: number } {
  const atMs = nowMs + between(random, 250, 600);
  return { atMs, giveUpAtMs: atMs + SUMMON_RETRY_MS };
}

export interface CalloutContext {
  nowMs: number;
  distanceToMate: number;
  hasAttachWarpItem: boolean;
  carriesFlag: boolean;
  ghost: boolean;
  lastAttachMs: number | null;
}

const CALLOUT_MIN_DISTANCE_PX = 900;
const ATTACH_CHANCE = 0.45;
const ATTACH_COOLDOWN_MS = 25000;
const ATTACH_RETRY_MS = 4000;

/** Whether (and when) a call-out from a far team mate makes the bot warp to it; answered "Acknowledged". */
export function planCalloutWarp(c: CalloutContext, random: RandomSource): { atMs: number; giveUpAtMs: number; reply: TeamChatLine } | null {
  if (c.distanceToMate <= CALLOUT_MIN_DISTANCE_PX || !c.hasAttachWarpItem || c.carriesFlag || c.ghost) return null;
  if (c.lastAttachMs !== null && c.nowMs - c.lastAttachMs < ATTACH_COOLDOWN_MS) return null;
  if (random() >= ATTACH_CHANCE) return null;
  const atMs = c.nowMs + between(random, 500, 1400);
  return { atMs, giveUpAtMs: atMs + ATTACH_RETRY_MS, reply: teamChatLine("acknowledged") };
}

// ---- reactions the body runs for each team chat line ------------------------------------------

/** A warp-item use the bot promised in answer to a team mate. */
export interface PlannedWarp {
  kind: "summon" | "attach";
  itemId: number;
  targetPlayerId: number;
  atMs: number;
  giveUpAtMs: number;
}

export interface TeamChatReactions {
  planned: PlannedWarp[];
  lastAttachMs: number | null;
}

export const freshTeamChatReactions = (): TeamChatReactions => ({ planned: [], lastAttachMs: null });

export interface TeamMate {
  id: number;
  team: number;
  x: number;
  y: number;
  carriesFlag: boolean;
}

export interface TeamChatSituation {
  nowMs: number;
  selfId: number;
  teamId: number;
  x: number;
  y: number;
  /** The roster says so, or the bot holds a summon item. */
  summoner: boolean;
  summonItemId: number | null;
  attachWarpItemId: number | null;
  carriesFlag: boolean;
  ghost: boolean;
  mates: readonly TeamMate[];
}

export interface TeamChatHeard {
  senderId: number;
  chatType: number;
  text: string;
  bong: number | null;
}

/**
 * Reads a team mate's line: a summoner plans to summon the requester, and a far call-out may make
 * the bot plan to warp to the caller. Answers the line to send back, if any.
 */
export function reactToTeamChat(r: TeamChatReactions, line: TeamChatHeard, s: TeamChatSituation, random: RandomSource): TeamChatLine | null {
  if (line.chatType !== TEAM_CHAT_TYPE || line.senderId === s.selfId) return null;
  const mate = s.mates.find((m) => m.id === line.senderId && m.team === s.teamId);
  const request = teamRequestOf(line.text, line.bong);
  if (!mate || !request) return null;
  if (request === "callout") {
    if (s.attachWarpItemId === null) return null;
    const plan = planCalloutWarp(
      { nowMs: s.nowMs, distanceToMate: Math.hypot(mate.x - s.x, mate.y - s.y), hasAttachWarpItem: true, carriesFlag: s.carriesFlag, ghost: s.ghost, lastAttachMs: r.lastAttachMs },
      random,
    );
    if (!plan) return null;
    r.lastAttachMs = s.nowMs;
    r.planned.push({ kind: "attach", itemId: s.attachWarpItemId, targetPlayerId: mate.id, atMs: plan.atMs, giveUpAtMs: plan.giveUpAtMs });
    return plan.reply;
  }
  if (!s.summoner || s.summonItemId === null || mate.carriesFlag) return null;
  if (r.planned.some((p) => p.kind === "summon" && p.targetPlayerId === mate.id)) return null;
  const plan = planSummon(s.nowMs, random);
  r.planned.push({ kind: "summon", itemId: s.summonItemId, targetPlayerId: mate.id, ...plan });
  return null;
}

/** The planned warp due now (the body tries it and reports back); expired plans are dropped. */
export function dueTeamWarp(r: TeamChatReactions, nowMs: number): PlannedWarp | null {
  r.planned = r.planned.filter((p) => nowMs <= p.giveUpAtMs);
  return r.planned.find((p) => nowMs >= p.atMs) ?? null;
}

/** Why the server or the rules refused the use; the first ones pass with time, so the plan is kept. */
export type WarpRefusal = "charging" | "throttled" | "terrain" | "energy" | "other";

/** After a try: done or refused for good drops the plan; a passing refusal keeps it until its give-up time. */
export function teamWarpTried(r: TeamChatReactions, plan: PlannedWarp, refusal: WarpRefusal | null): void {
  const retry = refusal !== null && (plan.kind === "summon" ? refusal !== "other" : refusal === "charging");
  if (!retry) r.planned = r.planned.filter((p) => p !== plan);
}
