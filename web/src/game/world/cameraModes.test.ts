import { describe, expect, it } from "vitest";
import {
  animatedZoom, bannerAlpha, centeredEaseRate, centeredThreat, centeredZoomLevel, decayPan, DirectorZoom, directorFocus, followRate,
  incomingActor, LevelHold, panSpeed, pipFade,
} from "./cameraModes";

describe("zoom animation and banners", () => {
  it("eases out (cubic) from the start to the target and ends exactly there", () => {
    const a = { from: 1, to: 2, startMs: 100, ms: 300 };
    expect(animatedZoom(a, 100)).toEqual({ zoom: 1, done: false });
    expect(animatedZoom(a, 250).zoom).toBeCloseTo(1 + (1 - 0.5 ** 3), 9);
    expect(animatedZoom(a, 500)).toEqual({ zoom: 2, done: true });
  });

  it("a banner shows fully, then fades out", () => {
    expect([bannerAlpha(0, 0), bannerAlpha(0, 1200), bannerAlpha(0, 1400), bannerAlpha(0, 1600), bannerAlpha(0, -5)]).toEqual([1, 1, 0.5, 0, 0]);
  });
});

describe("combat zoom", () => {
  it("the centered threat is in the 25 degree cone ahead within the vision range, and is kept while in range", () => {
    const enemies = [{ x: 500, y: 150 }, { x: 800, y: 20 }, null, { x: 2000, y: 0 }];
    expect(centeredThreat(0, 0, 0, enemies, -1, 1600)).toBe(1); // 500,150 is 16.7° off — outside the 12.5° half cone
    expect(centeredThreat(0, 0, 0, enemies, 0, 1600)).toBe(0);
    expect(centeredThreat(0, 0, 0, enemies, 3, 9999)).toBe(1); // kept one beyond 1600 is dropped
    expect(centeredThreat(0, 0, Math.PI, enemies, -1, 1600)).toBe(-1);
  });

  it("steps down from anchor + 0.25 by 0.25 until both fit, never below anchor − 0.5", () => {
    expect(centeredZoomLevel(1, 100, 0, 1280, 720)).toBe(1.25);
    expect(centeredZoomLevel(1, 900, 0, 1280, 720)).toBe(0.75);
    expect(centeredZoomLevel(1, 5000, 0, 1280, 720)).toBe(0.5);
  });

  it("a new level must persist 700 ms; the easing slows with distance", () => {
    const h = new LevelHold();
    expect(h.feed(1, 0)).toBe(1);
    expect(h.feed(0.75, 100)).toBe(1);
    expect(h.feed(0.75, 799)).toBe(1);
    expect(h.feed(0.75, 800)).toBe(0.75);
    expect(h.feed(1, 900)).toBe(0.75);
    expect(h.feed(0.75, 1000)).toBe(0.75);
    expect([centeredEaseRate(100), centeredEaseRate(1200), centeredEaseRate(5000)].map((r) => +r.toFixed(2))).toEqual([1.2, 0.36, 0.36]);
  });
});

describe("spectator camera", () => {
  it("follow easing, free pan speed and the middle-button pan decay", () => {
    expect([followRate("quart", true), followRate("cubic", true), followRate("sine", true), followRate("quart", false)]).toEqual([5, 6.3, 7.7, null]);
    expect([panSpeed(false, false), panSpeed(true, false), panSpeed(false, true, 2)]).toEqual([300, 1200, 150]);
    expect(decayPan({ x: 100, y: -50 }, 1000).x).toBeCloseTo(100 * Math.exp(-6), 9);
  });

  it("the director focuses on clusters, recently hit actors and the soon-respawning dead", () => {
    const lone = { x: 0, y: 0, alive: true, hitRecently: false };
    const pair = [{ x: 1000, y: 0, alive: true, hitRecently: false }, { x: 1000, y: 0, alive: true, hitRecently: false }];
    // the pair weighs 2 each, the loner 1 → focus at 4000 / 5
    expect(directorFocus([lone, ...pair])!.x).toBeCloseTo(800, 9);
    expect(directorFocus([lone, { ...lone, x: 100, alive: false, hitRecently: false, deadRemainingFraction: 0.5 }])!.x).toBe(0);
    expect(directorFocus([{ ...lone, hitRecently: true }, { ...lone, x: 1000 }])!.x).toBeCloseTo(200, 9);
    expect(directorFocus([])).toBeNull();
  });

  it("director zoom changes only every 2500 ms and by more than 12 %", () => {
    const z = new DirectorZoom();
    expect(z.feed(0.6, 0)).toBe(0.6);
    expect(z.feed(0.35, 1000)).toBe(0.6);
    expect(z.feed(0.65, 5000)).toBe(0.6);
    expect(z.feed(0.35, 5000)).toBe(0.35);
  });

  it("the incoming picture-in-picture takes the nearest actor just outside the view and fades in and out", () => {
    const actors = [{ x: 50, y: 0, alive: true }, { x: 700, y: 0, alive: true }, { x: 560, y: 0, alive: true }, { x: 2000, y: 0, alive: true }];
    expect(incomingActor({ x: 0, y: 0 }, 400, 300, actors)).toBe(2);
    expect(incomingActor({ x: 0, y: 0 }, 400, 300, [actors[0], actors[3]])).toBe(-1);
    expect(pipFade(0, true, 250)).toBe(0.5);
    expect(pipFade(0.5, false, 100)).toBeCloseTo(0.2, 9);
  });
});
