import { describe, expect, it } from "vitest";
import type { EditorObject } from "../model";
import { objectOpacities } from "./objectFading";
import { newVehicle } from "./playState";

const object = (id: string, x: number, y: number, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x, y, rotation: 0, scale: 1, ...extra });

describe("play-mode object opacity", () => {
  const wall = { x: -500, y: -700, width: 1000, height: 100 };
  const objects = [object("behind", 0, -1500), object("near", 0, -1200, { opacity: 0.8 }), object("front", 0, 400)];
  const input = (nowMs: number, awareness = true) => ({
    objects, bounds: (id: string) => (id === "front" ? { x: -200, y: 0, width: 400, height: 800 } : { x: 0, y: 0, width: 100, height: 100 }),
    vehicle: newVehicle(0, 0), obstacles: [wall], translucency: true, awareness, nowMs,
  });

  it("an object hiding the vehicle turns translucent; unseen objects fade after 2 s over 2 s", () => {
    const seen = new Map<string, number>();
    const first = objectOpacities(input(0), seen);
    expect(first.get("front")).toBeLessThan(1);
    expect(first.get("behind")).toBe(1);
    expect(objectOpacities(input(3000), seen).get("behind")).toBeCloseTo(0.5);
    expect(objectOpacities(input(3000), seen).get("near")).toBeCloseTo(0.4);
    expect(objectOpacities(input(5000), seen).get("behind")).toBe(0);
    expect(objectOpacities(input(5000, false), seen).get("behind")).toBe(1);
  });
});
