import { describe, expect, it } from "vitest";
import { aimPad, knobOffset, movePad } from "./touchPads";

describe("touch pads", () => {
  it("keeps the knob within 50 px", () => {
    expect(knobOffset(30, 40)).toEqual({ x: 30, y: 40 });
    expect(knobOffset(300, 400)).toEqual({ x: 30, y: 40 });
  });

  it.each([
    ["inside the dead zone", 10, 5, false, { face: null, forward: false, backward: false, strafeLeft: false, strafeRight: false }],
    ["alone it faces the pad and drives", 0, 20, false, { face: Math.PI / 2, forward: true, backward: false, strafeLeft: false, strafeRight: false }],
    ["while aiming: back and strafe right", 20, 20, true, { face: null, forward: false, backward: true, strafeLeft: false, strafeRight: true }],
    ["while aiming: forward and strafe left", -15, -30, true, { face: null, forward: true, backward: false, strafeLeft: true, strafeRight: false }],
    ["while aiming within ±14 px: still", 14, -14, true, { face: null, forward: false, backward: false, strafeLeft: false, strafeRight: false }],
  ] as const)("move pad %s", (_, dx, dy, aiming, out) => expect(movePad(dx, dy, aiming)).toEqual(out));

  it("aims and fires beyond 10 px, else neither", () => {
    expect(aimPad(-11, 0)).toEqual({ aim: Math.PI, fire: true });
    expect(aimPad(6, 8)).toEqual({ aim: null, fire: false });
  });
});
