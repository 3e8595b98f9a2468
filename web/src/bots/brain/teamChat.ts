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
