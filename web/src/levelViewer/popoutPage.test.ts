// @vitest-environment node
import { describe, expect, it } from "vitest";
import { NO_FOLDER, popoutStart, reloadsOnMapLoaded } from "./popoutPage";

describe("pop-out pages", () => {
  it("does not reload for the level already shown, nor before the index is ready", () => {
    expect(reloadsOnMapLoaded("/z/a.lvl", "/z/a.lvl", true)).toBe(false);
    expect(reloadsOnMapLoaded("/z/b.lvl", "/z/a.lvl", false)).toBe(false);
    expect(reloadsOnMapLoaded("/z/b.lvl", "/z/a.lvl", true)).toBe(true);
    expect(reloadsOnMapLoaded("/z/b.lvl", null, true)).toBe(true);
  });

  it("starts from the archive folder and index state", () => {
    expect(popoutStart("", { size: 0, isIndexing: false, indexBuilt: false })).toEqual({ kind: "error", text: NO_FOLDER });
    expect(popoutStart("/c", { size: 0, isIndexing: false, indexBuilt: false })).toEqual({ kind: "buildIndex" });
    expect(popoutStart("/c", { size: 0, isIndexing: true, indexBuilt: false })).toEqual({ kind: "waiting" });
    expect(popoutStart("/c", { size: 9, isIndexing: false, indexBuilt: true })).toEqual({ kind: "ready" });
  });
});
