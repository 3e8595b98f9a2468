import { describe, expect, it } from "vitest";
import {
  AdaptiveKey, autoDynamicZoom, easeZoom, newThreatState, spectatorZoomLevel, updateThreat, cycleZoomMode, followOffset, loadSavedZoom, newZoomMode, OffsetKey, overviewZoom, saveZoom, singleTapAction,
  viewAdjustRate, wheelZoom, ZOOM_STORAGE_KEY,
} from "./viewControls";

const memoryStorage = () => {
  const m = new Map<string, string>();
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) };
};

describe("zoom wheel", () => {
  it.each([
    [1, -100, false, 1.12],
    [1, 100, false, 1 / 1.12],
    [1, -100, true, 1.02],
    [4, -100, false, 4],
    [0.25, 100, false, 0.25],
    [3.9, -1, false, 4],
  ])("zoom %d delta %d ctrl %s → %d", (z, d, ctrl, want) => expect(wheelZoom(z, d, ctrl)).toBeCloseTo(want, 9));

  it("a notch at 4 saves 4; saved values outside 0.1..10 are not read back", () => {
    const s = memoryStorage();
    saveZoom(s, wheelZoom(4, -120, false));
    expect(s.getItem(ZOOM_STORAGE_KEY)).toBe("4");
    expect(loadSavedZoom(s)).toBe(4);
    for (const bad of ["0.05", "11", "abc"]) {
      s.setItem(ZOOM_STORAGE_KEY, bad);
      expect(loadSavedZoom(s)).toBeNull();
    }
  });
});

describe("view adjust", () => {
  it("rate runs from 6/7 at speed 1 to 4 at speed 20 and clamps outside", () => {
    expect(viewAdjustRate(1)).toBeCloseTo(3 / 3.5, 9);
    expect(viewAdjustRate(20)).toBeCloseTo(4, 9);
    expect(viewAdjustRate(0)).toBe(viewAdjustRate(1));
    expect(viewAdjustRate(99)).toBe(viewAdjustRate(20));
    expect(viewAdjustRate(10.5)).toBeCloseTo(3 / (3.5 * Math.pow(0.75 / 3.5, 0.5)), 9);
  });
  it("follows with 1 - e^(-k dt), dt capped at 100 ms; a jump over 256 px sets the offset at once", () => {
    const k = viewAdjustRate(20);
    expect(followOffset({ x: 0, y: 0 }, { x: 100, y: 0 }, 20, 1000, 0).x).toBeCloseTo(100 * (1 - Math.exp(-k * 0.1)), 9);
    expect(followOffset({ x: 0, y: 0 }, { x: 100, y: 50 }, 1, 16, 300)).toEqual({ x: 100, y: 50 });
  });
});

describe("zoom modes", () => {
  it("cycles off → centered → dynamic → off, anchoring at 1.12³ (at most 4) and restoring", () => {
    const m = newZoomMode();
    expect(cycleZoomMode(m, 1, 40, 0)).toMatchObject({ banner: "COMBAT ZOOM", viewPct: 0, animateMs: 300 });
    expect(m.anchorZoom).toBeCloseTo(1.12 ** 3, 9);
    expect(cycleZoomMode(m, 2, 0, 0).banner).toBe("DYNAMIC ZOOM");
    expect(cycleZoomMode(m, 2, 0, 800)).toEqual({ banner: "ZOOM RESTORED", targetZoom: 1, viewPct: 40, animateMs: 800 });
    cycleZoomMode(m, 3.9, 0, 0);
    expect(m.anchorZoom).toBe(4);
    expect(singleTapAction(m).banner).toBe("REFOCUS");
    expect(singleTapAction(newZoomMode())).toEqual({ banner: "CENTERED", viewPct: 0 });
    expect(overviewZoom(0.3)).toBe(0.25);
  });

  it("a double tap within 350 ms never fires the single-tap action", () => {
    const k = new AdaptiveKey();
    const seen: (string | null)[] = [];
    const at = (t: number, f: "press" | "release" | "tick") => seen.push(k[f](t));
    at(0, "press"); at(50, "release"); at(200, "tick"); at(300, "press"); at(340, "release");
    for (let t = 340; t < 2000; t += 16) at(t, "tick");
    expect(seen.filter(Boolean)).toEqual(["double"]);
  });

  it("a lone tap fires once after 350 ms; a 360 ms hold is an overview until release", () => {
    const k = new AdaptiveKey();
    k.press(0); k.release(40);
    expect(k.tick(390)).toBeNull();
    expect(k.tick(391)).toBe("single");
    expect(k.tick(500)).toBeNull();
    k.press(1000);
    expect(k.tick(1359)).toBeNull();
    expect(k.tick(1360)).toBe("holdStart");
    expect(k.release(2000)).toBe("holdEnd");
    expect(k.tick(3000)).toBeNull();
  });
});

describe("view offset keys", () => {
  it("double press within 300 ms jumps to 100 (Home) or 0 (Insert); held moves 300 %/s", () => {
    const o = new OffsetKey();
    expect(o.press("Home", 0, 20)).toBe(20);
    expect(o.press("Home", 250, 20)).toBe(100);
    expect(o.press("Insert", 1000, 50)).toBe(50);
    expect(o.press("Insert", 1400, 50)).toBe(50);
    expect(o.press("Insert", 1600, 50)).toBe(0);
    expect(OffsetKey.held("Home", 10, 100)).toBeCloseTo(40, 9);
    expect(OffsetKey.held("Insert", 10, 100)).toBe(0);
  });
});

describe("camera automation", () => {
  it("zoom eases at rate 3 in the dynamic modes, 8 otherwise", () => {
    expect(easeZoom(1, 2, 100, true)).toBeCloseTo(1 + (1 - Math.exp(-0.3)), 9);
    expect(easeZoom(1, 2, 1000, false)).toBeCloseTo(1 + (1 - Math.exp(-0.8)), 9);
  });

  it("a nearer threat takes over only after 1000 ms; a lost one is kept 600 ms", () => {
    const s = newThreatState();
    expect(updateThreat(s, 0, [500, 2000])).toBe(0);
    expect(updateThreat(s, 100, [500, 300])).toBe(0);
    expect(updateThreat(s, 1099, [500, 300])).toBe(0);
    expect(updateThreat(s, 1100, [500, 300])).toBe(1);
    // not nearer than 0.65 × current: no switch
    expect(updateThreat(s, 3000, [250, 300])).toBe(1);
    expect(updateThreat(s, 4000, [250, 5000])).toBe(1);
    expect(updateThreat(s, 4599, [250, 5000])).toBe(1);
    expect(updateThreat(s, 4600, [250, 5000])).toBe(0);
  });

  it("auto dynamic zoom limits and the 3 % dead band; spectator zoom levels", () => {
    expect(autoDynamicZoom(1, 50, 1920, 1080)).toBe(1.5);
    expect(autoDynamicZoom(1, 400, 1920, 1080)).toBe(0.8);
    expect(autoDynamicZoom(0.8, 450, 4000, 4000)).toBe(0.8);
    expect(autoDynamicZoom(1, 5000, 1920, 1080)).toBe(0.3);
    expect(spectatorZoomLevel([], 800, 600)).toBe(1);
    expect(spectatorZoomLevel([100, 100, 100, 100, 2000], 800, 600)).toBe(1);
    expect(spectatorZoomLevel([500, 500, 500, 500, 500], 800, 600)).toBe(0.35);
    expect(spectatorZoomLevel([300, 300, 300, 300, 300], 800, 600)).toBe(0.6);
  });
});
