import { describe, expect, it } from "vitest";
import { combatSoundPlays } from "./combatSounds";
import type { ProjectileEvent } from "./projectiles";

const BOOM = { blobName: "fx.blo", blobId: "boom" };
const items: Record<number, Record<string, unknown>> = {
  1: { explosionSound: BOOM, bounceSound: { blobName: "fx.blo", blobId: "tick" } },
  2: { explosionSound: BOOM },
  3: { explosionSound: { blobName: "", blobId: "" } },
};
const at = { x: 1000, y: 1000, viewW: 800, zoom: 1 };
const explode = (itemId: number, x: number, y = 1000) => ({ type: "explode", x, y, itemId }) as unknown as ProjectileEvent;

describe("explosion and bounce sounds of a frame", () => {
  it.each([
    ["next to the camera: full volume, centred", [explode(1, 1030)], [{ id: "boom", volume: Math.SQRT2 / 2, pan: 0 }]],
    ["beyond the hearing radius: silent", [explode(1, 1000 + 801)], []],
    ["an item without a sound: silent", [explode(3, 1000)], []],
    ["a bounce plays the bounce sound", [{ type: "bounce", x: 1000, y: 1000, itemId: 1 } as ProjectileEvent], [{ id: "tick", volume: Math.SQRT2 / 2, pan: 0 }]],
  ])("%s", (_, events, want) => {
    const plays = combatSoundPlays(events, (id) => items[id], at);
    expect(plays.map((p) => ({ id: p.sound.blobId, volume: p.volume, pan: p.pan }))).toEqual(want.map((w) => ({ ...w, volume: expect.closeTo(w.volume, 6) })));
  });

  it("one sound from several explosions plays once at the loudest, panned to its side", () => {
    const plays = combatSoundPlays([explode(1, 1500), explode(2, 1300), explode(1, 600)], (id) => items[id], at);
    expect(plays).toHaveLength(1);
    const near = combatSoundPlays([explode(2, 1300)], (id) => items[id], at)[0];
    expect(plays[0].volume).toBe(near.volume);
    expect(near.volume).toBeLessThan(Math.SQRT2 / 2);
    expect(near.pan).toBeGreaterThan(0);
    expect(combatSoundPlays([explode(2, 700)], (id) => items[id], at)[0].pan).toBeLessThan(0);
  });
});
