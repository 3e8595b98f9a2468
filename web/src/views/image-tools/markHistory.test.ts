import { describe, expect, it } from "vitest";
import { emptyHistory, record, redo, undo } from "./markHistory";

const snap = (v: number) => ({ keep: new Uint8Array([v]), remove: new Uint8Array([0]) });

describe("mark history", () => {
  it("undoes and redoes strokes, and a new stroke drops the undone ones", () => {
    let h = record(record(record(emptyHistory(), snap(0)), snap(1)), snap(2));
    let step = undo(h);
    expect(step.snapshot?.keep[0]).toBe(1);
    step = undo(step.history);
    expect(step.snapshot?.keep[0]).toBe(0);
    expect(undo(step.history).snapshot).toBeNull();
    step = redo(step.history);
    expect(step.snapshot?.keep[0]).toBe(1);
    h = record(step.history, snap(9));
    expect(redo(h).snapshot).toBeNull();
    expect(h.stack.map((s) => s.keep[0])).toEqual([0, 1, 9]);
  });

  it("keeps copies, not the live masks, and only the last 50", () => {
    const live = snap(5);
    let h = record(emptyHistory(), live);
    live.keep[0] = 7;
    expect(h.stack[0].keep[0]).toBe(5);
    for (let i = 0; i < 60; i++) h = record(h, snap(i));
    expect(h.stack).toHaveLength(50);
    expect(h.stack[0].keep[0]).toBe(10);
  });
});
