import { beforeEach, describe, expect, it, vi } from "vitest";
import { followFilterAllows, followFilterMatches, readFollowFilter, writeFollowFilter } from "./followFilter";
import { resetStoredReports } from "./persisted";

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("follow projectile filter", () => {
  it("keeps lower-case names per zone and reads bad values as none", () => {
    expect(writeFollowFilter("Alpha", ["Rocket", "rocket", "Laser"])).toEqual(["rocket", "laser"]);
    expect(readFollowFilter("ALPHA")).toEqual(["rocket", "laser"]);
    expect(readFollowFilter("Beta")).toEqual([]);
    localStorage.setItem("playground-followFilter:beta", JSON.stringify([3, "Gun", ""]));
    expect(readFollowFilter("Beta")).toEqual(["gun"]);
    localStorage.setItem("playground-followFilter:beta", "{");
    expect(readFollowFilter("Beta")).toEqual([]);
  });

  it("allows any shot without names, else only the named weapons", () => {
    expect(followFilterAllows([], undefined)).toBe(true);
    expect(followFilterAllows(["rocket"], "Rocket")).toBe(true);
    expect(followFilterAllows(["rocket"], "Laser")).toBe(false);
    expect(followFilterAllows(["rocket"], undefined)).toBe(false);
  });

  it("offers weapons not chosen yet whose name holds the search", () => {
    const weapons = [{ id: 1, name: "Rocket" }, { id: 2, name: "Pocket Rocket" }, { id: 3, name: "Laser" }, { id: 4, name: "rocket" }];
    expect(followFilterMatches(weapons, "ROCK", [])).toEqual([{ id: 1, name: "Rocket" }, { id: 2, name: "Pocket Rocket" }]);
    expect(followFilterMatches(weapons, "rock", ["rocket"])).toEqual([{ id: 2, name: "Pocket Rocket" }]);
    expect(followFilterMatches(weapons, "zzz", [])).toEqual([]);
  });
});
