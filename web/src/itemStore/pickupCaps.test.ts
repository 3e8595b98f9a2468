import { beforeEach, describe, expect, it } from "vitest";
import { resetStoredReports } from "../stores/persisted";
import { pickupCapOf, readPickupCaps, setPickupCap } from "./pickupCaps";

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
});

describe("pick-up caps", () => {
  it("keeps caps per lower-cased zone; a negative or absent value removes the cap", () => {
    setPickupCap("Arena.cfg", 4, 10);
    expect(pickupCapOf("arena.cfg", 4)).toBe(10);
    expect(pickupCapOf("arena.cfg", 5)).toBeUndefined();
    setPickupCap("arena.cfg", 4, -1);
    expect(pickupCapOf("arena.cfg", 4)).toBeUndefined();
    localStorage.setItem("pickupCaps:arena.cfg", JSON.stringify({ 1: 3, 2: -5, 3: "x", 4: 0 }));
    expect(readPickupCaps("arena.cfg")).toEqual({ 1: 3, 4: 0 });
  });
});
