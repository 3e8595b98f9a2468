import { describe, expect, it } from "vitest";
import { freshPatrol, patrolStep, type PatrolInput, type PatrolNode } from "./patrol";

// A square round: 1 → 2 → 3 → (dead end).
const round: PatrolNode[] = [
  { id: 1, x: 0, y: 0, next: 2 },
  { id: 2, x: 1000, y: 0, next: 3 },
  { id: 3, x: 1000, y: 1000, next: null },
];

const input = (fields: Partial<PatrolInput>): PatrolInput => ({
  nowMs: 0, dtMs: 16, x: 500, y: 0, facing: 0, points: round, caution: 0.5, aggressiveness: 50, wallNear: false, remembered: null, seen: null, random: () => 0,
  ...fields,
});

describe("patrol round", () => {
  it("travels node to node, scans at a dead end, then walks back along its history", () => {
    const s = { ...freshPatrol(), nodeId: 2 };
    expect(patrolStep(s, input({}))).toMatchObject({ goal: { x: 1000, y: 0 }, power: 1, debug: "patrol: traveling" });
    expect(patrolStep(s, input({ x: 950 })).goal).toEqual(round[2]);
    expect(patrolStep(s, input({ x: 1000, y: 950, nowMs: 100 }))).toMatchObject({ goal: null, debug: "patrol: dead end — scanning" });
    expect(s.scanUntilMs).toBe(700);
    const scanning = patrolStep(s, input({ x: 1000, y: 950, nowMs: 116 }));
    expect(scanning.faceAngle).toBeCloseTo(0.024, 9);
    expect(scanning.brake).toBeCloseTo(Math.pow(0.8, 16 / 16.7), 9);
    expect(patrolStep(s, input({ x: 1000, y: 950, nowMs: 700 })).goal).toEqual(round[1]);
    expect(s.nodeId).toBe(2);
    expect(s.mode).toBe("traveling");
  });

  it("slows near a remembered enemy by its caution, and pauses before a sharp corner by walls", () => {
    const s = { ...freshPatrol(), nodeId: 2 };
    expect(patrolStep(s, input({ remembered: { x: 500, y: 200 }, caution: 1, aggressiveness: 0, nowMs: 0 })).power).toBeCloseTo(1 - 0.5 * 0.4, 9);
    const corner = { ...freshPatrol(), nodeId: 2 };
    expect(patrolStep(corner, input({ x: 850, wallNear: true, caution: 0.4 }))).toMatchObject({ power: 0, brake: 0.7, debug: "patrol: corner pause" });
    expect(patrolStep(corner, input({ x: 850, wallNear: true, caution: 0.4, nowMs: 159 })).debug).toBe("patrol: corner pause");
    expect(patrolStep(corner, input({ x: 850, wallNear: true, caution: 0.4, nowMs: 160 })).power).toBeCloseTo(0.5 + 0.6 * 0.3, 9);
  });

  it("chases a remembered enemy once alert for 400 − 3 × aggressiveness ms, and gives up with a cool-down", () => {
    const s = { ...freshPatrol(), nodeId: 2 };
    const near = { x: 900, y: 0 };
    expect(patrolStep(s, input({ remembered: near, aggressiveness: 100, nowMs: 0 })).debug).toBe("patrol: traveling");
    expect(patrolStep(s, input({ remembered: near, aggressiveness: 100, nowMs: 99 })).debug).toBe("patrol: traveling");
    expect(patrolStep(s, input({ remembered: near, aggressiveness: 100, nowMs: 100 }))).toMatchObject({ goal: near, debug: "patrol: engaging" });
    // Beyond 1200 px it goes back to its round and ignores alerts for 3 s.
    expect(patrolStep(s, input({ remembered: { x: 2000, y: 0 }, nowMs: 200 })).debug).toBe("patrol: traveling");
    expect(s.cooldownUntilMs).toBe(3200);
    expect(patrolStep(s, input({ remembered: near, nowMs: 3000 })).debug).toBe("patrol: traveling");
  });
});
