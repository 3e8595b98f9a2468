import { describe, expect, it } from "vitest";
import { loadLightTuning, setLightTuning } from "../../render/gpu/lightTuning";
import { toolPanelPosition } from "../toolPanelFrame";
import {
  archiveList, dialAngle, dragRange, foldedAngle, frictionPosition, frictionValue, frictionWord, inheritedFromSlider, inheritedMinus,
  inheritedPlus, itemPickerRows, lightKnob, lightText, nearerHandle, outOfRange, rotationRangeMax, spriteList, twoSegmentPosition,
  twoSegmentValue, typedFriction, typedInteger, typedRange,
} from "./widgetRules";
import {
  childGraphicPatches, childProjectiles, displayItem, editTargets, frameCoalesced, frameCoalescedUpdates, keptEditSet, projectileGraphicPatch, shownChild,
  toggleChip, weaponGroups, weaponPanelTitle, withItemUpdate, type ItemRecord,
} from "./weaponTestRules";
import { addInverse, bulkApply, childGraphicTargets, clickRow, deleteRows, duplicateRow, editRow, findInversePairs, linkSlots } from "./childSlotRules";

describe("weapon-test widgets", () => {
  it("maps muzzle velocity over a two-segment track and marks a typed value beyond it", () => {
    expect(twoSegmentValue(7500, 5000, 20000, 100)).toBe(5000);
    expect(twoSegmentValue(8750, 5000, 20000, 100)).toBe(12500);
    expect(twoSegmentValue(3333, 5000, 20000, 100)).toBe(2200);
    expect(twoSegmentPosition(5000, 5000, 20000)).toBe(7500);
    expect(twoSegmentPosition(25000, 5000, 20000)).toBe(10000);
    expect(outOfRange(25000, 0, 20000)).toBe(true);
    expect(twoSegmentPosition(-50, 5000, 20000)).toBe(0);
  });

  it("reads friction in words, keeps the first tenth of the track for 0..9499, and ignores a negative typed value", () => {
    expect([10000, 10001, 9800, 9500, 9000, 5000, 0].map(frictionWord)).toEqual(["none", "accel", "very low", "low", "medium", "high", "extreme"]);
    expect([frictionPosition(9499), frictionPosition(9500), frictionPosition(10000), frictionPosition(20000)]).toEqual([1000, 1000, 5500, 10000]);
    expect([frictionValue(1000), frictionValue(5500), frictionValue(10000)]).toEqual([9499, 10000, 10500]);
    expect(typedFriction("-5")).toBeUndefined();
    expect(typedFriction("9800")).toBe(9800);
  });

  it("reads typed boxes as integers and ignores texts that are no number", () => {
    expect(["15000", " -40 ", "12.7", "abc", "", "1e3"].map(typedInteger)).toEqual([15000, -40, 12, undefined, undefined, undefined]);
  });

  it("names the light band and its strength, and shows a value outside 0..95 bare with the knob at the nearer end", () => {
    expect([0, 46, 95, 120].map(lightText)).toEqual(["White 100%", "Red 4%", "Blue 0%", "120"]);
    expect([lightKnob(120), lightKnob(-3)]).toEqual([95, 0]);
  });

  it("turns the dial clockwise from up and folds values outside −180..180", () => {
    expect([dialAngle(0, -10), dialAngle(10, 0), dialAngle(0, 10), dialAngle(-10, 0)]).toEqual([0, 90, 180, -90]);
    expect([foldedAngle(270), foldedAngle(-190), foldedAngle(180), foldedAngle(540)]).toEqual([-90, 170, -180, -180]);
  });

  it("keeps the range's handles from crossing and clamps typed ends", () => {
    expect([rotationRangeMax(-300), rotationRangeMax(0)]).toEqual([300, 500]);
    const r = { start: 100, end: 200 };
    expect(dragRange(r, "start", 250)).toEqual({ start: 200, end: 200 });
    expect(dragRange(r, "end", 50)).toEqual({ start: 100, end: 100 });
    expect([nearerHandle(r, 150), nearerHandle(r, 151)]).toEqual(["start", "end"]);
    expect(typedRange(r, "start", 400, 300)).toEqual({ start: 200, end: 200 });
    expect(typedRange(r, "end", 999, 300)).toEqual({ start: 100, end: 300 });
  });

  it("switches inherited speed between full and directional and keeps the sign on the slider", () => {
    expect(inheritedPlus(-400)).toBe(400);
    expect(inheritedMinus(400)).toBe(-400);
    expect(inheritedMinus(0)).toBe(0);
    expect(inheritedFromSlider(-400, 700)).toBe(-700);
    expect(inheritedFromSlider(400, 700)).toBe(700);
  });

  it("lists archives without o_ and f_ ones and the sprites of one archive, each once and sorted ignoring case", () => {
    const index = [
      { bloPath: "C:\\game\\Weapons.blo", entryName: "rocket.zpk" },
      { bloPath: "/g/weapons.blo", entryName: "Bullet.zpk" },
      { bloPath: "/g/weapons.blo", entryName: "bullet.zpk" },
      { bloPath: "/g/o_doors.blo", entryName: "door.zpk" },
      { bloPath: "/g/F_floor.blo", entryName: "tile.zpk" },
      { bloPath: "/g/alpha.blo", entryName: "a.zpk" },
    ];
    expect(archiveList(index)).toEqual(["alpha", "Weapons"]);
    expect(spriteList(index, "WEAPONS.blo")).toEqual(["Bullet", "rocket"]);
  });

  it("sorts item picker rows by base letters with the none label first, filtering by name", () => {
    const names = new Map([[3, "Zeta"], [1, "élan"], [2, "Alpha"]]);
    expect(itemPickerRows(names, "* None").map((r) => r.name)).toEqual(["* None", "Alpha", "élan", "Zeta"]);
    expect(itemPickerRows(names, "* None", "ZE").map((r) => r.id)).toEqual([3]);
  });

  it("shows a stored frame position of (1800, 900) at (930, 640) in a 1280 × 720 window", () => {
    expect(toolPanelPosition({ x: 1800, y: 900 }, { width: 1280, height: 720 }, 340)).toEqual({ x: 930, y: 640 });
  });

  it("applies the light-tuning floor at once, and a restart reads a floor of 0.6 back as 5 %", () => {
    const stored = new Map<string, string>();
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    expect(setLightTuning({ lpAlphaFloor: 60 / 100 }, storage).lpAlphaFloor).toBe(0.6);
    expect(Math.round(loadLightTuning(storage).lpAlphaFloor * 100)).toBe(5);
  });
});

