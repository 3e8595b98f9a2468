import { describe, expect, it } from "vitest";
import { asServerCommand, createRoundHost, roundHostStep, type HostMoment } from "./roundHost";

function run(commands: string[], moments: (t: number) => Partial<HostMoment>, untilMs: number) {
  const h = createRoundHost(commands);
  const sent: [number, string][] = [];
  const lines: [number, string][] = [];
  for (let t = 0; t <= untilMs; t += 100) {
    roundHostStep(h, { nowMs: t, rosterSize: 4, seated: 4, lastRoundMs: -Infinity, seriesDoneMs: -Infinity, ...moments(t) }, (c) => sent.push([t, c]), (l) => lines.push([t, l]));
  }
  return { sent, lines };
}

describe("the round host", () => {
  it("starts once the roster has been seated for 8 s, sends its commands 1.5 s then 1.2 s apart and waits where told", () => {
    const { sent, lines } = run(["*auth pw", "wait:2", "*ac random s 5", "spec all"], (t) => ({ seated: t < 3000 ? 3 : 4 }), 20000);
    expect(sent).toEqual([
      [12500, "*auth pw"],
      [15700, "*ac random s 5"],
      [16900, "?spec all"],
    ]);
    expect(lines).toEqual([
      [0, "ref hold: 3/4 seated — waiting to start the game"],
      [5000, "ref hold: 4/4 seated — waiting to start the game"],
      [10000, "ref hold: 4/4 seated — waiting to start the game"],
    ]);
  });

  it("starts anyway after 150 s of waiting, and at once with a roster of one", () => {
    const waited = run(["*ac random s 5"], () => ({ seated: 2 }), 152000);
    expect(waited.lines.at(-1)).toEqual([150000, "ref hold timed out at 2/4 — starting anyway"]);
    expect(waited.sent).toEqual([[151500, "*ac random s 5"]]);
    expect(run(["x"], () => ({ rosterSize: 1, seated: 1 }), 2000).sent).toEqual([[1500, "?x"]]);
  });

  it("deals the next series 8 s after one completes, and re-issues it when no round broadcast came for 90 s", () => {
    const { sent, lines } = run(["*ac random s 5"], (t) => ({ seriesDoneMs: t >= 40000 ? 40000 : -Infinity, lastRoundMs: t >= 20000 ? 20000 : -Infinity }), 200000);
    expect(sent.map((s) => s[0])).toEqual([9500, 48000, 138000]);
    expect(lines.filter((l) => !l[1].startsWith("ref hold")).map((l) => l[1])).toEqual([
      "series complete — ref dealing the next one",
      'round flow silent >90s — ref re-issuing "*ac random s 5" (unstick #1)',
    ]);
    expect(asServerCommand("%x")).toBe("%x");
  });
});
