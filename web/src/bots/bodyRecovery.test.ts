import { describe, expect, it } from "vitest";
import { createRecovery, ghostResyncDue, noteEjection, rideDeathResyncDue } from "./bodyRecovery";

describe("vehicle resyncs", () => {
  it("asks once, 700 ms after an ejection, and only when the ride still lives on the server", () => {
    const r = createRecovery();
    noteEjection(r, 40, 1000);
    expect(rideDeathResyncDue(r, 1690, () => true)).toBe(false);
    expect(rideDeathResyncDue(r, 1700, () => true)).toBe(true);
    expect(rideDeathResyncDue(r, 1800, () => true)).toBe(false);
    noteEjection(r, 41, 2000);
    expect(rideDeathResyncDue(r, 2700, (id) => id !== 41)).toBe(false);
  });

  it("resyncs a bot the server keeps on the Ghost at most every 6 s and 6 times in all", () => {
    const r = createRecovery();
    expect(ghostResyncDue(r, 0, 9, "Trooper", 2)).toBe(null);
    expect(ghostResyncDue(r, 0, 2, " ghost ", 2)).toBe(null);
    expect(ghostResyncDue(r, 0, 9, " Ghost ", 2)).toBe("server has us on the Ghost (seen 9) while we simulate 2 — resync join to re-pull the authoritative bind (1/6)");
    expect(ghostResyncDue(r, 5999, 9, "Ghost", 2)).toBe(null);
    const later = [6000, 12000, 18000, 24000, 30000, 36000].map((t) => ghostResyncDue(r, t, 9, "Ghost", 2) !== null);
    expect(later).toEqual([true, true, true, true, true, false]);
  });
});