const proj = (id: number, over: Record<string, unknown> = {}): ItemRecord => ({ id, itemType: 6, name: `P${id}`, ...over });
const slot = (itemID: number, deltaX = 0, deltaAngle = 0) => ({ itemID, deltaX, deltaY: 0, deltaZ: 0, deltaAngle, linkMode: 0 });
const multi = (id: number, slots: ReturnType<typeof slot>[]): ItemRecord => ({ id, itemType: 8, name: `M${id}`, children: slots });

describe("weapon-test panels", () => {
  const items = [proj(10), proj(11), proj(12), { id: 13, itemType: 4, name: "Ammo" }, multi(20, [slot(10), slot(0), slot(10), slot(13), slot(11), slot(12)]), multi(21, [slot(13)])];

  it("takes a multi-use item's child projectiles once each in slot order, and routes panels by the display item", () => {
    const children = childProjectiles(items[4], items);
    expect(children.map((c) => c.id)).toEqual([10, 11, 12]);
    expect(displayItem(items[4], children)?.id).toBe(10);
    expect(displayItem(items[0], [])?.id).toBe(10);
    const none = childProjectiles(items[5], items);
    expect(displayItem(items[5], none)).toBeNull();
    const ctx = { hasDisplayItem: false, canSelect: true, isProjectile: false, childCount: 0, isMultiUse: true };
    expect(["physics", "damage", "timing", "children", "weapons"].map((p) => weaponPanelTitle(p, ctx))).toEqual([null, null, "Timing", "Children", "Weapons"]);
    expect(weaponPanelTitle("physics", { ...ctx, hasDisplayItem: true, childCount: 3 })).toBe("Physics (3 proj)");
    expect(weaponPanelTitle("children", { ...ctx, isProjectile: true, isMultiUse: false })).toBe("Explode Chain");
  });

  it("deselecting the first chip shows the second child and edits the second and third only", () => {
    const children = childProjectiles(items[4], items);
    let set = keptEditSet([], children);
    set = toggleChip(set, 10, children);
    expect(shownChild(children, set)?.id).toBe(11);
    expect(editTargets(items[4], children, set)).toEqual([11, 12]);
    expect(toggleChip(toggleChip(set, 11, children), 12, children)).toEqual([12]);
    expect(keptEditSet([99], children)).toEqual([10, 11, 12]);
  });

  it("merges a slider change into the proj and trail graphics when synced, and a sprite choice into the active tab only", () => {
    const item = proj(1, { projectileGraphic: { blobName: "a", blobId: "x", hue: 0 }, trailGraphic: { blobName: "b", blobId: "y", hue: 5 } });
    const hue = projectileGraphicPatch(item, "Proj", { hue: 40 }, true);
    expect((hue.trailGraphic as { hue: number; blobId: string })).toMatchObject({ hue: 40, blobId: "y" });
    expect(Object.keys(projectileGraphicPatch(item, "Proj", { blobId: "z" }, false))).toEqual(["projectileGraphic"]);
    const patches = childGraphicPatches([proj(10), proj(11)], [11], ["Proj", "Shadow"], { value: 9 });
    expect(patches).toEqual([{ id: 11, patch: { projectileGraphic: expect.objectContaining({ value: 9 }), shadowGraphic: expect.objectContaining({ value: 9 }) } }]);
  });

  it("coalesces updates to one per frame with the latest arguments, and drops a pending one", () => {
    const frames = new Map<number, () => void>();
    let next = 1;
    const calls: number[] = [];
    const c = frameCoalesced((v: number) => calls.push(v), { request: (fn) => (frames.set(next, fn), next++), cancel: (h) => frames.delete(h) });
    c.call(1);
    c.call(2);
    c.call(3);
    expect(frames.size).toBe(1);
    for (const [h, fn] of [...frames]) {
      frames.delete(h);
      fn();
    }
    expect(calls).toEqual([3]);
    c.call(4);
    c.drop();
    expect(frames.size).toBe(0);
  });

  it("keeps each item's latest coalesced update when one change touches several child projectiles", () => {
    const frames: (() => void)[] = [];
    const sent: [number, unknown][] = [];
    const u = frameCoalescedUpdates((id, patch) => sent.push([id, patch.hue]), { request: (fn) => frames.push(fn), cancel: (h) => void (frames[h - 1] = () => undefined) });
    u.call(11, { hue: 1 });
    u.call(12, { hue: 1 });
    u.call(11, { hue: 2 });
    frames.forEach((fn) => fn());
    expect(sent).toEqual([[11, 2], [12, 1]]);
    u.call(11, { hue: 3 });
    u.drop();
    frames.forEach((fn) => fn());
    expect(sent).toHaveLength(2);
  });

  it("merges an update into the one matching item, never a nested entry of the same id", () => {
    const list = [{ id: 5, itemType: 18, name: "nest" }, proj(5, { gravityAcceleration: 1 })];
    const next = withItemUpdate(list, 5, { gravityAcceleration: 15000 });
    expect(next[0]).toBe(list[0]);
    expect(next[1]).toMatchObject({ id: 5, gravityAcceleration: 15000, name: "P5" });
    expect(withItemUpdate(list, 99, { name: "x" })).toBe(list);
  });

  it("groups weapons by kind and filters by name or id", () => {
    const g = weaponGroups(items, "2");
    expect([g.projectiles.map((i) => i.id), g.multiUse.map((i) => i.id)]).toEqual([[12], [20, 21]]);
    expect(weaponGroups(items, "m21").multiUse.map((i) => i.id)).toEqual([21]);
  });
});

