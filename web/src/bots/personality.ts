// The chaos preset's personalities: each seat draws an archetype by weight from a generator
// seeded with the seat, then every trait is jittered a little so no two bots play alike.
import { mulberry32 } from "../game/random";

export type StrafeArchetype = "rush" | "burst-window" | "long-poke" | "mid-orbit" | "feint" | "erratic";

export interface Traits {
  aggression: number;
  caution: number;
  teamplay: number;
  focus: number;
  patience: number;
}

export interface Archetype extends Traits {
  name: string;
  weight: number;
  strafeWeights: Partial<Record<StrafeArchetype, number>>;
  blurb: string;
}

export interface Personality extends Traits {
  name: string;
  strafeWeights: Partial<Record<StrafeArchetype, number>>;
  blurb: string;
}

export const ARCHETYPES: readonly Archetype[] = [
  { name: "squaddie", weight: 0.28, aggression: 0.55, caution: 0.35, teamplay: 0.95, focus: 0.4, patience: 0.35, strafeWeights: {}, blurb: "sticks with the pack, focus-fires the squad target, regroups" },
  {
    name: "brawler",
    weight: 0.2,
    aggression: 0.9,
    caution: 0.1,
    teamplay: 0.35,
    focus: 0.5,
    patience: 0.1,
    strafeWeights: { rush: 2, "burst-window": 1.4, "long-poke": 0.4 },
    blurb: "presses every fight, fights to the death, ignores the squad",
  },
  { name: "duelist", weight: 0.16, aggression: 0.65, caution: 0.3, teamplay: 0.2, focus: 0.9, patience: 0.4, strafeWeights: { "mid-orbit": 1.5, feint: 1.3 }, blurb: "locks one target and fights it at its weapon range" },
  {
    name: "lone-wolf",
    weight: 0.14,
    aggression: 0.55,
    caution: 0.55,
    teamplay: 0,
    focus: 0.6,
    patience: 0.7,
    strafeWeights: { "long-poke": 1.8, "mid-orbit": 1.2, rush: 0.5 },
    blurb: "hunts isolated/wounded enemies alone, breaks off when it turns, never regroups",
  },
  { name: "sentinel", weight: 0.12, aggression: 0.3, caution: 0.6, teamplay: 0.6, focus: 0.4, patience: 0.9, strafeWeights: { "long-poke": 2, rush: 0.3 }, blurb: "camps a warp exit and ambushes what comes through, plays safe" },
  { name: "wildcard", weight: 0.1, aggression: 0.5, caution: 0.2, teamplay: 0.5, focus: 0.15, patience: 0.2, strafeWeights: { erratic: 2.2, feint: 1.6 }, blurb: "switches targets freely, erratic movement, unpredictable" },
];

const PERSONALITY_OFFSET = 4242;
const JITTER = 0.12;
const TRAITS: readonly (keyof Traits)[] = ["aggression", "caution", "teamplay", "focus", "patience"];

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export function personalityForSeat(seat: number): Personality {
  const random = mulberry32(seat, PERSONALITY_OFFSET);
  const total = ARCHETYPES.reduce((sum, a) => sum + a.weight, 0);
  let pick = random() * total;
  let archetype = ARCHETYPES[ARCHETYPES.length - 1];
  for (const candidate of ARCHETYPES) {
    pick -= candidate.weight;
    if (pick < 0) {
      archetype = candidate;
      break;
    }
  }
  const traits = {} as Traits;
  for (const trait of TRAITS) traits[trait] = clamp01(archetype[trait] + (random() * 2 - 1) * JITTER);
  return { name: archetype.name, ...traits, strafeWeights: archetype.strafeWeights, blurb: archetype.blurb };
}

const short = (v: number) => v.toFixed(2).replace(/^0\./, ".");

export function personalitySummary(p: Personality): string {
  return `${p.name} aggr=${short(p.aggression)} caut=${short(p.caution)} team=${short(p.teamplay)} focus=${short(p.focus)} pat=${short(p.patience)}`;
}
