// The chaos brain's arbitration: behaviours propose intents for channels, and each channel goes to
// the highest weight. The current owner gets a small edge, and a larger one while its commitment
// lasts, so a behaviour that started something is not knocked off by a near tie.

import type { Intent } from "../brainSeam";

export type Channel = "movement" | "aim" | "fire" | "use" | "chat";
export const CHANNELS: readonly Channel[] = ["movement", "aim", "fire", "use", "chat"];

/** The intent fields each channel carries. */
export const CHANNEL_FIELDS: Readonly<Record<Channel, readonly string[]>> = {
  movement: ["forward", "backward", "strafeLeft", "strafeRight", "rotateLeft", "rotateRight", "teleportTo", "wantsTransport"],
  aim: ["aimWorldX", "aimWorldY"],
  fire: ["fire", "fireWeaponId"],
  use: ["spawn", "buy", "usePortal", "usePortalAlso", "useWarpItem", "useItem", "pickupItem", "dropItem", "toggleUtility", "enterVehicle", "exitVehicle"],
  chat: ["chat"],
};

const SHORT_NAMES: Readonly<Record<Channel, string>> = { movement: "mv", aim: "aim", fire: "fire", use: "use", chat: "chat" };
const OWNER_BONUS = 0.05;
const COMMITTED_BONUS = 0.15;

export type IntentFields = Intent;

export interface Proposal {
  score: number;
  channels: readonly Channel[];
  /** Weight per channel; the score where absent. */
  weights?: Partial<Record<Channel, number>>;
  intent: IntentFields;
  commitMs?: number;
  commitKey?: string;
  debug?: string;
}

/** A behaviour's proposal; the list comes in the brain's behaviour order. */
export interface NamedProposal {
  behaviour: string;
  proposal: Proposal;
}

export interface ChannelOwner {
  behaviour: string | null;
  commitKey: string | null;
  commitUntilMs: number;
}

export type ArbiterChannels = Record<Channel, ChannelOwner>;

export function freshArbiterChannels(): ArbiterChannels {
  const owners = {} as ArbiterChannels;
  for (const channel of CHANNELS) owners[channel] = { behaviour: null, commitKey: null, commitUntilMs: 0 };
  return owners;
}

export interface Arbitration {
  intent: IntentFields;
  debug: string;
  winners: Partial<Record<Channel, { behaviour: string; weight: number }>>;
}

function weightOf(entry: NamedProposal, channel: Channel, owner: ChannelOwner, nowMs: number): number {
  const { proposal } = entry;
  let weight = proposal.weights?.[channel] ?? proposal.score;
  if (owner.behaviour === entry.behaviour) {
    const committed = proposal.commitKey !== undefined && proposal.commitKey === owner.commitKey && nowMs < owner.commitUntilMs;
    weight += committed ? COMMITTED_BONUS : OWNER_BONUS;
  }
  return weight;
}

function takeOwnership(owner: ChannelOwner, entry: NamedProposal, nowMs: number): void {
  const { proposal } = entry;
  const keepsCommitment = owner.behaviour === entry.behaviour && owner.commitKey === (proposal.commitKey ?? null) && nowMs < owner.commitUntilMs;
  owner.behaviour = entry.behaviour;
  if (keepsCommitment) return;
  const commits = proposal.commitKey !== undefined && (proposal.commitMs ?? 0) > 0;
  owner.commitKey = commits ? proposal.commitKey! : null;
  owner.commitUntilMs = commits ? nowMs + proposal.commitMs! : 0;
}

/** Gives each channel to its best proposal (updating `owners`) and assembles the intent. */
export function arbitrate(owners: ArbiterChannels, proposals: readonly NamedProposal[], nowMs: number): Arbitration {
  const intent: IntentFields = {};
  const winners: Arbitration["winners"] = {};
  const winningEntries: NamedProposal[] = [];
  for (const channel of CHANNELS) {
    let best: NamedProposal | null = null;
    let bestWeight = -Infinity;
    for (const entry of proposals) {
      if (!entry.proposal.channels.includes(channel)) continue;
      const weight = weightOf(entry, channel, owners[channel], nowMs);
      if (weight > bestWeight) {
        best = entry;
        bestWeight = weight;
      }
    }
    if (!best) continue;
    takeOwnership(owners[channel], best, nowMs);
    winners[channel] = { behaviour: best.behaviour, weight: bestWeight };
    if (!winningEntries.includes(best)) winningEntries.push(best);
    const from = best.proposal.intent as Record<string, unknown>;
    const into = intent as Record<string, unknown>;
    for (const field of CHANNEL_FIELDS[channel]) {
      if (from[field] !== undefined) into[field] = from[field];
    }
  }
  return { intent, debug: arbitrationDebug(winners, winningEntries), winners };
}

function arbitrationDebug(winners: Arbitration["winners"], entries: readonly NamedProposal[]): string {
  if (entries.length === 0) return "no proposals";
  const head = CHANNELS.filter((c) => winners[c])
    .map((c) => `${SHORT_NAMES[c]}=${winners[c]!.behaviour}(${winners[c]!.weight.toFixed(2)})`)
    .join(" ");
  const details = entries.map((e) => e.proposal.debug ?? "").filter((d) => d !== "");
  return details.length > 0 ? `${head} | ${details.join(" | ")}` : head;
}
