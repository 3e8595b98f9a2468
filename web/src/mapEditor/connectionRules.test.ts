import { describe, expect, it } from "vitest";
import { addConnection, connectionCount, editConnection, hasCustomSettings, removeConnection, resetConnection, searchAssets, snapConnectionDegrees } from "./connectionRules";
import type { AssetDefaults } from "./model";

describe("connections of an asset", () => {
  it("adds, edits, resets and removes in one direction and keeps the rest of the defaults", () => {
    let d: AssetDefaults = { scale: 2, snapEdge: "left", connections: { e: [{ assetId: "x.png", offsetX: 0, offsetY: 0 }] } };
    d = addConnection(d, "n", "a.png");
    d = addConnection(d, "n", "b.png");
    expect(connectionCount(d, "n")).toBe(2);
    expect(connectionCount(d, "s")).toBe(0);
    d = editConnection(d, "n", 1, { offsetX: 16, rotation: Math.PI, flipX: true });
    expect(d.connections!.n![1]).toEqual({ assetId: "b.png", offsetX: 16, offsetY: 0, rotation: Math.PI, flipX: true });
    expect(hasCustomSettings(d.connections!.n![1]!)).toBe(true);
    expect(hasCustomSettings(d.connections!.n![0]!)).toBe(false);
    d = resetConnection(d, "n", 1);
    expect(d.connections!.n![1]).toEqual({ assetId: "b.png", offsetX: 0, offsetY: 0 });
    d = removeConnection(d, "n", 0);
    expect(d.connections!.n).toEqual([{ assetId: "b.png", offsetX: 0, offsetY: 0 }]);
    expect(d).toMatchObject({ scale: 2, snapEdge: "left", connections: { e: [{ assetId: "x.png" }] } });
  });

  it("the search matches name or id and shows at most 50", () => {
    const assets = Array.from({ length: 60 }, (_, i) => ({ id: `walls/brick_${i}.png` }));
    expect(searchAssets(assets, "BRICK")).toMatchObject({ more: true });
    expect(searchAssets(assets, "brick").shown).toHaveLength(50);
    expect(searchAssets(assets, "walls/brick_5").shown.map((a) => a.id)).toEqual(["walls/brick_5.png", ...Array.from({ length: 10 }, (_, i) => `walls/brick_5${i}.png`)]);
    expect(searchAssets([{ id: "a/tree.png" }], "tree")).toEqual({ shown: [{ id: "a/tree.png" }], more: false });
  });

  it.each([
    [7, 0],
    [8, 15],
    [-200, -180],
    [181, 180],
  ])("rotation %d° snaps to %d°", (deg, snapped) => expect(snapConnectionDegrees(deg)).toBe(snapped));
});
