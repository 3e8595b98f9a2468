// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  cursorAnimates, cursorScaleFeedback, nextShape, parseCursorScale, pressPulseScale, shapeOfElement, unionBox, type ShapeSource,
} from "./playCursorRules";

const el = (o: { classes?: string[]; cursor?: string; inside?: string }): ShapeSource => ({
  classList: Object.assign([...(o.classes ?? [])], { contains: (n: string) => (o.classes ?? []).includes(n) }),
  cursorStyle: o.cursor ?? "",
  closest: (sel: string) => (o.inside === sel ? {} : null),
});

describe("play cursor rules", () => {
  it.each([
    ["7", 3, "retail art at 3x"], ["0", 1, "retail native size"], ["-1", "off", "off (system cursor)"], ["off", "off", "off (system cursor)"],
    ["2", 2, "retail art at 2x"], ["x", 1, "retail native size"], [null, 1, "retail native size"], ["-5", 1, "retail native size"],
  ])("reads the setting %s as %s", (value, scale, feedback) => {
    expect(parseCursorScale(value)).toBe(scale);
    expect(cursorScaleFeedback(parseCursorScale(value))).toBe(feedback);
  });

  it("pulses down to 0.74 at 32 % of 210 ms and overshoots on the way back", () => {
    expect(pressPulseScale(0)).toBe(1);
    expect(pressPulseScale(0.32 * 210)).toBeCloseTo(0.74);
    expect(pressPulseScale(0.16 * 210)).toBeCloseTo(0.87);
    expect(Math.max(...Array.from({ length: 100 }, (_, i) => pressPulseScale(70 + i * 1.4)))).toBeGreaterThan(1);
    expect(pressPulseScale(210)).toBe(1);
  });

  it.each([
    [{ inside: ".ts-cur-ns" }, "ns"], [{ cursor: "row-resize" }, "ns"], [{ classes: ["splitter", "ns-resize"] }, "ns"],
    [{ inside: ".ts-cur-ew" }, "ew"], [{ cursor: "col-resize" }, "ew"], [{ classes: ["ew-resize"] }, "ew"],
    [{ cursor: "pointer", classes: ["button"] }, "arrow"],
  ])("an element %o asks for %s", (o, shape) => {
    expect(shapeOfElement(el(o))).toBe(shape);
  });

  it("animates resize shapes, retail art and the ticks after a press, and holds a resize shape 160 ms", () => {
    expect([cursorAnimates("arrow", false, 0), cursorAnimates("ns", false, 0), cursorAnimates("arrow", true, 0), cursorAnimates("arrow", false, 2)]).toEqual([false, true, true, true]);
    expect(nextShape("ns", 1000, "arrow", 1159)).toBe("ns");
    expect(nextShape("ns", 1000, "arrow", 1160)).toBe("arrow");
    expect(nextShape("arrow", 1000, "ew", 1001)).toBe("ew");
  });

  it("crops a shape's frames to the union of their boxes", () => {
    expect(unionBox([{ x: 2, y: 3, width: 10, height: 4 }, { x: -1, y: 5, width: 4, height: 9 }])).toEqual({ x: -1, y: 3, width: 13, height: 11 });
  });
});