describe("child slots", () => {
  const slots = () => [slot(0), slot(5), slot(7, 20), slot(0), slot(7), slot(7, -20), slot(9), slot(7, 10)];

  it("pairs mirrored slots of the same item when the panel opens", () => {
    const links = findInversePairs([slot(7, 20), slot(7, -20), slot(7, 0, 15), slot(8, 0, -15), slot(7, 0, -15), slot(7, 0, 0)]);
    expect([...links].sort()).toEqual([[0, 1], [1, 0], [2, 4], [4, 2]]);
  });

  it("linking 2 and 5 while 5 is linked to 7 leaves 7 unlinked, and dX 35 in 2 writes −35 into 5", () => {
    let links = linkSlots(new Map(), 5, 7);
    links = linkSlots(links, 2, 5);
    expect(links.has(7)).toBe(false);
    expect([links.get(2), links.get(5)]).toEqual([5, 2]);
    const edited = editRow(slots(), links, 2, { deltaX: 35, deltaAngle: 4, deltaY: 3 });
    expect([edited[5].deltaX, edited[5].deltaAngle, edited[5].deltaY]).toEqual([-35, -4, 3]);
    const bulk = bulkApply(edited, [2, 5], { dX: "35", dY: "x", dZ: "", dA: "" }, (t) => (/^-?\d+$/.test(t) ? Number(t) : undefined));
    expect([bulk[2].deltaX, bulk[5].deltaX, bulk[5].deltaY]).toEqual([35, 35, 3]);
  });

  it("offers no inverse copy or duplicate without another empty slot, and delete drops the links", () => {
    const full = [slot(4, 10), slot(5)];
    expect(addInverse(full, new Map(), 0)).toBeNull();
    expect(duplicateRow(full, 0)).toBeNull();
    const made = addInverse([slot(4, 10, 3), slot(0)], new Map(), 0)!;
    expect(made.slots[1]).toEqual(slot(4, -10, -3));
    expect(made.links.get(0)).toBe(1);
    const gone = deleteRows(made.slots, made.links, [1]);
    expect([gone.slots[1].itemID, gone.links.size]).toEqual([0, 0]);
  });

  it("selects rows by click, Ctrl toggle and Shift range over filled slots", () => {
    const s = slots();
    expect(clickRow([4], 4, 1, { ctrl: false, shift: false }, s)).toEqual([1]);
    expect(clickRow([1], 1, 4, { ctrl: true, shift: false }, s)).toEqual([1, 4]);
    expect(clickRow([1, 4], 4, 1, { ctrl: true, shift: false }, s)).toEqual([4]);
    expect(clickRow([1], 1, 5, { ctrl: false, shift: true }, s)).toEqual([1, 2, 4, 5]);
  });

  it("sends a synced child-graphic change to every distinct item of the selection", () => {
    const s = slots();
    expect(childGraphicTargets(s, [2, 4], 7, true)).toEqual([7]);
    expect(childGraphicTargets(s, [1, 2], 5, true)).toEqual([5, 7]);
    expect(childGraphicTargets(s, [], 7, true)).toEqual([5, 7, 9]);
    expect(childGraphicTargets(s, [1, 2], 5, false)).toEqual([5]);
  });
});
