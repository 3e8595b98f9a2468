// @vitest-environment node
import { expect, it } from "vitest";
import { SIDE_AMBER, SIDE_CYAN, SIDE_GREEN, SIDE_RED } from "../lib/teamSides";
import { createSpectatorColours } from "./spectatorColours";

it("recomputes every 500 ms or at once on a scheme change, keeping the green side between runs", () => {
  const c = createSpectatorColours();
  const input = { scheme: "auto", published: null, zoneTeams: [], playerTeams: [{ id: 2, name: "Gold" }, { id: 5, name: "Blue" }] };
  expect(c.update(0, input)).toEqual(new Map([[2, SIDE_GREEN], [5, SIDE_RED]]));
  const more = { ...input, playerTeams: [{ id: 5, name: "Blue" }, { id: 5, name: "Blue" }, { id: 2, name: "Gold" }] };
  expect(c.update(499, { ...more, published: [{ id: 7, name: "x" }, { id: 8, name: "y" }] }).get(2)).toBe(SIDE_GREEN);
  expect(c.update(500, more).get(2)).toBe(SIDE_GREEN);
  expect(c.sides()).toEqual({ green: 2, red: 5, named: false });
  expect(c.update(501, { ...more, scheme: "contrast" })).toEqual(new Map([[2, SIDE_CYAN], [5, SIDE_AMBER]]));
});
