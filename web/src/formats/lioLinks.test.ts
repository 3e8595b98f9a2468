import { describe, expect, it } from "vitest";
import { LIOParser, LioType, type LioEntry } from "./lio";
import { connectDoorsToSwitch, linkWarpGroup } from "./lioLinks";

const make = (type: number, id: number, typeData: Record<string, unknown> = {}): LioEntry => {
  const e = LIOParser.createEntry(type, id, `o${id}`, 0, 0, 16, 16);
  return { ...e, typeData: { ...e.typeData, ...typeData } };
};
const slotsOf = (entries: LioEntry[], id: number) => entries.find((e) => e.general.id === id)!.typeData.doorIds;

describe("switch door slots", () => {
  it("fills the free slots in order, never lists a door twice and leaves out what does not fit", () => {
    const taken = Array.from({ length: 16 }, (_, i) => (i === 3 || i === 9 ? 0 : 100 + i));
    const entries = [make(LioType.Switch, 1, { doorIds: taken })];
    const linked = connectDoorsToSwitch(entries, 1, [105, 7, 8, 9]);
    const expected = [...taken];
    expected[3] = 7;
    expected[9] = 8;
    expect(slotsOf(linked, 1)).toEqual(expected);
    expect(slotsOf(entries, 1)).toEqual(taken);
  });

  it("ignores a 17th door", () => {
    const full = Array.from({ length: 16 }, (_, i) => i + 1);
    const entries = [make(LioType.Switch, 50, { doorIds: full })];
    expect(slotsOf(connectDoorsToSwitch(entries, 50, [17]), 50)).toEqual(full);
  });
});

describe("warp groups", () => {
  const level = () => [
    make(LioType.Portal, 1, { destinationWarpGroup: 0 }),
    make(LioType.WarpField, 2, { warpGroup: 0 }),
    make(LioType.WarpField, 3, { warpGroup: 4 }),
    make(LioType.Portal, 4, { destinationWarpGroup: 6 }),
    make(LioType.Portal, 5, { destinationWarpGroup: 2 }),
  ];
  const groups = (entries: LioEntry[]) =>
    entries.map((e) => (e.general.type === LioType.Portal ? e.typeData.destinationWarpGroup : e.typeData.warpGroup));

  it.each([
    ["portal to a group-0 field gives both the highest group + 1", 1, 2, [7, 7, 4, 6, 2]],
    ["portal to a field takes the field's group", 5, 3, [0, 0, 4, 6, 4]],
    ["field to portal gives the field's group", 3, 1, [4, 0, 4, 6, 2]],
    ["field to field gives the source's group", 3, 2, [0, 4, 4, 6, 2]],
    ["a group-0 field to a portal also opens a new group", 2, 5, [0, 7, 4, 6, 7]],
    ["portal to portal is refused", 1, 4, [0, 0, 4, 6, 2]],
  ])("%s", (_label, from, to, expected) => {
    expect(groups(linkWarpGroup(level(), from, to))).toEqual(expected);
  });
});
