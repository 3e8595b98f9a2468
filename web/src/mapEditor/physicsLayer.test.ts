import { describe, expect, it } from "vitest";
import type { EditorObject } from "./model";
import { physicsCount, setPhysicsOnAll } from "./physicsLayer";

const object = (id: string, physicsEnabled?: boolean): EditorObject =>
  ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...(physicsEnabled === undefined ? {} : { physicsEnabled }) }) as EditorObject;

describe("physics layer", () => {
  it("counts objects without the field as colliding, and switches all on or off", () => {
    const objects = [object("a"), object("b", false), object("c", true)];
    expect(physicsCount(objects)).toEqual({ enabled: 2, all: 3 });
    const off = setPhysicsOnAll(objects, false);
    expect(physicsCount(off)).toEqual({ enabled: 0, all: 3 });
    expect(off[1]).toBe(objects[1]);
    const on = setPhysicsOnAll(off, true);
    expect(on.map((o) => o.physicsEnabled)).toEqual([true, true, true]);
    expect(physicsCount([])).toEqual({ enabled: 0, all: 0 });
  });
});
