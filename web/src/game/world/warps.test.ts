import { describe, expect, it } from "vitest";
import { areaWarpMembers, crownScale, opaqueHeight, portalMarker, warpDisruptor, warpItemPlan, type WarpActor } from "./warps";

const actor = (name: string, x: number, enemy: boolean, antiWarpDistance: number, extra: Partial<WarpActor> = {}): WarpActor =>
  ({ name, x, y: 0, alive: true, enemy, utilities: [{ antiWarpDistance }], ...extra });

describe("warp disruption", () => {
  it.each([
    ["an enemy whose anti-warp covers the player", [actor("Vex", 300, true, 400)], "Vex"],
    ["unnamed enemies are 'an enemy'", [actor(" ", 300, true, 400)], "an enemy"],
    ["out of its distance", [actor("Vex", 500, true, 400)], null],
    ["a team mate never blocks", [actor("Pal", 10, false, 4000)], null],
    ["dead or switched-off sources do not block", [actor("A", 10, true, 400, { alive: false }), actor("B", 10, true, 400, { utilities: [{ antiWarpDistance: 400, active: false }] })], null],
    ["beyond 5000 px nothing counts", [actor("Far", 5001, true, 9000)], null],
  ])("%s", (_, actors, want) => {
    expect(warpDisruptor(0, 0, actors)).toBe(want);
  });
});

describe("warp items", () => {
  const mate = { idx: 2, x: 500, y: 500, alive: true, ownSide: true };
  const foe = { ...mate, idx: 3, ownSide: false };
  const rnd = () => 0.5;
  it.each([
    ["random warp", { warpMode: 0 }, null, { kind: "random" }],
    ["warp to a team mate (accuracy 0 = on the target)", { warpMode: 1 }, mate, { kind: "to", x: 500, y: 500, targetIdx: 2 }],
    ["warp team refuses an enemy", { warpMode: 1 }, foe, { kind: "refused", reason: "target is not a team mate" }],
    ["warp anyone takes an enemy", { warpMode: 2 }, foe, { kind: "to", targetIdx: 3 }],
    ["summon needs a living target", { warpMode: 4 }, { ...foe, alive: false }, { kind: "refused", reason: "no target" }],
    ["summon team", { warpMode: 3 }, mate, { kind: "summon", targetIdx: 2 }],
    ["portal where the player stands, for warpPortalTime × 10 ms", { warpMode: 5, warpPortalTime: 300 }, null, { kind: "portal", x: 10, y: 20, lifeMs: 3000 }],
    ["a field of the item's group", { warpMode: 6, warpGroup: 4 }, null, { kind: "field", group: 4 }],
    ["anything else is no warp item", { warpMode: 9 }, null, { kind: "refused" }],
  ])("%s", (_, item, target, want) => {
    expect(warpItemPlan(item, { x: 10, y: 20 }, target, rnd)).toMatchObject(want);
  });

  it("accuracy radius scatters around the target; the area effect takes living actors within its radius", () => {
    const p = warpItemPlan({ warpMode: 2, warpAccuracyRadius: 100 }, { x: 0, y: 0 }, foe, () => 0.999) as { x: number; y: number };
    expect(Math.hypot(p.x - 500, p.y - 500)).toBeLessThanOrEqual(100);
    const actors = [{ x: 0, y: 50, alive: true }, { x: 0, y: 150, alive: true }, { x: 0, y: 10, alive: false }];
    expect(areaWarpMembers(actors, 0, 0, 100)).toEqual([actors[0]]);
    expect(areaWarpMembers(actors, 0, 0, 0)).toEqual([]);
  });
});

describe("portal marker and crown", () => {
  it("the marker uses the zone's graphic property, else uiart/portal, at 85 % and 150 ms a frame", () => {
    expect(portalMarker(1, 2, undefined)).toEqual({ x: 1, y: 2, blobName: "uiart", blobId: "portal", alpha: 0.85, frameMs: 150 });
    expect(portalMarker(1, 2, "fx/gate", 90)).toMatchObject({ blobName: "fx", blobId: "gate", frameMs: 90 });
  });

  it("the crown's visible height spans its opaque rows and scales to the plate's text", () => {
    const px = new Uint8Array(4 * 4 * 6);
    px[(1 * 4 + 2) * 4 + 3] = 255;
    px[(4 * 4 + 0) * 4 + 3] = 10;
    expect(opaqueHeight(px, 4, 6)).toBe(4);
    expect(opaqueHeight(new Uint8Array(16), 2, 2)).toBe(0);
    expect(crownScale(12, 4)).toBe(3);
    expect(crownScale(12, 0)).toBe(1);
  });
});
