import { describe, expect, it } from "vitest";
import { projectileDef } from "../game/projectileDef";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { linkSpellExtensions, motionOf, readSpellExtensions } from "./spellExtensions";

describe("spell extensions", () => {
  it("reads the panel's record over the defaults; unknown modes and bad numbers fall back", () => {
    const ext = readSpellExtensions({ enabled: true, homingMode: "sideways", homingTurnRate: 7, homingAcquisitionRange: "far", spiralAmplitude: NaN });
    expect(ext).toMatchObject({ enabled: true, homingMode: "none", homingTurnRate: 7, homingAcquisitionRange: 400, spiralAmplitude: 0, visual: null });
    expect(readSpellExtensions(null).enabled).toBe(false);
    expect(motionOf(readSpellExtensions({ enabled: false, homingMode: "heat" }))).toBeNull();
    expect(motionOf(readSpellExtensions({ enabled: true, homingMode: "heat" }))).toMatchObject({ homingMode: "heat", homingTurnRate: 3 });
  });

  it("the selected item flies with the extensions while they are on, and gets its own motion back", () => {
    const w = createGameWorld(() => 0, mulberry32(1));
    setLevel(w, emptyLevel(10, 10), null);
    const a = projectileDef({ id: 5 });
    const b = projectileDef({ id: 6 }, { spiralAmplitude: 2, spiralFrequency: 1 });
    w.defs.set(5, a);
    w.defs.set(6, b);
    w.itemId = 5;
    let stored: unknown = { enabled: true, homingMode: "predictive" };
    const unlink = linkSpellExtensions(w, { getState: () => ({ v2SpellExtensions: stored }) });
    stepGame(w, 16, 16, 16);
    expect(a.v2?.homingMode).toBe("predictive");
    w.itemId = 6;
    stepGame(w, 16, 16, 32);
    expect([a.v2, b.v2?.homingMode]).toEqual([null, "predictive"]);
    stored = { ...(stored as object), enabled: false };
    stepGame(w, 16, 16, 48);
    expect(b.v2).toMatchObject({ homingMode: "none", spiralAmplitude: 2 });
    stored = { enabled: true, homingMode: "heat" };
    stepGame(w, 16, 16, 64);
    unlink();
    expect(b.v2).toMatchObject({ homingMode: "none", spiralAmplitude: 2 });
  });
});
