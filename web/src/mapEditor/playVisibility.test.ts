import { describe, expect, it } from "vitest";
import { awarenessOpacity, objectSeen, segmentCrossesRect, translucencyFactor } from "./playVisibility";

const vehicle = { x: 0, y: 0, radius: 100, sortY: 58.5 };
const tree = { x: 0, y: 100, width: 200, height: 400, dynamicSorted: true };

describe("play-mode translucency", () => {
  it.each([
    ["directly in front of the vehicle", tree, 0.1 + 0.9 * 0.1],
    ["400 units aside", { ...tree, x: 400 }, 0.1 + 0.9 * (1 - 0.9 * 0.5)],
    ["not on the dynamic-sorted layer", { ...tree, dynamicSorted: false }, null],
    ["behind the vehicle", { ...tree, y: -600, height: 100 }, null],
    ["beyond R + 200", { ...tree, x: 1001 }, null],
    ["below the vehicle's span", { ...tree, y: 400, height: 200 }, null],
  ])("%s", (_name, object, factor) => {
    const got = translucencyFactor(object, vehicle);
    if (factor === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(factor);
  });
});

describe("combat awareness", () => {
  it.each([
    [true, 5000, 0.6],
    [false, 1999, 0.6],
    [false, 3000, 0.4],
    [false, 4000, 0],
    [false, 9000, 0],
  ])("seen %s, unseen for %d ms: opacity %d", (seen, unseenFor, opacity) => {
    expect(awarenessOpacity(0.8, 0.6, seen, 10_000 + unseenFor, 10_000)).toBeCloseTo(opacity);
  });

  it("an object counts as seen when far away or the line to it is clear", () => {
    const wall = { x: 100, y: -50, width: 20, height: 100 };
    expect(objectSeen(0, 0, { x: 500, y: 0 }, [wall])).toBe(false);
    expect(objectSeen(0, 0, { x: 500, y: 400 }, [wall])).toBe(true);
    expect(objectSeen(0, 0, { x: 2500, y: 0 }, [wall])).toBe(true);
    expect(segmentCrossesRect(0, 0, 90, 0, wall)).toBe(false);
    expect(segmentCrossesRect(110, 0, 110, 10, wall)).toBe(true);
  });
});
