import { describe, expect, it } from "vitest";
import { ARCHETYPES, personalityForSeat, personalitySummary } from "./personality";

describe("seat personalities", () => {
  it("draws the same archetypes and traits for seats 0 to 11 on every run", () => {
    expect(Array.from({ length: 12 }, (_, seat) => personalitySummary(personalityForSeat(seat)))).toEqual([
      "squaddie aggr=.49 caut=.26 team=1.00 focus=.35 pat=.44",
      "squaddie aggr=.66 caut=.31 team=1.00 focus=.37 pat=.31",
      "squaddie aggr=.64 caut=.44 team=1.00 focus=.51 pat=.29",
      "squaddie aggr=.60 caut=.43 team=.94 focus=.48 pat=.29",
      "squaddie aggr=.65 caut=.44 team=1.00 focus=.35 pat=.38",
      "brawler aggr=.93 caut=.00 team=.47 focus=.46 pat=.12",
      "brawler aggr=.93 caut=.16 team=.33 focus=.40 pat=.14",
      "brawler aggr=.80 caut=.03 team=.25 focus=.47 pat=.21",
      "squaddie aggr=.50 caut=.30 team=1.00 focus=.32 pat=.35",
      "sentinel aggr=.29 caut=.53 team=.50 focus=.45 pat=.99",
      "lone-wolf aggr=.64 caut=.65 team=.04 focus=.62 pat=.64",
      "brawler aggr=.88 caut=.21 team=.24 focus=.54 pat=.06",
    ]);
  });

  it("keeps every trait within 0.12 of its archetype and inside 0..1, and reaches every archetype", () => {
    const seen = new Set<string>();
    for (let seat = 0; seat < 400; seat++) {
      const p = personalityForSeat(seat);
      const archetype = ARCHETYPES.find((a) => a.name === p.name)!;
      seen.add(p.name);
      for (const trait of ["aggression", "caution", "teamplay", "focus", "patience"] as const) {
        expect(p[trait]).toBeGreaterThanOrEqual(Math.max(0, archetype[trait] - 0.12));
        expect(p[trait]).toBeLessThanOrEqual(Math.min(1, archetype[trait] + 0.12));
      }
    }
    expect([...seen].sort()).toEqual(ARCHETYPES.map((a) => a.name).sort());
  });
});
