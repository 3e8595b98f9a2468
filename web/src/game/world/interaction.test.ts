import { describe, expect, it } from "vitest";
import { interactionCandidate, nearestEnterable } from "./interaction";
import { emptyMapObjects } from "./mapObjects";
import type { ParkedVehicle } from "./netTurrets";

function world() {
  const sys = emptyMapObjects();
  sys.flags.push({ id: 1, x: 60, y: 0, homeX: 60, homeY: 0, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0, ownerTeam: -1,
    pickupDelay: 0, dropDelay: 0, flagOwnedWhenCarried: false, flagOwnedWhenDropped: false, carriable: true, netInactive: false, lastCarrierId: -1 });
  sys.hides.push({ id: 2, hideId: 5, area: { x: 0, y: 0, hw: 50, hh: 50 }, spawns: [{ x: 40, y: 5, alive: true, respawnTimer: 0 }, { x: -30, y: 0, alive: true, respawnTimer: 0 }],
    succeedDelay: 0, attemptDelay: 0, probability: 0, pollElapsed: 0, hadSuccess: false, minPlayerDistance: 0, maxPlayerDistance: 99999, maxTypeInArea: -1, maxTypeInLevel: -1, hideQuantity: 1 });
  sys.switches.push({ id: 3, area: { x: 0, y: 90, hw: 8, hh: 8 }, isActive: false, cooldownTimer: 0, switchDelay: 0, doorIds: [], frequency: -1, wasInside: false });
  return sys;
}

describe("interaction candidate", () => {
  it("nearest object within 96 px and 60 degrees of the heading", () => {
    const sys = world();
    expect(interactionCandidate(sys, 0, 0, 0, false)).toMatchObject({ kind: "hide", id: 2, spawn: 0 });
    // facing down: only the switch is in the cone
    expect(interactionCandidate(sys, 0, 0, Math.PI / 2, false)).toMatchObject({ kind: "switch", id: 3 });
    // facing left: the second spawn
    expect(interactionCandidate(sys, 0, 0, Math.PI, false)).toMatchObject({ kind: "hide", spawn: 1 });
    sys.switches[0].cooldownTimer = 10;
    expect(interactionCandidate(sys, 0, 0, Math.PI / 2, false)).toBeNull();
  });

  it("connected: item hides are left out and server drops compete by distance", () => {
    const sys = world();
    expect(interactionCandidate(sys, 0, 0, 0, true)).toMatchObject({ kind: "flag", id: 1 });
    expect(interactionCandidate(sys, 0, 0, 0, true, [{ id: 9, x: -20, y: 0 }])).toMatchObject({ kind: "drop", id: 9 });
  });
});

describe("entering vehicles", () => {
  const v = (id: string, x: number, over: Partial<ParkedVehicle> = {}): ParkedVehicle => ({
    id, vehicleId: 1, team: "player", x, y: 0, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0, ...over,
  });
  it("the nearest free living vehicle within 48 px whose logic passes", () => {
    const list = [v("a", 40), v("b", 30, { occupied: true }), v("c", 20, { alive: false }), v("d", 45), v("e", 60)];
    expect(nearestEnterable(list, 0, 0)?.id).toBe("a");
    expect(nearestEnterable(list, 0, 0, (x) => x.id !== "a")?.id).toBe("d");
    expect(nearestEnterable([v("e", 49)], 0, 0)).toBeNull();
  });
});
