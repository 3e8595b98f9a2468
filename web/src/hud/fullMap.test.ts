import { describe, expect, it } from "vitest";
import { nextTeamJump, teamCentres, viewCentredOn } from "./fullMap";

describe("team jump", () => {
  const actors = [
    { x: 100, y: 100, teamId: 1, alive: true },
    { x: 300, y: 100, teamId: 1, alive: true },
    { x: 0, y: 0, teamId: 1, alive: false },
    { x: 50, y: 60, teamId: 0, alive: true },
  ];

  it("centres each team's living actors and cycles through them", () => {
    const centres = teamCentres(actors);
    expect(centres).toEqual([{ teamId: 0, x: 50, y: 60 }, { teamId: 1, x: 200, y: 100 }]);
    expect(nextTeamJump(centres, null)?.teamId).toBe(0);
    expect(nextTeamJump(centres, 0)?.teamId).toBe(1);
    expect(nextTeamJump(centres, 1)?.teamId).toBe(0);
    expect(nextTeamJump(centres, 7)?.teamId).toBe(0);
    expect(nextTeamJump([], null)).toBeNull();
  });

  it("zooms to at least 4 with the team's centre in the middle", () => {
    const frame = { width: 400, height: 200 };
    const tiles = { width: 100, height: 50 };
    expect(viewCentredOn({ x: 800, y: 400 }, 1, frame, tiles)).toEqual({ zoom: 4, x: -600, y: -300 });
    expect(viewCentredOn({ x: 800, y: 400 }, 6, frame, tiles).zoom).toBe(6);
  });
});
