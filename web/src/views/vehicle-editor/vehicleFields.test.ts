import { describe, expect, it } from "vitest";
import { chipColour, parseEventString, serializeEventString, withEntry, withoutEntry, withTypedEntries } from "./eventStrings";
import { heldSummary, nextRollAllowed, nextTerrainSort, parseWholeNumber, percentShown, radarSwatch, sortedTerrainRows, weightStored } from "./vehicleFields";

describe("event strings", () => {
  it("shows addinv=5,warp=3,foo as three chips and writes them back", () => {
    const entries = parseEventString("addinv=5,warp=3,foo");
    expect(entries.map((e) => [e.command, e.value])).toEqual([["addinv", "5"], ["warp", "3"], ["foo", null]]);
    expect(entries.map((e) => chipColour(e.command))).toEqual(["#22c55e", "#a855f7", "#6b7280"]);
    expect(serializeEventString(entries)).toBe("addinv=5,warp=3,foo");
  });

  it("adds typed and picked entries and removes one", () => {
    expect(withTypedEntries("addinv=5", " setexp=2 , ,wipeskill=4")).toBe("addinv=5,setexp=2,wipeskill=4");
    expect(withEntry("", "addskill", "12")).toBe("addskill=12");
    expect(withoutEntry("addinv=5,warp=3,foo", 1)).toBe("addinv=5,foo");
    expect(parseEventString("AddInv=1")[0].command).toBe("addinv");
  });
});

describe("vehicle inputs", () => {
  it("reads whole numbers only and stores weights in thousandths", () => {
    const cases: [string, number | undefined][] = [["12", 12], [" -1 ", -1], ["2.5", undefined], ["abc", undefined], ["", undefined]];
    for (const [text, want] of cases) expect(parseWholeNumber(text)).toBe(want);
    expect(weightStored(-1)).toBe(-1000);
    expect(percentShown(475)).toBe("48%");
    expect(radarSwatch(0x12ff00ab)).toBe("#ff00ab");
    expect(radarSwatch(-1)).toBeNull();
  });

  it("cycles roll allowed and sorts terrain rows by a head, flipping on a second click", () => {
    expect([0, 1, -1].map(nextRollAllowed)).toEqual([1, -1, 0]);
    const asc = nextTerrainSort(null, "rollTopSpeed");
    const desc = nextTerrainSort(asc, "rollTopSpeed");
    expect(desc).toEqual({ column: "rollTopSpeed", descending: true });
    const rows = [{ rollTopSpeed: 30 }, { rollTopSpeed: 10 }, { rollTopSpeed: 30 }, { rollTopSpeed: 20 }];
    expect(sortedTerrainRows(rows, asc)).toEqual([1, 3, 0, 2]);
    expect(sortedTerrainRows(rows, desc)).toEqual([0, 2, 3, 1]);
  });

  it("summarises held categories: one pair while all are equal, else the count that differ", () => {
    expect(heldSummary(new Array(30).fill(-1), new Array(30).fill(-1))).toEqual({ uniform: true, commonLimit: -1, commonExtended: -1, differing: 0 });
    const limits = new Array(30).fill(2);
    const extended = new Array(30).fill(5);
    limits[4] = 3;
    extended[9] = 1;
    expect(heldSummary(limits, extended)).toEqual({ uniform: false, commonLimit: null, commonExtended: null, differing: 2 });
  });
});
