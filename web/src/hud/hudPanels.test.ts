import { describe, expect, it } from "vitest";
import { resizedRect, settledPosition, snap } from "./hudPanelFrame";
import { tickerLookOf } from "./hudPanelRules";
import { hoverCardLine, offlineSections, onlineSections, playerLabel } from "./playerListGroups";

describe("HUD panel frame geometry", () => {
  const limits = { minW: 160, minH: 120, maxW: 400, maxH: 500 };
  const start = { x: 100, y: 100, w: 240, h: 300 };

  it.each([
    ["the right edge grows the width, snapped", "e", 37, 0, { x: 100, y: 100, w: 280, h: 300 }],
    ["the left edge keeps the right edge where it was", "w", 40, 0, { x: 140, y: 100, w: 200, h: 300 }],
    ["a corner stops at the minimum size", "nw", 500, 500, { x: 180, y: 280, w: 160, h: 120 }],
    ["and at the maximum", "se", 900, 900, { x: 100, y: 100, w: 400, h: 500 }],
  ])("%s", (_, edges, dx, dy, rect) => expect(resizedRect(start, edges, dx, dy, limits)).toEqual(rect));

  it("settles a moved frame on the grid and on screen", () => {
    expect(snap(13)).toBe(16);
    expect(settledPosition({ x: 13, y: 3, w: 240, h: 300 }, { width: 800, height: 600 })).toEqual({ x: 16, y: 0, w: 240, h: 300 });
    expect(settledPosition({ x: -50, y: 900, w: 240, h: 300 }, { width: 800, height: 600 })).toEqual({ x: 0, y: 576, w: 240, h: 300 });
    expect(settledPosition({ x: 2000, y: 10, w: 240, h: 300 }, { width: 800, height: 600 }).x).toBe(760);
  });
});

describe("player list sections", () => {
  it("titles the offline sides by the zone's team names, else the defaults", () => {
    const players = [{ key: "a", name: "Me", side: "player" as const }, { key: "b", name: "Bot", side: "enemy" as const }, { key: "c", name: "Pal", side: "player" as const }];
    expect(offlineSections(players, []).map((s) => [s.title, s.players.map((p) => p.name)])).toEqual([["Titan Militia", ["Me", "Pal"]], ["Collective Evil", ["Bot"]]]);
    expect(offlineSections(players, ["Red", "Blue", "Green"]).map((s) => s.title)).toEqual(["Red", "Blue"]);
  });

  it("puts the own team first, names unnamed teams by id, and spectators last", () => {
    const p = (name: string, teamId: number, teamName: string) => ({ key: name, name, teamId, teamName });
    const sections = onlineSections([p("s", 9, "spec"), p("a", 3, ""), p("b", 1, "Blue"), p("c", 2, "Red"), p("d", 1, "Blue"), p("e", 8, "Spectator")], 2);
    expect(sections.map((s) => [s.title, s.players.map((x) => x.name)])).toEqual([["Red", ["c"]], ["Blue", ["b", "d"]], ["Team3", ["a"]], ["spec", ["s", "e"]]]);
  });

  it("words a row and its hover card", () => {
    expect(playerLabel({ name: "Ann", bounty: 12 })).toBe("Ann (12)");
    expect(playerLabel({ name: "Ann", bounty: 0 })).toBe("Ann");
    expect(hoverCardLine(99.6, 40, true)).toBe("hp 100 en 40 GHOST");
  });
});

describe("ticker look", () => {
  it("reads the font size and opacity from the overlays, with the defaults", () => {
    expect(tickerLookOf({})).toEqual({ points: 9, opacity: 0.82 });
    expect(tickerLookOf({ fontSizeTicker: "giant", tickerAlpha: 3 })).toEqual({ points: 16, opacity: 1 });
  });
});
