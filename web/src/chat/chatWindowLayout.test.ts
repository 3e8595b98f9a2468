import { describe, expect, it } from "vitest";
import { animationFrame, animationUnits, dockedPosition, moveWithin, resizeFromEdge } from "./chatWindowLayout";
import { CUSTOM_END, CUSTOM_START } from "./emoji";

const start = { x: 100, y: 300, width: 320, height: 200 };

describe("chat window geometry", () => {
  it.each([
    ["right", 1000, 0, { x: 100, y: 300, width: 800, height: 200 }],
    ["left", 200, 0, { x: 220, y: 300, width: 200, height: 200 }],
    ["top", 0, -600, { x: 100, y: -100, width: 320, height: 600 }],
    ["bottom", 0, -500, { x: 100, y: 300, width: 320, height: 100 }],
    ["top-left", -30, 50, { x: 70, y: 350, width: 350, height: 150 }],
  ] as const)("resizing from %s keeps the limits and the opposite edge", (edge, dx, dy, expected) => {
    expect(resizeFromEdge(start, edge, dx, dy)).toEqual(expected);
  });

  it("moves within the viewport and docks to a side's remembered spot", () => {
    expect(moveWithin(start, -500, 1000, { width: 1280, height: 720 })).toEqual({ x: 0, y: 520 });
    expect(dockedPosition("right", { width: 320, height: 200 }, { width: 1280, height: 720 }, undefined)).toEqual({ x: 960, y: 504 });
    expect(dockedPosition("left", { width: 320, height: 200 }, { width: 1280, height: 720 }, { x: 5, y: 6 })).toEqual({ x: 5, y: 6 });
  });
});

describe("text animation", () => {
  const emoji = `${CUSTOM_START}123456789012345678${CUSTOM_END}`;
  it("counts a custom emoji as one unit", () => {
    expect(animationUnits(`hi${emoji}!`, "letter")).toEqual(["h", "i", emoji, "!"]);
    expect(animationUnits(`good game ${emoji} all`, "word")).toEqual(["good ", "game ", emoji, " ", "all"]);
  });

  it.each([
    ["typewriter", "letter", "medium", 0, "h", 1],
    ["typewriter", "letter", "medium", 85, "hel", 1],
    ["typewriter", "word", "slow", 90, "hello big ", 1],
    ["typewriter", "letter", "instant", 0, "hello big world", 1],
    ["instant", "letter", "slow", 0, "hello big world", 1],
  ] as const)("%s by %s at %s after %d ms shows %j", (mode, gran, speed, elapsed, text, opacity) => {
    expect(animationFrame("hello big world", elapsed, mode, gran, speed)).toMatchObject({ text, opacity });
  });

  it("fades in the whole text and reports when it is done", () => {
    const early = animationFrame("hello", 50, "fade", "letter", "fast");
    expect(early.text).toBe("hello");
    expect(early.opacity).toBeLessThan(1);
    expect(early.done).toBe(false);
    expect(animationFrame("hello", 5000, "both", "letter", "fast").done).toBe(true);
  });
});
