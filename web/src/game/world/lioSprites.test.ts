import { describe, expect, it } from "vitest";
import { lioSprites, skippedWarning } from "./lioSprites";
import { mapSoundPlays } from "./mapSounds";
import { emptyMapObjects, setDoorFrames, tickMapObjects, type MapObjectSystem } from "./mapObjects";

function objects(): MapObjectSystem {
  const sys = emptyMapObjects();
  const area = { x: 100, y: 100, hw: 16, hh: 16 };
  sys.flags.push({ id: 1, x: 10, y: 10, homeX: 10, homeY: 10, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0, ownerTeam: -1,
    pickupDelay: 0, dropDelay: 0, flagOwnedWhenCarried: false, flagOwnedWhenDropped: false, carriable: true, netInactive: false, lastCarrierId: -1 });
  const hide = (id: number, hideId: number, xs: number[]) => ({
    id, hideId, area, succeedDelay: 0, attemptDelay: 0, probability: 0, pollElapsed: 0, hadSuccess: false, minPlayerDistance: 0, maxPlayerDistance: 99999,
    maxTypeInArea: -1, maxTypeInLevel: -1, hideQuantity: 1, spawns: xs.map((x) => ({ x, y: 100, alive: true, respawnTimer: 0 })),
  });
  sys.hides.push(hide(2, 5, [100, 105, 140]), hide(3, -7, [300]));
  sys.portals.push({ id: 4, area, cooldownTimer: 0, reuseDelay: 0, frequency: -1, destinationWarpGroup: 0, wasInside: false });
  sys.doors.push({ id: 5, area: { x: 500, y: 100, hw: 16, hh: 16 }, isOpen: false, inverseState: false, autoCloseTimer: 0, autoCloseDelay: 0, linkedDoorId: 0,
    animFrame: 0, animTimer: 0, totalFrames: 1, tiles: [], openSound: { blobName: "doors", blobId: "open.wav" }, closeSound: null });
  sys.switches.push({ id: 6, area: { x: 520, y: 100, hw: 16, hh: 16 }, isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [5], frequency: -1, wasInside: false,
    sound: { blobName: "doors", blobId: "open.wav" } });
  return sys;
}

describe("map object sprites", () => {
  it("keys every drawn object, draws close hide spawns once and counts the ones without a graphic", () => {
    const { sprites, skipped } = lioSprites(objects(), {
      hasGraphic: (kind, _id, g) => !(kind === "switch" || (kind === "portal" && g === 1)),
      isTurretHide: (hideId) => hideId === -7,
    });
    expect(sprites.map((s) => s.key)).toEqual(["flag-1", "hide-2-0", "hide-2-2", "hide-turret-3-0", "portal-4-0", "door-5"]);
    expect(skipped).toEqual(["portal-4-1", "switch-6"]);
    expect(skippedWarning(skipped)).toBe("[LIO Sprites] SKIPPED 2 object(s) without a graphic: portal-4-1, switch-6");
    expect(skippedWarning([])).toBeNull();
  });
});

describe("map object sounds and door frames", () => {
  it("a door opened by a switch plays its sound once per frame, heard from the camera", () => {
    const sys = objects();
    const ev = tickMapObjects(sys, 16, { x: 520, y: 100, team: 0, passive: false, random: () => 0.5 });
    expect(ev.map((e) => e.type)).toEqual(["door_open", "switch_toggle"]);
    const near = mapSoundPlays(ev, sys, { x: 510, y: 100, viewW: 1280, zoom: 1 });
    expect(near).toEqual([{ name: "doors|open.wav", sound: { blobName: "doors", blobId: "open.wav" }, volume: Math.SQRT2 / 2, pan: 0 }]);
    expect(mapSoundPlays(ev, sys, { x: 5000, y: 100, viewW: 1280, zoom: 1 })).toEqual([]);
  });

  it("the door animation runs over the graphic's frames, one per 30 ms", () => {
    const sys = objects();
    setDoorFrames(sys, 5, 4);
    sys.doors[0].isOpen = true;
    tickMapObjects(sys, 75, { x: 0, y: 0, team: 0, passive: true, random: () => 0.5 });
    expect(sys.doors[0].animFrame).toBe(2);
    tickMapObjects(sys, 300, { x: 0, y: 0, team: 0, passive: true, random: () => 0.5 });
    expect(sys.doors[0].animFrame).toBe(3);
    sys.doors[0].isOpen = false;
    tickMapObjects(sys, 60, { x: 0, y: 0, team: 0, passive: true, random: () => 0.5 });
    expect(sys.doors[0].animFrame).toBe(1);
  });
});
