// Duel strafing of the target-directed brain: a strafe pattern drawn every 3 to 7 s sets the
// preferred distance and how the bot flips sides, fakes flips, pauses and jinks in or out; a wall
// on the strafe side flips it.
import type { RandomSource } from "../../game/random";

export interface DuelPattern {
  name: string;
  holdMinMs: number;
  holdMaxMs: number;
  rangeFactor: number;
  pause: number;
  fake: number;
}

export const DUEL_PATTERNS: readonly DuelPattern[] = [
  { name: "brawl", holdMinMs: 160, holdMaxMs: 430, rangeFactor: 0.6, pause: 0.05, fake: 0.3 },
  { name: "pressure", holdMinMs: 280, holdMaxMs: 680, rangeFactor: 0.78, pause: 0.03, fake: 0.14 },
  { name: "tight", holdMinMs: 180, holdMaxMs: 500, rangeFactor: 0.92, pause: 0.05, fake: 0.22 },
  { name: "feint", holdMinMs: 150, holdMaxMs: 440, rangeFactor: 1, pause: 0.12, fake: 0.55 },
  { name: "erratic", holdMinMs: 200, holdMaxMs: 760, rangeFactor: 1.1, pause: 0.08, fake: 0.45 },
  { name: "sweep", holdMinMs: 800, holdMaxMs: 1700, rangeFactor: 1.28, pause: 0.04, fake: 0.12 },
  { name: "lull", holdMinMs: 650, holdMaxMs: 1500, rangeFactor: 1.45, pause: 0.16, fake: 0.2 },
  { name: "berth", holdMinMs: 520, holdMaxMs: 1150, rangeFactor: 1.7, pause: 0.03, fake: 0.08 },
  { name: "kite", holdMinMs: 560, holdMaxMs: 1300, rangeFactor: 2, pause: 0.05, fake: 0.12 },
];

export const DUEL_RANGE_HOLD_PX = 30;
const JINK_CHANCE = 0.3;

const between = (random: RandomSource, lo: number, hi: number) => lo + random() * (hi - lo);

export interface DuelStrafe {
  pattern: DuelPattern;
  /** Range jitter of this pattern, 0.82..1.22. */
  jitter: number;
  nextPatternMs: number;
  side: 1 | -1;
  holdUntilMs: number;
  /** A fake flip turns back at this time (0 = none). */
  fakeUntilMs: number;
  pauseUntilMs: number;
  /** -1 in, 1 out, 0 none, for the current hold. */
  jink: -1 | 0 | 1;
}

function drawPattern(s: DuelStrafe, now: number, random: RandomSource): void {
  s.pattern = DUEL_PATTERNS[Math.min(DUEL_PATTERNS.length - 1, Math.floor(random() * DUEL_PATTERNS.length))];
  s.jitter = between(random, 0.82, 1.22);
  s.nextPatternMs = now + between(random, 3000, 7000);
}

export function freshDuelStrafe(now: number, random: RandomSource): DuelStrafe {
  const s: DuelStrafe = { pattern: DUEL_PATTERNS[0], jitter: 1, nextPatternMs: 0, side: random() < 0.5 ? 1 : -1, holdUntilMs: 0, fakeUntilMs: 0, pauseUntilMs: 0, jink: 0 };
  drawPattern(s, now, random);
  s.holdUntilMs = now + between(random, s.pattern.holdMinMs, s.pattern.holdMaxMs);
  return s;
}

/** The preferred duel distance: the base range stretched by the pattern (less so for long ranges), times the jitter. */
export function duelDistance(baseRange: number, pattern: DuelPattern, jitter: number): number {
  return baseRange * (1 + (pattern.rangeFactor - 1) * Math.min(1, 180 / Math.max(80, baseRange))) * jitter;
}

export interface DuelStrafeStep {
  /** Strafe side; 0 while pausing. */
  side: 1 | -1 | 0;
  jink: -1 | 0 | 1;
}

const flip = (side: 1 | -1): 1 | -1 => (side === 1 ? -1 : 1);

/** One decision of the strafe: a new pattern when due, the side for now, a wall on it flipping it. */
export function stepDuelStrafe(s: DuelStrafe, now: number, random: RandomSource, wallOnSide: (side: 1 | -1) => boolean): DuelStrafeStep {
  if (now >= s.nextPatternMs) drawPattern(s, now, random);
  if (s.fakeUntilMs > 0 && now >= s.fakeUntilMs) {
    s.side = flip(s.side);
    s.fakeUntilMs = 0;
  }
  if (now >= s.holdUntilMs) {
    s.side = flip(s.side);
    s.holdUntilMs = now + between(random, s.pattern.holdMinMs, s.pattern.holdMaxMs);
    if (random() < s.pattern.fake) s.fakeUntilMs = now + between(random, 90, 240);
    if (random() < s.pattern.pause) s.pauseUntilMs = now + between(random, 140, 370);
    s.jink = random() < JINK_CHANCE ? (random() < 0.5 ? -1 : 1) : 0;
  }
  if (wallOnSide(s.side)) {
    s.side = flip(s.side);
    s.fakeUntilMs = 0;
  }
  return { side: now < s.pauseUntilMs ? 0 : s.side, jink: s.jink };
}
