import { describe, expect, it } from "vitest";
import { canEnterVehicle, createRideState, exitStep, noteEntrySent, noteExitSent, setRiding, type EntryVehicle } from "./vehicleEntry";

const car: EntryVehicle = { id: 40, kind: "Car", ownerId: 0, health: 100, x: 60, y: 0 };

describe("entering a vehicle", () => {
  it.each<[string, Partial<EntryVehicle> | null, boolean, string]>([
    ["60 px away", {}, true, "too far (60 > 48)"],
    ["unknown", null, true, "vehicle 40 not found"],
    ["dead", { x: 10, health: 0 }, true, "vehicle is dead"],
    ["occupied", { x: 10, ownerId: 3 }, true, "vehicle already occupied"],
    ["a turret", { x: 10, kind: "Computer" }, true, "not enterable (Computer)"],
    ["while unspawned", { x: 10 }, false, "not spawned"],
  ])("refuses a vehicle %s", (_, over, spawned, reason) => {
    const vehicle = over === null ? undefined : { ...car, ...over };
    expect(canEnterVehicle(createRideState(), spawned, vehicle, 40, 0, 0, 10000)).toEqual({ ok: false, reason });
  });

  it("accepts a free dependent within reach, throttles, and blocks a vehicle whose entry was never confirmed", () => {
    const ride = createRideState();
    const near = { ...car, kind: "Dependent" as const, x: 30, y: 30 };
    expect(canEnterVehicle(ride, true, near, 40, 0, 0, 10000)).toEqual({ ok: true });
    noteEntrySent(ride, 40, 10000);
    expect(canEnterVehicle(ride, true, { ...near, id: 41 }, 41, 0, 0, 11000)).toEqual({ ok: false, reason: "throttled" });
    expect(canEnterVehicle(ride, true, near, 40, 0, 0, 12600)).toEqual({ ok: false, reason: "vehicle 40 blocked (recent unconfirmed enter)" });
    expect(canEnterVehicle(ride, true, { ...near, id: 41 }, 41, 0, 0, 12600)).toEqual({ ok: true });
    expect(canEnterVehicle(ride, true, near, 40, 0, 0, 20500)).toEqual({ ok: true });
    setRiding(ride, 41, 20600);
    expect(canEnterVehicle(ride, true, near, 40, 0, 0, 30000)).toEqual({ ok: false, reason: "already in a vehicle" });
  });
});

describe("leaving a ride", () => {
  it("sends at most twice, restores locally after 6 s or when the ride is gone", () => {
    const ride = createRideState();
    expect(exitStep(ride, true, true, true, 0)).toEqual({ kind: "refused", reason: "not in a vehicle" });
    setRiding(ride, 41, 1000);
    expect(exitStep(ride, false, true, true, 5000)).toEqual({ kind: "refused", reason: "no base vehicle" });
    expect(exitStep(ride, true, true, true, 1500)).toEqual({ kind: "refused", reason: "throttled" });
    expect(exitStep(ride, true, true, false, 1500)).toEqual({ kind: "restoreLocally" });
    expect(exitStep(ride, true, true, true, 1800)).toEqual({ kind: "send" });
    noteExitSent(ride, 1800);
    noteExitSent(ride, 2600);
    expect(exitStep(ride, true, true, true, 4000)).toEqual({ kind: "refused", reason: "awaiting exit confirm" });
    expect(exitStep(ride, true, true, true, 7800)).toEqual({ kind: "restoreLocally" });
  });
});
