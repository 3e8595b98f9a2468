import { describe, expect, it } from "vitest";
import { createLoadingStore, overallPercent, phaseStatus } from "./loadingStore";

describe("loading store", () => {
  it("walks phases and keeps the phase label between updates", () => {
    const store = createLoadingStore(() => 1234);
    const s = () => store.getState();
    s().startLoading("Opening map", ["Read", "Decode", "Upload"]);
    expect(s()).toMatchObject({ isLoading: true, message: "Opening map", startTime: 1234 });
    expect(s().overallProgress).toEqual({ currentPhase: 0, totalPhases: 3, phases: ["Read", "Decode", "Upload"] });

    s().updatePhaseProgress(1, 4);
    expect(s().phaseProgress).toEqual({ current: 1, total: 4, label: "Processing..." });
    s().updateProgress(2, 4, "tiles");
    s().updatePhaseProgress(3, 4);
    expect(s().phaseProgress).toEqual({ current: 3, total: 4, label: "tiles" });
    expect(s().progress).toBe(s().phaseProgress);

    s().setPhase(1, "Decode textures");
    expect(s().overallProgress?.phases[1]).toBe("Decode textures");
    expect(s().phaseProgress).toBeNull();
    s().setPhase(7, "ignored");
    expect(s().overallProgress).toMatchObject({ currentPhase: 7, phases: ["Read", "Decode textures", "Upload"] });

    s().stopLoading();
    expect(s()).toMatchObject({ isLoading: false, overallProgress: null, phaseProgress: null, startTime: null });
  });

  it("ignores setPhase without phases", () => {
    const store = createLoadingStore();
    store.getState().startLoading("Working");
    store.getState().setPhase(2);
    expect(store.getState().overallProgress).toBeNull();
  });

  it("computes the overall bar from finished phases and the current phase's share, capped at 100", () => {
    const overall = { currentPhase: 1, totalPhases: 4, phases: ["a", "b", "c", "d"] };
    expect(overallPercent({ overallProgress: overall, phaseProgress: null })).toBe(25);
    expect(overallPercent({ overallProgress: overall, phaseProgress: { current: 5, total: 10, label: "" } })).toBe(37.5);
    expect(overallPercent({ overallProgress: overall, phaseProgress: { current: 3, total: 0, label: "" } })).toBe(25);
    expect(
      overallPercent({ overallProgress: { ...overall, currentPhase: 9 }, phaseProgress: null }),
    ).toBe(100);
    expect([0, 1, 2].map((i) => phaseStatus(i, 1))).toEqual(["done", "current", "pending"]);
  });
});
