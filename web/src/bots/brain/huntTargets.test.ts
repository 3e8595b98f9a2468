import { describe, expect, it } from "vitest";
import { botSeed, flankSide, huntTargets, windowSeed } from "./huntTargets";

// Epoch times whose 75 s window gives each kind of approach for a bot of id 1.
function windowWhere(test: (s: number) => boolean): number {
  for (let w = 0; w < 1000; w++) if (test(windowSeed(w * 75000))) return w * 75000;
  throw new Error("no such window");
}

describe("hunt targets", () => {
  const bot = { playerId: 1, x: 0, y: 0 };

  it("lists live enemies nearest first, and a near enemy as itself", () => {
    const targets = huntTargets(bot, [{ id: 2, x: 600, y: 0, health: 10 }, { id: 3, x: 300, y: 0, health: 5 }, { id: 4, x: 100, y: 0, health: 0 }], 0, null);
    expect(targets).toEqual([
      { enemyId: 3, x: 300, y: 0 },
      { enemyId: 2, x: 600, y: 0 },
    ]);
  });

  it("seeds bots and windows with 32-bit products", () => {
    expect(botSeed(1)).toBe(Number((8n * 2654435761n) % 2n ** 32n));
    expect(windowSeed(75000 * 3 + 10)).toBe(Number((16n * 2654435761n) % 2n ** 32n));
  });

  it("flanks a far enemy fully at 2500 px, perpendicular to the line from the bot", () => {
    const epoch = windowWhere((s) => (s >>> 12) % 5 !== 0 && flankSide(botSeed(1), s) !== 0);
    const side = flankSide(botSeed(1), windowSeed(epoch));
    const offset = 500 + ((botSeed(1) >>> 8) % 500);
    const [far] = huntTargets(bot, [{ id: 2, x: 2500, y: 0, health: 1 }], epoch, { width: 8000, height: 8000 });
    expect(far.x).toBeCloseTo(2500);
    expect(far.y).toBeCloseTo(side * offset);
    const [half] = huntTargets(bot, [{ id: 2, x: 1700, y: 0, health: 1 }], epoch, null);
    expect(half.y).toBeCloseTo(side * offset * 0.5);
  });

  it("moves toward a lane across the map in lane windows", () => {
    const epoch = windowWhere((s) => (s >>> 12) % 5 === 0);
    const s = windowSeed(epoch);
    const lane = (s >>> 16) % 3 < 2 ? 0.76 : 0.24;
    const [t] = huntTargets(bot, [{ id: 2, x: 3000, y: 0, health: 1 }], epoch, { width: 4000, height: 1000 });
    expect(t.y).toBeCloseTo(1000 * lane);
    expect(t.x).toBeCloseTo(1500 + ((botSeed(1) >>> 3) % 700) - 350);
  });

  it.each([
    [3, 17, 0],
    [3, 39, 1],
    [4, 15, -1],
    [5, 14, 1],
    [9, 3, -1],
    [10, 2, 0],
  ])("picks the flank side from the seeds (e=%i, s=%i)", (e, s, side) => {
    expect(flankSide(e, s)).toBe(side);
  });
});
