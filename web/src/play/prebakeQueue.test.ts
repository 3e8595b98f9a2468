import { describe, expect, it } from "vitest";
import { createPrebakeQueue, prebakeStep } from "./prebakeQueue";

describe("the warm-up's team texture pre-bake", () => {
  it("bakes at most four pairs per frame, in order, until the queue is empty", () => {
    const q = createPrebakeQueue(["a", "b", "c", "d", "e", "f"]);
    const baked: string[] = [];
    const log: string[] = [];
    expect(prebakeStep(q, (p) => baked.push(p), () => true, (l) => log.push(l))).toBe(4);
    expect(prebakeStep(q, (p) => baked.push(p), () => true, (l) => log.push(l))).toBe(2);
    expect(prebakeStep(q, (p) => baked.push(p), () => true, (l) => log.push(l))).toBe(0);
    expect(baked).toEqual(["a", "b", "c", "d", "e", "f"]);
    expect(log).toEqual([]);
  });

  it("stops for good once the byte budget is used, saying so once", () => {
    const q = createPrebakeQueue([1, 2, 3, 4, 5]);
    let bytes = 0;
    const baked: number[] = [];
    const log: string[] = [];
    const step = () => prebakeStep(q, (p) => { baked.push(p); bytes += 40; }, () => bytes < 85, (l) => log.push(l));
    expect(step()).toBe(3);
    expect(step()).toBe(0);
    expect(baked).toEqual([1, 2, 3]);
    expect(log).toEqual(["[LOAD] Pre-bake stopped at byte budget"]);
    bytes = 0;
    expect(step()).toBe(0);
  });
});
